#include "core/Deadline.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <set>
#include <vector>

#include "platform/win/Windows.h"

namespace {

std::int64_t BootMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}

// How far the local wall clock is ahead of UTC at that instant, in seconds.
long UtcOffset(std::time_t instant) {
  std::tm local{};
  ::localtime_r(&instant, &local);
  return local.tm_gmtoff;
}

// What the local wall clock shows at that instant, counted in seconds as if it were UTC.
std::int64_t WallSeconds(std::int64_t instant) {
  return instant + UtcOffset(static_cast<std::time_t>(instant));
}

}  // namespace

AlarmDeadline AlarmDeadline::Span(std::int64_t milliseconds) {
  return {kSpan, BootMilliseconds() + milliseconds};
}

AlarmDeadline AlarmDeadline::Moment(std::int64_t realMilliseconds) {
  return {kMoment, realMilliseconds};
}

std::int64_t AlarmDeadline::MillisecondsLeft() const {
  switch (kind) {
    case kSpan:
      return ringAt - BootMilliseconds();
    case kMoment:
      return ringAt - GetRealTimeMilliseconds();
    case kNone:
      break;
  }
  return std::numeric_limits<std::int64_t>::max();
}

std::int64_t LocalMinuteInstant(int year, int month, int day, int hour, int minute,
                                std::int64_t after) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  // The wall-clock time as seconds; timegm also rolls day 0 into the month before.
  const std::int64_t wall = ::timegm(&fields);
  // The offsets in effect within a day of that time: a change of offset lies between them.
  std::set<long> offsets;
  for (const std::int64_t shift : {-86400, 0, 86400})
    offsets.insert(UtcOffset(static_cast<std::time_t>(wall + shift)));
  std::vector<std::int64_t> instants;
  for (const long offset : offsets) {
    if (WallSeconds(wall - offset) == wall) instants.push_back(wall - offset);
  }
  if (instants.empty()) {
    // Skipped by the clock: the instant it jumps past the time, between the two offsets' readings.
    std::int64_t before = wall - *offsets.rbegin();
    std::int64_t past = wall - *offsets.begin();
    while (before + 1 < past) {
      const std::int64_t middle = before + (past - before) / 2;
      (WallSeconds(middle) >= wall ? past : before) = middle;
    }
    instants.push_back(past);
  }
  std::sort(instants.begin(), instants.end());
  for (const std::int64_t instant : instants) {
    if (instant * 1000 > after) return instant * 1000;
  }
  return instants.back() * 1000;
}
