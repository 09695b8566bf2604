// The armed alarm as it is kept on disk, so that it outlives the program: "Wecker.ini" beside the
// settings file. Written whole and atomically at every change of the alarm; read once at start.
#pragma once

#include <optional>
#include <string>

struct TAlarmState {
  enum class Mode { Span, Moment };
  Mode mode = Mode::Span;
  // A running alarm rings at ringAtMs (milliseconds since the epoch, UTC); a paused one keeps
  // leftMs and has no deadline.
  bool paused = false;
  long long ringAtMs = 0;
  long long leftMs = 0;
  // The span the countdown started with, for the progress bars.
  long long spanSeconds = 0;
  // The password digest the alarm was locked with; empty when it is not locked.
  std::string lockDigest;
};

// Wecker.ini in the folder of the settings file.
std::string AlarmStateFileName();
// Writes the alarm's state, or that nothing is armed (std::nullopt), replacing the file whole;
// creates the folder if needed. Throws as TAtomicFile does when the file cannot be written.
void SaveAlarmState(const std::optional<TAlarmState>& state);
// The alarm kept in the file, if one is armed there. A missing, damaged or foreign file, a
// value out of range, or a deadline more than a year after nowMs gives none.
std::optional<TAlarmState> LoadAlarmState(long long nowMs);
