// The wake-message window, shown when the alarm rings.
#pragma once

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm4 : public TForm {
 public:
  explicit TForm4(TComponent* owner);

  TLabel* msg1;
  TLabel* msg2;
  TLabel* msg3;
  TButton* Button1;

  // Silences the alarm and closes the window (wake/Wake.cpp).
  void Button1Click(TObject* Sender);
  // Enter and Escape are OK.
  void FormKeyPress(TObject* Sender, char& Key);
};

extern TForm4* Form4;
