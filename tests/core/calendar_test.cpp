// Arming for a moment of the current year: the real calendar, refused moments, daylight saving
// and the 12-hour layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "core/Unit1.h"
#include "tests/core/AlarmFixture.h"
#include "tests/support/PrintCase.h"

namespace {

using platform::testing::MessageBoxes;
using platform::testing::SetLocalTime;

// From 20 January 08:30:50 to 3 February 08:30 is exactly 14 days, because the 50 seconds on the
// clock are not counted.
TEST_F(Calendar, TwoWeeksAheadFromTheTwentiethOfJanuary) {
  SetLocalTime(Moment(2027, 1, 20, 8, 30, 50));
  Boot();
  Target(2, 3, 8, 30);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{14, 0, 0, 0}));
  EXPECT_EQ(Display(), "014 : 00 : 00 : 00");
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_TRUE(MessageBoxes().empty());
}

// Armed at 10:00:45 for 10:05, the fields show a round 5 minutes rather than 4:15.
TEST_F(Calendar, SecondsOfTheClockAreDropped) {
  SetLocalTime(Moment(2027, 6, 1, 10, 0, 45));
  Boot();
  Target(6, 1, 10, 5);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 5, 0}));
}

// A refused target: the clock stands at noon on the given date, and Start must show the given
// message.
struct BadMoment {
  const char* name;
  int year, month, day;  // today, 12:00
  int tMonth, tDay, tHour, tMinute;
  const char* message;
};

void PrintTo(const BadMoment& c, std::ostream* os) {
  PrintCase(os, c.name, c.year, c.month, c.day, c.tMonth, c.tDay, c.tHour, c.tMinute, c.message);
}

// Dates that do not exist get the calendar message. Moments at or before now get the time-machine
// one, even the current minute itself. Day 0 is the last day of the month before, so day 0 of May
// is 30 April, already past, while month 0 is refused outright.
const BadMoment kBadMoments[] = {
    {"thirty_first_of_april", 2027, 1, 10, 4, 31, 8, 0, "Lern nochmal den Kalender!"},
    {"twenty_ninth_february_in_common_year", 2027, 1, 10, 2, 29, 8, 0,
     "Lern nochmal den Kalender!"},
    // A year divisible by 100 but not by 400 is a common year.
    {"twenty_ninth_february_2100", 2100, 1, 10, 2, 29, 8, 0, "Lern nochmal den Kalender!"},
    {"month_zero", 2027, 1, 10, 0, 5, 8, 0, "Lern nochmal den Kalender!"},
    {"earlier_today", 2027, 5, 10, 5, 10, 11, 59, "Zeitmaschinen wurden noch nicht erfunden ;)!"},
    {"passed_day_of_this_month", 2027, 5, 10, 5, 9, 13, 0,
     "Zeitmaschinen wurden noch nicht erfunden ;)!"},
    {"first_of_this_month_on_new_years_eve", 2027, 12, 31, 12, 1, 8, 0,
     "Zeitmaschinen wurden noch nicht erfunden ;)!"},
    {"current_minute", 2027, 5, 10, 5, 10, 12, 0, "Zeitmaschinen wurden noch nicht erfunden ;)!"},
    {"day_zero_of_this_month", 2027, 5, 10, 5, 0, 12, 0,
     "Zeitmaschinen wurden noch nicht erfunden ;)!"},
};

class BadMoments : public Calendar, public ::testing::WithParamInterface<BadMoment> {};

// Each refusal is one OK box with an information icon and the caption Eingabefehler, and it leaves
// the timer off and the fields at zero.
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

// An accepted target, with the days, hours, minutes and seconds that Start must put in the fields.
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

// From 20 February to 1 March is 10 days in 2028 and 9 in 2027. Day 0 of March, seen from 20
// January, is 28 February, 39 days on. Seen from 10 May 2027, 20 April lies in 2028, so the gap is
// 366 − 20 days less 4 hours, or 345 days 20 hours. 29 February is accepted there because 2028 is
// a leap year, while the same date in the common year 2027 is refused.
const GoodMoment kGoodMoments[] = {
    {"across_february_in_leap_year", 2028, 2, 20, 10, 0, 3, 1, 10, 0, {10, 0, 0, 0}},
    {"across_february_in_common_year", 2027, 2, 20, 10, 0, 3, 1, 10, 0, {9, 0, 0, 0}},
    {"twenty_ninth_february_in_leap_year", 2028, 1, 31, 6, 0, 2, 29, 6, 0, {29, 0, 0, 0}},
    {"twenty_ninth_february_2000", 2000, 1, 31, 6, 0, 2, 29, 6, 0, {29, 0, 0, 0}},
    {"day_zero_is_the_last_of_the_month_before", 2027, 1, 20, 8, 0, 3, 0, 8, 0, {39, 0, 0, 0}},
    {"later_today", 2027, 5, 10, 12, 0, 5, 10, 13, 30, {0, 1, 30, 0}},
    {"end_of_year", 2027, 1, 1, 0, 0, 12, 31, 23, 59, {364, 23, 59, 0}},
    // A month before the current one is that month of the next year.
    {"january_on_new_years_eve", 2027, 12, 31, 12, 0, 1, 1, 0, 10, {0, 12, 10, 0}},
    {"earlier_month_is_next_year", 2027, 5, 10, 12, 0, 4, 20, 8, 0, {345, 20, 0, 0}},
    {"twenty_ninth_february_of_next_year", 2027, 5, 10, 12, 0, 2, 29, 12, 0, {295, 0, 0, 0}},
};

class GoodMoments : public Calendar, public ::testing::WithParamInterface<GoodMoment> {};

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

// Armed on 31 December at 23:50 for 1 January 00:10, the Year field shows 2028 while counting and
// the current year again after Stop.
TEST_F(Calendar, YearShowsTheYearOfTheMomentArmed) {
  SetLocalTime(Moment(2027, 12, 31, 23, 50));
  Boot();
  Target(1, 1, 0, 10);
  Form1->Start->Click();
  EXPECT_EQ(Form1->Year->Value(), 2028);
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 20, 0}));
  Form1->Stop->Click();
  EXPECT_EQ(Form1->Year->Value(), 2027);
}

// Pins the local time zone for one test.
class TimeZone {
 public:
  // Any earlier TZ is saved first, then tzset makes the C library's local-time functions use the
  // new zone at once.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // The earlier zone is put back, or TZ is removed when there was none, and tzset runs again so
  // that later tests use it.
  ~TimeZone() {
    if (old_.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", old_.c_str(), 1);
    }
    ::tzset();
  }

 private:
  std::string old_;
};

// Noon on 27 March CET to noon on 28 March CEST is only 23 real hours, since the hour from 02:00
// to 03:00 is skipped.
TEST_F(Calendar, AcrossTheSpringDaylightSavingChangeRingsAtTheChosenMinute) {
  const TimeZone berlin("Europe/Berlin");
  // Clocks go forward from 02:00 to 03:00 on 28 March 2027.
  SetLocalTime(Moment(2027, 3, 27, 12, 0));
  Boot();
  Target(3, 28, 12, 0);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 23, 0, 0}));
}

// The repeated hour makes this day 25 real hours long, so the fields show 1 day 1 hour.
TEST_F(Calendar, AcrossTheAutumnDaylightSavingChange) {
  const TimeZone berlin("Europe/Berlin");
  // Clocks go back from 03:00 to 02:00 on 31 October 2027.
  SetLocalTime(Moment(2027, 10, 30, 12, 0));
  Boot();
  Target(10, 31, 12, 0);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{1, 1, 0, 0}));
}

// Start while counting pauses and counts again from the clock. At 12:20 the fields show 40
// minutes, not the 59:55 the five ticks left, and resuming at 12:30 recomputes them to 30 minutes.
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
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 40, 0}));
  SetLocalTime(Moment(2027, 5, 10, 12, 30));
  Form1->Start->Click();
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 30, 0}));
}

// #01 =1 under [TimeForm] selects the 12-hour layout. Day then holds the month and Mont the day,
// and Stunde goes up to 12.
TEST_F(Calendar, TwelveHourLayoutReadsMonthFirstAndTheChosenHalf) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 12, 24, 9, 15));
  Boot();
  EXPECT_EQ(Form1->Day->Value(), 12);
  EXPECT_EQ(Form1->Mont->Value(), 24);
  EXPECT_EQ(Form1->Stunde->MaxValue(), 12);
  // 12 and 25 mean 25 December; 7 o'clock in the afternoon.
  Form1->Datum->Click();
  Form1->Mont->SetValue(25);
  Form1->Stunde->SetValue(7);
  Form1->Minute->SetValue(15);
  Form1->Label4->Click();
  // Label4 chooses the afternoon: the chosen half is drawn black and the other grey.
  EXPECT_EQ(Form1->Label4->Font()->Color(), clBlack);
  EXPECT_EQ(Form1->am->Font()->Color(), clGray);
  Form1->Start->Click();
  // From 24 December 09:15 to 25 December 19:15 is 1 day 10 hours. With am chosen below, 07:15
  // gives 22 hours.
  EXPECT_EQ(Fields(), (std::vector<int>{1, 10, 0, 0}));
  // A click on either label switches the half back.
  Form1->Start->Click();
  Form1->am->Click();
  EXPECT_EQ(Form1->am->Font()->Color(), clBlack);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 22, 0, 0}));
}

TEST_F(Calendar, TwelveHourStartRightAfterStartUpMeansNow) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 12, 24, 15, 15));
  Boot();
  Form1->Datum->Click();
  Form1->Start->Click();
  // Start-up fills the fields with the current moment, which is refused because it is not in the
  // future. One minute on is accepted.
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Zeitmaschinen wurden noch nicht erfunden ;)!");
  Form1->Minute->SetValue(16);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 0, 1, 0}));
}

// In the 12-hour layout noon and midnight are 12: 12 in the afternoon is noon, 12 in the morning
// the midnight that begins the day.
TEST_F(Calendar, TwelveHourNoonAndMidnightAreTwelve) {
  WriteFile(appDir.File("deu.lng"), "[TimeForm]\n#01 =1\n");
  SetLocalTime(Moment(2027, 12, 24, 9, 0));
  Boot();
  Form1->Datum->Click();
  Form1->Stunde->SetValue(12);
  Form1->Minute->SetValue(0);
  Form1->Label4->Click();  // pm
  Form1->Start->Click();
  // 12 pm on 24 December is noon, 3 hours after 09:00. 12 am on 25 December is the midnight that
  // begins that day, 15 hours after.
  EXPECT_EQ(Fields(), (std::vector<int>{0, 3, 0, 0}));
  Form1->Start->Click();
  Form1->am->Click();
  Form1->Mont->SetValue(25);
  Form1->Start->Click();
  EXPECT_EQ(Fields(), (std::vector<int>{0, 15, 0, 0}));
  EXPECT_TRUE(MessageBoxes().empty());
}

// A moment is one instant of real time, computed when the alarm is armed: it rings when the wall
// clock shows it, in either pass of the hour repeated in autumn, and when the clock jumps past a
// time that the spring skips. The display counts the time really left.
struct InstantCase {
  const char* name;
  int year, month, day, hour, minute, second;  // armed at this UTC time
  int tMonth, tDay, tHour, tMinute;            // "Wecken am", local time in Berlin
  // Real seconds from arming until the alarm must ring.
  long long secondsToRing;
};

void PrintTo(const InstantCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.hour, c.minute, c.second, c.tHour, c.tMinute, c.secondsToRing);
}

// Worked example: 00:09:40 UTC is 02:09:40 CEST. 03:30 after the change is 03:30 CET, which is
// 02:30 UTC, so the wait is 2 h 20 min 20 s. The moment 02:30 inside the spring gap rings when the
// clock jumps at 01:00 UTC, 30 minutes after 00:30 UTC.
const InstantCase kInstants[] = {
    // Clocks go back from 03:00 CEST to 02:00 CET on 25 October 2026 (01:00 UTC).
    {"autumn_armed_in_the_first_pass", 2026, 10, 25, 0, 9, 40, 10, 25, 3, 30,
     2 * 3600 + 20 * 60 + 20},
    {"autumn_armed_in_the_second_pass", 2026, 10, 25, 1, 9, 40, 10, 25, 3, 30, 3600 + 20 * 60 + 20},
    {"autumn_repeated_time_still_ahead", 2026, 10, 24, 23, 50, 0, 10, 25, 2, 30, 40 * 60},
    {"autumn_repeated_time_in_the_second_pass", 2026, 10, 25, 0, 40, 0, 10, 25, 2, 30, 50 * 60},
    // Clocks go forward from 02:00 CET to 03:00 CEST on 28 March 2027 (01:00 UTC).
    {"spring_across_the_gap", 2027, 3, 28, 0, 30, 0, 3, 28, 3, 30, 3600},
    {"spring_moment_inside_the_gap", 2027, 3, 28, 0, 30, 0, 3, 28, 2, 30, 30 * 60},
};

class Instants : public Calendar, public ::testing::WithParamInterface<InstantCase> {};

TEST_P(Instants, RingWhenTheWallClockShowsTheMoment) {
  const auto& c = GetParam();
  const TimeZone berlin("Europe/Berlin");
  // The arming time is built in UTC and turned into epoch seconds with timegm, which ignores TZ.
  // tm_year counts from 1900 and tm_mon from 0.
  std::tm utc{};
  utc.tm_year = c.year - 1900;
  utc.tm_mon = c.month - 1;
  utc.tm_mday = c.day;
  utc.tm_hour = c.hour;
  utc.tm_min = c.minute;
  utc.tm_sec = c.second;
  platform::testing::SetRealTime(::timegm(&utc));
  Boot();
  Target(c.tMonth, c.tDay, c.tHour, c.tMinute);
  Form1->Start->Click();
  ASSERT_TRUE(MessageBoxes().empty());
  ASSERT_TRUE(Form1->Timer1->Enabled());
  TickNow();
  // Nothing is shown for the last second before the alarm.
  const long long shown = c.secondsToRing - 1;
  // For example, with 4820 seconds to ring, 4819 are shown as 1 h 20 min 19 s.
  EXPECT_EQ(Fields(),
            (std::vector<int>{0, static_cast<int>(shown / 3600),
                              static_cast<int>(shown % 3600 / 60), static_cast<int>(shown % 60)}));
  // Advance to one millisecond before the ring. The tick there must not ring, the next tick must
  // be due 1 ms later, and that one rings and turns the timer off.
  platform::testing::AdvanceMilliseconds(c.secondsToRing * 1000 - 1);
  TickNow();
  EXPECT_TRUE(Form1->Timer1->Enabled()) << "rang early";
  EXPECT_EQ(NextTickDue(), 1u);
  Tick();
  EXPECT_FALSE(Form1->Timer1->Enabled()) << "did not ring";
}

INSTANTIATE_TEST_SUITE_P(Cases, Instants, ::testing::ValuesIn(kInstants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
