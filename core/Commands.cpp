// The window, tray and menu commands: hiding in the notification area and coming back, the About
// and settings windows, Start and Stop from the tray menu, and ending the program (the Exit
// commands and the close box both close the main window).
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "settings/Unit3.h"
#include "wake/Unit5.h"

void TForm1::TrayClick(TObject* /*Sender*/) {
  Form1->Hide();
  Form2->Hide();
}

void TForm1::TrayIcon1Click(TObject* /*Sender*/) {
  Form1->Show();
}

void TForm1::StartWClick(TObject* /*Sender*/) {
  Form1->Show();
}

void TForm1::Start1Click(TObject* /*Sender*/) {
  Start->Click();
}

void TForm1::Stop1Click(TObject* /*Sender*/) {
  Stop->Click();
}

void TForm1::Exit2Click(TObject* /*Sender*/) {
  Close();
}

void TForm1::opt1Click(TObject* /*Sender*/) {
  Form3->Show();
}

void TForm1::Exit1Click(TObject* /*Sender*/) {
  Close();
}

void TForm1::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
  if (Locked()) {
    // Ending the program would end the alarm that only the password may end.
    CanClose = false;
    Form5->Ask(TForm5::ppExit);
    return;
  }
  if (!ArmedAlarm()) return;
  // Ending disarms the alarm; the end of the session (a signal) keeps it for the next start.
  const int answer = MessageBoxA(nullptr, TextExitArmed.c_str(), Application->Title().c_str(),
                                 MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) {
    CanClose = false;
    return;
  }
  SCntDwn();
}

void TForm1::About1Click(TObject* /*Sender*/) {
  Form2->Show();
}

void TForm1::OfferTrayWhereItCanHide() {
  // Without a notification area the hidden program could not be brought back.
  const bool available = NotificationAreaAvailable();
  Tray->SetEnabled(available);
  Tray->SetHint(available ? "" : TextNoNotificationArea);
}
