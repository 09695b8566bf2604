// The settings file and the settings window: load, save, cancel and the enabling rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <utility>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "settings/SettingsFile.h"
#include "settings/Unit3.h"
#include "tests/support/OddFiles.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"
#include "wake/Password.h"
#include "wake/Unit5.h"
#include "wake/md5.h"

namespace {

using platform::testing::MessageBoxes;

// Every test in this fixture uses Einstellungen.ini in appDir's folder as its settings file. Tests
// write it before Boot() so the load sees it, and read it after Save or OK has written it.
class Settings : public BootedTest {
 protected:
  std::string SettingsFile() const { return appDir.File("Einstellungen.ini"); }
  // Prepends the section header, so callers pass only key lines: "#03=3\n" becomes
  // "[Einstellungen]\n#03=3\n".
  void WriteSettingsFile(const std::string& body) {
    WriteFile(SettingsFile(), "[Einstellungen]\n" + body);
  }
};

// With no file present, Boot loads the built-in defaults. Besides the values, this checks that
// loading alone creates no file and shows no message box.
TEST_F(Settings, FirstStartUsesTheDefaultsAndWritesNothing) {
  Boot();
  EXPECT_TRUE(Form3->Sound->Checked());
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
  EXPECT_EQ(Form3->SCnt->Text(), "1");
  EXPECT_EQ(Form3->OpenDialog1->FilterIndex(), 2);
  EXPECT_FALSE(Form3->extern_->Checked());
  EXPECT_FALSE(Form3->CMsg->Checked());
  EXPECT_EQ(Form3->msg->Lines(), (std::vector<std::string>{"Aufwachen!!", "", ""}));
  EXPECT_FALSE(Form3->CPw->Checked());
  EXPECT_EQ(Form3->cb->Text(), "Deutsch");
  // The enabling follows the loaded switches.
  EXPECT_FALSE(Form3->msg->Enabled());
  EXPECT_FALSE(Form3->pw->Enabled());
  EXPECT_TRUE(Form3->SCnt->Enabled());
  // Only a save writes the file; loading never creates it.
  EXPECT_FALSE(FileExists(SettingsFile()));
  EXPECT_TRUE(MessageBoxes().empty());
}

// The untouched password field stores no password: "#22" stays empty.
TEST_F(Settings, SaveWithNothingChangedWritesTheElevenKeysInOrder) {
  Boot();
  Form3->Save->Click();
  // An exact comparison. It fixes the default of every key and the order in which keys are
  // appended to a new file, with #22 after #31. Adding, dropping or reordering a key fails here.
  EXPECT_EQ(ReadFile(SettingsFile()), "[Einstellungen]\n#01=1\n#02=" + appDir.File("alert.wav") +
                                          "\n#03=1\n#04=2\n#05=0\n#11=0\n#12=Aufwachen!!\n#13=\n"
                                          "#14=\n#21=0\n#31=Deutsch\n#22=\n");
  EXPECT_TRUE(MessageBoxes().empty());
}

// The memo wraps long lines and the file keeps three lines as shown: typing that would make a
// fourth shown line is refused, so that what is saved is what was seen.
TEST_F(Settings, TheWakeMessageTakesNoMoreThanThreeShownLines) {
  Boot();
  Form3->CMsg->Click();
  Form3->msg->SetText("");
  QWidget* memo = Form3->msg->Widget();
  QTest::keyClicks(memo, "Aufwachen es ist Zeit zum Aufstehen");
  // The typed sentence is long enough that the memo wraps it, so one typed line already fills two
  // shown lines.
  ASSERT_EQ(Form3->msg->Lines().size(), 2u);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "zwei");
  // A second Return at this point would start a fourth shown line. It is refused, so " drei"
  // continues the third line and gives "zwei drei".
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, " drei");
  const std::vector<std::string> shown = Form3->msg->Lines();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], "zwei drei");
  Form3->Save->Click();
  const std::string file = ReadFile(SettingsFile());
  // Each shown line is saved as its own key, #12 to #14 in order, with the wrapped halves of the
  // first typed line split over #12 and #13.
  EXPECT_NE(file.find("#12=" + shown[0] + "\n#13=" + shown[1] + "\n#14=zwei drei\n"),
            std::string::npos)
      << file;
}

// Until a message of the user's own is saved, the first line is the language's default and
// follows a switch of the language; an own message stays as it is.
TEST_F(Settings, TheDefaultWakeMessageFollowsTheLanguage) {
  // Both language files are copied beside the program so that a switch of language has texts to
  // load.
  for (const char* name : {"deu.lng", "engl.lng"})
    std::filesystem::copy_file(std::string(ZUMBEL_RESOURCES) + "/" + name, appDir.File(name));
  Boot();
  // The default first line changes only when Save is clicked, not when the language is merely
  // picked.
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  EXPECT_EQ(Form3->msg->Lines().at(0), "Wake up!!");
  // While English is active the text set here is "German", not "Deutsch". Saving switches back,
  // and the first line returns to the German default.
  Form3->cb->SetText("German");
  Form3->Save->Click();
  EXPECT_EQ(Form3->msg->Lines().at(0), "Aufwachen!!");
  // A line set by hand counts as the user's own message, so the following switch to English leaves
  // it alone.
  Form3->msg->SetLine(0, "Los!");
  Form3->cb->SetText("Englisch");
  Form3->Save->Click();
  EXPECT_EQ(Form3->msg->Lines().at(0), "Los!");
}

TEST_F(Settings, SaveKeepsOtherContentOfTheFile) {
  WriteFile(SettingsFile(), "; mine\n[Andere]\nx=1\n[Einstellungen]\n#05=1\nextra=yes\n");
  Boot();
  Form3->Save->Click();
  const std::string file = ReadFile(SettingsFile());
  // rfind with position 0 is a starts-with check. The original text must stay first and untouched,
  // including the comment line, the other section, the unknown key "extra" and the existing #05.
  // The missing keys are appended after "extra=yes", starting with #01.
  EXPECT_EQ(file.rfind("; mine\n[Andere]\nx=1\n[Einstellungen]\n#05=1\nextra=yes\n#01=1\n", 0), 0u)
      << file;
}

// One hand-written file body and what Boot must show for it. This covers the Sound and extern_
// checks, the filter index read from #04, and the first message line compared without its trailing
// blanks.
struct HandEdited {
  const char* name;
  const char* body;
  bool sound, externApp;
  int kind;
  const char* firstLine;
};

// Lets gtest print a failing case by its fields rather than as raw bytes.
void PrintTo(const HandEdited& c, std::ostream* os) {
  PrintCase(os, c.name, c.body, c.sound, c.externApp, c.kind, c.firstLine);
}

// "yes" is no number, so #01 keeps its default of on. Any nonzero number, such as 2, counts as on.
// #04 accepts both the 0x and the $ hex prefix, each giving 3. Quotes keep leading blanks, while
// blanks around an unquoted value are cut. Section and key names match regardless of letter case
// and surrounding blanks. #04=7 is loaded as 7 without any range check.
const HandEdited kHandEdited[] = {
    {"yes_is_no_number_so_default", "[Einstellungen]\n#01=yes\n", true, false, 2, "Aufwachen!!"},
    {"zero_switches_off", "[Einstellungen]\n#01=0\n", false, false, 2, "Aufwachen!!"},
    {"two_is_on", "[Einstellungen]\n#05=2\n", true, true, 2, "Aufwachen!!"},
    {"hex_0x", "[Einstellungen]\n#04=0x3\n", true, false, 3, "Aufwachen!!"},
    {"hex_dollar", "[Einstellungen]\n#04=$3\n", true, false, 3, "Aufwachen!!"},
    {"quoted_message_keeps_blanks", "[Einstellungen]\n#12=\"  Hallo  \"\n", true, false, 2,
     "  Hallo"},
    {"blanks_around_value_go", "[Einstellungen]\n#12=   Hallo   \n", true, false, 2, "Hallo"},
    {"other_letter_case", "[ EINSTELLUNGEN ]\n#01 = 0\n #05=1\n", false, true, 2, "Aufwachen!!"},
    {"kind_out_of_range_kept", "[Einstellungen]\n#04=7\n", true, false, 7, "Aufwachen!!"},
};

class HandEditedSettings : public Settings, public ::testing::WithParamInterface<HandEdited> {};

TEST_P(HandEditedSettings, ReadAsTheIniRulesSay) {
  const auto& c = GetParam();
  WriteFile(SettingsFile(), c.body);
  Boot();
  EXPECT_EQ(Form3->Sound->Checked(), c.sound);
  EXPECT_EQ(Form3->extern_->Checked(), c.externApp);
  EXPECT_EQ(Form3->OpenDialog1->FilterIndex(), c.kind);
  ASSERT_FALSE(Form3->msg->Lines().empty());
  // Trailing blanks are cut before comparing, so the quoted case checks only the leading ones: "
  // Hallo  " compares as "  Hallo". For an all-blank line, find_last_not_of gives npos, which plus
  // one wraps to 0 and yields "".
  EXPECT_EQ(Form3->msg->Lines()[0].substr(0, Form3->msg->Lines()[0].find_last_not_of(' ') + 1),
            c.firstLine);
}

// Each case's name field becomes its test name, which is why every name is a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, HandEditedSettings, ::testing::ValuesIn(kHandEdited),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, QuotedMessageLineKeepsItsBlanksUntilTheNextSave) {
  // The quotes in the file keep the two leading blanks of the first line on load.
  WriteSettingsFile("#12=\"  Hallo  \"\n");
  Boot();
  EXPECT_EQ(Form3->msg->Lines()[0].rfind("  Hallo", 0), 0u);
  Form3->Save->Click();
  // Hiding and showing Form1 makes the settings load again from the file just saved, which the
  // check below relies on.
  Form1->Hide();
  Form1->Show();
  // Written unquoted, the blanks around the line are dropped when it is read back.
  EXPECT_EQ(Form3->msg->Lines()[0], "Hallo");
}

TEST_F(Settings, StoredCountOtherThanOneOnlyHoldsForWav) {
  // With #04=3 the stored count of 5 is not kept. SCnt shows 1, and the count controls are
  // disabled as well.
  WriteSettingsFile("#03=5\n#04=3\n");
  Boot();
  EXPECT_EQ(Form3->SCnt->Text(), "1");
  EXPECT_FALSE(Form3->SCnt->Enabled());
  EXPECT_FALSE(Form3->Label7->Enabled());
}

TEST_F(Settings, LanguageNameIsStoredInGermanWhateverTheFileCallsIt) {
  // This engl.lng names the languages differently (#13 and #14 give "Anglais"). The list shows
  // that name, but the file must keep the German name "Englisch".
  WriteFile(appDir.File("engl.lng"), "[Form3]\n#12 =Allemand\n#13 =Anglais\n#14 =Anglais\n");
  WriteSettingsFile("#31=Englisch\n");
  Boot();
  EXPECT_EQ(Form3->cb->Text(), "Anglais");
  Form3->Save->Click();
  EXPECT_NE(ReadFile(SettingsFile()).find("#31=Englisch\n"), std::string::npos);
  // A name that matches no language is saved as "Deutsch".
  Form3->cb->SetText("Klingonisch");
  Form3->Save->Click();
  EXPECT_NE(ReadFile(SettingsFile()).find("#31=Deutsch\n"), std::string::npos);
}

TEST_F(Settings, UnwritableSettingsFileGivesBothMessagesAndOkKeepsTheWindowOpen) {
  // Not even root can create a folder under /proc: neither the program folder nor the user's
  // settings folder can hold the file.
  ::setenv("XDG_CONFIG_HOME", "/proc/zumbel-settings-test", 1);
  // The program folder lies under /proc, so neither the portable place nor the user folder under
  // the changed XDG_CONFIG_HOME can be created.
  platform::testing::Boot("/proc/zumbel-settings-test");
  Form3->Show();
  Form3->OK->Click();
  const auto& boxes = MessageBoxes();
  // The boxes come in this order: first the German one about creating the file, then the English
  // one naming the user-folder path that was tried.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Einstellungen.ini konnte nicht erzeugt werden!");
  EXPECT_EQ(boxes[0].caption, "Fehler");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[1].text,
            "Unable to write to /proc/zumbel-settings-test/zumbel/Einstellungen.ini");
  EXPECT_EQ(boxes[1].caption, "Zumbel");
  // A failed save leaves the window open even though OK was clicked.
  EXPECT_TRUE(Form3->Visible());
}

TEST_F(Settings, OkSavesAndHides) {
  Boot();
  Form3->Show();
  Form3->CMsg->Click();
  // CMsg was switched on, so OK must both hide the window and write #11=1.
  Form3->OK->Click();
  EXPECT_FALSE(Form3->Visible());
  EXPECT_NE(ReadFile(SettingsFile()).find("#11=1\n"), std::string::npos);
}

TEST_F(Settings, CancelBringsTheStoredFileBackAndKeepsTheTypedPassword) {
  Boot();
  // A first save makes a stored file to fall back to and sets the digest that Cancel must leave
  // alone.
  Form3->Save->Click();
  const std::string digest = PasswordDigest;
  Form3->Show();
  // Presets the next file dialog to be accepted with other.wav and filter index 2, so clicking adr
  // takes that path without a real dialog.
  platform::testing::SetOpenDialogResult(true, appDir.File("other.wav"), 2);
  Form3->adr->Click();
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("other.wav"));
  EXPECT_EQ(Form3->la->Caption(), "other.wav");
  Form3->pw->SetText("geheim");
  // Cancel reloads the file name from the stored file, and la's caption with it. The text typed
  // into pw and the in-memory PasswordDigest stay as they were.
  Form3->abort->Click();
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
  EXPECT_EQ(Form3->la->Caption(), "alert.wav");
  EXPECT_EQ(Form3->pw->Text(), "geheim");
  EXPECT_EQ(PasswordDigest, digest);
  EXPECT_FALSE(Form3->Visible());
}

TEST_F(Settings, CancelledFileDialogChangesNothing) {
  Boot();
  // The dialog reports a cancel, so the offered name other.mp3 and filter index 1 must both be
  // ignored.
  platform::testing::SetOpenDialogResult(false, appDir.File("other.mp3"), 1);
  Form3->adr->Click();
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
  EXPECT_EQ(Form3->OpenDialog1->FilterIndex(), 2);
}

// A password typed and saved is stored as a salted, slow digest that names how it was made; the
// double MD5 digest stays in memory. Saved again, it gets a new salt; emptied, it is removed.
TEST_F(Settings, SaveStoresATypedPasswordAsASaltedDigest) {
  Boot();
  Form3->Save->Click();
  // With nothing typed, a save leaves PasswordDigest empty.
  EXPECT_EQ(PasswordDigest, "");
  Form3->CPw->Click();
  EXPECT_TRUE(Form3->NoPw->Visible());
  TypeInto(Form3->pw, "Geheim");
  Form3->Save->Click();
  // In memory, the digest is DigestText applied twice to the typed text.
  EXPECT_EQ(PasswordDigest, DigestText(DigestText("Geheim")));
  EXPECT_FALSE(Form3->NoPw->Visible());
  const std::string file = ReadFile(SettingsFile());
  // Neither the plain password nor the in-memory digest may appear anywhere in the file.
  EXPECT_EQ(file.find("Geheim"), std::string::npos);
  EXPECT_EQ(file.find(PasswordDigest), std::string::npos);
  // The record has four parts joined by colons: the method name, the fixed number from the
  // pattern, 32 hex digits and 64 hex digits.
  const std::regex salted("\n#22=(pbkdf2-sha256:600000:[0-9a-f]{32}:[0-9a-f]{64})\n");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(file, first, salted)) << file;
  // PasswordRecord holds exactly the record that was written to the file.
  EXPECT_EQ(first[1], PasswordRecord);
  TypeInto(Form3->pw, "Geheim");
  Form3->Save->Click();
  const std::string again = ReadFile(SettingsFile());
  std::smatch second;
  ASSERT_TRUE(std::regex_search(again, second, salted)) << again;
  // The same password saved again gives a different record, so the salt is new on each save.
  EXPECT_NE(first[1], second[1]);
  // Emptying the field and saving writes an empty #22, clears the digest and shows NoPw again.
  TypeInto(Form3->pw, "");
  Form3->Save->Click();
  EXPECT_NE(ReadFile(SettingsFile()).find("\n#22=\n"), std::string::npos);
  EXPECT_EQ(PasswordDigest, "");
  EXPECT_TRUE(Form3->NoPw->Visible());
}

TEST_F(Settings, SoundSwitchEnablesTheSoundPage) {
  Boot();
  // Sound starts checked, so this click switches it off and disables every sound control, while
  // extern_ stays enabled.
  Form3->Sound->Click();
  EXPECT_FALSE(Form3->Sound->Checked());
  for (TControl* control : std::initializer_list<TControl*>{Form3->Label6, Form3->Label7, Form3->la,
                                                            Form3->adr, Form3->Test, Form3->SCnt}) {
    EXPECT_FALSE(control->Enabled());
  }
  EXPECT_TRUE(Form3->extern_->Enabled());
  // The filter index is set to 3 before Sound is switched back on. adr and Test come back, but
  // SCnt and Label7 stay disabled at this index.
  Form3->OpenDialog1->SetFilterIndex(3);
  Form3->Sound->Click();
  EXPECT_TRUE(Form3->adr->Enabled());
  EXPECT_TRUE(Form3->Test->Enabled());
  EXPECT_FALSE(Form3->SCnt->Enabled());
  EXPECT_FALSE(Form3->Label7->Enabled());
}

TEST_F(Settings, MessageAndPasswordFieldsFollowTheirSwitches) {
  Boot();
  Form3->CMsg->Click();
  Form3->CPw->Click();
  EXPECT_TRUE(Form3->msg->Enabled());
  EXPECT_TRUE(Form3->pw->Enabled());
  // Each click toggles its switch, so the second click on CPw disables pw again.
  Form3->CPw->Click();
  EXPECT_FALSE(Form3->pw->Enabled());
}

TEST_F(Settings, FileNameWithLineBreakIsRefusedWithoutHarmingTheFile) {
  Boot();
  // A first good save, so the checks below can show that the file survived the refused one.
  Form3->Save->Click();
  // Written as is, this name would split into extra lines and add its own #31 key. The save is
  // refused with one box, and the earlier file keeps #31=Deutsch.
  Form3->OpenDialog1->SetFileName(appDir.File("evil\n#31=Englisch\n.wav"));
  Form3->OpenDialog1->SetFilterIndex(3);
  Form3->Save->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Unable to write to " + SettingsFile());
  const std::string file = ReadFile(SettingsFile());
  EXPECT_EQ(file.find("evil"), std::string::npos);
  EXPECT_NE(file.find("#31=Deutsch\n"), std::string::npos);
  EXPECT_EQ(file.find("#31=Englisch"), std::string::npos);
}

// The close box and Escape are "Abbrechen": what was changed and not saved is thrown away, so a
// count typed and left unsaved does not silence the alarm.
struct CloseCase {
  const char* name;
  // The action that closes the window in this case, run after the unsaved changes are made.
  std::function<void()> close;
};

// Prints only the name, because the std::function member has no printable form.
void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosingTheWindow : public Settings, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTheWindow, ThrowsUnsavedChangesAway) {
  // The stored count is 3. A typed "0" would be refused by a save, so an empty list of boxes later
  // shows that closing did not try to save.
  WriteSettingsFile("#03=3\n");
  Boot();
  Form3->Show();
  platform::testing::SetOpenDialogResult(true, appDir.File("neu.wav"), 2);
  Form3->adr->Click();
  TypeInto(Form3->SCnt, "0");
  Form3->CMsg->Click();
  GetParam().close();
  EXPECT_FALSE(Form3->Visible());
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
  // The count, the file name and CMsg all come back from the file, so the typed "0" is gone.
  EXPECT_EQ(Form3->SCnt->Text(), "3");
  EXPECT_FALSE(Form3->CMsg->Checked());
  EXPECT_TRUE(MessageBoxes().empty());
}

// The three ways to close are the window's close, Escape sent to SCnt's widget, and a click on
// abort.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingTheWindow,
    ::testing::Values(CloseCase{"close_box", [] { Form3->Widget()->close(); }},
                      CloseCase{"escape",
                                [] { QTest::keyClick(Form3->SCnt->Widget(), Qt::Key_Escape); }},
                      CloseCase{"abbrechen", [] { Form3->abort->Click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The repeat count is a whole number from 1 to 99. Anything else is refused with a message that
// names the field; nothing is written and the window stays open.
struct CountCase {
  const char* name;
  const char* typed;
  const char* saved;  // nullptr: refused
};

// The typed text is printed in quotes so that leading, trailing and inner blanks stay visible in a
// failure.
void PrintTo(const CountCase& c, std::ostream* out) {
  *out << c.name << " \"" << c.typed << "\"";
}

// "07" is accepted and saved as typed, leading zero included, while surrounding blanks are cut.
// "+2" is refused although it is a number. "$A" is refused, although the file loader reads $ as
// hex for #04.
const CountCase kCounts[] = {
    {"one", "1", "1"},
    {"ninety_nine", "99", "99"},
    {"blanks_around_are_dropped", " 3  ", "3"},
    {"leading_zero", "07", "07"},
    {"zero", "0", nullptr},
    {"hundred", "100", nullptr},
    {"negative", "-2", nullptr},
    {"signed", "+2", nullptr},
    {"word", "drei", nullptr},
    {"empty", "", nullptr},
    {"fraction", "2.5", nullptr},
    {"hexadecimal", "$A", nullptr},
    {"blank_inside", "1 2", nullptr},
};

class RepeatCounts : public Settings, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RepeatCounts, AreCheckedWhenSaved) {
  const auto& c = GetParam();
  Boot();
  Form3->Show();
  TypeInto(Form3->SCnt, c.typed);
  Form3->OK->Click();
  // Accepted branch: no box appears, the window hides, SCnt shows the saved form, and the file
  // holds exactly that value.
  if (c.saved) {
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Form3->SCnt->Text(), c.saved);
    EXPECT_NE(ReadFile(SettingsFile()).find(std::string("\n#03=") + c.saved + "\n"),
              std::string::npos);
    return;
  }
  // Refused branch: exactly one box appears, the typed text stays untouched, the window stays
  // open, and since nothing was saved before, no file exists.
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Weckanzahl: Bitte eine ganze Zahl von 1 bis 99 eingeben.");
  EXPECT_EQ(MessageBoxes()[0].caption, "Eingabefehler");
  EXPECT_TRUE(Form3->Visible());
  EXPECT_EQ(Form3->SCnt->Text(), c.typed);
  EXPECT_FALSE(FileExists(SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatCounts, ::testing::ValuesIn(kCounts),
                         [](const auto& info) { return std::string(info.param.name); });

// A count in the file that the window would refuse (a hand edit, a damaged file) loads as 1, so
// the alarm neither fails before its sound nor rings for hours.
TEST_F(Settings, StoredCountThatIsNoRepeatCountLoadsAsOne) {
  // Each pair is stored text and loaded text. Anything that is not a whole number from 1 to 99
  // loads as 1. " 7 " is trimmed to 7, and "07" loads as 7, whereas the same text typed into the
  // window is saved as "07".
  const std::pair<const char*, const char*> counts[] = {
      {"250", "1"}, {"99999", "1"}, {"0", "1"},   {"-3", "1"},  {"drei", "1"},
      {"", "1"},    {"2.5", "1"},   {" 7 ", "7"}, {"99", "99"}, {"07", "7"},
  };
  for (const auto& [stored, loaded] : counts) {
    // #04=2 keeps the kind at which a count other than 1 is kept, so only the count rules decide
    // the result.
    WriteSettingsFile(std::string("#03=") + stored + "\n#04=2\n");
    Boot();
    EXPECT_EQ(Form3->SCnt->Text(), loaded) << stored;
    // Saving must pass without a box, which shows that every loaded value is one the window
    // accepts.
    Form3->Save->Click();
    EXPECT_TRUE(MessageBoxes().empty()) << stored;
    EXPECT_NE(ReadFile(SettingsFile()).find(std::string("\n#03=") + loaded + "\n"),
              std::string::npos)
        << stored;
    // Each pass shuts down so that the next Boot loads its own file afresh.
    platform::testing::Shutdown();
  }
}

TEST_F(Settings, EnglishMessageForARefusedCount) {
  // The shipped engl.lng supplies the English text and caption of the refusal.
  WriteFile(appDir.File("engl.lng"), ReadFile(std::string(ZUMBEL_RESOURCES) + "/engl.lng"));
  WriteSettingsFile("#31=Englisch\n");
  Boot();
  TypeInto(Form3->SCnt, "0");
  Form3->Save->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Repetitions: Please enter a whole number from 1 to 99.");
  EXPECT_EQ(MessageBoxes()[0].caption, "Input error");
}

// Where the file lives: beside a program whose folder the user can write (a portable install),
// in $XDG_CONFIG_HOME/zumbel once it exists there or when the program folder is closed to the
// user (a package). Not even root may create files in /proc/self, which stands for such a folder.
class SettingsPlace : public Settings {
 protected:
  // The user-folder place of the file, under configHome's zumbel folder.
  std::string UserFile() const { return configHome.File("zumbel/Einstellungen.ini"); }
};

TEST_F(SettingsPlace, APortableFolderKeepsTheFileBesideTheProgram) {
  Boot();
  // The user-folder path is reported even here, but in a portable folder the save goes beside the
  // program and creates no zumbel folder.
  EXPECT_EQ(UserSettingsFileName(), UserFile());
  EXPECT_FALSE(SystemInstall());
  Form3->Save->Click();
  EXPECT_TRUE(FileExists(SettingsFile()));
  EXPECT_FALSE(FileExists(configHome.File("zumbel")));
}

TEST_F(SettingsPlace, AFileInTheUserFolderDoesNotTakeOverAPortableCopy) {
  std::filesystem::create_directories(configHome.File("zumbel"));
  const std::string user = "[Einstellungen]\n#05=1\n#12=Von dort\n";
  WriteFile(UserFile(), user);
  WriteSettingsFile("#05=0\n#12=Von hier\n");
  Boot();
  // With a file in both places, the one beside the program is used: extern_ is off and the first
  // line is "Von hier".
  EXPECT_EQ(SettingsFileName(), SettingsFile());
  EXPECT_FALSE(Form3->extern_->Checked());
  EXPECT_EQ(Form3->msg->Lines().at(0), "Von hier");
  Form3->Save->Click();
  EXPECT_NE(ReadFile(SettingsFile()).find("#31=Deutsch"), std::string::npos);
  // The file in the user folder stays byte for byte as it was.
  EXPECT_EQ(ReadFile(UserFile()), user);
}

TEST_F(SettingsPlace, AProgramFolderClosedToTheUserKeepsTheSettingsInTheUserFolder) {
  // /proc/self as the program folder makes SystemInstall true and leaves Form1's updt disabled.
  platform::testing::Boot("/proc/self");
  EXPECT_TRUE(SystemInstall());
  EXPECT_FALSE(Form1->updt->Enabled());
  // The zumbel folder does not exist until the first save.
  EXPECT_FALSE(FileExists(configHome.File("zumbel")));
  Form3->msg->SetLine(0, "Gespeichert");
  Form3->Save->Click();
  EXPECT_TRUE(MessageBoxes().empty());
  // The save creates the folder with owner-only rights; perms::owner_all is 0700.
  EXPECT_EQ(std::filesystem::status(configHome.File("zumbel")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_NE(ReadFile(UserFile()).find("#12=Gespeichert\n"), std::string::npos);
  platform::testing::Shutdown();
  // A fresh Boot from the same closed folder reads the user file back.
  platform::testing::Boot("/proc/self");
  EXPECT_EQ(Form3->msg->Lines().at(0), "Gespeichert");
}

TEST_F(SettingsPlace, ARelativeConfigHomeCountsAsUnset) {
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config. With HOME unset, the
  // expected path starts with "/.config".
  EXPECT_EQ(UserSettingsFileName(),
            std::string(home ? home : "") + "/.config/zumbel/Einstellungen.ini");
}

class OddSettingsFile : public Settings, public ::testing::WithParamInterface<OddKind> {};

TEST_P(OddSettingsFile, StartsWithTheDefaultsWithoutWaiting) {
  // OddFile makes the settings path a fifo, a device or a folder for this case.
  const OddFile odd(SettingsFile(), GetParam());
  // Opening a fifo for reading blocks until a writer appears, so Boot must return at all, with the
  // defaults and no box.
  Boot();
  EXPECT_TRUE(Form3->Sound->Checked());
  EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
  EXPECT_EQ(Form3->msg->Lines(), (std::vector<std::string>{"Aufwachen!!", "", ""}));
  EXPECT_EQ(Form3->cb->Text(), "Deutsch");
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_FALSE(odd.ReaderReleased());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddSettingsFile,
                         ::testing::Values(OddKind::Fifo, OddKind::Device, OddKind::Folder),
                         [](const auto& info) { return std::string(OddKindName(info.param)); });

TEST_F(Settings, MixedEncodingsSurviveALoadAndASaveByteForByte) {
  // Saved in UTF-8, then one line typed in Windows-1252 ("Grüß Gott" with 0xFC 0xDF).
  const std::string stored =
      "[Einstellungen]\n#01=1\n#02=/home/jürgen/Töne/wecker.wav\n#03=3\n#04=2\n#05=0\n"
      "#11=1\n#12=Gr\xFC\xDF Gott\n#13=\n#14=\n#21=0\n#31=Deutsch\n#22=" +
      DigestText(DigestText("")) + "\n";
  WriteFile(SettingsFile(), stored);
  Boot();
  EXPECT_EQ(Form3->OpenDialog1->FileName(), "/home/jürgen/Töne/wecker.wav");
  // The Windows-1252 line is shown as proper text.
  EXPECT_EQ(Form3->msg->Lines()[0], "Grüß Gott");
  Form3->Save->Click();
  // With nothing changed, the save writes the exact stored bytes back; the Windows-1252 line is
  // not re-encoded.
  EXPECT_EQ(ReadFile(SettingsFile()), stored);
  Boot();
  EXPECT_EQ(Form3->OpenDialog1->FileName(), "/home/jürgen/Töne/wecker.wav");
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Settings, ChangedValueBesideWindows1252IsWrittenInUtf8) {
  // The keys are in an unusual order here, #12 before #02.
  WriteFile(SettingsFile(), "[Einstellungen]\n#12=Gr\xFC\xDF Gott\n#02=/home/jürgen/a.wav\n");
  Boot();
  Form3->msg->SetLine(0, "Grüezi");
  Form3->Save->Click();
  const std::string saved = ReadFile(SettingsFile());
  // Only the changed #12 is written, and it is written in UTF-8. #02 keeps its place and its
  // bytes.
  EXPECT_EQ(saved.rfind("[Einstellungen]\n#12=Grüezi\n#02=/home/jürgen/a.wav\n", 0), 0u) << saved;
}

struct LinkCase {
  const char* name;
  const char* pointsTo;  // relative to the program folder
  const char* content;   // of the file it names; nullptr: none yet
  std::vector<std::string> messages;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.pointsTo);
}

// to_a_file: the target holds #05=1. dangling: the link names an absent file in an existing
// folder, and the save creates it. into_a_missing_folder: the target's folder is absent, so the
// save fails with both messages.
const LinkCase kLinks[] = {
    {"to_a_file", "mine/settings.ini", "[Einstellungen]\n#05=1\n", {}},
    {"dangling", "mine/settings.ini", nullptr, {}},
    {"into_a_missing_folder",
     "missing/settings.ini",
     nullptr,
     {"Einstellungen.ini konnte nicht erzeugt werden!", "Unable to write to "}},
};

class LinkedSettingsFile : public Settings, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedSettingsFile, IsWrittenThroughTheLinkWhichStays) {
  const LinkCase& c = GetParam();
  std::filesystem::create_directory(appDir.File("mine"));
  const std::string target = appDir.File(c.pointsTo);
  if (c.content) WriteFile(target, c.content);
  // The link target is relative, so it resolves against the link's own folder, appDir.
  std::filesystem::create_symlink(c.pointsTo, SettingsFile());
  Boot();
  // extern_ is checked only when the target exists with #05=1.
  EXPECT_EQ(Form3->extern_->Checked(), c.content != nullptr);
  Form3->Save->Click();
  std::vector<std::string> messages;
  for (const auto& box : MessageBoxes())
    messages.push_back(box.text.substr(0, std::string(box.text).find("/")));
  EXPECT_EQ(messages, c.messages);
  // In every case the link stays a link; the save writes through it instead of replacing it.
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
  if (c.messages.empty()) {
    EXPECT_NE(ReadFile(target).find("#31=Deutsch\n"), std::string::npos) << ReadFile(target);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedSettingsFile, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file of the size, mostly a hole, with a key at the end.
void WriteSparseSettingsFile(const std::string& file, std::uint64_t size) {
  // WriteSparseFile makes a file of the given size with the text placed at its end, so the key is
  // found only if the whole file is read.
  WriteSparseFile(file, size, "\n[Einstellungen]\n#12=Hallo\n");
}

TEST_F(Settings, FileOver1MbCountsAsDamagedAndIsLeftAsItIs) {
  // 1 GB, none of it on the disk.
  constexpr std::uint64_t kSize = 1ull << 30;
  // 1 << 30 is 1073741824 bytes.
  WriteSparseSettingsFile(SettingsFile(), kSize);
  // The modification time is taken before Boot, to show later that the refused save never touched
  // the file.
  const auto before = std::filesystem::last_write_time(SettingsFile());
  Boot();
  EXPECT_EQ(Form3->msg->Lines(), (std::vector<std::string>{"Aufwachen!!", "", ""}));
  // Loading shows one box naming the path and falls back to the defaults.
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].text.find(SettingsFile() + " ist größer als 1 MB"), std::string::npos)
      << MessageBoxes()[0].text;
  // The save is refused with a second box, and both size and time stay as before.
  Form3->Save->Click();
  ASSERT_EQ(MessageBoxes().size(), 2u);
  EXPECT_EQ(MessageBoxes()[1].text, "Unable to write to " + SettingsFile() +
                                        ": it is larger than 1 MB and counts as damaged");
  EXPECT_EQ(std::filesystem::file_size(SettingsFile()), kSize);
  EXPECT_EQ(std::filesystem::last_write_time(SettingsFile()), before);
}

TEST_F(Settings, FileOf1MbIsRead) {
  // 1 << 20 is 1048576 bytes. Only a file larger than that counts as damaged, so this one is read
  // and its key at the end is found.
  WriteSparseSettingsFile(SettingsFile(), 1 << 20);
  Boot();
  EXPECT_EQ(Form3->msg->Lines().at(0), "Hallo");
  EXPECT_TRUE(MessageBoxes().empty());
}

// What takes the place of the settings file in a case: made in the test's folder.
enum class Place {
  Fifo,          // a named pipe
  LinkToFifo,    // a link to a named pipe elsewhere
  LinkToDevice,  // a link to a character device of the test's own (endless zeros)
  Socket,        // a local socket
};

// One case: its test name and what to put at the settings path.
struct PlaceCase {
  const char* name;
  Place place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  PrintCase(os, c.name);
}

const PlaceCase kPlaces[] = {
    {"fifo", Place::Fifo},
    {"link_to_a_fifo", Place::LinkToFifo},
    {"link_to_a_device", Place::LinkToDevice},
    {"socket", Place::Socket},
};

// The names in the folder, in name order.
std::vector<std::string> Names(const std::string& folder) {
  // Sorted so that the comparison does not depend on the order in which the directory is listed.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file type of the path itself and of what it names.
struct FileTypes {
  std::filesystem::file_type own;
  std::filesystem::file_type named;
  // The defaulted comparison lets EXPECT_EQ compare both types at once.
  bool operator==(const FileTypes&) const = default;
};

FileTypes TypesOf(const std::string& path) {
  // symlink_status does not follow a link, while status does. For a path that is not a link, both
  // give the same type.
  return {std::filesystem::symlink_status(path).type(), std::filesystem::status(path).type()};
}

class SettingsInPlaceOfNoFile : public Settings, public ::testing::WithParamInterface<PlaceCase> {
 protected:
  // Puts the odd thing in the place of the settings file; false when this machine cannot make it.
  bool Make(Place place) {
    const std::string file = SettingsFile();
    // The link targets live in a separate folder, so appDir holds only the settings path, as the
    // Names check expects.
    const std::string other = elsewhere.File("other");
    switch (place) {
      case Place::Fifo:
        // Owner may read and write; a failure skips the case.
        return ::mkfifo(file.c_str(), 0600) == 0;
      case Place::LinkToFifo:
        if (::mkfifo(other.c_str(), 0600) != 0) return false;
        std::filesystem::create_symlink(other, file);
        return true;
      case Place::LinkToDevice:
        // A device of the test's own, the same as /dev/zero: should the save replace it, no
        // device of the machine is harmed.
        if (::mknod(other.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) return false;
        std::filesystem::create_symlink(other, file);
        return true;
      case Place::Socket: {
        // The socket is kept in a member so that the destructor closes it after the test.
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed size and must hold the path with its closing NUL, so a longer path
        // skips the case.
        if (file.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
        // bind is what creates the socket file at the settings path.
        return ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      }
    }
    return false;
  }
  ~SettingsInPlaceOfNoFile() override {
    // The descriptor is closed only if Make opened one; -1 means it never did.
    if (socket >= 0) ::close(socket);
  }
  TempDir elsewhere;
  int socket = -1;
};

TEST_P(SettingsInPlaceOfNoFile, IsNeverReplacedAndTheErrorBoxSaysSo) {
  // A case this machine cannot make is skipped rather than failed.
  if (!Make(GetParam().place)) GTEST_SKIP() << "this machine cannot make it";
  const FileTypes before = TypesOf(SettingsFile());
  Boot();
  // Loading from such a path shows no box.
  EXPECT_TRUE(MessageBoxes().empty());
  Form1->opt1->Click();
  Form3->OK->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // The box must start with this text; more may follow it.
  EXPECT_EQ(MessageBoxes()[0].text.rfind(
                "Unable to write to " + SettingsFile() + ": it is not a regular file", 0),
            0u)
      << MessageBoxes()[0].text;
  // The save ended there: the window stays open.
  EXPECT_TRUE(Form3->Visible());
  // Both the path's own type and the type of what it names are unchanged.
  EXPECT_EQ(TypesOf(SettingsFile()), before);
  // The settings name must be the only entry left in appDir, with no temporary or backup file
  // beside it.
  EXPECT_EQ(Names(appDir.Path()), std::vector<std::string>{"Einstellungen.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsInPlaceOfNoFile, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that is there but that this process cannot read: as root, a link to a file
// that only may be written, even by root; else a file without any permission.
bool MakeUnreadable(const std::string& file) {
  // As root, ordinary permissions do not stop reading, so a file the kernel itself refuses to open
  // for reading is used instead.
  if (::geteuid() == 0) {
    const char* writeOnly = "/proc/sys/vm/compact_memory";
    const int fd = ::open(writeOnly, O_RDONLY | O_CLOEXEC);
    // If the file can be opened after all, the case cannot be made here.
    if (fd >= 0) {
      ::close(fd);
      return false;
    }
    // Any other error, such as the file being absent, also means the case cannot be made.
    if (errno != EACCES) return false;
    std::filesystem::create_symlink(writeOnly, file);
    return true;
  }
  // Without root, a file with mode 0 cannot be read by its owner either.
  WriteFile(file, "[Einstellungen]\n#12=Geheim\n");
  return ::chmod(file.c_str(), 0) == 0;
}

TEST_F(Settings, FileThatCannotBeReadIsNeverReplaced) {
  if (!MakeUnreadable(SettingsFile())) GTEST_SKIP() << "no unreadable file on this machine";
  const FileTypes before = TypesOf(SettingsFile());
  Boot();
  // The unreadable file is ignored on load, so the default first line shows, not "Geheim".
  EXPECT_EQ(Form3->msg->Lines().at(0), "Aufwachen!!");
  Form3->Save->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(
      MessageBoxes()[0].text.rfind(
          "Unable to write to " + SettingsFile() + ": it cannot be read (Permission denied)", 0),
      0u)
      << MessageBoxes()[0].text;
  // The refused save leaves the path and its target as they were, and appDir gains no other entry.
  EXPECT_EQ(TypesOf(SettingsFile()), before);
  EXPECT_EQ(Names(appDir.Path()), std::vector<std::string>{"Einstellungen.ini"});
}

TEST_F(Settings, ASaveReplacesTheFileOnce) {
  WriteSettingsFile("#12=Vorher\n");
  Boot();
  Form3->msg->SetLine(0, "Nachher");
  // The watch is non-blocking, so read fails once the queue is empty, which ends the loop below.
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, appDir.Path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  Form3->Save->Click();
  int replaced = 0;
  // The buffer is aligned for inotify_event so that the casts below are valid.
  alignas(inotify_event) char events[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(watch, events, sizeof events);
    if (n <= 0) break;
    // Events vary in length: each is a header followed by len bytes of name, so the offset
    // advances by both.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // len > 0 means the event carries a name. Only moves onto the settings name are counted.
      if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
          std::string(event->name) == "Einstellungen.ini") {
        ++replaced;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  // The new content arrives by exactly one rename onto Einstellungen.ini.
  EXPECT_EQ(replaced, 1);
  // The renamed file holds the new first line.
  EXPECT_NE(ReadFile(SettingsFile()).find("#12=Nachher\n"), std::string::npos);
}

}  // namespace
