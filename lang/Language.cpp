#include "lang/Language.h"

#include <sstream>
#include <vector>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/SettingsFile.h"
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

// The words of a caption, without the blanks between them.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

// A label's caption as the name of the field it stands for: without the colon after it.
std::string FieldName(const TLabel* label) {
  std::string name = Trim(label->Caption());
  while (!name.empty() && name.back() == ':')
    name.pop_back();
  return Trim(name);
}

// What a screen reader says for each control whose caption alone does not tell it apart: the
// label that belongs to a field, or the page a switch is on. Buttons, mode buttons and pages are
// announced by their captions.
void NameForScreenReaders(const TIniFile& ini) {
  const auto text = [&ini](const char* section, const char* key, const char* fallback) {
    return ini.ReadString(section, key, fallback);
  };
  TForm1& f1 = *Form1;
  TForm3& f3 = *Form3;

  // The span fields by the words of the label under them, one a field.
  const std::vector<std::string> heads = Words(f1.Label3->Caption());
  const std::vector<TSpinEdit*> span{f1.se0, f1.se1, f1.se2, f1.se3};
  for (std::size_t i = 0; i < span.size(); ++i) {
    span[i]->SetAccessibleName(heads.size() == span.size() ? heads[i]
                                                           : Trim(f1.Label3->Caption()) + " " +
                                                                 IntToStr(static_cast<int>(i) + 1));
  }
  // The calendar fields in the order of the layout: the 12-hour layout puts the month first.
  const std::string day = text("Form1", "#07a", "Tag");
  const std::string month = text("Form1", "#07b", "Monat");
  f1.Day->SetAccessibleName(TimeFormat == 1 ? month : day);
  f1.Mont->SetAccessibleName(TimeFormat == 1 ? day : month);
  f1.Year->SetAccessibleName(text("Form1", "#07c", "Jahr"));
  f1.Stunde->SetAccessibleName(text("Form1", "#08a", "Stunde"));
  f1.Minute->SetAccessibleName(text("Form1", "#08b", "Minute"));
  const std::string halfOfDay = text("Form1", "#09a", "Tageshälfte, Leertaste wechselt");
  f1.am->SetAccessibleDescription(halfOfDay);
  f1.Label4->SetAccessibleDescription(halfOfDay);
  f1.Timer->SetAccessibleDescription(text("Form1", "#04a", "Restzeit"));
  f1.pbl->SetAccessibleName(text("Form1", "#04b", "Restzeit, linker Balken"));
  f1.pbr->SetAccessibleName(text("Form1", "#04c", "Restzeit, rechter Balken"));
  TextOneDay = text("Form1", "#06a", "Tag");
  TextDays = text("Form1", "#06b", "Tage");
  f1.NameDisplay();

  f3.Sound->SetAccessibleName(f3.Label8->Caption() + ": " + f3.Sound->Caption());
  f3.CMsg->SetAccessibleName(f3.Label2->Caption() + ": " + f3.CMsg->Caption());
  f3.CPw->SetAccessibleName(f3.Label1->Caption() + ": " + f3.CPw->Caption());
  f3.PageControl1->SetAccessibleName(f3.GB1->Caption());
  f3.SCnt->SetAccessibleName(FieldName(f3.Label7));
  f3.msg->SetAccessibleName(FieldName(f3.Label2));
  f3.pw->SetAccessibleName(FieldName(f3.Label1));
  f3.cb->SetAccessibleName(FieldName(f3.Label3));
  Form5->pw->SetAccessibleName(Form5->Caption());
  Form6->WebBrowser1->SetAccessibleName(Form6->Caption());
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

void ReportOversizedFile(const std::string& file) {
  const std::string text =
      "Die Datei " + file +
      " ist größer als 1 MB und gilt als beschädigt: Zumbel liest sie nicht, verwendet die "
      "Voreinstellungen und lässt sie unverändert.\nThe file " +
      file +
      " is larger than 1 MB and counts as damaged: Zumbel does not read it, uses the defaults and "
      "leaves it as it is.";
  MessageBoxA(nullptr, text.c_str(), Application->Title().c_str(), MB_OK | MB_ICONERROR);
}

void LoadLanguageFile() {
  const TIniFile ini(LanguageFile);
  if (ini.ReadState() == platform::TFileRead::TooLarge) ReportOversizedFile(LanguageFile);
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
  TextCheckConnection = text("Form1", "#18a", "Prüfen Sie Ihre Internetverbindung!");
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
  TextPastMoment = text("MBs", "#03 ", "Zeitmaschinen wurden noch nicht erfunden ;)!");
  TextIniNotCreated = text("MBs", "#04 ", "Einstellungen.ini konnte nicht erzeugt werden!");
  TextError = text("MBs", "#05 ", "Fehler");
  TextWrongPassword = text("MBs", "#06 ", "Falsches Passwort!");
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

  // Texts that once kept their German words in every language.
  f1.Datei1->SetCaption(text("Form1", "#11c", "&?"));
  f1.updt->SetCaption(text("Form1", "#11d", "Update"));
  f1.About1->SetCaption(text("Form1", "#11e", "&About"));
  f1.Update1->SetCaption(text("Form1", "#23a", "Update"));
  Form2->SetCaption(text("Form2", "#02 ", "About"));
  Form2->StaticText1->SetCaption(text("Form2", "#03 ", "Wecker und Countdown-Timer"));
  Form2->StaticText2->SetCaption(text("Form2", "#04 ", "für den Linux-Desktop"));
  Form2->StaticText3->SetCaption(
      text("Form2", "#05 ", "Programm, Symbole und Grafik: das Zumbel-Team"));
  Form2->StaticText4->SetCaption(text("Form2", "#06 ", "Gebaut mit Qt 6, SDL2_mixer und OpenSSL"));
  f3.OK->SetCaption(text("Form3", "#09a", "OK"));
  f3.abort->SetCaption(text("Form3", "#09b", "Abbrechen"));
  const std::string previousWakeUp = TextWakeUp;
  TextWakeUp = text("Form3", "#08a", "Aufwachen!!");
  ApplyLanguageDefaults(previousWakeUp);
  Form4->Button1->SetCaption(text("Form4", "#02 ", "OK"));
  Form6->Button1->SetCaption(text("Form6", "#01 ", "OK"));

  NameForScreenReaders(ini);

  // A finished update leaves its updater behind; it is not needed any more.
  DeleteFile(AppDir + "/updater.exe");
}
