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

  // Unlocks the armed alarm and resets it when the password matches the saved one (wake/Wake.cpp).
  void OKClick(TObject* Sender);
};

extern TForm5* Form5;

// The double digest of the password saved last in the settings window; held in memory only.
extern std::string PasswordDigest;
