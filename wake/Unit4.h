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

  // Silences the player and closes the window (wake/Wake.cpp).
  void Button1Click(TObject* Sender);
};

extern TForm4* Form4;
