// Arming, the tick, pausing, the calendar moment, ringing and the password lock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/PrintCase.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"
#include "wake/md5.h"

namespace {

using platform::testing::DesktopNotifications;
using platform::testing::MediaCalls;
using platform::testing::MessageBoxes;
using platform::testing::NotifyIcons;
using platform::testing::SetLocalTime;
using platform::testing::Sleeps;

// The span typed before Start and the exact display expected right after it.
struct DisplayCase {
  const char* name;
  int days, hours, minutes, seconds;
  const char* display;
};

// Lets gtest print a failing case by its fields instead of its bytes.
void PrintTo(const DisplayCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.days, c.hours, c.minutes, c.seconds, c.display);
}

// Days are padded to three digits and the other units to two, joined by " : ". Hours are not
// folded into days, so 24 hours shows as "000 : 24 : 00 : 00".
const DisplayCase kDisplays[] = {
    {"seven_days", 7, 0, 0, 5, "007 : 00 : 00 : 05"},
    {"forty_two_days", 42, 12, 9, 10, "042 : 12 : 09 : 10"},
    {"full_year", 365, 0, 59, 59, "365 : 00 : 59 : 59"},
    {"one_hour_five_seconds", 0, 1, 0, 5, "000 : 01 : 00 : 05"},
    {"twenty_four_hours", 0, 24, 0, 0, "000 : 24 : 00 : 00"},
};

class DisplayFormats : public Alarm, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayFormats, StartShowsTheSpan) {
  const auto& c = GetParam();
  Boot();
  Span(c.days, c.hours, c.minutes, c.seconds);
  Form1->Start->Click();
  EXPECT_EQ(Display(), c.display);
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  EXPECT_TRUE(Form1->Timer1->Enabled());
  // The total in seconds, e.g. forty_two_days: 42*86400 + 12*3600 + 9*60 + 10 = 3672550.
  EXPECT_EQ(RemainingSeconds, c.days * 86400 + c.hours * 3600 + c.minutes * 60 + c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayFormats, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

// A zero span is ignored silently: no timer, Start keeps its caption, and no message box.
TEST_F(Alarm, AllFieldsZeroStartsNothing) {
  Boot();
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_TRUE(MessageBoxes().empty());
}

// Five ticks count 5 s down to zero; the ring comes on the sixth tick, which finds zero left.
TEST_F(Alarm, FiveSecondsRingOnTheSixthTick) {
  Boot();
  Span(0, 0, 0, 5);
  Form1->Start->Click();
  std::vector<std::string> seconds;
  for (int i = 0; i < 5; ++i) {
    Tick();
    seconds.push_back(Form1->SEC->Caption());
  }
  // The seconds caption carries a leading space before the two digits.
  EXPECT_EQ(seconds, (std::vector<std::string>{" 04", " 03", " 02", " 01", " 00"}));
  // The tray tip shows days unpadded, unlike the display.
  EXPECT_EQ(LastTip(), "0 : 00 : 00 : 00");
  EXPECT_TRUE(MediaCalls().empty());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Tick();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  // With default settings one repetition of alert.wav from the app directory: open and play, no
  // close, and one 500 ms sleep.
  ASSERT_EQ(MediaCalls().size(), 2u);
  EXPECT_EQ(MediaCalls()[0].command, "open");
  EXPECT_EQ(MediaCalls()[0].file, appDir.File("alert.wav"));
  EXPECT_EQ(MediaCalls()[1].command, "play");
  EXPECT_EQ(Sleeps(), std::vector<unsigned>{500});
  // After ringing the tip goes back to the title, and both bars stand full at 100.
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  EXPECT_EQ(Form1->pbl->Position(), 100);
  EXPECT_EQ(Form1->pbr->Position(), 100);
}

struct BorrowCase {
  const char* name;
  int days, hours, minutes, seconds;
  const char* display;
  const char* tip;
  std::vector<int> fields;  // after the tick
};

void PrintTo(const BorrowCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.days, c.hours, c.minutes, c.seconds, c.display, c.tip, c.fields);
}

// The first tick takes one second, borrowing through the larger units: one day becomes 0:23:59:59.
// The display pads days ("011") while the tip does not ("11").
const BorrowCase kBorrows[] = {
    {"minute", 0, 0, 1, 0, "000 : 00 : 00 : 59", "0 : 00 : 00 : 59", {0, 0, 0, 59}},
    {"hour", 0, 1, 0, 0, "000 : 00 : 59 : 59", "0 : 00 : 59 : 59", {0, 0, 59, 59}},
    {"day", 1, 0, 0, 0, "000 : 23 : 59 : 59", "0 : 23 : 59 : 59", {0, 23, 59, 59}},
    {"twelve_days", 12, 0, 0, 0, "011 : 23 : 59 : 59", "11 : 23 : 59 : 59", {11, 23, 59, 59}},
    {"hour_five_nine", 0, 1, 5, 10, "000 : 01 : 05 : 09", "0 : 01 : 05 : 09", {0, 1, 5, 9}},
};

class Borrowing : public Alarm, public ::testing::WithParamInterface<BorrowCase> {};

TEST_P(Borrowing, FirstTickBorrowsFromTheLargerUnits) {
  const auto& c = GetParam();
  Boot();
  Span(c.days, c.hours, c.minutes, c.seconds);
  Form1->Start->Click();
  Tick();
  EXPECT_EQ(Display(), c.display);
  EXPECT_EQ(LastTip(), c.tip);
  // The fields hold what the display shows: the next tick counts on from them.
  EXPECT_EQ(Fields(), c.fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, Borrowing, ::testing::ValuesIn(kBorrows),
                         [](const auto& info) { return std::string(info.param.name); });

// 6 min 40 s is 400 s, shared by two bars of 100 steps each, so one step is 400 / 200 = 2.0 s. The
// left bar empties over the first 200 s and the right bar over the rest.
TEST_F(Alarm, ProgressBarsOverFourHundredSeconds) {
  Boot();
  Span(0, 0, 6, 40);
  Form1->Start->Click();
  EXPECT_EQ(ProgressStep, 2.0);
  // remaining seconds -> (left bar, right bar)
  std::vector<std::tuple<int, int, int>> seen;
  // left is the span remaining after each tick, from 399 down to 0. Only six sample points are
  // kept.
  for (int left = 399; left >= 0; --left) {
    Tick();
    if (left == 399 || left == 202 || left == 200 || left == 199 || left == 198 || left == 1) {
      seen.emplace_back(left, Form1->pbl->Position(), Form1->pbr->Position());
    }
  }
  // Left bar at 202 s: (202 - 200) / 2 = 1. At 200 s and below it stays 0 while the right bar
  // starts to fall one second later.
  const std::vector<std::tuple<int, int, int>> expected{
      {399, 100, 100}, {202, 1, 100}, {200, 0, 100}, {199, 0, 100}, {198, 0, 99}, {1, 0, 0}};
  EXPECT_EQ(seen, expected);
}

// After 300 ticks 100 s remain, the right bar's halfway point.
TEST_F(Alarm, PauseInTheSecondHalfRestartsTheScale) {
  Boot();
  Span(0, 0, 6, 40);
  Form1->Start->Click();
  for (int i = 0; i < 300; ++i)
    Tick();
  EXPECT_EQ(Form1->pbr->Position(), 50);
  Form1->Start->Click();  // pause
  Form1->Start->Click();  // resume: 100 s left, a step of 0.5 s
  // The resume rescales from what is left: 100 s / 200 steps = 0.5 s.
  EXPECT_EQ(ProgressStep, 0.5);
  Tick();
  // 99 s left on the new scale: (99 - 50) / 0.5 = 98 for the left bar. The right bar keeps 50.
  EXPECT_EQ(Form1->pbl->Position(), 98);
  EXPECT_EQ(Form1->pbr->Position(), 50);
}

// Pause leaves the fields at what remains (1 h 0 min 4 s) and restores the Start caption; resume
// counts on from those fields.
TEST_F(Alarm, SpanModePausesAndResumes) {
  Boot();
  Span(0, 1, 0, 5);
  Form1->Start->Click();
  Tick();
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 4}));
  Form1->Start->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 3}));
}

TEST_F(Alarm, EditingAFieldWhileCountingTakesEffectAtTheNextTick) {
  Boot();
  Span(0, 0, 0, 30);
  Form1->Start->Click();
  Tick();
  // Days changed mid-count; the next tick counts from the edited fields.
  Form1->se0->SetValue(2);
  Tick();
  // The tip takes the new day at once, while the day caption still shows the padded zero.
  EXPECT_EQ(LastTip(), "2 : 00 : 00 : 28");
  EXPECT_EQ(Form1->Tage->Caption(), "000 :");
  // More than the span at arming: the left bar shows full.
  EXPECT_EQ(Form1->pbl->Position(), 100);
  // With every field zeroed, the next tick finds nothing left and rings: the timer stops and open
  // and play follow.
  for (TSpinEdit* field : {Form1->se0, Form1->se1, Form1->se2, Form1->se3})
    field->SetValue(0);
  Tick();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(MediaCalls().size(), 2u);
}

// Stop zeroes the span and puts the date fields back to the clock reading from before the clock
// moved (14:37 on the 5th). It ignores both the edited day 20 and the clock at the moment of Stop.
TEST_F(Alarm, StopResetsToTheLastClockReading) {
  SetLocalTime(Moment(2027, 3, 5, 14, 37));
  Boot();
  Span(0, 0, 2, 0);
  Form1->Start->Click();
  Tick();
  Form1->Day->SetValue(20);
  SetLocalTime(Moment(2027, 3, 6, 9, 0));
  Form1->Stop->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_EQ(Form1->Day->Value(), 5);
  EXPECT_EQ(Form1->Stunde->Value(), 14);
  EXPECT_EQ(Form1->Minute->Value(), 37);
  EXPECT_EQ(Form1->pbl->Position(), 100);
  EXPECT_EQ(Form1->pbr->Position(), 100);
}

// ---- The calendar moment

TEST_F(Calendar, TwoWeeksAheadFromTheTwentiethOfJanuary) {
  // Target month 2, day 3 at 8:30 from 20 January at 8:30:50 is exactly 14 days, the clock's 50 s
  // dropped.
  SetLocalTime(Moment(2027, 1, 20, 8, 30, 50));
  Boot();
  Target(2, 3, 8, 30);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{14, 0, 0, 0}));
  EXPECT_EQ(Display(), "014 : 00 : 00 : 00");
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Calendar, SecondsOfTheClockAreDropped) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0, 45));
  Boot();
  // From 10:00:45 to 10:05 counts as 5 minutes, not 4 min 15 s.
  Target(6, 1, 10, 5);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 0}));
}

// Today's date at 12:00, the target month, day, hour and minute, and the refusal text expected.
struct BadMoment {
  const char* name;
  int year, month, day;  // today, 12:00
  int tMonth, tDay, tHour, tMinute;
  const char* message;
};

void PrintTo(const BadMoment& c, std::ostream* os) {
  PrintCase(os, c.name, c.year, c.month, c.day, c.tMonth, c.tDay, c.tHour, c.tMinute, c.message);
}

// Impossible dates get the calendar message; moments not after now get the other. current_minute
// shows that a target equal to now counts as past. Day 0 of May is 30 April, already gone.
const BadMoment kBadMoments[] = {
    {"thirty_first_of_april", 2027, 1, 10, 4, 31, 8, 0, "Lern nochmal den Kalender!"},
    {"twenty_ninth_february_in_common_year", 2027, 1, 10, 2, 29, 8, 0,
     "Lern nochmal den Kalender!"},
    // A year divisible by 100 but not by 400 is a common year.
    {"twenty_ninth_february_2100", 2100, 1, 10, 2, 29, 8, 0, "Lern nochmal den Kalender!"},
    {"month_zero", 2027, 1, 10, 0, 5, 8, 0, "Lern nochmal den Kalender!"},
    {"earlier_month", 2027, 5, 10, 4, 20, 8, 0, "Zeitmaschienen wurden noch nicht erfunden ;)!"},
    {"earlier_today", 2027, 5, 10, 5, 10, 11, 59, "Zeitmaschienen wurden noch nicht erfunden ;)!"},
    {"current_minute", 2027, 5, 10, 5, 10, 12, 0, "Zeitmaschienen wurden noch nicht erfunden ;)!"},
    {"day_zero_of_this_month", 2027, 5, 10, 5, 0, 12, 0,
     "Zeitmaschienen wurden noch nicht erfunden ;)!"},
};

class BadMoments : public Calendar, public ::testing::WithParamInterface<BadMoment> {};

// Every refusal: exactly one box with the input-error caption, OK and information icon, no timer,
// zero fields.
TEST_P(BadMoments, AreRefusedWithTheirMessage) {
  const auto& c = GetParam();
  SetLocalTime(Moment(c.year, c.month, c.day, 12, 0));
  Boot();
  Target(c.tMonth, c.tDay, c.tHour, c.tMinute);
  Form1->Start->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, c.message);
  EXPECT_EQ(MessageBoxes()[0].caption, "Eingabefehler");
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMoments, ::testing::ValuesIn(kBadMoments),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoodMoment {
  const char* name;
  int year, month, day, hour, minute;
  int tMonth, tDay, tHour, tMinute;
  std::vector<int> fields;
};

void PrintTo(const GoodMoment& c, std::ostream* os) {
  PrintCase(os, c.name, c.year, c.month, c.day, c.hour, c.minute, c.tMonth, c.tDay, c.tHour,
            c.tMinute, c.fields);
}

// Day 0 counts as the last day of the month before: from 20 January, day 0 of March is 28 February
// 2027, so 11 + 28 = 39 days. From 20 to 1 March 2028 crosses 29 February, so 10 days.
const GoodMoment kGoodMoments[] = {
    {"across_february_in_leap_year", 2028, 2, 20, 10, 0, 3, 1, 10, 0, {10, 0, 0, 0}},
    {"across_february_in_common_year", 2027, 2, 20, 10, 0, 3, 1, 10, 0, {9, 0, 0, 0}},
    {"twenty_ninth_february_in_leap_year", 2028, 1, 31, 6, 0, 2, 29, 6, 0, {29, 0, 0, 0}},
    {"twenty_ninth_february_2000", 2000, 1, 31, 6, 0, 2, 29, 6, 0, {29, 0, 0, 0}},
    {"day_zero_is_the_last_of_the_month_before", 2027, 1, 20, 8, 0, 3, 0, 8, 0, {39, 0, 0, 0}},
    {"later_today", 2027, 5, 10, 12, 0, 5, 10, 13, 30, {0, 1, 30, 0}},
    {"end_of_year", 2027, 1, 1, 0, 0, 12, 31, 23, 59, {364, 23, 59, 0}},
};

class GoodMoments : public Calendar, public ::testing::WithParamInterface<GoodMoment> {};

// Each good moment: no box, and fields hold the whole span with seconds zero.
TEST_P(GoodMoments, CountTheRealCalendar) {
  const auto& c = GetParam();
  SetLocalTime(Moment(c.year, c.month, c.day, c.hour, c.minute));
  Boot();
  Target(c.tMonth, c.tDay, c.tHour, c.tMinute);
  Form1->Start->Click();
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_EQ(Fields(), c.fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoodMoments, ::testing::ValuesIn(kGoodMoments),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the local time zone for one test.
class TimeZone {
 public:
  // Any existing TZ is kept to restore it; tzset makes the C time functions read the new zone.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Restores the old TZ, or unsets it when there was none or it was empty.
  ~TimeZone() {
    if (old_.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", old_.c_str(), 1);
    }
    ::tzset();
  }

 private:
  // The TZ value before the constructor ran; empty means unset.
  std::string old_;
};

// Noon to noon across the change is 23 hours of real time, so the span counts elapsed hours, not
// calendar days.
TEST_F(Calendar, AcrossTheSpringDaylightSavingChangeRingsAtTheChosenMinute) {
  const TimeZone berlin("Europe/Berlin");
  // Clocks go forward from 02:00 to 03:00 on 28 March 2027.
  SetLocalTime(Moment(2027, 3, 27, 12, 0));
  Boot();
  Target(3, 28, 12, 0);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 23, 0, 0}));
}

// Noon to noon across this change is 25 hours: 1 day and 1 hour.
TEST_F(Calendar, AcrossTheAutumnDaylightSavingChange) {
  const TimeZone berlin("Europe/Berlin");
  // Clocks go back from 03:00 to 02:00 on 31 October 2027.
  SetLocalTime(Moment(2027, 10, 30, 12, 0));
  Boot();
  Target(10, 31, 12, 0);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{1, 1, 0, 0}));
}

// In calendar mode Start while counting ignores the ticks so far and recomputes from the clock,
// then pauses.
TEST_F(Calendar, StartWhileCountingRecomputesFromTheClockAndPauses) {
  SetLocalTime(Moment(2027, 5, 10, 12, 0));
  Boot();
  Target(5, 10, 13, 0);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 0}));
  for (int i = 0; i < 5; ++i)
    Tick();
  SetLocalTime(Moment(2027, 5, 10, 12, 20));
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  // At 12:20, 40 minutes remain to 13:00.
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 40, 0}));
  SetLocalTime(Moment(2027, 5, 10, 12, 30));
  Form1->Start->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  // Start again at 12:30 resumes with the span recomputed from the clock, 30 minutes.
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 30, 0}));
}

TEST_F(Calendar, TwelveHourLayoutReadsMonthFirstAndTheChosenHalf) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 12, 24, 9, 15));
  Boot();
  // In this layout Day holds the month and Mont the day, and the hour runs 0 to 11.
  EXPECT_EQ(Form1->Day->Value(), 12);
  EXPECT_EQ(Form1->Mont->Value(), 24);
  EXPECT_EQ(Form1->Stunde->MaxValue(), 11);
  // 12 and 25 mean 25 December; 7 o'clock in the afternoon.
  Form1->Datum->Click();
  Form1->Mont->SetValue(25);
  Form1->Stunde->SetValue(7);
  Form1->Minute->SetValue(15);
  // Label4 is the afternoon half: it turns black and am turns grey.
  Form1->Label4->Click();
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack);
  EXPECT_EQ(Form1->am->Font()->Color(), clGray);
  Form1->Start->Click();
  // 24 December 9:15 to 25 December 19:15 is 1 day 10 hours.
  EXPECT_EQ(Fields(), (std::vector<int>{1, 10, 0, 0}));
  // A click on either label switches the half back.
  Form1->Start->Click();
  Form1->am->Click();
  EXPECT_EQ(Form1->am->Font()->Color(), clBlack);
  Form1->Start->Click();
  // The morning half makes it 7:15 on the 25th, 22 hours ahead.
  EXPECT_EQ(Fields(), (std::vector<int>{0, 22, 0, 0}));
}

// At boot the fields show the current moment, 3:15 in the afternoon, so Start at once targets the
// current minute and is refused. One minute later gives a one-minute span.
TEST_F(Calendar, TwelveHourStartRightAfterStartUpMeansNow) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 12, 24, 15, 15));
  Boot();
  Form1->Datum->Click();
  Form1->Start->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Zeitmaschienen wurden noch nicht erfunden ;)!");
  Form1->Minute->SetValue(16);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 1, 0}));
}

// ---- Ringing

class Ringing : public Alarm {
 protected:
  // Replaces the whole settings file with one section; call before Boot so it is read at start-up.
  void SoundSettings(const std::string& body) {
    WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n" + body);
  }
  // A one-second span: the first tick reaches zero and the second rings.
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
  // Three repetitions: each opens and plays, a close comes before each reopen, and none follows
  // the last.
  EXPECT_EQ(commands, (std::vector<std::string>{"open", "play", "close", "open", "play", "close",
                                                "open", "play"}));
  // One 500 ms sleep per repetition.
  EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500, 500, 500}));
  std::vector<std::string> tips;
  for (const auto& call : NotifyIcons())
    tips.emplace_back(call.data.szTip);
  ASSERT_GE(tips.size(), 3u);
  // The last three tips: the zero span, then "ALARM!" while ringing, then the title again.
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
  // Each of the three repetitions hands the file to the shell with "open" and a hidden window; the
  // built-in player stays unused.
  for (const auto& call : calls) {
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, appDir.File("alert.wav"));
    EXPECT_EQ(call.parameters, "");
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.showCmd, SW_HIDE);
  }
  EXPECT_TRUE(MediaCalls().empty());
}

// The playlist goes to the shell once, and the player is never opened.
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
  // When true every media open fails, the built-in sound included; otherwise only gone.wav fails.
  bool builtInFails;
  std::vector<std::pair<std::string, std::string>> calls;  // command, file ("" for the bell)
};

// Prints only the case name, since calls holds nested pairs.
void PrintTo(const FallbackCase& c, std::ostream* out) {
  *out << c.name;
}

class SoundFallback : public Ringing, public ::testing::WithParamInterface<FallbackCase> {};

// Two repetitions with an unplayable file: one error box whichever fallback ends up ringing, and
// one 500 ms sleep per repetition.
TEST_P(SoundFallback, RingsWithWhatCanBePlayed) {
  const auto& c = GetParam();
  SoundSettings("#03=2\n#02=" + appDir.File("gone.wav") + "\n");
  Boot();
  const std::string alert = appDir.File("alert.wav");
  const std::string gone = appDir.File("gone.wav");
  const std::string message = "Couldn't open '" + gone + "'";
  // FailMediaOpen with only a message fails every open; with a file it fails just that one.
  if (c.builtInFails) {
    platform::testing::FailMediaOpen(message);
  } else {
    platform::testing::FailMediaOpen(message, gone);
  }
  RingNow();
  std::vector<std::pair<std::string, std::string>> calls;
  for (const auto& call : MediaCalls()) {
    // Paths become short tags so the expected lists stay readable; any other file maps to "".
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

// When the built-in sound works, gone.wav is tried once and alert.wav serves both repetitions with
// a close between. When it fails too, each repetition rings the bell once.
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

// A count that is not a number shows the conversion error and leaves Start disabled until Stop is
// clicked.
TEST_F(Ringing, CountThatIsNoNumberIsAnErrorAndZeroPlaysNothing) {
  Boot();
  Form3->SCnt->SetText("drei");
  RingNow();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "'drei' is not a valid integer value");
  EXPECT_FALSE(Form1->Start->Enabled());
  Form1->Stop->Click();
  // A zero count plays nothing: either no call at all or a close last.
  Form3->SCnt->SetText("0");
  RingNow();
  EXPECT_TRUE(MediaCalls().empty() || MediaCalls().back().command == "close");
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
}

// The message fills the first line only, the other two stay empty, and no sound is played.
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

// Without its own sound settings the default sound is left playing, and the message's OK closes
// the player.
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
  // The empty middle line is dropped, so the body joins only the other two with a newline.
  SoundSettings("#11=1\n#12=Aufstehen!\n#13=\n#14=Jetzt\n");
  Boot();
  // The tray button hides the main window first, so the notification's click has something to
  // bring back.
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
  // Two settings files, each expected to leave no wake message text. Shutdown between them so the
  // next Boot starts fresh.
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
  // A second press of the test button closes the first sound before opening it again.
  EXPECT_EQ(commands, (std::vector<std::string>{"open", "play", "close", "open", "play"}));
  Form3->OpenDialog1->SetFilterIndex(9);
  Form3->Test->Click();
  // With filter index 9 set, the test button adds no media calls.
  EXPECT_EQ(MediaCalls().size(), 5u);
}

// ---- The password lock

class Password : public Alarm {
 protected:
  // Ticks the protection box, types the password and saves, so the digest is set before arming.
  void ProtectWith(const std::string& password) {
    Form3->CPw->Click();
    TypeInto(Form3->pw, password);
    Form3->Save->Click();
  }
  // Everything the lock disables; Stop is not among them, since it opens the password dialog.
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
  // The count keeps running behind the password dialog: after a second tick 58 s remain.
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Tick();
  EXPECT_EQ(Form1->se3->Value(), 58);

  // Checking is exact: case and a trailing space both fail, and each failure shows its own box.
  for (const char* wrong : {"geheim", "GEHEIM", "Geheim "}) {
    Form5->pw->SetText(wrong);
    Form5->OK->Click();
  }
  ASSERT_EQ(MessageBoxes().size(), 3u);
  EXPECT_EQ(MessageBoxes()[0].text, "falsches Passwort!");
  EXPECT_EQ(MessageBoxes()[0].caption, "Achtung!");
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(Form5->Visible());
  // The last wrong text stays in the field.
  EXPECT_EQ(Form5->pw->Text(), "Geheim ");
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());

  // The right password unlocks every control, stops the count, zeroes the span, clears the field
  // and hides the dialog.
  Form5->pw->SetText("Geheim");
  Form5->OK->Click();
  for (TControl* control : LockedControls())
    EXPECT_TRUE(control->Enabled());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Form5->pw->Text(), "");
  EXPECT_FALSE(Form5->Visible());
}

// A zero span arms nothing, yet the lock still engages.
TEST_F(Password, ZeroSpanStillLocks) {
  Boot();
  ProtectWith("x");
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());
  // A Start command does nothing while Start is locked.
  Span(0, 0, 0, 5);
  // Calling the handler directly is ignored too while Start is locked.
  Form1->StartClick(Form1->Start);
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(Password, EmptyPasswordSavedMakesAnEmptyInputRight) {
  Boot();
  // An empty saved password accepts an empty entry without an error box.
  ProtectWith("");
  Form1->Start->Click();
  Form1->Stop->Click();
  Form5->OK->Click();
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_TRUE(Form1->Start->Enabled());
}

// Without a stored password there is nothing to check: nothing locks, and the password page says
// so. A damaged digest counts as none.
TEST_F(Password, ProtectionWithoutAStoredPasswordLocksNothing) {
  // No digest, an empty one, a non-hex string and a well-formed digest that matches nothing. Each
  // must leave the controls unlocked.
  for (const char* stored :
       {"", "#22=\n", "#22=not-a-digest\n", "#22=ABCDEF0123456789ABCDEF0123456789\n"}) {
    WriteFile(appDir.File("Einstellungen.ini"), std::string("[Einstellungen]\n#21=1\n") + stored);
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
  platform::testing::Shutdown();
  Boot();
  EXPECT_TRUE(Form3->CPw->Checked());
  EXPECT_EQ(Form3->pw->Text(), "");
  EXPECT_FALSE(Form3->NoPw->Visible());
  Form3->Save->Click();
  // The file holds the digest of the digest, not the password, and a save with the field left
  // empty keeps it.
  EXPECT_EQ(PasswordDigest, DigestText(DigestText("Geheim")));
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  EXPECT_FALSE(Form1->se0->Enabled());
  Form1->Stop->Click();
  // An empty entry is wrong once a real password is stored.
  Form5->OK->Click();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "falsches Passwort!");
  TypeInto(Form5->pw, "Geheim");
  Form5->OK->Click();
  EXPECT_TRUE(Form1->se0->Enabled());
  EXPECT_FALSE(Form1->Timer1->Enabled());
  // Typing into the field and saving sets a new password, for this run and the next.
  TypeInto(Form3->pw, "Neu");
  Form3->Save->Click();
  platform::testing::Shutdown();
  Boot();
  EXPECT_EQ(PasswordDigest, DigestText(DigestText("Neu")));
}

TEST_F(Password, WrongPasswordLeavesTheTypedTextSelectedForTheNextTry) {
  Boot();
  ProtectWith("Geheim");
  Span(0, 0, 1, 0);
  Form1->Start->Click();
  Form1->Stop->Click();
  TypeInto(Form5->pw, "geheim");
  Form5->OK->Click();
  // The password dialog's field is a QLineEdit widget, cast to read its focus and selection.
  auto* field = static_cast<QLineEdit*>(Form5->pw->Widget());
  EXPECT_EQ(Form5->Widget()->focusWidget(), field);
  // The whole wrong entry stays selected, so typing the next try replaces it.
  EXPECT_EQ(field->selectedText(), QStringLiteral("geheim"));
}

TEST_F(Password, StopClosesThePlayerEvenBeforeThePassword) {
  Boot();
  ProtectWith("x");
  Form3->Test->Click();
  Form1->Stop->Click();
  // The test sound is closed by Stop before the password is asked for.
  EXPECT_EQ(MediaCalls().back().command, "close");
  EXPECT_TRUE(Form5->Visible());
}

// Ringing re-enables Start but keeps the span fields and the settings pages locked.
TEST_F(Password, RingingLeavesTheLockButEnablesStart) {
  Boot();
  ProtectWith("x");
  Span(0, 0, 0, 1);
  Form1->Start->Click();
  Tick();
  Tick();
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_FALSE(Form1->se0->Enabled());
  EXPECT_FALSE(Form3->TS1->Enabled());
}

// While an alarm is locked, nothing but the password changes or disarms it. Every control and
// command reachable then, by mouse, keyboard or menu, leaves the alarm armed, locked and behind
// the password it was locked with; then the right password unlocks it.
struct LockedAction {
  // act receives the temp directory so an action can rewrite files in it.
  const char* name;
  std::function<void(const TempDir&)> act;
};

void PrintTo(const LockedAction& action, std::ostream* out) {
  *out << action.name;
}

// A real left-button press and release through QTest, to reach the widget's own event handling.
void ClickWidget(TControl* control) {
  QTest::mouseClick(control->Widget(), Qt::LeftButton);
}

// One entry per path a locked alarm could be touched by: buttons, tray menu, half-of-day labels,
// fields, tray round trip, settings buttons and password and language inputs.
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
       // Hides the window to the tray, then a left click on the tray icon brings it back.
       Form1->Tray->Click();
       platform::testing::SendTrayMessage(WM_LBUTTONDOWN);
       platform::testing::SendTrayMessage(WM_LBUTTONUP);
     }},
    {"settings_save", [](const TempDir&) { Form3->Save->Click(); }},
    {"settings_ok", [](const TempDir&) { Form3->OK->Click(); }},
    {"settings_cancel", [](const TempDir&) { Form3->abort->Click(); }},
    {"settings_cancel_after_the_file_lost_the_switch",
     [](const TempDir& dir) {
       // The file on disk now lacks the protection; cancelling must not take that over while
       // locked.
       WriteFile(dir.File("Einstellungen.ini"), "[Einstellungen]\n#21=0\n");
       Form3->abort->Click();
     }},
    {"password_switch_by_mouse", [](const TempDir&) { ClickWidget(Form3->CPw); }},
    {"password_field_typed_and_saved",
     [](const TempDir&) {
       // A new password typed and saved while locked must not replace the stored one.
       QTest::keyClicks(Form3->pw->Widget(), "anders");
       Form3->Save->Click();
     }},
    {"language_box_typed", [](const TempDir&) { QTest::keyClicks(Form3->cb->Widget(), "x"); }},
};

class LockHolds : public Password, public ::testing::WithParamInterface<LockedAction> {};

TEST_P(LockHolds, AgainstEveryControlAndCommand) {
  // 12-hour layout at 15:00: 8 o'clock in the afternoon of 1 June is five hours ahead.
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 6, 1, 15, 0));
  Boot();
  ProtectWith("Geheim");
  // Text typed after the save must not count as the password.
  TypeInto(Form3->pw, "nicht gespeichert");  // typed, but not saved before arming
  Form1->Datum->Click();
  Form1->Day->SetValue(6);
  Form1->Mont->SetValue(1);
  Form1->Stunde->SetValue(8);
  Form1->Minute->SetValue(0);
  Form1->Start->Click();
  // 3 o'clock to 8 o'clock in the afternoon is five hours.
  ASSERT_TRUE(Form1->Locked());
  ASSERT_EQ(Fields(), (std::vector<int>{0, 5, 0, 0}));
  // Kept to compare after the action; no action may change it.
  const std::string digest = PasswordDigest;

  GetParam().act(appDir);
  // Lets events queued by the action run before the checks.
  platform::testing::ProcessEvents();

  EXPECT_TRUE(Form1->Locked());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_FALSE(Form1->Start->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 5, 0, 0}));
  EXPECT_EQ(PasswordDigest, digest);
  // The afternoon label must stay black: no action may switch the half.
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack) << "the half of the day changed";
  for (TControl* control : LockedControls())
    EXPECT_FALSE(control->Enabled());
  // A save while locked keeps the protection and the password in the file too.
  const std::string file = ReadFile(appDir.File("Einstellungen.ini"));
  // Only the action that rewrote the file lacks this line; every other file must still hold the
  // stored digest.
  if (file.find("#21=0") == std::string::npos) {
    EXPECT_NE(file.find("#22=" + digest), std::string::npos);
  }

  Form1->Stop->Click();
  ASSERT_TRUE(Form5->Visible());
  // "anders" is what one action tried to save as a password, so it must still fail.
  TypeInto(Form5->pw, "anders");
  Form5->OK->Click();
  EXPECT_TRUE(Form1->Locked());
  TypeInto(Form5->pw, "Geheim");
  Form5->OK->Click();
  EXPECT_FALSE(Form1->Locked());
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHolds, ::testing::ValuesIn(kLockedActions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
