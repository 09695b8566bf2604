// The wake-message window, shown when the alarm rings.
#pragma once

#include <string>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm4 : public TForm {
 public:
  explicit TForm4(TComponent* owner);

  TLabel* msg1;
  TLabel* msg2;
  TLabel* msg3;
  TLabel* due;
  TButton* Button1;

  // Shows, below the message, since when a late alarm was due; an empty text hides that line.
  void ShowDueSince(const std::string& text);

  // Silences the alarm and closes the window (wake/Wake.cpp).
  void Button1Click(TObject* Sender);
  // Enter and Escape are OK.
  void FormKeyPress(TObject* Sender, char& Key);
};

extern TForm4* Form4;
