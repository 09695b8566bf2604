// Arming from the span: what Start shows, pausing and resuming, and Stop back to idle.
#include <gtest/gtest.h>

#include <ostream>

#include "core/Unit1.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/PrintCase.h"

namespace {

using platform::testing::MessageBoxes;
using platform::testing::SetLocalTime;

// One row of the Start test: the span typed into the four fields and the text the display must
// then show, with days padded to three digits and the other parts to two.
struct DisplayCase {
  const char* name;
  int days, hours, minutes, seconds;
  const char* display;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.days, c.hours, c.minutes, c.seconds, c.display);
}

// Hours are shown as typed, so 24 hours stays "000 : 24" rather than becoming a day.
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
  // This is the span in seconds. For forty_two_days it is 42·86400 + 12·3600 + 9·60 + 10 =
  // 3672550.
  EXPECT_EQ(RemainingSeconds, c.days * 86400 + c.hours * 3600 + c.minutes * 60 + c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayFormats, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing typed, Start arms no timer, keeps its caption and raises no message box.
TEST_F(Alarm, AllFieldsZeroStartsNothing) {
  Boot();
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Alarm, SpanModePausesAndResumes) {
  Boot();
  Span(0, 1, 0, 5);
  Form1->Start->Click();
  Tick();
  Form1->Start->Click();
  EXPECT_FALSE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Start");
  // One tick took a second off 0:1:0:5. Pausing keeps the fields where the tick left them, and
  // resuming counts on from there.
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 4}));
  Form1->Start->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Start->Caption(), "Pause");
  Tick();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 1, 0, 3}));
}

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
  // Stop brings the spinners back to the clock read at Boot, 5 March 14:37. It ignores the Day of
  // 20 typed while counting and the clock set to the next day, and both bars go back to 100.
  EXPECT_EQ(Form1->Day->Value(), 5);
  EXPECT_EQ(Form1->Stunde->Value(), 14);
  EXPECT_EQ(Form1->Minute->Value(), 37);
  EXPECT_EQ(Form1->pbl->Position(), 100);
  EXPECT_EQ(Form1->pbr->Position(), 100);
}

}  // namespace
