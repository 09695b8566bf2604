// Language files: the choice of the file, the captions, the text table and the defaults.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/Unit1.h"
#include "core/Unit2.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/Unit3.h"
#include "tests/support/OddFiles.h"
#include "tests/support/TempDir.h"
#include "update/Unit6.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

// Each test writes what it needs into appDir and only then calls Boot, because the checks expect
// the settings and language files to be read when the program boots. The helpers below only write
// files and load nothing.
class Language : public BootedTest {
 protected:
  // Replaces Einstellungen.ini with a file that holds only the [Einstellungen] section and the
  // given lines. For example, Settings("#31=Englisch\n") makes the stored language name Englisch,
  // as the tests below rely on.
  void Settings(const std::string& body) {
    WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n" + body);
  }
  // std::filesystem::copy_file with default options fails with an exception when the target
  // exists. So this may run once per test, and never after the test has written its own deu.lng or
  // engl.lng.
  void ShipLanguageFiles() {
    for (const char* name : {"deu.lng", "engl.lng"}) {
      std::filesystem::copy_file(std::string(ZUMBEL_RESOURCES) + "/" + name, appDir.File(name));
    }
  }
};

// Every key of the language file with what shows it: a caption, a place, a text of the table.
// Where one key serves several targets, each has a row.
struct LanguageRow {
  // Used exactly as the lookup section, so a typo here makes a row test a key the program never
  // reads.
  const char* section;
  // Kept with its trailing blank where the file has one ("#01 ", but "#17" and "#01a" have none),
  // because the key is looked up with exactly this string.
  const char* key;
  const char* fallback;  // what the target shows when the file lacks the key
  bool number;           // read as a whole number
  // Reads, after a boot, what the program shows for the key. For number rows it gives the integer
  // as decimal text, so every row compares as strings.
  std::function<std::string()> target;
};

// Turns positions, widths and TimeFormat into text so that number rows compare like text rows.
std::string Number(int value) {
  return std::to_string(value);
}

// Built once and kept for the whole test binary. A key that several targets show has one row per
// target, and such rows may have different fallbacks (Form3 "#11 " falls back to "Sprachauswahl"
// on Label3 but "Sprache" on TS4). ValueOf numbers the number rows by their position here. So a
// number key listed twice would get two different values for one key, and reordering rows changes
// those values.
const std::vector<LanguageRow>& LanguageTable() {
  static const std::vector<LanguageRow> rows{
      {"Form1", "#01 ", "Zumbel", false, [] { return Form1->Head->Caption(); }},
      {"Form1", "#01a", "107", true, [] { return Number(Form1->Head->Left()); }},
      {"Form1", "#02 ", "Start", false, [] { return Form1->Start->Caption(); }},
      {"Form1", "#03 ", "Stop", false, [] { return Form1->Stop->Caption(); }},
      {"Form1", "#04 ", "Timer", false, [] { return Form1->Teinst->Caption(); }},
      {"Form1", "#05 ", "Wecken in", false, [] { return Form1->CntDwn->Caption(); }},
      {"Form1", "#06 ", "  Tagen      Stunden   Minuten  Sekunden", false,
       [] { return Form1->Label3->Caption(); }},
      {"Form1", "#07 ", "Wecken am", false, [] { return Form1->Datum->Caption(); }},
      {"Form1", "#08 ", "um", false, [] { return Form1->Label5->Caption(); }},
      {"Form1", "#09 ", "Uhr", false, [] { return Form1->Label4->Caption(); }},
      {"Form1", "#10 ", "Tray", false, [] { return Form1->Tray->Caption(); }},
      {"Form1", "#10a", "32", true, [] { return Number(Form1->Tray->Width()); }},
      {"Form1", "#10b", "217", true, [] { return Number(Form1->Tray->Left()); }},
      {"Form1", "#11 ", "Anwendung", false, [] { return Form1->D1->Caption(); }},
      {"Form1", "#11a", "Einstellungen", false, [] { return Form1->opt1->Caption(); }},
      {"Form1", "#11b", "Exit", false, [] { return Form1->Exit1->Caption(); }},
      {"Form1", "#12 ", "Maximieren", false, [] { return Form1->StartW->Caption(); }},
      {"Form1", "#13 ", "Start", false, [] { return Form1->Start1->Caption(); }},
      {"Form1", "#13 ", "Start", false, [] { return TextStart; }},
      {"Form1", "#14 ", "Stop", false, [] { return Form1->Stop1->Caption(); }},
      {"Form1", "#15 ", "Exit", false, [] { return Form1->Exit2->Caption(); }},
      {"Form1", "#16 ", "Pause", false, [] { return TextPause; }},
      {"Form1", "#17 ", "Updateprüfung abgeschlossen!", false, [] { return TextUpdateDone; }},
      {"Form1", "#18 ", "Fehler beim Herunterladen der update.ini", false,
       [] { return TextDownloadFailed; }},
      {"Form1", "#18a", "Prüfen Sie Ihre Internetverbindung!", false,
       [] { return TextCheckConnection; }},
      {"Form1", "#19 ", "keine Updates vorhanden!", false, [] { return TextNoUpdates; }},
      {"Form1", "#21 ", "Versionsinformation", false, [] { return Form1->vinfo->Caption(); }},
      {"Form1", "#21 ", "Versionsinformation", false, [] { return Form6->Caption(); }},
      {"Form1", "#22 ", "zurück", false, [] { return Form1->back->Caption(); }},
      {"Form1", "#23 ", "erneut herunterladen", false, [] { return Form1->ud3->Caption(); }},
      {"Form1", "#24 ",
       "Kein Infobereich auf dem Desktop: ausgeblendet wäre Zumbel nicht mehr erreichbar.\n"
       "No notification area on this desktop: hidden, Zumbel could not be brought back.",
       false, [] { return TextNoNotificationArea; }},
      {"Form2", "#01 ", "Version  1.08", false, [] { return Form2->Label4->Caption(); }},
      {"Form3", "#01 ", "Einstellungen", false, [] { return Form3->Caption(); }},
      {"Form3", "#01 ", "Einstellungen", false, [] { return Form3->GB1->Caption(); }},
      {"Form3", "#02 ", "Sound", false, [] { return Form3->Label8->Caption(); }},
      {"Form3", "#02 ", "Sound", false, [] { return Form3->TS1->Caption(); }},
      {"Form3", "#03 ", "aktivieren", false, [] { return Form3->Sound->Caption(); }},
      {"Form3", "#03 ", "aktivieren", false, [] { return Form3->CMsg->Caption(); }},
      {"Form3", "#03 ", "aktivieren", false, [] { return Form3->CPw->Caption(); }},
      {"Form3", "#04 ", "Soundadresse:", false, [] { return Form3->Label6->Caption(); }},
      {"Form3", "#05 ", "Dateiauswahl", false, [] { return Form3->adr->Caption(); }},
      {"Form3", "#06 ", "Soundtest", false, [] { return Form3->Test->Caption(); }},
      {"Form3", "#07 ", "Weckanzahl:", false, [] { return Form3->Label7->Caption(); }},
      {"Form3", "#08 ", "Wecknachricht", false, [] { return Form3->Label2->Caption(); }},
      {"Form3", "#08 ", "Wecknachricht", false, [] { return Form3->TS2->Caption(); }},
      {"Form3", "#09 ", "Speichern", false, [] { return Form3->Save->Caption(); }},
      {"Form3", "#10 ", "Passwort", false, [] { return Form3->Label1->Caption(); }},
      {"Form3", "#10 ", "Passwort", false, [] { return Form3->TS3->Caption(); }},
      {"Form3", "#10 ", "Passwort", false, [] { return Form5->Caption(); }},
      {"Form3", "#11 ", "Sprachauswahl", false, [] { return Form3->Label3->Caption(); }},
      {"Form3", "#11 ", "Sprache", false, [] { return Form3->TS4->Caption(); }},
      {"Form3", "#12 ", "Deutsch", false, [] { return Form3->cb->Items().at(0); }},
      {"Form3", "#13 ", "Englisch", false, [] { return Form3->cb->Items().at(1); }},
      {"Form3", "#14 ", "Deutsch", false, [] { return Form3->cb->Text(); }},
      {"Form3", "#17", "externe Anwendung", false, [] { return Form3->extern_->Caption(); }},
      {"Form3", "#18 ", "Kein Passwort gesetzt", false, [] { return Form3->NoPw->Caption(); }},
      {"Form4", "#01 ", "Message", false, [] { return Form4->Caption(); }},
      {"Form5", "#01 ", "Prüfen", false, [] { return Form5->OK->Caption(); }},
      {"MBs", "#01 ", "Lern nochmal den Kalender!", false, [] { return TextBadDate; }},
      {"MBs", "#02 ", "Eingabefehler", false, [] { return TextInputError; }},
      {"MBs", "#03 ", "Zeitmaschinen wurden noch nicht erfunden ;)!", false,
       [] { return TextPastMoment; }},
      {"MBs", "#04 ", "Einstellungen.ini konnte nicht erzeugt werden!", false,
       [] { return TextIniNotCreated; }},
      {"MBs", "#05 ", "Fehler", false, [] { return TextError; }},
      {"MBs", "#06 ", "Falsches Passwort!", false, [] { return TextWrongPassword; }},
      {"MBs", "#07 ", "Achtung!", false, [] { return TextAttention; }},
      {"MBs", "#08 ", "Bitte eine ganze Zahl von 1 bis 99 eingeben.", false,
       [] { return TextBadRepeatCount; }},
      {"TimeForm", "#01 ", "0", true, [] { return Number(TimeFormat); }},
      // What a screen reader says; the countdown's words make up the display's name.
      {"Form1", "#04a", "Restzeit", false,
       [] { return Form1->Timer->Widget()->accessibleDescription().toStdString(); }},
      {"Form1", "#04b", "Restzeit, linker Balken", false,
       [] { return Form1->pbl->AccessibleName(); }},
      {"Form1", "#04c", "Restzeit, rechter Balken", false,
       [] { return Form1->pbr->AccessibleName(); }},
      {"Form1", "#06a", "Tag", false, [] { return TextOneDay; }},
      {"Form1", "#06b", "Tage", false, [] { return TextDays; }},
      {"Form1", "#07a", "Tag", false, [] { return Form1->Day->AccessibleName(); }},
      {"Form1", "#07b", "Monat", false, [] { return Form1->Mont->AccessibleName(); }},
      {"Form1", "#07c", "Jahr", false, [] { return Form1->Year->AccessibleName(); }},
      {"Form1", "#08a", "Stunde", false, [] { return Form1->Stunde->AccessibleName(); }},
      {"Form1", "#08b", "Minute", false, [] { return Form1->Minute->AccessibleName(); }},
      {"Form1", "#09a", "Tageshälfte, Leertaste wechselt", false,
       [] { return Form1->am->Widget()->accessibleDescription().toStdString(); }},
      {"Form1", "#11c", "&?", false, [] { return Form1->Datei1->Caption(); }},
      {"Form1", "#11d", "Update", false, [] { return Form1->updt->Caption(); }},
      {"Form1", "#11e", "&About", false, [] { return Form1->About1->Caption(); }},
      {"Form1", "#23a", "Update", false, [] { return Form1->Update1->Caption(); }},
      {"Form2", "#02 ", "About", false, [] { return Form2->Caption(); }},
      {"Form2", "#03 ", "Wecker und Countdown-Timer", false,
       [] { return Form2->StaticText1->Caption(); }},
      {"Form2", "#04 ", "für den Linux-Desktop", false,
       [] { return Form2->StaticText2->Caption(); }},
      {"Form2", "#05 ", "Programm, Symbole und Grafik: das Zumbel-Team", false,
       [] { return Form2->StaticText3->Caption(); }},
      {"Form2", "#06 ", "Gebaut mit Qt 6, SDL2_mixer und OpenSSL", false,
       [] { return Form2->StaticText4->Caption(); }},
      {"Form3", "#08a", "Aufwachen!!", false, [] { return Form3->msg->Lines().at(0); }},
      {"Form3", "#09a", "OK", false, [] { return Form3->OK->Caption(); }},
      {"Form3", "#09b", "Abbrechen", false, [] { return Form3->abort->Caption(); }},
      {"Form4", "#02 ", "OK", false, [] { return Form4->Button1->Caption(); }},
      {"Form6", "#01 ", "OK", false, [] { return Form6->Button1->Caption(); }},
  };
  return rows;
}

// A value of its own for each key: its section and name, or a number of its own.
std::string ValueOf(const LanguageRow& row) {
  // A text row's value depends only on its section and key, so duplicate rows of one key ask for
  // the same value. For example, {"Form1", "#01 "} gives "Form1 #01" and {"Form3", "#17"} gives
  // "Form3 #17". Every key gets a distinct text, so a target wired to the wrong key fails.
  if (!row.number) {
    std::string key = row.key;
    if (key.back() == ' ') key.pop_back();
    return std::string(row.section) + " " + key;
  }
  // A number row gets 60 plus its index in the table. "#01a" is at index 1 and gets 61, "#10a" at
  // index 11 gets 71, and "#10b" gets 72. None of these equals the fallbacks 107, 32 or 217, so
  // reading the default would fail the test.
  int n = 60;
  for (const LanguageRow& other : LanguageTable()) {
    // Compares addresses, so the row must be the table's own element. A copy would match nothing
    // and get 60 plus the table's size.
    if (&other == &row) break;
    ++n;
  }
  return std::to_string(n);
}

// Writes one file with every key of the table and checks that each target shows the value written
// for its key. Keys that serve several targets are written once per row, with the same value each
// time.
TEST_F(Language, EveryKeyReachesItsTargets) {
  // std::map orders the sections by name. Only the grouping matters, since each key is found by
  // section and name.
  std::map<std::string, std::string> sections;
  for (const LanguageRow& row : LanguageTable())
    sections[row.section] += std::string(row.key) + "=" + ValueOf(row) + "\n";
  std::string file;
  for (const auto& [section, keys] : sections)
    file += "[" + section + "]\n" + keys;
  // Written as deu.lng because, with no language stored in the settings, deu.lng is the file that
  // gets loaded (see WithoutLanguageFilesEveryTextIsTheGermanDefault).
  WriteFile(appDir.File("deu.lng"), file);
  Boot();
  for (const LanguageRow& row : LanguageTable())
    EXPECT_EQ(row.target(), ValueOf(row)) << row.section << " " << row.key;
}

// Every text the windows show, their tooltips and what a screen reader says of them.
std::vector<std::string> ShownTexts() {
  // Empty strings are dropped in add, so widgets without a tooltip or accessible name add nothing.
  std::vector<std::string> texts;
  const auto add = [&texts](const QString& text) {
    if (!text.isEmpty()) texts.push_back(text.toStdString());
  };
  // Covers all six windows, including ones that are hidden at the time, since findChildren walks
  // the widget tree whether or not it is shown.
  for (TForm* form : std::initializer_list<TForm*>{Form1, Form2, Form3, Form4, Form5, Form6}) {
    QWidget* window = form->Widget();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window itself is added first so that its title is collected too.
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
      add(widget->windowTitle());
      add(widget->toolTip());
      add(widget->accessibleName());
      add(widget->accessibleDescription());
      if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
      if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group->title());
      // The edit's whole content is collected as one text, not line by line.
      if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) add(edit->toPlainText());
      if (auto* box = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < box->count(); ++i)
          add(box->itemText(i));
      }
      if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
          add(tabs->tabText(i));
      }
      // Walks one level of menus: the actions of a widget and the items of a menu attached to one
      // of them. Deeper submenus are not visited.
      for (const QAction* action : widget->actions()) {
        add(action->text());
        if (action->menu()) {
          for (const QAction* item : action->menu()->actions())
            add(item->text());
        }
      }
    }
  }
  return texts;
}

// Every text has a row in both language files, and in English no window shows a German one:
// neither the German file's text nor the program's German default, where the English differs
// (a word both languages use, such as "Exit", is no German text).
TEST_F(Language, EnglishShowsNoGermanText) {
  // Uses the real shipped files, because this test is about their content, not about the loader.
  ShipLanguageFiles();
  const TIniFile german(appDir.File("deu.lng"));
  const TIniFile english(appDir.File("engl.lng"));
  std::set<std::string> germanTexts;
  std::set<std::string> englishTexts;
  // Every English value, trimmed. A text that the English file uses anywhere, such as "OK" or
  // "Exit", then never counts as German.
  for (const LanguageRow& row : LanguageTable())
    englishTexts.insert(Trim(english.ReadString(row.section, row.key, "")));
  for (const LanguageRow& row : LanguageTable()) {
    // Both shipped files must hold every key of the table, so a key added to the program without a
    // row in a file fails here.
    EXPECT_TRUE(german.ValueExists(row.section, row.key)) << "deu.lng " << row.section << row.key;
    EXPECT_TRUE(english.ValueExists(row.section, row.key)) << "engl.lng " << row.section << row.key;
    const std::string inEnglish = english.ReadString(row.section, row.key, "");
    // The candidates are the row's built-in German fallback and the German file's value for the
    // key.
    for (const std::string& text :
         {std::string(row.fallback), german.ReadString(row.section, row.key, "")}) {
      // Number rows are skipped, as are texts equal to this key's English value or to any English
      // value. What remains is German-only text.
      if (!row.number && text != inEnglish && !englishTexts.count(Trim(text)))
        germanTexts.insert(Trim(text));
    }
  }
  Boot();
  // Choosing the language in the settings window and saving reloads the texts from engl.lng (as
  // ShippedFilesLoadInBothLanguages shows).
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  // Trimmed on both sides, since the shipped values and the shown captions may differ in
  // surrounding blanks.
  for (const std::string& shown : ShownTexts())
    EXPECT_EQ(germanTexts.count(Trim(shown)), 0u) << shown;
  // The texts of messages and of the update panel's states.
  for (const LanguageRow& row : LanguageTable()) {
    // Numbers would only match German text by chance and are not texts of a language.
    if (row.number) continue;
    EXPECT_EQ(germanTexts.count(Trim(row.target())), 0u) << row.target();
  }
}

// The file holds only a section header, so every key is missing. Each target, number rows
// included, must then show its row's fallback. For example, Head->Left() must read back as "107".
TEST_F(Language, EveryKeyMissingGivesItsTargetsTheDefault) {
  WriteFile(appDir.File("deu.lng"), "[Form1]\n");
  Boot();
  for (const LanguageRow& row : LanguageTable())
    EXPECT_EQ(row.target(), row.fallback) << row.section << " " << row.key;
}

// No language file exists at all. LanguageFile still names deu.lng, and every text equals its
// built-in German default.
TEST_F(Language, WithoutLanguageFilesEveryTextIsTheGermanDefault) {
  Boot();
  EXPECT_EQ(LanguageFile, appDir.File("deu.lng"));
  EXPECT_EQ(Form1->Head->Caption(), "Zumbel");
  EXPECT_EQ(Form1->Head->Left(), 107);
  EXPECT_EQ(Form1->StartW->Caption(), "Maximieren");
  EXPECT_EQ(Form1->Exit1->Caption(), "Exit");
  EXPECT_EQ(Form2->Label4->Caption(), "Version  1.08");
  EXPECT_EQ(Form5->Caption(), "Passwort");
  EXPECT_EQ(Form1->ud3->Caption(), "erneut herunterladen");
  EXPECT_EQ(Form1->vinfo->Caption(), "Versionsinformation");
  EXPECT_EQ(Form1->back->Caption(), "zurück");
  EXPECT_EQ(Form6->Caption(), "Versionsinformation");
  EXPECT_EQ(Form3->Label3->Caption(), "Sprachauswahl");
  EXPECT_EQ(Form3->TS4->Caption(), "Sprache");
  EXPECT_EQ(Form3->cb->Text(), "Deutsch");
  EXPECT_EQ(Form3->cb->Items(), (std::vector<std::string>{"Deutsch", "Englisch"}));
  EXPECT_EQ(Form1->Label3->Caption(), "  Tagen      Stunden   Minuten  Sekunden");
  EXPECT_EQ(Form3->CMsg->Caption(), "aktivieren");
  EXPECT_EQ(Form3->GB1->Caption(), "Einstellungen");
  EXPECT_EQ(Form3->OK->Caption(), "OK");
  EXPECT_EQ(Form3->abort->Caption(), "Abbrechen");
  EXPECT_EQ(Form1->Datei1->Caption(), "&?");
  // Pointers to the program's text globals, paired with the German default each must hold.
  const std::vector<std::pair<std::string*, std::string>> table{
      {&TextStart, "Start"},
      {&TextPause, "Pause"},
      {&TextUpdateDone, "Updateprüfung abgeschlossen!"},
      {&TextDownloadFailed, "Fehler beim Herunterladen der update.ini"},
      {&TextCheckConnection, "Prüfen Sie Ihre Internetverbindung!"},
      {&TextNoUpdates, "keine Updates vorhanden!"},
      {&TextBadDate, "Lern nochmal den Kalender!"},
      {&TextInputError, "Eingabefehler"},
      {&TextPastMoment, "Zeitmaschinen wurden noch nicht erfunden ;)!"},
      {&TextIniNotCreated, "Einstellungen.ini konnte nicht erzeugt werden!"},
      {&TextError, "Fehler"},
      {&TextWrongPassword, "Falsches Passwort!"},
      {&TextAttention, "Achtung!"},
  };
  for (const auto& [entry, expected] : table)
    EXPECT_EQ(*entry, expected);
  // The German default time format is 0; English sets 1 (see ShippedFilesLoadInBothLanguages).
  EXPECT_EQ(TimeFormat, 0);
}

// English is stored but engl.lng is missing. The program falls back to the deu.lng path and the
// box shows Deutsch, even though deu.lng is missing too.
TEST_F(Language, EnglishChosenWithoutItsFileEndsWithGerman) {
  Settings("#31=Englisch\n");
  Boot();
  EXPECT_EQ(LanguageFile, appDir.File("deu.lng"));
  EXPECT_EQ(Form3->cb->Text(), "Deutsch");
}

// A stored name that matches neither item loads no file. LanguageFile is then empty, TextStart
// stays empty, and captions keep values that differ from the rows' fallbacks ("ZUMBEL", "Zumbel
// max.", "Form5"). So those fallbacks come from a load, and the box keeps the unknown name as it
// was stored.
TEST_F(Language, NameMatchingNoItemLoadsNothing) {
  Settings("#31=Klingonisch\n");
  Boot();
  EXPECT_EQ(LanguageFile, "");
  EXPECT_EQ(TextStart, "");
  EXPECT_EQ(Form1->Head->Caption(), "ZUMBEL");
  EXPECT_EQ(Form1->StartW->Caption(), "Zumbel max.");
  EXPECT_EQ(Form5->Caption(), "Form5");
  EXPECT_EQ(Form3->cb->Text(), "Klingonisch");
}

TEST_F(Language, ShippedFilesLoadInBothLanguages) {
  ShipLanguageFiles();
  Boot();
  // deu.lng is Windows-1252.
  EXPECT_EQ(TextUpdateDone, "Updateprüfung abgeschlossen!");
  EXPECT_EQ(Form1->back->Caption(), "zurück");
  // Chosen by the German item name, because the box shows German items until the English file is
  // loaded.
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  EXPECT_EQ(LanguageFile, appDir.File("engl.lng"));
  EXPECT_EQ(Form1->CntDwn->Caption(), "Wake in");
  EXPECT_EQ(Form1->Datum->Caption(), "Wake at");
  EXPECT_EQ(Form1->opt1->Caption(), "&Settings");
  EXPECT_EQ(Form1->StartW->Caption(), "Restore");
  EXPECT_EQ(Form3->Caption(), "Settings");
  EXPECT_EQ(Form3->GB1->Caption(), "Settings");
  EXPECT_EQ(Form3->TS2->Caption(), "Wake message");
  EXPECT_EQ(Form3->TS4->Caption(), "Language");
  EXPECT_EQ(Form3->extern_->Caption(), "external application");
  // After the switch the box shows the English item name, while the setting stores "Englisch"
  // (checked below).
  EXPECT_EQ(Form3->cb->Text(), "English");
  EXPECT_EQ(Form5->Caption(), "Password");
  EXPECT_EQ(Form5->OK->Caption(), "Check");
  EXPECT_EQ(Form6->Caption(), "Version information");
  EXPECT_EQ(TextBadDate, "Learn the calendar again!");
  EXPECT_EQ(TimeFormat, 1);
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("#31=Englisch\n"), std::string::npos);
  // The keys other parts read when they need them are there too.
  const TIniFile english(appDir.File("engl.lng"));
  // Keys outside the table, such as Form1 "#20" and Form3 "#15 " and "#16 ", must also be present
  // in the English file.
  EXPECT_EQ(english.ReadString("Form1", "#20", ""), "Update to the new version");
  EXPECT_EQ(english.ReadString("Form3", "#15 ", ""), "Artist:");
  EXPECT_EQ(english.ReadString("Form3", "#16 ", ""), "Title:");
  // And back to German.
  Form3->cb->SetText("German");
  Form3->Save->Click();
  EXPECT_EQ(Form1->CntDwn->Caption(), "Wecken in");
  EXPECT_EQ(TimeFormat, 0);
}

// When Start shows the pause text, a reload puts the new pause text (#16) on it, not the new #02.
// Here Start shows "Los", is set to "Halt", and after the reload with #02=Go it shows "Halt". Stop
// falls back to "Stop", since #03 is missing.
TEST_F(Language, ReloadWhileCountingKeepsPauseOnStart) {
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#02 =Los\n#16 =Halt\n");
  Boot();
  EXPECT_EQ(Form1->Start->Caption(), "Los");
  Form1->Start->SetCaption(TextPause);
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#02 =Go\n#16 =Halt\n");
  Form1->Lang();
  EXPECT_EQ(Form1->Start->Caption(), "Halt");
  EXPECT_EQ(Form1->Stop->Caption(), "Stop");
  // Once the button shows its kept text again, the next load replaces it.
  Form1->Start->SetCaption("Go");
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#02 =Start!\n");
  Form1->Lang();
  EXPECT_EQ(Form1->Start->Caption(), "Start!");
}

// An empty value is taken as empty. Only a missing key gives the default, as "#02 " in MBs does
// here.
TEST_F(Language, EmptyValueIsEmptyAndMissingKeyIsTheDefault) {
  WriteFile(appDir.File("deu.lng"), "[MBs]\n#01 =\n[Form1]\n#04 =\n");
  Boot();
  EXPECT_EQ(TextBadDate, "");
  EXPECT_EQ(Form1->Teinst->Caption(), "");
  EXPECT_EQ(TextInputError, "Eingabefehler");
}

// A value in double quotes keeps its inner blanks and loses the quotes. A value without quotes is
// trimmed on both sides, so "   Wecken  " becomes "Wecken".
TEST_F(Language, QuotedValuesKeepTheirBlanks) {
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#06 = \"  A   B \" \n#05 =   Wecken  \n");
  Boot();
  EXPECT_EQ(Form1->Label3->Caption(), "  A   B ");
  EXPECT_EQ(Form1->CntDwn->Caption(), "Wecken");
}

// Form3 "#11 " sets both Label3 and TS4, "#10 " sets Form5's title and TS3, "#03 " sets CPw, and
// Form1 "#21 " sets Form6's title.
TEST_F(Language, OneKeyServesTwoCaptionsAndCopiesFollowTheirSource) {
  WriteFile(appDir.File("deu.lng"),
            "[Form3]\n#11 =Sprache!\n#10 =Kennwort\n#03 =an\n[Form1]\n#21 =Neues\n");
  Boot();
  EXPECT_EQ(Form3->Label3->Caption(), "Sprache!");
  EXPECT_EQ(Form3->TS4->Caption(), "Sprache!");
  EXPECT_EQ(Form5->Caption(), "Kennwort");
  EXPECT_EQ(Form3->TS3->Caption(), "Kennwort");
  EXPECT_EQ(Form3->CPw->Caption(), "an");
  EXPECT_EQ(Form6->Caption(), "Neues");
}

// "$50" is read as hexadecimal 0x50 = 80. "zwei" is no integer, so Tray->Left() keeps its default
// 217, while "#10a" = 40 sets the width.
TEST_F(Language, IntegerKeysPlaceTheTitleAndTheTrayButton) {
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#01a=$50\n#10a=40\n#10b=zwei\n");
  Boot();
  EXPECT_EQ(Form1->Head->Left(), 80);
  EXPECT_EQ(Form1->Tray->Width(), 40);
  EXPECT_EQ(Form1->Tray->Left(), 217);
}

// A file named updater.exe in the program folder is gone after a boot, which loads the language
// file.
TEST_F(Language, EachLoadDeletesALeftOverUpdater) {
  WriteFile(appDir.File("updater.exe"), "old");
  Boot();
  EXPECT_FALSE(FileExists(appDir.File("updater.exe")));
}

// The language box and the stored name agree in both languages: showing the window again, or
// throwing edits away, keeps the language, and the next save stores it.
TEST_F(Language, EnglishOutlivesRestoreCancelAndSave) {
  ShipLanguageFiles();
  Settings("#31=Englisch\n");
  Boot();
  ASSERT_EQ(LanguageFile, appDir.File("engl.lng"));
  // Brings the window back through the tray icon's left click, which must neither reset the box
  // nor change LanguageFile.
  Form1->Tray->Click();
  platform::testing::SendTrayMessage(WM_LBUTTONDOWN);
  platform::testing::SendTrayMessage(WM_LBUTTONUP);
  EXPECT_EQ(Form3->cb->Text(), "English");
  EXPECT_EQ(LanguageFile, appDir.File("engl.lng"));
  // Throwing the settings away must not put the box back to a German name.
  Form3->abort->Click();
  EXPECT_EQ(Form3->cb->Text(), "English");
  // Saving with the English item name shown must still store the German name "Englisch".
  Form3->Save->Click();
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("#31=Englisch\n"), std::string::npos);
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_EQ(Form1->CntDwn->Caption(), "Wake in");
  // German again, through the box: both stay German.
  Form3->cb->SetText("German");
  Form3->Save->Click();
  Form3->abort->Click();
  EXPECT_EQ(Form3->cb->Text(), "Deutsch");
  EXPECT_EQ(LanguageFile, appDir.File("deu.lng"));
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("#31=Deutsch\n"), std::string::npos);
}

// The toolkit's own texts (here the edit fields' context menu) follow the interface language.
TEST_F(Language, ToolkitTextsFollowTheInterfaceLanguage) {
  ShipLanguageFiles();
  Boot();
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Rückgängig"));
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
}

// Within every menu each accelerator letter leads to one item, in both languages.
TEST_F(Language, MenuAcceleratorsAreUniqueWithinEachMenu) {
  ShipLanguageFiles();
  // Each pass rewrites the settings and boots, then shuts down so that the next pass boots afresh.
  // ShipLanguageFiles runs once, before the loop, because copying again would fail on the existing
  // files.
  for (const char* language : {"Deutsch", "Englisch"}) {
    Settings(std::string("#31=") + language + "\n");
    Boot();
    const auto captions = [](const std::vector<TMenuItem*>& items) {
      std::vector<std::string> texts;
      for (const TMenuItem* item : items)
        texts.push_back(item->Caption());
      return texts;
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> menus{
        {"menu bar", captions(Form1->MainMenu1->Items())},
        {"Anwendung", captions(Form1->D1->Items())},
        {"?", captions(Form1->Datei1->Items())},
        {"tray menu", captions(Form1->PopupMenu1->Items())},
    };
    for (const auto& [menu, texts] : menus) {
      std::set<char> letters;
      for (const std::string& text : texts) {
        // Only the first '&' of a caption counts. A caption without one, or ending in '&', has no
        // letter and is skipped.
        const std::size_t amp = text.find('&');
        if (amp == std::string::npos || amp + 1 >= text.size()) continue;
        // Lowered so that "&S" and "&s" count as the same letter.
        const char letter =
            static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
        EXPECT_TRUE(letters.insert(letter).second)
            << language << ", " << menu << ": \"" << text << "\" repeats '" << letter << "'";
      }
    }
    platform::testing::Shutdown();
  }
}

// Runs the test once for each OddKind given at the instantiation below.
class OddLanguageFile : public Language, public ::testing::WithParamInterface<OddKind> {};

// Both language files are replaced by an odd file, and English is stored. The boot must return
// without hanging and show no message box. It then ends on the deu.lng path with the German
// defaults, and ReaderReleased must stay false for both files.
TEST_P(OddLanguageFile, GivesTheGermanDefaultsWithoutWaiting) {
  Settings("#31=Englisch\n");
  const OddFile english(appDir.File("engl.lng"), GetParam());
  const OddFile german(appDir.File("deu.lng"), GetParam());
  Boot();
  EXPECT_EQ(LanguageFile, appDir.File("deu.lng"));
  EXPECT_EQ(Form1->StartW->Caption(), "Maximieren");
  EXPECT_EQ(TextBadDate, "Lern nochmal den Kalender!");
  EXPECT_TRUE(platform::testing::MessageBoxes().empty());
  EXPECT_FALSE(english.ReaderReleased());
  EXPECT_FALSE(german.ReaderReleased());
}

// Each instance is named by OddKindName of its kind, so a failure names the odd file kind.
INSTANTIATE_TEST_SUITE_P(Kinds, OddLanguageFile,
                         ::testing::Values(OddKind::Fifo, OddKind::Device, OddKind::Folder),
                         [](const auto& info) { return std::string(OddKindName(info.param)); });

}  // namespace
