// The one-second tick: the count down to the ringing tick, borrowing from the larger units, the
// progress bars and fields edited while counting.
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "core/Unit1.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/PrintCase.h"

namespace {

using platform::testing::MediaCalls;
using platform::testing::Sleeps;

// Arming five seconds shows 04 down to 00 over five ticks, and only the sixth tick, which finds
// nothing left, stops the count and starts the sound.
TEST_F(Alarm, FiveSecondsRingOnTheSixthTick) {
  Boot();
  Span(0, 0, 0, 5);
  Form1->Start->Click();
  std::vector<std::string> seconds;
  for (int i = 0; i < 5; ++i) {
    Tick();
    seconds.push_back(Form1->SEC->Caption());
  }
  EXPECT_EQ(seconds, (std::vector<std::string>{" 04", " 03", " 02", " 01", " 00"}));
  EXPECT_EQ(LastTip(), "0 : 00 : 00 : 00");
  // At zero the alarm has not rung yet: no sound command is sent until the following tick.
  EXPECT_TRUE(MediaCalls().empty());
  EXPECT_TRUE(Form1->Timer1->Enabled());
  Tick();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  // Ringing sends two sound commands, open and then play, on the file from the application
  // directory.
  ASSERT_EQ(MediaCalls().size(), 2u);
  EXPECT_EQ(MediaCalls()[0].command, "open");
  EXPECT_EQ(MediaCalls()[0].file, appDir.File("alert.wav"));
  EXPECT_EQ(MediaCalls()[1].command, "play");
  // Half a second after the sound started, on the ringing timer: the ringing ends.
  EXPECT_FALSE(Form1->Start->Enabled());
  EXPECT_EQ(Form1->RingTimer->Interval(), 500u);
  RingStep();
  EXPECT_FALSE(Form1->RingTimer->Enabled());
  EXPECT_TRUE(Form1->Start->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_TRUE(Sleeps().empty());
  // Once the ringing ends, the tray tip returns to its idle text and both bars return to full.
  EXPECT_EQ(LastTip(), "Zumbel - ver. 1.08 beta");
  EXPECT_EQ(Display(), "000 : 00 : 00 : 00");
  EXPECT_EQ(Form1->pbl->Position(), 100);
  EXPECT_EQ(Form1->pbr->Position(), 100);
}

// One first tick per case: the span armed, then what the display, the tip and the four fields hold
// after one second is taken.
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

// Each case takes one second from a zero smaller unit, so every zero unit below the first nonzero
// one becomes its top value; days show three digits on the display but none padded in the tip. The
// last case borrows nothing.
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

TEST_F(Alarm, ProgressBarsOverFourHundredSeconds) {
  Boot();
  Span(0, 0, 6, 40);
  Form1->Start->Click();
  // 400 seconds over two bars of 100 steps each gives 2 seconds a step.
  EXPECT_EQ(ProgressStep, 2.0);
  // remaining seconds -> (left bar, right bar)
  std::vector<std::tuple<int, int, int>> seen;
  for (int left = 399; left >= 0; --left) {
    Tick();
    // The left bar empties first, (202 - 200) / 2 = 1, and the right bar starts moving only once
    // 200 seconds are left.
    if (left == 399 || left == 202 || left == 200 || left == 199 || left == 198 || left == 1) {
      seen.emplace_back(left, Form1->pbl->Position(), Form1->pbr->Position());
    }
  }
  const std::vector<std::tuple<int, int, int>> expected{
      {399, 100, 100}, {202, 1, 100}, {200, 0, 100}, {199, 0, 100}, {198, 0, 99}, {1, 0, 0}};
  EXPECT_EQ(seen, expected);
}

TEST_F(Alarm, PauseInTheSecondHalfRestartsTheScale) {
  Boot();
  Span(0, 0, 6, 40);
  Form1->Start->Click();
  for (int i = 0; i < 300; ++i)
    Tick();
  EXPECT_EQ(Form1->pbr->Position(), 50);
  Form1->Start->Click();  // pause
  // 300 ticks leave 100 seconds, and 100 / 200 steps gives the new step of 0.5.
  Form1->Start->Click();  // resume: 100 s left, a step of 0.5 s
  EXPECT_EQ(ProgressStep, 0.5);
  Tick();
  // The left bar is rescaled at once, but the right bar keeps 50 until its half begins.
  EXPECT_EQ(Form1->pbl->Position(), 98);
  EXPECT_EQ(Form1->pbr->Position(), 50);
}

TEST_F(Alarm, EditingAFieldWhileCountingTakesEffectAtTheNextTick) {
  Boot();
  Span(0, 0, 0, 30);
  Form1->Start->Click();
  Tick();
  // se0 holds the days: the tip shows them at the next tick, while the days label on the display
  // keeps its old text.
  Form1->se0->SetValue(2);
  Tick();
  EXPECT_EQ(LastTip(), "2 : 00 : 00 : 28");
  EXPECT_EQ(Form1->Tage->Caption(), "000 :");
  // More than the span at arming: the left bar shows full.
  EXPECT_EQ(Form1->pbl->Position(), 100);
  // With every field at zero, the next tick rings just as a count that reached zero does.
  for (TSpinEdit* field : {Form1->se0, Form1->se1, Form1->se2, Form1->se3})
    field->SetValue(0);
  Tick();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(MediaCalls().size(), 2u);
}

}  // namespace
