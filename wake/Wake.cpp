// The wake message's OK and the password check.
#include "core/Unit1.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"
#include "wake/md5.h"

void TForm4::Button1Click(TObject* /*Sender*/) {
  Form1->MediaPlayer1->Close();
  Hide();
}

void TForm5::OKClick(TObject* /*Sender*/) {
  if (DigestText(DigestText(pw->Text())) != PasswordDigest) {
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
}
