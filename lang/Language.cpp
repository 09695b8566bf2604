#include "lang/Language.h"

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

// The texts last given to Start and Stop by the language file. A button that still shows its
// kept text takes the new one; one that shows something else (Start reading "Pause" while the
// countdown runs) keeps it until the program sets its caption again.
std::string keptStartText = "Start";
std::string keptStopText = "Stop";

void ApplyKeptText(TButton* button, std::string& kept, const std::string& text) {
  if (button->Caption() == kept) button->SetCaption(text);
  kept = text;
}

}  // namespace

void ResetKeptButtonTexts() {
  keptStartText = "Start";
  keptStopText = "Stop";
}

void TForm1::Lang(TObject* /*Sender*/) {
  if (Form3->cb->Text() == Form3->cb->Items().at(1)) {
    LanguageFile = AppDir + "/engl.lng";
    LoadLanguageFile();
  }
  // The first load may have renamed the items and the text, so both are read again.
  if (Form3->cb->Text() == Form3->cb->Items().at(0)) {
    LanguageFile = AppDir + "/deu.lng";
    LoadLanguageFile();
  }
  // The toolkit's own texts (file dialog, standard buttons, context menus) follow, and so does
  // the Tray button's tooltip.
  if (!LanguageFile.empty())
    Application->SetToolkitLanguage(LanguageFile == AppDir + "/deu.lng" ? "de" : "en");
  OfferTrayWhereItCanHide();
}

void LoadLanguageFile() {
  const TIniFile ini(LanguageFile);
  const auto text = [&ini](const char* section, const char* key, const char* fallback) {
    return ini.ReadString(section, key, fallback);
  };
  TForm1& f1 = *Form1;
  TForm3& f3 = *Form3;

  f1.Head->SetCaption(text("Form1", "#01 ", "Zumbel"));
  f1.Head->SetLeft(ini.ReadInteger("Form1", "#01a", 107));
  ApplyKeptText(f1.Start, keptStartText, text("Form1", "#02 ", "Start"));
  ApplyKeptText(f1.Stop, keptStopText, text("Form1", "#03 ", "Stop"));
  f1.Teinst->SetCaption(text("Form1", "#04 ", "Timer"));
  f1.CntDwn->SetCaption(text("Form1", "#05 ", "Wecken in"));
  f1.Label3->SetCaption(text("Form1", "#06 ", "  Tagen      Stunden   Minuten  Sekunden"));
  f1.Datum->SetCaption(text("Form1", "#07 ", "Wecken am"));
  f1.Label5->SetCaption(text("Form1", "#08 ", "um"));
  f1.Label4->SetCaption(text("Form1", "#09 ", "Uhr"));
  f1.Tray->SetCaption(text("Form1", "#10 ", "Tray"));
  f1.Tray->SetWidth(ini.ReadInteger("Form1", "#10a", 32));
  f1.Tray->SetLeft(ini.ReadInteger("Form1", "#10b", 217));
  f1.D1->SetCaption(text("Form1", "#11 ", "Anwendung"));
  f1.opt1->SetCaption(text("Form1", "#11a", "Einstellungen"));
  f1.Exit1->SetCaption(text("Form1", "#11b", "Exit"));
  f1.StartW->SetCaption(text("Form1", "#12 ", "Maximieren"));
  TextStart = text("Form1", "#13 ", "Start");
  f1.Stop1->SetCaption(text("Form1", "#14 ", "Stop"));
  f1.Exit2->SetCaption(text("Form1", "#15 ", "Exit"));
  TextPause = text("Form1", "#16 ", "Pause");
  // The tray menu's Start reads as the button does while the countdown runs.
  f1.Start1->SetCaption(f1.Timer1->Enabled() ? TextPause : TextStart);
  TextUpdateDone = text("Form1", "#17 ", "Updateprüfung abgeschlossen!");
  TextDownloadFailed = text("Form1", "#18 ", "Fehler beim Herunterladen der update.ini");
  TextCheckConnection = text("Form1", "#18a", "Prüfen sie Ihre Internetverbindung!");
  TextNoUpdates = text("Form1", "#19 ", "keine Updates vorhanden!");
  f1.vinfo->SetCaption(text("Form1", "#21 ", "Versionsinformation"));
  Form6->SetCaption(f1.vinfo->Caption());
  f1.ud3->SetCaption(text("Form1", "#23 ", "erneut herunterladen"));
  f1.back->SetCaption(text("Form1", "#22 ", "zurück"));
  TextNoNotificationArea =
      text("Form1", "#24 ",
           "Kein Infobereich auf dem Desktop: ausgeblendet wäre Zumbel nicht mehr erreichbar.\n"
           "No notification area on this desktop: hidden, Zumbel could not be brought back.");

  Form2->Label4->SetCaption(text("Form2", "#01 ", "Version  1.08"));

  f3.SetCaption(text("Form3", "#01 ", "Einstellungen"));
  f3.Label8->SetCaption(text("Form3", "#02 ", "Sound"));
  f3.Sound->SetCaption(text("Form3", "#03 ", "aktivieren"));
  f3.Label6->SetCaption(text("Form3", "#04 ", "Soundadresse:"));
  f3.adr->SetCaption(text("Form3", "#05 ", "Dateiauswahl"));
  f3.Test->SetCaption(text("Form3", "#06 ", "Soundtest"));
  f3.Label7->SetCaption(text("Form3", "#07 ", "Weckanzahl:"));
  f3.Label2->SetCaption(text("Form3", "#08 ", "Wecknachricht"));
  f3.Save->SetCaption(text("Form3", "#09 ", "Speichern"));
  f3.Label1->SetCaption(text("Form3", "#10 ", "Passwort"));
  f3.Label3->SetCaption(text("Form3", "#11 ", "Sprachauswahl"));
  f3.cb->SetItem(0, text("Form3", "#12 ", "Deutsch"));
  f3.cb->SetItem(1, text("Form3", "#13 ", "Englisch"));
  f3.cb->SetText(text("Form3", "#14 ", "Deutsch"));
  f3.GB1->SetCaption(f3.Caption());
  f3.CMsg->SetCaption(f3.Sound->Caption());
  f3.CPw->SetCaption(f3.Sound->Caption());
  f3.TS1->SetCaption(f3.Label8->Caption());
  f3.TS2->SetCaption(f3.Label2->Caption());
  f3.TS3->SetCaption(f3.Label1->Caption());
  f3.TS4->SetCaption(text("Form3", "#11 ", "Sprache"));
  f3.extern_->SetCaption(text("Form3", "#17", "externe Anwendung"));
  f3.NoPw->SetCaption(text("Form3", "#18 ", "Kein Passwort gesetzt"));

  Form4->SetCaption(text("Form4", "#01 ", "Message"));
  Form5->SetCaption(f3.Label1->Caption());
  Form5->OK->SetCaption(text("Form5", "#01 ", "Prüfen"));

  TextBadDate = text("MBs", "#01 ", "Lern nochmal den Kalender!");
  TextInputError = text("MBs", "#02 ", "Eingabefehler");
  TextPastMoment = text("MBs", "#03 ", "Zeitmaschienen wurden noch nicht erfunden ;)!");
  TextIniNotCreated = text("MBs", "#04 ", "Einstellungen.ini konnte nicht erzeugt werden!");
  TextError = text("MBs", "#05 ", "Fehler");
  TextWrongPassword = text("MBs", "#06 ", "falsches Passwort!");
  TextAttention = text("MBs", "#07 ", "Achtung!");
  TextBadRepeatCount = text("MBs", "#08 ", "Bitte eine ganze Zahl von 1 bis 99 eingeben.");
  TextPasswordNotStored =
      text("MBs", "#09 ",
           "Das Passwort gilt nur bis zum Programmende: ohne libcrypto kann Zumbel es nicht sicher "
           "speichern.");
  TextExitArmed = text("Alarm", "#01 ",
                       "Der Wecker ist gestellt. Wird Zumbel beendet, klingelt er nicht. "
                       "Trotzdem beenden?");
  TextDueSince = text("Alarm", "#02 ", "Fällig seit");
  TextSleepLockReason = text("Alarm", "#03 ", "Der Wecker ist gestellt");
  TextWakeAvailable = text("Alarm", "#04 ", "Weckt den Rechner aus dem Ruhezustand.");
  TextWakeUnavailable = text("Alarm", "#05 ", "Kann den Rechner nicht aus dem Ruhezustand wecken.");
  TimeFormat = ini.ReadInteger("TimeForm", "#01 ", 0);

  // A finished update leaves its updater behind; it is not needed any more.
  DeleteFile(AppDir + "/updater.exe");
}
