// The countdown keeps to its deadline: ticks that come late or not at all (a suspend, a busy
// window) shorten the count to the time really left, a calendar alarm follows the wall clock, and
// neither an early tick nor a standing clock changes the count.
#include <gtest/gtest.h>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/core/AlarmFixture.h"
#include "wake/Unit4.h"

namespace {

using platform::testing::AdvanceClocks;
using platform::testing::MediaCalls;
using platform::testing::SetLocalTime;

class Deadline : public Calendar {
 protected:
  bool Rang() const { return !MediaCalls().empty() && MediaCalls().back().command == "play"; }
};

TEST_F(Deadline, SleepInTheMiddleOfASpanLeavesWhatReallyRemains) {
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(300);  // five minutes of suspend
  Tick();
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

// With ticks on time and a clock that moves with them, the count is the plain count of ticks:
// five seconds show 04 to 00 and ring on the sixth tick.
TEST_F(Deadline, TicksOnTimeCountAsBefore) {
  Boot();
  Span(0, 0, 0, 5);
  Form1->Start->Click();
  std::vector<std::string> seconds;
  for (int i = 0; i < 5; ++i) {
    AdvanceClocks(1);
    Tick();
    seconds.push_back(Form1->SEC->Caption());
  }
  EXPECT_EQ(seconds, (std::vector<std::string>{" 04", " 03", " 02", " 01", " 00"}));
  EXPECT_FALSE(Rang());
  AdvanceClocks(1);
  Tick();
  EXPECT_TRUE(Rang());
}

TEST_F(Deadline, BusyWindowLosesNoTime) {
  Boot();
  Span(0, 0, 0, 6);
  Form1->Start->Click();
  AdvanceClocks(1);
  Tick();
  AdvanceClocks(4);  // the window was busy: the next three ticks came as one
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 1}));
  AdvanceClocks(1);
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(Rang());
  AdvanceClocks(1);  // seven seconds after Start, as with ticks on time
  Tick();
  EXPECT_TRUE(Rang());
}

TEST_F(Deadline, SleepPastTheDeadlineRingsAtTheNextTick) {
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#11=1\n#12=Aufstehen!\n");
  Boot();
  Span(0, 0, 10, 0);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(8 * 3600);
  Tick();
  EXPECT_TRUE(Rang());
  EXPECT_TRUE(Form4->Visible());
  EXPECT_EQ(Form4->msg1->Caption(), "Aufstehen!");
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Deadline, CalendarAlarmRingsWhenTheChosenMinuteBegins) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0, 45));
  Boot();
  Target(6, 1, 10, 5);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 0}));
  Tick();  // 10:00:45: 4 min 14 s until the display shows nothing left at 10:04:59
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 4, 14}));
  AdvanceClocks(253);  // 10:04:58
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 1}));
  AdvanceClocks(1);  // 10:04:59
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_FALSE(Rang());
  AdvanceClocks(1);  // 10:05:00
  Tick();
  EXPECT_TRUE(Rang());
}

TEST_F(Deadline, SettingTheWallClockMovesACalendarAlarm) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0));
  Boot();
  Target(6, 1, 11, 0);
  Form1->Start->Click();
  Tick();
  SetLocalTime(Moment(2027, 6, 1, 10, 30));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 29, 59}));
  // Set back, the clock never lengthens the count.
  SetLocalTime(Moment(2027, 6, 1, 9, 0));
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 29, 58}));
  SetLocalTime(Moment(2027, 6, 1, 11, 0, 5));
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

TEST_F(Deadline, TypedSpanCountsFromWhenItWasTyped) {
  Boot();
  Span(0, 0, 0, 30);
  Form1->Start->Click();
  Tick();
  AdvanceClocks(20);
  Form1->se2->SetValue(5);  // 5 min 29 s typed while counting
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 28}));
  AdvanceClocks(60);
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 4, 29}));
}

}  // namespace
