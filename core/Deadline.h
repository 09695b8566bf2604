// When an armed alarm rings, kept apart from what the window shows, so that it can be told, kept
// and given back whole.
#pragma once

#include <cstdint>

struct AlarmDeadline {
  enum Kind {
    kNone,    // nothing armed (idle, paused)
    kSpan,    // "Wecken in": milliseconds on the clock that counts on while the machine sleeps
              // (GetTickCount64), which setting the wall clock does not move
    kMoment,  // "Wecken am": one instant of real time, milliseconds since 1970-01-01 00:00 UTC
              // (GetRealTimeMilliseconds), which the wall clock reaches whatever the time zone
              // or daylight saving time make of it
  };
  Kind kind = kNone;
  std::int64_t ringAt = 0;

  // Rings this many milliseconds from now.
  static AlarmDeadline Span(std::int64_t milliseconds);
  // Rings at this instant.
  static AlarmDeadline Moment(std::int64_t realMilliseconds);

  bool Armed() const { return kind != kNone; }
  // Milliseconds until it rings on its clock; 0 or less when due. Nothing armed is never due.
  std::int64_t MillisecondsLeft() const;
};

// The instant, in milliseconds since the epoch, at which the local wall clock shows the start of
// that minute: the next one after `after` when the clock shows it twice (the hour repeated when
// daylight saving time ends), else the last. A time the clock skips (the hour lost when daylight
// saving time begins) is reached when the clock jumps past it. Day 0 is the last day of the month
// before, as with the C library.
std::int64_t LocalMinuteInstant(int year, int month, int day, int hour, int minute,
                                std::int64_t after);
