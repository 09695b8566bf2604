// The password lock: what Start locks, what the password unlocks, and that nothing else does.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <ostream>
#include <utility>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "wake/Password.h"
#include "wake/Unit5.h"
#include "wake/md5.h"

namespace {

using platform::testing::MediaCalls;
using platform::testing::MessageBoxes;
using platform::testing::SetLocalTime;

class Password : public Alarm {
 protected:
  void ProtectWith(const std::string& password) {
    if (!Form3->CPw->Checked()) Form3->CPw->Click();
    TypeInto(Form3->pw, password);
    Form3->Save->Click();
  }
  std::vector<TControl*> LockedControls() const {
    return {Form1->Start, Form1->CntDwn, Form1->Datum, Form1->Teinst, Form1->se0,    Form1->se1,
            Form1->se2,   Form1->se3,    Form1->Day,   Form1->Mont,   Form1->Stunde, Form1->Minute,
            Form3->TS1,   Form3->TS2,    Form3->TS3,   Form3->TS4};
  }
};

TEST_F(Password, LockFromStartToTheRightPassword) {
  Boot();
  ProtectWith("Geheim");
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());
  EXPECT_TRUE(Form1->Stop->Enabled());
  Tick();
  Form1->Stop->Click();
  EXPECT_TRUE(Form5->Visible());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Tick();
  EXPECT_EQ(Form1->se3->Value(), 58);

  for (const char* wrong : {"geheim", "GEHEIM", "Geheim "}) {
    Form5->pw->SetText(wrong);
    Form5->OK->Click();
  }
  ASSERT_EQ(MessageBoxes().size(), 3u);
  EXPECT_EQ(MessageBoxes()[0].text, "Falsches Passwort!");
  EXPECT_EQ(MessageBoxes()[0].caption, "Achtung!");
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(Form5->Visible());
  EXPECT_EQ(Form5->pw->Text(), "Geheim ");
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());

  Form5->pw->SetText("Geheim");
  Form5->OK->Click();
  for (TControl* control : LockedControls())
    EXPECT_TRUE(control->Enabled());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Form5->pw->Text(), "");
  EXPECT_FALSE(Form5->Visible());
}

// A Start that arms nothing locks nothing: the span 0/0/0/0, a date that does not exist, a moment
// that has passed. The next Start that arms locks as before.
TEST_F(Password, AStartThatArmsNothingLocksNothing) {
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"zero_span", [] {}},
      {"bad_date",
       [] {
         Form1->Datum->Click();
         Form1->Day->SetValue(31);
         Form1->Mont->SetValue(4);
       }},
      {"past_moment",
       [] {
         Form1->Datum->Click();
         Form1->Stunde->SetValue(11);
       }},
  };
  for (const auto& [name, prepare] : refused) {
    // Each case starts with nothing armed: the alarm the case before left armed would come back.
    std::filesystem::remove(appDir.File("Wecker.ini"));
    SetLocalTime(Moment(2027, 6, 1, 12, 0));
    Boot();
    ProtectWith("x");
    prepare();
    Form1->Start->Click();
    EXPECT_FALSE(Form1->Timer1->Enabled()) << name;
    EXPECT_FALSE(Form1->Locked()) << name;
    for (TControl* control : LockedControls())
      EXPECT_TRUE(control->Enabled()) << name;
    Form1->CntDwn->Click();
    Span(0, 0, 0, 5);
    Form1->Start->Click();
    EXPECT_TRUE(Form1->Locked()) << name;
    // A Start command does nothing while Start is locked.
    Form1->StartClick(Form1->Start);
    EXPECT_TRUE(Form1->Timer1->Enabled()) << name;
    platform::testing::Shutdown();
  }
}

// An untouched empty password field stores no password, not the digest of the empty text: when
// protection is switched on later, the page says that no password is set and nothing locks.
TEST_F(Password, AnUntouchedEmptyFieldSetsNoPassword) {
  Boot();
  Form3->Save->Click();
  platform::testing::Shutdown();
  Boot();
  Form3->CPw->Click();
  Form3->Save->Click();
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("\n#21=1\n"), std::string::npos);
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("\n#22=\n"), std::string::npos);
  EXPECT_TRUE(Form3->NoPw->Visible());
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Locked());
  Form1->Stop->Click();
  EXPECT_FALSE(Form5->Visible());
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

// Without a stored password there is nothing to check: nothing locks, and the password page says
// so. A damaged digest counts as none.
TEST_F(Password, ProtectionWithoutAStoredPasswordLocksNothing) {
  const std::string salt(32, 'a');
  const std::string hash(64, 'b');
  const std::string damaged[] = {
      "",
      "#22=\n",
      "#22=not-a-digest\n",
      "#22=ABCDEF0123456789ABCDEF0123456789\n",
      "#22=pbkdf2-sha256:600000:" + salt + "\n",
      "#22=pbkdf2-sha512:600000:" + salt + ":" + hash + "\n",
      "#22=pbkdf2-sha256:0:" + salt + ":" + hash + "\n",
      "#22=pbkdf2-sha256:99999999:" + salt + ":" + hash + "\n",
      "#22=pbkdf2-sha256:-5:" + salt + ":" + hash + "\n",
      "#22=pbkdf2-sha256:600000:abc:" + hash + "\n",
      "#22=pbkdf2-sha256:600000:" + salt + ":" + hash + "00\n",
      "#22=pbkdf2-sha256:600000:" + std::string(32, 'x') + ":" + hash + "\n",
  };
  for (const std::string& stored : damaged) {
    WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#21=1\n" + stored);
    Boot();
    EXPECT_TRUE(Form3->NoPw->Visible()) << stored;
    EXPECT_EQ(Form3->NoPw->Caption(), "Kein Passwort gesetzt");
    Span(0, 0, 1, 0);
    Form1->Start->Click();
    for (TControl* control : LockedControls())
      EXPECT_TRUE(control->Enabled()) << stored;
    Form1->Stop->Click();
    EXPECT_FALSE(Form5->Visible()) << stored;
    EXPECT_FALSE(Form1->Timer1->Enabled()) << stored;
    platform::testing::Shutdown();
  }
}

// The digest outlives the run; the password itself is never stored, so the field starts empty and
// a save that leaves it untouched keeps the stored password.
TEST_F(Password, PasswordSavedInOneRunHoldsInTheNext) {
  Boot();
  ProtectWith("Geheim");
  const std::string record = PasswordRecord;
  platform::testing::Shutdown();
  Boot();
  EXPECT_TRUE(Form3->CPw->Checked());
  EXPECT_EQ(Form3->pw->Text(), "");
  EXPECT_FALSE(Form3->NoPw->Visible());
  Form3->Save->Click();
  EXPECT_EQ(PasswordRecord, record);
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("\n#22=" + record + "\n"),
            std::string::npos);
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  EXPECT_FALSE(Form1->se0->Enabled());
  Form1->Stop->Click();
  Form5->OK->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Falsches Passwort!");
  TypeInto(Form5->pw, "Geheim");
  Form5->OK->Click();
  EXPECT_TRUE(Form1->se0->Enabled());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(PasswordDigest, DigestText(DigestText("Geheim")));
  // Typing into the field and saving sets a new password, for this run and the next.
  TypeInto(Form3->pw, "Neu");
  Form3->Save->Click();
  EXPECT_EQ(PasswordDigest, DigestText(DigestText("Neu")));
  platform::testing::Shutdown();
  Boot();
  EXPECT_TRUE(PasswordMatches("Neu"));
  EXPECT_FALSE(PasswordMatches("Geheim"));
}

// The double MD5 digest that older versions stored under "#22" still unlocks with the right
// password; once that has been typed, the next save stores the salted form instead.
TEST_F(Password, AnOldDigestIsAcceptedAndReplacedAtTheNextSave) {
  const std::string old = DigestText(DigestText("Alt"));
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#21=1\n#22=" + old + "\n");
  Boot();
  EXPECT_FALSE(Form3->NoPw->Visible());
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  ASSERT_TRUE(Form1->Locked());
  Form1->Stop->Click();
  TypeInto(Form5->pw, "alt");
  Form5->OK->Click();
  EXPECT_TRUE(Form1->Locked());
  TypeInto(Form5->pw, "Alt");
  Form5->OK->Click();
  EXPECT_FALSE(Form1->Locked());
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find(old), std::string::npos);
  Form3->Save->Click();
  const std::string file = ReadFile(appDir.File("Einstellungen.ini"));
  EXPECT_EQ(file.find(old), std::string::npos);
  EXPECT_NE(file.find("\n#22=pbkdf2-sha256:600000:"), std::string::npos) << file;
  platform::testing::Shutdown();
  Boot();
  EXPECT_TRUE(PasswordMatches("Alt"));
}

// Names a library for the salted digest that does not exist, for one test.
class NoCryptoLibrary {
 public:
  NoCryptoLibrary() { PasswordCryptoLibrary = "libzumbel-no-such-crypto.so"; }
  ~NoCryptoLibrary() { PasswordCryptoLibrary = saved_; }

 private:
  std::string saved_ = PasswordCryptoLibrary;
};

// Without libcrypto a password cannot be stored safely: it holds for this run, the user is told,
// and nothing is stored. A salted digest stored earlier cannot be checked and locks nothing, so
// the owner is never locked out.
TEST_F(Password, WithoutTheCryptoLibraryAPasswordHoldsForTheRunOnly) {
  Boot();
  ProtectWith("Geheim");
  const std::string stored = PasswordRecord;
  platform::testing::Shutdown();
  const NoCryptoLibrary missing;
  Boot();
  EXPECT_TRUE(Form3->NoPw->Visible());
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Locked());
  Form1->Stop->Click();
  ASSERT_TRUE(Form3->CPw->Checked());
  TypeInto(Form3->pw, "Neu");
  Form3->Save->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text,
            "Das Passwort gilt nur bis zum Programmende: ohne libcrypto kann Zumbel es nicht "
            "sicher speichern.");
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONWARNING);
  EXPECT_NE(ReadFile(appDir.File("Einstellungen.ini")).find("\n#22=\n"), std::string::npos);
  EXPECT_EQ(ReadFile(appDir.File("Einstellungen.ini")).find(stored), std::string::npos);
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  ASSERT_TRUE(Form1->Locked());
  Form1->Stop->Click();
  TypeInto(Form5->pw, "Neu");
  Form5->OK->Click();
  EXPECT_FALSE(Form1->Locked());
}

TEST_F(Password, WrongPasswordLeavesTheTypedTextSelectedForTheNextTry) {
  Boot();
  ProtectWith("Geheim");
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  Form1->Stop->Click();
  TypeInto(Form5->pw, "geheim");
  Form5->OK->Click();
  auto* field = static_cast<QLineEdit*>(Form5->pw->Widget());
  EXPECT_EQ(Form5->Widget()->focusWidget(), field);
  EXPECT_EQ(field->selectedText(), QStringLiteral("geheim"));
}

TEST_F(Password, StopClosesThePlayerEvenBeforeThePassword) {
  Boot();
  ProtectWith("x");
  Form3->Test->Click();
  Form1->Stop->Click();
  EXPECT_EQ(MediaCalls().back().command, "close");
  EXPECT_TRUE(Form5->Visible());
}

TEST_F(Password, RingingLeavesTheLockButEnablesStart) {
  Boot();
  ProtectWith("x");
  Span(0, 0, 0, 1);
  Form1->Start->Click();
  Tick();
  Tick();
  RingOut();
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_FALSE(Form1->se0->Enabled());
  EXPECT_FALSE(Form3->TS1->Enabled());
}

// While an alarm is locked, nothing but the password changes or disarms it. Every control and
// command reachable then, by mouse, keyboard or menu, leaves the alarm armed, locked and behind
// the password it was locked with; then the right password unlocks it.
struct LockedAction {
  const char* name;
  std::function<void(const TempDir&)> act;
};

void PrintTo(const LockedAction& action, std::ostream* out) {
  *out << action.name;
}

void ClickWidget(TControl* control) {
  QTest::mouseClick(control->Widget(), Qt::LeftButton);
}

const LockedAction kLockedActions[] = {
    {"start_button", [](const TempDir&) { Form1->Start->Click(); }},
    {"start_button_by_mouse", [](const TempDir&) { ClickWidget(Form1->Start); }},
    {"start_button_by_keyboard",
     [](const TempDir&) { QTest::keyClick(Form1->Start->Widget(), Qt::Key_Space); }},
    {"tray_menu_start", [](const TempDir&) { Form1->Start1->Click(); }},
    {"stop_button", [](const TempDir&) { Form1->Stop->Click(); }},
    {"tray_menu_stop", [](const TempDir&) { Form1->Stop1->Click(); }},
    {"am_label", [](const TempDir&) { Form1->am->Click(); }},
    {"pm_label", [](const TempDir&) { Form1->Label4->Click(); }},
    {"pm_label_by_mouse", [](const TempDir&) { ClickWidget(Form1->Label4); }},
    {"mode_button_by_mouse", [](const TempDir&) { ClickWidget(Form1->CntDwn); }},
    {"span_field_typed", [](const TempDir&) { QTest::keyClicks(Form1->se1->Widget(), "9"); }},
    {"hour_field_arrow_key",
     [](const TempDir&) { QTest::keyClick(Form1->Stunde->Widget(), Qt::Key_Up); }},
    {"tray_button_and_back",
     [](const TempDir&) {
       Form1->Tray->Click();
       platform::testing::SendTrayMessage(WM_LBUTTONDOWN);
       platform::testing::SendTrayMessage(WM_LBUTTONUP);
     }},
    {"settings_save", [](const TempDir&) { Form3->Save->Click(); }},
    {"settings_ok", [](const TempDir&) { Form3->OK->Click(); }},
    {"settings_cancel", [](const TempDir&) { Form3->abort->Click(); }},
    {"settings_cancel_after_the_file_lost_the_switch",
     [](const TempDir& dir) {
       WriteFile(dir.File("Einstellungen.ini"), "[Einstellungen]\n#21=0\n");
       Form3->abort->Click();
     }},
    {"password_switch_by_mouse", [](const TempDir&) { ClickWidget(Form3->CPw); }},
    {"password_field_typed_and_saved",
     [](const TempDir&) {
       QTest::keyClicks(Form3->pw->Widget(), "anders");
       Form3->Save->Click();
     }},
    {"language_box_typed", [](const TempDir&) { QTest::keyClicks(Form3->cb->Widget(), "x"); }},
    {"exit_menu", [](const TempDir&) { Form1->Exit1->Click(); }},
    {"tray_menu_exit", [](const TempDir&) { Form1->Exit2->Click(); }},
    {"close_box", [](const TempDir&) { Form1->Widget()->close(); }},
};

class LockHolds : public Password, public ::testing::WithParamInterface<LockedAction> {};

TEST_P(LockHolds, AgainstEveryControlAndCommand) {
  // 12-hour layout at 15:00: 8 o'clock in the afternoon of 1 June is five hours ahead.
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 6, 1, 15, 0));
  Boot();
  ProtectWith("Geheim");
  TypeInto(Form3->pw, "nicht gespeichert");  // typed, but not saved before arming
  Form1->Datum->Click();
  Form1->Day->SetValue(6);
  Form1->Mont->SetValue(1);
  Form1->Stunde->SetValue(8);
  Form1->Minute->SetValue(0);
  Form1->Start->Click();
  ASSERT_TRUE(Form1->Locked());
  ASSERT_EQ(Fields(), (std::vector<int>{0, 5, 0, 0}));
  const std::string digest = PasswordDigest;
  const std::string record = PasswordRecord;

  GetParam().act(appDir);
  platform::testing::ProcessEvents();

  EXPECT_FALSE(platform::testing::Terminated());
  EXPECT_TRUE(Form1->Locked());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_FALSE(Form1->Start->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 5, 0, 0}));
  EXPECT_EQ(PasswordDigest, digest);
  EXPECT_EQ(PasswordRecord, record);
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack) << "the half of the day changed";
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());
  // A save while locked keeps the protection and the password in the file too.
  const std::string file = ReadFile(appDir.File("Einstellungen.ini"));
  if (file.find("#21=0") == std::string::npos) {
    EXPECT_NE(file.find("#22=" + record), std::string::npos);
  }

  StopWithWrongThenRightPassword("anders", "Geheim");
  EXPECT_FALSE(platform::testing::Terminated());
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHolds, ::testing::ValuesIn(kLockedActions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// While locked, the Exit commands and the close box ask for the password: anything else keeps the
// program running and the alarm locked; the right password ends the program, and the alarm with
// it. Asked to stop in between, the right password stops and the program runs on.
TEST_F(Password, ExitWhileLockedEndsOnlyWithThePassword) {
  for (const auto& [name, exit] : kExitCommands) {
    Boot();
    ProtectWith("Geheim");
    Span(0, 0, 1, 0);
    Form1->Start->Click();
    exit();
    platform::testing::ProcessEvents();
    EXPECT_TRUE(Form5->Visible()) << name;
    TypeInto(Form5->pw, "geheim");
    Form5->OK->Click();
    EXPECT_FALSE(platform::testing::Terminated()) << name;
    EXPECT_TRUE(Form1->Locked()) << name;
    EXPECT_TRUE(Form1->Timer1->Enabled()) << name;
    TypeInto(Form5->pw, "Geheim");
    Form5->OK->Click();
    EXPECT_TRUE(platform::testing::Terminated()) << name;
    EXPECT_FALSE(Form1->Timer1->Enabled()) << name;
    platform::testing::Shutdown();
  }
  Boot();
  ProtectWith("Geheim");
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  Form1->Exit1->Click();
  Form1->Stop->Click();
  TypeInto(Form5->pw, "Geheim");
  Form5->OK->Click();
  EXPECT_FALSE(platform::testing::Terminated());
  EXPECT_FALSE(Form1->Locked());
}

}  // namespace
