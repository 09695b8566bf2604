// The countdown keeps to its deadline: every tick shows the time really left, so ticks that come
// late or not at all (a suspend, a busy window) make the alarm no later and ticks that come early
// make it no earlier; a calendar alarm follows the wall clock, a span does not.
#include <gtest/gtest.h>

#include <ostream>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/PrintCase.h"
#include "wake/Unit4.h"

namespace {

using platform::testing::AdvanceClocks;
using platform::testing::AdvanceMilliseconds;
using platform::testing::MediaCalls;
using platform::testing::NextTicks;
using platform::testing::SetLocalTime;

class Deadline : public Calendar {
 protected:
  bool Rang() const { return !MediaCalls().empty() && MediaCalls().back().command == "play"; }
};

TEST_F(Deadline, SleepInTheMiddleOfASpanLeavesWhatReallyRemains) {
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  AdvanceClocks(300);  // five minutes of suspend before the first tick
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 0}));
  EXPECT_EQ(Display(), "000 : 00 : 05 : 00");
  EXPECT_EQ(LastTip(), "0 : 00 : 05 : 00");
  EXPECT_EQ(RemainingSeconds, 300);
  // Half the span is gone: the left bar is empty, the right one still full.
  EXPECT_EQ(Form1->pbl->Position(), 0);
  EXPECT_EQ(Form1->pbr->Position(), 100);
  // From there the ticks count on as usual.
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 4, 59}));
  EXPECT_FALSE(Rang());
}

// With ticks on time, every tick is asked for a second after the last, and the alarm rings at
// the tick one second after the display has counted the span down.
TEST_F(Deadline, TicksOnTimeAreAskedASecondApart) {
  Boot();
  Span(0, 0, 0, 5);
  const std::size_t before = NextTicks().size();
  Form1->Start->Click();
  for (int i = 0; i < 6; ++i)
    Tick();
  EXPECT_TRUE(Rang());
  // The timer's start, five ticks, and the ringing's timer.
  EXPECT_EQ(std::vector<unsigned>(NextTicks().begin() + static_cast<std::ptrdiff_t>(before),
                                  NextTicks().end()),
            (std::vector<unsigned>{1000, 1000, 1000, 1000, 1000, 1000, 500}));
}

TEST_F(Deadline, BusyWindowLosesNoTime) {
  Boot();
  Span(0, 0, 0, 6);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(4);  // the window was busy: the next three ticks came as one
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 1}));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(Rang());
  Tick();  // seven seconds after Start, as with ticks on time
  EXPECT_TRUE(Rang());
}

TEST_F(Deadline, SleepPastTheDeadlineRingsAtTheNextTick) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#11=1\n#12=Aufstehen!\n");
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(8 * 3600);
  TickNow();
  EXPECT_TRUE(Rang());
  EXPECT_TRUE(Form4->Visible());
  EXPECT_EQ(Form4->msg1->Caption(), "Aufstehen!");
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
}

// The display shows the time left in whole seconds, rounded up, and the next tick is asked for
// when it next changes: a tick that comes early or late is followed by one at the next whole
// second.
struct TickCase {
  const char* name;
  int afterStart;  // milliseconds from Start to the tick
  int shown;       // seconds on the display
  unsigned next;   // milliseconds to the next tick
};

void PrintTo(const TickCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.afterStart, c.shown, c.next);
}

// A span of 10 s: the display reaches 0 after 10 s and the alarm rings at 11 s.
const TickCase kTicks[] = {
    {"on_time", 1000, 9, 1000},
    {"early_by_300_ms_shows_10_for_9_3_s_left", 700, 10, 300},
    {"late_by_300_ms", 1300, 9, 700},
    {"late_by_2_5_s", 3500, 7, 500},
    {"in_the_last_second", 10'400, 0, 600},
    {"a_millisecond_before_the_alarm", 10'999, 0, 1},
};

class TickTimes : public Deadline, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTimes, ShowTheTimeLeftRoundedUp) {
  const auto& c = GetParam();
  Boot();
  Span(0, 0, 0, 10);
  Form1->Start->Click();
  AdvanceMilliseconds(c.afterStart);
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, c.shown}));
  EXPECT_EQ(NextTicks().back(), c.next);
  EXPECT_FALSE(Rang());
}

INSTANTIATE_TEST_SUITE_P(Cases, TickTimes, ::testing::ValuesIn(kTicks),
                         [](const auto& info) { return std::string(info.param.name); });

// However early the ticks come, the alarm never rings before its moment, and it rings at the
// first tick at or after it. Each tick comes `early` milliseconds before the time asked for, when
// that lies after the last tick.
TEST_F(Deadline, NeverEarly) {
  for (const unsigned early : {1u, 300u, 999u}) {
    Boot();
    Span(0, 0, 0, 2);
    Form1->Start->Click();
    long long elapsed = 0;
    for (int tick = 0; tick < 200 && !Rang(); ++tick) {
      const unsigned due = NextTickDue();
      const unsigned wait = due > early ? due - early : due;
      AdvanceMilliseconds(wait);
      elapsed += wait;
      TickNow();
    }
    EXPECT_TRUE(Rang()) << early;
    EXPECT_GE(elapsed, 3000) << early;
    EXPECT_LT(elapsed, 3000 + 1000) << early;
    platform::testing::Shutdown();
  }
}

TEST_F(Deadline, CalendarAlarmRingsWhenTheChosenMinuteBegins) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0, 45));
  Boot();
  Target(6, 1, 10, 5);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 0}));
  TickNow();  // 10:00:45: 4 min 14 s until the display shows nothing left at 10:04:59
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 4, 14}));
  AdvanceClocks(253);  // 10:04:58
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 1}));
  Tick();  // 10:04:59
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(Rang());
  Tick();  // 10:05:00
  EXPECT_TRUE(Rang());
}

// A moment follows the wall clock both ways: set forward, the alarm comes sooner; set back, it
// comes later, when the clock shows the moment again.
TEST_F(Deadline, SettingTheWallClockMovesACalendarAlarm) {
  SetLocalTime(Moment(2027, 6, 1, 13, 0));
  Boot();
  Target(6, 1, 15, 0);
  Form1->Start->Click();
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 59, 58}));
  SetLocalTime(Moment(2027, 6, 1, 14, 30));
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 29, 59}));
  SetLocalTime(Moment(2027, 6, 1, 12, 0, 1));  // set back an hour and a half
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 2, 59, 58}));
  SetLocalTime(Moment(2027, 6, 1, 14, 0));  // the moment the ticks would have rung at
  TickNow();
  EXPECT_FALSE(Rang());
  SetLocalTime(Moment(2027, 6, 1, 14, 59, 59));
  TickNow();
  EXPECT_FALSE(Rang());
  EXPECT_EQ(NextTickDue(), 1000u);
  Tick();
  EXPECT_TRUE(Rang());
}

TEST_F(Deadline, SettingTheWallClockLeavesASpanAlone) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0));
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  SetLocalTime(Moment(2027, 6, 1, 18, 0));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 9, 58}));
  SetLocalTime(Moment(2027, 6, 1, 9, 0));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 9, 57}));
}

TEST_F(Deadline, PauseAcrossASleepKeepsTheTimeLeft) {
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  Form1->Start->Click();  // pause at 9:59
  AdvanceClocks(3600);
  Form1->Start->Click();  // resume
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 9, 59}));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 9, 58}));
  EXPECT_FALSE(Rang());
}

// A span typed while counting counts from the next tick, which takes its first second.
TEST_F(Deadline, TypedSpanCountsFromWhenItWasTyped) {
  Boot();
  Span(0, 0, 0, 30);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(20);
  Form1->se2->SetValue(5);  // 5 min 29 s typed while counting
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 28}));
  AdvanceClocks(60);
  TickNow();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 4, 28}));
}

}  // namespace
