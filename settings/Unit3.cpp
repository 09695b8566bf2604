#include "settings/Unit3.h"

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/Layout.h"
#include "platform/win/Power.h"
#include "settings/SettingsFile.h"
#include "wake/Password.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
  SetClientSize(273, 257);
  SetBorderStyle(bsToolWindow);
  SetPosition(poScreenCenter);
  SetCaption("Einstellungen");

  GB1 = Make<TGroupBox>(this, {8, 8, 257, 241}, "Einstellungen");
  OK = Make<TButton>(GB1, {8, 216, 73, 17}, "OK");
  Save = Make<TButton>(GB1, {91, 216, 73, 17}, "Speichern");
  abort = Make<TButton>(GB1, {174, 216, 73, 17}, "Abbrechen");
  PageControl1 = Make<TPageControl>(this, {16, 25, 239, 192});
  OpenDialog1 = Create<TOpenDialog>();
  OpenDialog1->SetFilter("*.mp3|*.mp3|*.wav|*.wav|*.ogg|*.ogg|*.pls (Playlist)|*.pls");
  OpenDialog1->SetOptions(ofHideReadOnly);

  CreateSoundPage();
  CreateMessagePage();
  CreatePasswordPage();
  CreateLanguagePage();
  PageControl1->SetActivePage(TS1);
  SetFonts("MS Sans Serif", 11, fsBold, clWindowText, Label8, Label2, Label1, Label3);
  BindEvents();
}

void TForm3::BindEvents() {
  Sound->OnClick = [this](TObject* sender) { SoundClick(sender); };
  CMsg->OnClick = [this](TObject* sender) { CMsgClick(sender); };
  CPw->OnClick = [this](TObject* sender) { CPwClick(sender); };
  adr->OnClick = [this](TObject* sender) { adrClick(sender); };
  Test->OnClick = [this](TObject* sender) { TestClick(sender); };
  Save->OnClick = [this](TObject* sender) { SaveClick(sender); };
  OK->OnClick = [this](TObject* sender) { OKClick(sender); };
  abort->OnClick = [this](TObject* sender) { abortClick(sender); };
  OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TForm3::FormShow(TObject* /*Sender*/) {
  // Asked when the window opens, not at start: the answer may mean looking at the wake helper.
  WakeInfo->SetCaption(WakeAlarmAvailable() ? TextWakeAvailable : TextWakeUnavailable);
}

void TForm3::CreateSoundPage() {
  TS1 = Make<TTabSheet>(PageControl1, {0, 0, 0, 0}, "Sound");
  Label8 = Make<TLabel>(TS1, {8, 8, 0, 0}, "Sound");
  Sound = Make<TCheckBox>(TS1, {8, 22, 97, 17}, "aktivieren");
  extern_ = Make<TCheckBox>(TS1, {88, 22, 145, 17}, "externe Anwendung");
  Label6 = Make<TLabel>(TS1, {8, 44, 0, 0}, "Soundadresse:");
  adr = Make<TButton>(TS1, {8, 60, 73, 21}, "Dateiauswahl");
  Label7 = Make<TLabel>(TS1, {88, 60, 0, 0}, "Weckanzahl:");
  SCnt = Make<TEdit>(TS1, {88, 76, 41, 21});
  Test = Make<TButton>(TS1, {8, 84, 73, 21}, "Soundtest");
  la = Make<TLabel>(TS1, {8, 114, 0, 0});
  lb = Make<TLabel>(TS1, {8, 128, 0, 0});
  lc = Make<TLabel>(TS1, {8, 144, 0, 0});
  Sound->SetChecked(true);
  SCnt->SetText("1");
}

void TForm3::CreateMessagePage() {
  TS2 = Make<TTabSheet>(PageControl1, {0, 0, 0, 0}, "Wecknachricht");
  Label2 = Make<TLabel>(TS2, {8, 8, 0, 0}, "Wecknachricht");
  CMsg = Make<TCheckBox>(TS2, {8, 22, 97, 17}, "aktivieren");
  msg = Make<TMemo>(TS2, {32, 76, 161, 49});
  // The file keeps three lines as shown; typing beyond them is refused.
  msg->SetMaxLength(75);
  msg->SetMaxLines(3);
  WakeInfo = Make<TLabel>(TS2, {8, 136, 0, 0});
}

void TForm3::CreatePasswordPage() {
  TS3 = Make<TTabSheet>(PageControl1, {0, 0, 0, 0}, "Passwort");
  Label1 = Make<TLabel>(TS3, {8, 8, 0, 0}, "Passwort");
  CPw = Make<TCheckBox>(TS3, {8, 22, 97, 17}, "aktivieren");
  pw = Make<TMaskEdit>(TS3, {32, 88, 161, 21});
  NoPw = Make<TLabel>(TS3, {32, 112, 0, 0}, "Kein Passwort gesetzt");
  pw->SetPasswordChar('*');
  NoPw->Hide();
}

void TForm3::CreateLanguagePage() {
  TS4 = Make<TTabSheet>(PageControl1, {0, 0, 0, 0}, "Sprache");
  Label3 = Make<TLabel>(TS4, {8, 8, 0, 0}, "Sprachauswahl");
  cb = Make<TComboBox>(TS4, {32, 88, 161, 21});
  cb->SetItems({"Deutsch", "Englisch"});
  cb->SetText("Deutsch");
}

void TForm3::SoundClick(TObject* /*Sender*/) {
  const bool on = Sound->Checked();
  for (TControl* control : std::initializer_list<TControl*>{Label6, Label7, la, adr, Test, SCnt}) {
    control->SetEnabled(on);
  }
  if (on) Form1->DType();
}

void TForm3::CMsgClick(TObject* /*Sender*/) {
  msg->SetEnabled(CMsg->Checked());
}

void TForm3::CPwClick(TObject* /*Sender*/) {
  pw->SetEnabled(CPw->Checked());
  ShowPasswordState();
}

// Protection without a stored password locks nothing; the page says so.
void TForm3::ShowPasswordState() {
  NoPw->SetVisible(CPw->Checked() && !PasswordSet());
}

void TForm3::adrClick(TObject* /*Sender*/) {
  if (OpenDialog1->Execute()) Form1->DType();
}

void TForm3::SaveClick(TObject* /*Sender*/) {
  CheckRepeatCount();
  // The password field starts empty in every run: untouched, it keeps the stored password (or
  // none), and emptied it removes it. While an alarm is locked, the password stays the one it was
  // locked with.
  if (!Form1->Locked() && pw->Modified()) {
    pw->SetModified(false);
    if (!SetPassword(pw->Text())) {
      MessageBoxA(nullptr, TextPasswordNotStored.c_str(), TextAttention.c_str(),
                  MB_OK | MB_ICONWARNING);
    }
  }
  const std::string languageName = StoredLanguageName();
  CreateSettingsFile();
  Form1->Lang();
  Form1->TimeF();
  Form1->DType();
  WriteSettings(languageName);
  ShowPasswordState();
}

// The repeat count is a whole number from 1 to 99; blanks around it go. Any other text is refused
// with a message naming the field, before anything is saved, and the window stays open.
void TForm3::CheckRepeatCount() {
  const int count = ParseRepeatCount(SCnt->Text());
  if (count >= 1) {
    SCnt->SetText(Trim(SCnt->Text()));
    return;
  }
  const std::string message = Label7->Caption() + " " + TextBadRepeatCount;
  MessageBoxA(nullptr, message.c_str(), TextInputError.c_str(), MB_OK | MB_ICONINFORMATION);
  PageControl1->SetActivePage(TS1);
  SCnt->SetFocus();
  SCnt->SelectAll();
  Abort();
}

void TForm3::OKClick(TObject* Sender) {
  SaveClick(Sender);
  Hide();
}

void TForm3::abortClick(TObject* /*Sender*/) {
  Close();
}

void TForm3::FormCloseQuery(TObject* Sender, bool& /*CanClose*/) {
  Form1->FormShow(Sender);
}

void TForm3::FormKeyPress(TObject* /*Sender*/, char& Key) {
  const char key = Key;
  if (key != 27 && key != 13) return;
  Key = 0;
  if (key == 27) {
    Close();
    return;
  }
  OK->Click();
}
