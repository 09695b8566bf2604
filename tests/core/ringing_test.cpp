// Ringing: the sound and its repetitions, the fallbacks when it cannot play, the wake message
// and the desktop notification.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "wake/Unit4.h"

namespace {

using platform::testing::DesktopNotifications;
using platform::testing::MediaCalls;
using platform::testing::MessageBoxes;
using platform::testing::NotifyIcons;
using platform::testing::Sleeps;

class Ringing : public Alarm {
 protected:
  void SoundSettings(const std::string& body) {
    WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n" + body);
  }
  void RingNow() {
    Span(0, 0, 0, 1);
    Form1->Start->Click();
    Tick();
    Tick();
  }
};

TEST_F(Ringing, ThreeRepetitionsOfAWavHalfASecondApart) {
  SoundSettings("#03=3\n#04=2\n#02=" + appDir.File("ring.wav") + "\n");
  Boot();
  RingNow();
  std::vector<std::string> commands;
  for (const auto& call : MediaCalls()) {
    commands.push_back(call.command);
    EXPECT_EQ(call.file, appDir.File("ring.wav"));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"open", "play", "close", "open", "play", "close",
                                                "open", "play"}));
  EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500, 500, 500}));
  std::vector<std::string> tips;
  for (const auto& call : NotifyIcons())
    tips.emplace_back(call.data.szTip);
  ASSERT_GE(tips.size(), 3u);
  EXPECT_EQ(tips[tips.size() - 3], "0 : 00 : 00 : 00");
  EXPECT_EQ(tips[tips.size() - 2], "ALARM!");
  EXPECT_EQ(tips.back(), "Zumbel - ver. 1.08 beta");
  EXPECT_TRUE(Form1->Start->Enabled());
}

TEST_F(Ringing, ExternalApplicationGetsTheFileThreeTimes) {
  SoundSettings("#03=3\n#05=1\n");
  Boot();
  RingNow();
  const auto& calls = platform::testing::ShellExecutes();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, appDir.File("alert.wav"));
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.showCmd, SW_HIDE);
  }
  EXPECT_TRUE(MediaCalls().empty());
}

TEST_F(Ringing, PlaylistsAndOggGoToTheAssociatedApplication) {
  SoundSettings("#04=4\n#02=/music/list.pls\n");
  Boot();
  RingNow();
  ASSERT_EQ(platform::testing::ShellExecutes().size(), 1u);
  EXPECT_EQ(platform::testing::ShellExecutes()[0].file, "/music/list.pls");
  EXPECT_TRUE(MediaCalls().empty());
}

// A sound that cannot be played never makes a silent alarm: the built-in sound takes its place
// for every repetition, and where that fails too the desktop's bell rings. The error is reported
// after the sounds have started.
struct FallbackCase {
  const char* name;
  bool builtInFails;
  std::vector<std::pair<std::string, std::string>> calls;  // command, file ("" for the bell)
};

void PrintTo(const FallbackCase& c, std::ostream* out) {
  *out << c.name;
}

class SoundFallback : public Ringing, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(SoundFallback, RingsWithWhatCanBePlayed) {
  const auto& c = GetParam();
  SoundSettings("#03=2\n#02=" + appDir.File("gone.wav") + "\n");
  Boot();
  const std::string alert = appDir.File("alert.wav");
  const std::string gone = appDir.File("gone.wav");
  const std::string message = "Couldn't open '" + gone + "'";
  if (c.builtInFails) {
    platform::testing::FailMediaOpen(message);
  } else {
    platform::testing::FailMediaOpen(message, gone);
  }
  RingNow();
  std::vector<std::pair<std::string, std::string>> calls;
  for (const auto& call : MediaCalls()) {
    calls.emplace_back(call.command, call.file == alert  ? "alert"
                                     : call.file == gone ? "gone"
                                                         : "");
  }
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500, 500}));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, message);
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONERROR);
  // The rest of the sequence ran: idle again.
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundFallback,
    ::testing::Values(
        FallbackCase{"built_in_sound",
                     false,
                     {{"open", "gone"},
                      {"open", "alert"},
                      {"play", "alert"},
                      {"close", "alert"},
                      {"open", "alert"},
                      {"play", "alert"}}},
        FallbackCase{
            "bell", true, {{"open", "gone"}, {"open", "alert"}, {"beep", ""}, {"beep", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ringing, CountThatIsNoNumberIsAnErrorAndZeroPlaysNothing) {
  Boot();
  Form3->SCnt->SetText("drei");
  RingNow();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "'drei' is not a valid integer value");
  EXPECT_FALSE(Form1->Start->Enabled());
  Form1->Stop->Click();
  Form3->SCnt->SetText("0");
  RingNow();
  EXPECT_TRUE(MediaCalls().empty() || MediaCalls().back().command == "close");
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
}

TEST_F(Ringing, WakeMessageWithoutSound) {
  SoundSettings("#01=0\n#11=1\n#12=Guten Morgen\n");
  Boot();
  RingNow();
  EXPECT_TRUE(Form4->Visible());
  EXPECT_EQ(Form4->msg1->Caption(), "Guten Morgen");
  EXPECT_EQ(Form4->msg2->Caption(), "");
  EXPECT_EQ(Form4->msg3->Caption(), "");
  EXPECT_TRUE(MediaCalls().empty());
  EXPECT_TRUE(Form1->Start->Enabled());
}

TEST_F(Ringing, WakeMessageOkSilencesThePlayer) {
  SoundSettings("#11=1\n");
  Boot();
  RingNow();
  EXPECT_EQ(MediaCalls().back().command, "play");
  Form4->Button1->Click();
  EXPECT_FALSE(Form4->Visible());
  EXPECT_EQ(MediaCalls().back().command, "close");
}

// Hard to miss: the desktop shows a notification with the wake message, or "ALARM!" without one,
// and a click on it brings the hidden window back as the tray icon does.
TEST_F(Ringing, DesktopNotificationCarriesTheWakeMessage) {
  SoundSettings("#11=1\n#12=Aufstehen!\n#13=\n#14=Jetzt\n");
  Boot();
  Form1->Tray->Click();
  RingNow();
  ASSERT_EQ(DesktopNotifications().size(), 1u);
  EXPECT_EQ(DesktopNotifications()[0].title, "Zumbel");
  EXPECT_EQ(DesktopNotifications()[0].body, "Aufstehen!\nJetzt");
  EXPECT_FALSE(Form1->Visible());
  platform::testing::ClickDesktopNotification(0);
  EXPECT_TRUE(Form1->Visible());
}

TEST_F(Ringing, DesktopNotificationWithoutTheWakeMessageSaysAlarm) {
  for (const char* settings : {"#11=0\n#12=Aufstehen!\n", "#01=0\n#11=1\n#12=\n"}) {
    SoundSettings(settings);
    Boot();
    RingNow();
    ASSERT_EQ(DesktopNotifications().size(), 1u) << settings;
    EXPECT_EQ(DesktopNotifications()[0].body, "ALARM!") << settings;
    platform::testing::Shutdown();
  }
}

TEST_F(Ringing, SoundTestPlaysWithoutAnAlarm) {
  Boot();
  Form3->Test->Click();
  Form3->Test->Click();
  std::vector<std::string> commands;
  for (const auto& call : MediaCalls())
    commands.push_back(call.command);
  EXPECT_EQ(commands, (std::vector<std::string>{"open", "play", "close", "open", "play"}));
  Form3->OpenDialog1->SetFilterIndex(9);
  Form3->Test->Click();
  EXPECT_EQ(MediaCalls().size(), 5u);
}

}  // namespace
