// The wake message's OK and the password check.
#include "core/Unit1.h"
#include "wake/Password.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

void TForm4::Button1Click(TObject* /*Sender*/) {
  Form1->SilenceAlarm();
  Hide();
}

void TForm4::FormKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r' && Key != 27) return;
  Key = 0;
  Button1Click(Sender);
}

void TForm5::Ask(TPasswordPurpose purpose) {
  purpose_ = purpose;
  Show();
}

void TForm5::OKClick(TObject* /*Sender*/) {
  if (!PasswordMatches(pw->Text())) {
    MessageBoxA(nullptr, TextWrongPassword.c_str(), TextAttention.c_str(),
                MB_OK | MB_ICONINFORMATION);
    // Ready for the next try: the typed text stays, selected, so typing replaces it.
    pw->SetFocus();
    pw->SelectAll();
    return;
  }
  Form1->SetInputsLocked(false);
  Form1->SCntDwn();
  pw->SetText("");
  Hide();
  if (purpose_ == ppExit) Form1->Close();
}
