// The armed alarm outlives the program: a restart (Shutdown, then Boot on the same program folder
// with the clock moved on) finds it as it was left, and it rings at its moment.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/Unit1.h"
#include "platform/win/Autostart.h"
#include "settings/SettingsFile.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

using platform::testing::DesktopNotifications;
using platform::testing::MediaCalls;
using platform::testing::WakeAlarmCalls;

class Restart : public Alarm {
 protected:
  // The program ends (as a crash or the session's end leaves it) and starts again this many
  // milliseconds later on the wall clock; the boot clock starts afresh, as after a reboot.
  void RestartLater(long long milliseconds) {
    const long long now = GetRealTimeMilliseconds() + milliseconds;
    platform::testing::Shutdown();
    platform::testing::SetRealTime(now / 1000, static_cast<int>(now % 1000));
    Boot();
  }
  bool Plays() const {
    for (const auto& call : MediaCalls()) {
      if (call.command == "play") return true;
    }
    return false;
  }
  // Ticks until the alarm rings, at most `limit` ticks; the milliseconds it took.
  long long TickUntilItRings(int limit) {
    const long long start = GetRealTimeMilliseconds();
    for (int i = 0; i < limit && Form1->Timer1->Enabled(); ++i)
      Tick();
    return GetRealTimeMilliseconds() - start;
  }
  std::string StateFile() const { return ReadFile(appDir.File("Wecker.ini")); }
  std::string AutostartEntry() const { return platform::AutostartFileName("zumbel"); }
  void ProtectWith(const std::string& password) {
    if (!Form3->CPw->Checked()) Form3->CPw->Click();
    TypeInto(Form3->pw, password);
    Form3->Save->Click();
  }
};

TEST_F(Restart, ARunningSpanGoesOnWithTheTimeReallyLeftAndRingsOnTime) {
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  EXPECT_EQ(Display(), "000 : 00 : 09 : 59");

  RestartLater(4 * 60 * 1000);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Display(), "000 : 00 : 05 : 59");
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  // The progress bars count from the span it started with: 6 of 10 minutes left.
  EXPECT_EQ(Form1->pbl->Position(), 20);
  EXPECT_FALSE(Plays());
  const long long took = TickUntilItRings(400);
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Plays());
  // Armed for 600 s, the display's last second included: 601 s from Start, 240 s of them before
  // the restart and 1 s before the first tick.
  EXPECT_EQ(took, (601 - 240 - 1) * 1000);
}

TEST_F(Restart, AnAlarmDueWhileTheProgramWasNotRunningRingsAtOnceAndSaysSinceWhen) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#11=1\n#12=Aufstehen!\n");
  Boot();
  Span(0, 0, 1, 0);
  Form1->Start->Click();  // at 12:00:00, due at 12:01:01

  RestartLater(60 * 60 * 1000);
  // It rings once the main window is up.
  platform::testing::ProcessEvents();
  EXPECT_TRUE(Plays());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form4->Visible());
  EXPECT_TRUE(Form4->due->Visible());
  EXPECT_EQ(Form4->due->Caption(), "Fällig seit 01.01. 12:01");
  ASSERT_FALSE(DesktopNotifications().empty());
  EXPECT_EQ(DesktopNotifications().back().body, "Aufstehen!\nFällig seit 01.01. 12:01");

  // Rung, it is gone: the next start is quiet, and an alarm on time says nothing of lateness.
  RestartLater(60 * 1000);
  EXPECT_FALSE(Plays());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  Span(0, 0, 0, 1);
  Form1->Start->Click();
  TickUntilItRings(5);
  EXPECT_FALSE(Form4->due->Visible());
  EXPECT_EQ(DesktopNotifications().back().body, "Aufstehen!");
}

TEST_F(Restart, APausedAlarmStaysPausedWithItsTimeLeft) {
  Boot();
  Span(0, 2, 0, 0);
  Form1->Start->Click();
  Tick();
  Tick();
  Form1->Start->Click();  // pause at 1:59:58
  EXPECT_EQ(Display(), "000 : 01 : 59 : 58");

  RestartLater(3 * 60 * 60 * 1000);
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Display(), "000 : 01 : 59 : 58");
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 59, 58}));
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
  Form1->Start->Click();  // resumes
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Tick();
  EXPECT_EQ(Display(), "000 : 01 : 59 : 57");
}

TEST_F(Restart, ACalendarAlarmKeepsItsMomentWhateverTheClockDoes) {
  Boot();
  platform::testing::SetLocalTime(Moment(2026, 1, 4, 1, 12));
  Form1->Datum->Click();
  Form1->Stunde->SetValue(7);
  Form1->Minute->SetValue(30);
  Form1->Start->Click();  // 4 January, 07:30
  ASSERT_TRUE(Form1->Timer1->Enabled());

  RestartLater(60 * 60 * 1000);  // 02:12
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form1->Datum->Checked());
  EXPECT_EQ(Display(), "000 : 05 : 17 : 59");
  // The wall clock set back an hour: the alarm waits for the moment, not for a span.
  platform::testing::SetLocalTime(Moment(2026, 1, 4, 1, 12));
  TickNow();
  EXPECT_EQ(Display(), "000 : 06 : 17 : 59");
  // The wall clock set forward to the moment: it rings at the next tick.
  platform::testing::SetLocalTime(Moment(2026, 1, 4, 7, 30, 0));
  Form1->Timer1->OnTimer(Form1->Timer1);
  EXPECT_TRUE(Plays());
}

TEST_F(Restart, ALockedAlarmComesBackLockedWithItsPassword) {
  Boot();
  ProtectWith("Geheim");
  Span(0, 1, 0, 0);
  Form1->Start->Click();
  ASSERT_TRUE(Form1->Locked());
  // The state file keeps the salted digest, never the password.
  EXPECT_EQ(StateFile().find("Geheim"), std::string::npos);

  RestartLater(60 * 1000);
  EXPECT_TRUE(Form1->Locked());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  StopWithWrongThenRightPassword("geheim", "Geheim");
}

TEST_F(Restart, AStoppedAlarmDoesNotComeBack) {
  Boot();
  Span(0, 0, 5, 0);
  Form1->Start->Click();
  EXPECT_TRUE(std::filesystem::exists(AutostartEntry()));
  Form1->Stop->Click();
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));

  RestartLater(60 * 1000);
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  RestartLater(10 * 60 * 1000);
  EXPECT_FALSE(Plays());
}

// A package's program folder is closed to the user: the state lives in the user's settings folder,
// made for it when the first alarm is armed.
TEST_F(Restart, ASystemInstallKeepsTheAlarmInTheUsersFolder) {
  platform::testing::Boot("/proc/self");
  ASSERT_TRUE(SystemInstall());
  Span(0, 0, 5, 0);
  Form1->Start->Click();
  EXPECT_NE(ReadFile(configHome.File("zumbel/Wecker.ini")).find("Zustand=laeuft"),
            std::string::npos);
  platform::testing::Shutdown();
  platform::testing::Boot("/proc/self");
  EXPECT_TRUE(Form1->Timer1->Enabled());
}

// A state file that this program did not write as it stands is ignored, and the program starts
// idle; the next arming replaces it.
TEST_F(Restart, ADamagedForeignOrFutureStateFileIsIgnored) {
  const std::pair<const char*, std::string> files[] = {
      {"garbage", std::string("\x7f"
                              "ELF\0\1\2\3",
                              8)},
      {"no number", "[Wecker]\nZustand=laeuft\nArt=Spanne\nEnde=bald\nRest=0\nSpanne=60\n"},
      {"unknown kind", "[Wecker]\nZustand=laeuft\nArt=Woche\nEnde=1\nRest=0\nSpanne=60\n"},
      {"more than a year ahead",
       "[Wecker]\nZustand=laeuft\nArt=Termin\nEnde=99999999999999\nRest=0\nSpanne=60\n"},
      {"paused without time left",
       "[Wecker]\nZustand=pausiert\nArt=Spanne\nEnde=0\nRest=0\n"
       "Spanne=60\n"},
      {"a folder", ""},
  };
  for (const auto& [name, content] : files) {
    std::filesystem::remove_all(appDir.File("Wecker.ini"));
    if (std::string(name) == "a folder")
      std::filesystem::create_directory(appDir.File("Wecker.ini"));
    else
      WriteFile(appDir.File("Wecker.ini"), content);
    Boot();
    EXPECT_FALSE(Form1->Timer1->Enabled()) << name;
    EXPECT_FALSE(Plays()) << name;
    EXPECT_TRUE(platform::testing::MessageBoxes().empty()) << name;
    if (std::string(name) != "a folder") {
      Span(0, 0, 1, 0);
      Form1->Start->Click();
      EXPECT_NE(StateFile().find("Zustand=laeuft"), std::string::npos) << name;
    }
    platform::testing::Shutdown();
  }
}

// While armed, an autostart entry brings the program back with the next session; nothing armed,
// none is left, also one that an earlier run left behind.
TEST_F(Restart, TheAutostartEntryLivesAsLongAsTheAlarm) {
  platform::AddAutostart("zumbel", "Zumbel", "/old/zumbel");
  Boot();
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
  Span(0, 0, 0, 2);
  Form1->Start->Click();
  ASSERT_TRUE(std::filesystem::exists(AutostartEntry()));
  EXPECT_NE(ReadFile(AutostartEntry()).find("Exec=\"" + appDir.Path() + "/zumbel\""),
            std::string::npos);
  TickUntilItRings(5);
  EXPECT_TRUE(Plays());
  EXPECT_FALSE(std::filesystem::exists(AutostartEntry()));
}

// Exit and the close box ask before they end an armed alarm: No keeps it, Yes disarms it.
TEST_F(Restart, EndingTheProgramWithAnArmedAlarmAsksFirst) {
  for (const auto& [name, exit] : kExitCommands) {
    Boot();
    Span(0, 0, 1, 0);
    Form1->Start->Click();
    exit();
    platform::testing::ProcessEvents();
    ASSERT_EQ(platform::testing::MessageBoxes().size(), 1u) << name;
    EXPECT_EQ(platform::testing::MessageBoxes()[0].text,
              "Der Wecker ist gestellt. Wird Zumbel beendet, klingelt er nicht. Trotzdem beenden?")
        << name;
    EXPECT_EQ(platform::testing::MessageBoxes()[0].flags, MB_YESNO | MB_ICONQUESTION) << name;
    EXPECT_FALSE(platform::testing::Terminated()) << name;
    EXPECT_TRUE(Form1->Timer1->Enabled()) << name;

    platform::testing::AnswerQuestions(IDYES);
    exit();
    platform::testing::ProcessEvents();
    EXPECT_TRUE(platform::testing::Terminated()) << name;
    EXPECT_FALSE(std::filesystem::exists(AutostartEntry())) << name;
    RestartLater(2 * 60 * 1000);
    EXPECT_FALSE(Plays()) << name;
    EXPECT_FALSE(Form1->Timer1->Enabled()) << name;
    platform::testing::Shutdown();
  }
  // Nothing armed: no question.
  Boot();
  Form1->Exit1->Click();
  EXPECT_TRUE(platform::testing::MessageBoxes().empty());
  EXPECT_TRUE(platform::testing::Terminated());
}

// The machine wakes a minute before the alarm; the sleep lock is held while it is armed, and
// around a suspend the program aims the wake alarm afresh and rings at once when it wakes late.
TEST_F(Restart, WakesTheMachineAMinuteBeforeAndHoldsTheSleepLockWhileArmed) {
  Boot();
  const long long start = GetRealTimeMilliseconds() / 1000;
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  ASSERT_FALSE(WakeAlarmCalls().empty());
  EXPECT_EQ(WakeAlarmCalls().back().command, "set");
  EXPECT_EQ(WakeAlarmCalls().back().moment, start + 601 - 60);
  EXPECT_TRUE(platform::testing::SleepLockHeld());

  platform::testing::PrepareForSleep(true);
  EXPECT_EQ(WakeAlarmCalls().back().command, "set");
  platform::testing::AdvanceClocks(20 * 60);  // asleep past the moment
  platform::testing::PrepareForSleep(false);
  EXPECT_TRUE(Plays());
  EXPECT_EQ(WakeAlarmCalls().back().command, "cancel");
  EXPECT_FALSE(platform::testing::SleepLockHeld());

  // Paused or stopped, nothing wakes the machine.
  RingOut();
  Span(0, 0, 0, 30);
  Form1->Start->Click();
  EXPECT_EQ(WakeAlarmCalls().back().command, "set");
  EXPECT_EQ(WakeAlarmCalls().back().moment, GetRealTimeMilliseconds() / 1000 + 31);
  Form1->Start->Click();
  EXPECT_EQ(WakeAlarmCalls().back().command, "cancel");
  EXPECT_FALSE(platform::testing::SleepLockHeld());
}

TEST_F(Restart, TheSettingsWindowSaysWhetherWakingIsAvailable) {
  Boot();
  Form3->Show();
  EXPECT_EQ(Form3->WakeInfo->Caption(), "Weckt den Rechner aus dem Ruhezustand.");
  Form3->Hide();
  platform::testing::SetWakeAlarmAvailable(false);
  Form3->Show();
  EXPECT_EQ(Form3->WakeInfo->Caption(), "Kann den Rechner nicht aus dem Ruhezustand wecken.");
}

// The ringing notification's Stop button does what Stop does; while locked it brings the window
// and the password window instead.
TEST_F(Restart, TheNotificationsStopButtonStopsTheAlarm) {
  Boot();
  Span(0, 0, 0, 1);
  Form1->Start->Click();
  TickUntilItRings(5);
  ASSERT_EQ(DesktopNotifications().size(), 1u);
  EXPECT_EQ(DesktopNotifications()[0].actions, (std::vector<std::string>{"stop"}));
  platform::testing::ClickDesktopNotificationAction(0, "stop");
  platform::testing::ProcessEvents();
  EXPECT_FALSE(Form1->RingTimer->Enabled());
  EXPECT_TRUE(DesktopNotifications()[0].closed);
  EXPECT_EQ(MediaCalls().back().command, "close");

  ProtectWith("Geheim");
  Span(0, 0, 0, 1);
  Form1->Start->Click();
  Form1->Tray->Click();
  TickUntilItRings(5);
  platform::testing::ClickDesktopNotificationAction(1, "stop");
  platform::testing::ProcessEvents();
  EXPECT_TRUE(Form1->Visible());
  EXPECT_TRUE(Form5->Visible());
  EXPECT_TRUE(Form1->Locked());
}

}  // namespace
