// The wake message's OK and the password check.
#include "core/Unit1.h"
#include "settings/Unit3.h"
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
  TForm1& f1 = *Form1;
  for (TControl* control :
       std::initializer_list<TControl*>{f1.CntDwn, f1.Datum, f1.Teinst, f1.se0, f1.se1, f1.se2,
                                        f1.se3, f1.Day, f1.Mont, f1.Stunde, f1.Minute}) {
    control->SetEnabled(true);
  }
  f1.SCntDwn();
  for (TControl* page :
       std::initializer_list<TControl*>{Form3->TS1, Form3->TS2, Form3->TS3, Form3->TS4}) {
    page->SetEnabled(true);
  }
  pw->SetText("");
  Hide();
}
