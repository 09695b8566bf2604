// Ringing: the sound and its repetitions, the fallbacks when it cannot play, the wake message
// and the desktop notification.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/OddFiles.h"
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
  static std::size_t Plays() {
    std::size_t plays = 0;
    for (const auto& call : MediaCalls())
      plays += call.command == "play";
    return plays;
  }
  // How long the sleeps held the window in all.
  static unsigned Slept() {
    unsigned slept = 0;
    for (const unsigned milliseconds : Sleeps())
      slept += milliseconds;
    return slept;
  }
};

TEST_F(Ringing, ThreeRepetitionsOfAWavHalfASecondApart) {
  SoundSettings("#03=3\n#04=2\n#02=" + appDir.File("ring.wav") + "\n");
  Boot();
  RingNow();
  EXPECT_EQ(Form1->RingTimer->Interval(), 500u);
  RingOut();
  std::vector<std::string> commands;
  for (const auto& call : MediaCalls()) {
    commands.push_back(call.command);
    EXPECT_EQ(call.file, appDir.File("ring.wav"));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"open", "play", "close", "open", "play", "close",
                                                "open", "play"}));
  EXPECT_TRUE(Sleeps().empty());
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
  WriteFile(appDir.File("alert.wav"), "RIFF");
  SoundSettings("#03=3\n#05=1\n");
  Boot();
  RingNow();
  RingOut();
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
  WriteFile(appDir.File("list.pls"), "[playlist]\n");
  SoundSettings("#04=4\n#02=" + appDir.File("list.pls") + "\n");
  Boot();
  RingNow();
  RingOut();
  ASSERT_EQ(platform::testing::ShellExecutes().size(), 1u);
  EXPECT_EQ(platform::testing::ShellExecutes()[0].file, appDir.File("list.pls"));
  EXPECT_TRUE(MediaCalls().empty());
  EXPECT_TRUE(MessageBoxes().empty());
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
  // Reported once the sounds have started, not before.
  EXPECT_TRUE(MessageBoxes().empty());
  RingOut();
  std::vector<std::pair<std::string, std::string>> calls;
  for (const auto& call : MediaCalls()) {
    calls.emplace_back(call.command, call.file == alert  ? "alert"
                                     : call.file == gone ? "gone"
                                                         : "");
  }
  EXPECT_EQ(calls, c.calls);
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

// A count in the field that is no repeat count (typed and not yet saved) rings once: only the
// sound switch silences the alarm.
TEST_F(Ringing, CountThatIsNoRepeatCountRingsOnce) {
  for (const char* count : {"drei", "0", "-1", "", "250"}) {
    Boot();
    Form3->SCnt->SetText(count);
    RingNow();
    RingOut();
    EXPECT_TRUE(MessageBoxes().empty()) << count;
    std::vector<std::string> commands;
    for (const auto& call : MediaCalls())
      commands.push_back(call.command);
    EXPECT_EQ(commands, (std::vector<std::string>{"open", "play"})) << count;
    EXPECT_TRUE(Form1->Start->Enabled()) << count;
    EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta") << count;
    platform::testing::Shutdown();
  }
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
  RingOut();
  EXPECT_EQ(MediaCalls().back().command, "play");
  Form4->Button1->Click();
  EXPECT_FALSE(Form4->Visible());
  EXPECT_EQ(MediaCalls().back().command, "close");
}

// The repetitions come from a timer, half a second apart, and block nothing: at the highest
// count the window answers all along, and Stop or the wake message's OK end the ringing in the
// middle. Either also withdraws the desktop notification.
struct InterruptCase {
  const char* name;
  std::function<void()> interrupt;
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
  *out << c.name;
}

class RingingInterrupted : public Ringing, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(RingingInterrupted, EndsTheRepetitions) {
  SoundSettings("#03=99\n#04=2\n#11=1\n");
  Boot();
  RingNow();
  for (int i = 0; i < 10; ++i)
    RingStep();
  EXPECT_TRUE(Form1->RingTimer->Enabled());
  EXPECT_EQ(MediaCalls().back().command, "play");
  EXPECT_FALSE(DesktopNotifications().at(0).closed);
  GetParam().interrupt();
  EXPECT_FALSE(Form1->RingTimer->Enabled());
  EXPECT_EQ(MediaCalls().back().command, "close");
  EXPECT_TRUE(DesktopNotifications().at(0).closed);
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
  RingOut();
  EXPECT_EQ(Plays(), 11u);
  // Nothing held the window: far from the 2 s the sequence may take in sleeps.
  EXPECT_LT(Slept(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingingInterrupted,
    ::testing::Values(InterruptCase{"stop", [] { Form1->Stop->Click(); }},
                      InterruptCase{"tray_menu_stop", [] { Form1->Stop1->Click(); }},
                      InterruptCase{"wake_message_ok", [] { Form4->Button1->Click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ringing, NinetyNineRepetitionsHoldNothing) {
  SoundSettings("#03=99\n#04=2\n");
  Boot();
  RingNow();
  RingOut();
  EXPECT_EQ(Plays(), 99u);
  EXPECT_LT(Slept(), 2000u);
  EXPECT_FALSE(Form1->RingTimer->Enabled());
  EXPECT_TRUE(Form1->Start->Enabled());
  // The ringing that ends by itself leaves the notification for the user to see.
  EXPECT_FALSE(DesktopNotifications().at(0).closed);
}

// A sound that cannot be played is one that the alarm replaces with the built-in one: a kind of
// sound file the settings window does not offer, and a file for the associated application that
// is not there to read.
enum class Place { Missing, File, Folder, Fifo };

struct UnplayableCase {
  const char* name;
  std::string settings;  // "FILE" stands for the sound file in the program folder
  Place place;           // what lies at FILE
  const char* reason;
};

void PrintTo(const UnplayableCase& c, std::ostream* out) {
  *out << c.name;
}

class UnplayableSound : public Ringing, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableSound, GivesWayToTheBuiltInSound) {
  const auto& c = GetParam();
  const std::string file = appDir.File("sound.mp3");
  std::optional<OddFile> odd;
  if (c.place == Place::File) WriteFile(file, "ID3");
  if (c.place == Place::Folder) odd.emplace(file, OddKind::Folder);
  if (c.place == Place::Fifo) odd.emplace(file, OddKind::Fifo);
  std::string settings = c.settings;
  settings.replace(settings.find("FILE"), 4, file);
  SoundSettings(settings);
  Boot();
  RingNow();
  RingOut();
  EXPECT_TRUE(platform::testing::ShellExecutes().empty());
  std::vector<std::pair<std::string, std::string>> calls;
  for (const auto& call : MediaCalls())
    calls.emplace_back(call.command, ExtractFileName(call.file));
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"open", "alert.wav"},
                                                                     {"play", "alert.wav"}}));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Couldn't open '" + file + "': " + c.reason);
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnplayableSound,
    ::testing::Values(UnplayableCase{"kind_nine", "#04=9\n#02=FILE\n", Place::File,
                                     "unknown kind of sound file (9)"},
                      UnplayableCase{"kind_zero", "#04=0\n#02=FILE\n", Place::File,
                                     "unknown kind of sound file (0)"},
                      UnplayableCase{"external_application_missing_file", "#05=1\n#02=FILE\n",
                                     Place::Missing, "No such file or directory"},
                      UnplayableCase{"external_application_folder", "#05=1\n#02=FILE\n",
                                     Place::Folder, "Is a directory"},
                      UnplayableCase{"external_application_fifo", "#05=1\n#02=FILE\n", Place::Fifo,
                                     "Not a regular file"},
                      UnplayableCase{"playlist_missing_file", "#04=4\n#02=FILE\n", Place::Missing,
                                     "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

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
