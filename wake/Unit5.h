// The password window, shown by Stop while password protection is on.
#pragma once

#include <string>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TForm5 : public TForm {
 public:
  explicit TForm5(TComponent* owner);

  TMaskEdit* pw;
  TButton* OK;

  // What the right password is asked for: to disarm the alarm (Stop), or to end the program and
  // the alarm with it (Exit, or the main window's close box, while the alarm is locked).
  enum TPasswordPurpose { ppStop, ppExit };
  // Shows the window for that purpose; asked again while open, the latest purpose holds.
  void Ask(TPasswordPurpose purpose);

  // Unlocks the armed alarm and resets it when the password matches, then ends the program if
  // that was asked (wake/Wake.cpp).
  // Enter in the window is this button.
  void OKClick(TObject* Sender);

 private:
  TPasswordPurpose purpose_ = ppStop;
};

extern TForm5* Form5;

// The double MD5 digest of the password saved in this run, or typed rightly in the password
// window since the last load; held in memory only (see wake/Password.h).
extern std::string PasswordDigest;
