/*
 * Builds the password window: a masked edit and a check button running OKClick; PasswordDigest
 * lives here, empty until a password is known.
 */
#include "wake/Unit5.h"

#include "platform/forms/Layout.h"

TForm5* Form5 = nullptr;
std::string PasswordDigest;

TForm5::TForm5(TComponent* owner) : TForm(owner) {
  SetClientSize(137, 65);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetCaption("Form5");

  pw = Make<TMaskEdit>(this, {8, 8, 121, 21}, "", 0);
  OK = Make<TButton>(this, {32, 32, 75, 25}, "Prüfen", 1);
  pw->SetPasswordChar('*');
  OK->OnClick = [this](TObject* sender) { OKClick(sender); };
  OnKeyPress = [this](TObject* /*sender*/, char& key) {
    if (key != 13) return;
    // Zeroing the key swallows Enter before the click.
    key = 0;
    OK->Click();
  };
}
