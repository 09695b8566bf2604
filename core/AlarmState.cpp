/*
 * Keeps the armed alarm in Wecker.ini beside the settings file. SaveAlarmState builds a whole
 * [Wecker] section of status, kind, deadline, time left, span and lock digest, and replaces the
 * file through TAtomicFile. LoadAlarmState reads it back through TIniFile, accepts only the words
 * the save writes and all three numbers, then lets Plausible reject out-of-range values, so a
 * damaged file gives no alarm.
 */
#include "core/AlarmState.h"

#include <charconv>

#include "platform/base/AtomicFile.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "settings/SettingsFile.h"

namespace {

const char kSection[] = "Wecker";
// 366 days in milliseconds: the furthest a running deadline may lie after now.
constexpr long long kYearMs = 366LL * 24 * 60 * 60 * 1000;
// A span longer than the countdown fields can hold (999 days) is not one this program armed.
constexpr long long kLongestSpanSeconds = 1000LL * 24 * 60 * 60;

std::optional<long long> ReadNumber(const TIniFile& file, const char* key) {
  const std::string text = file.ReadString(kSection, key, "");
  long long value = 0;
  // The whole text must be one decimal number: "12x" stops before x, so its end check fails; empty
  // text also gives none.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only what a running or paused alarm of this program can hold.
bool Plausible(const TAlarmState& state, long long nowMs) {
  // With kLongestSpanSeconds at 86,400,000, a span of 86,400,001 seconds is rejected.
  if (state.spanSeconds < 0 || state.spanSeconds > kLongestSpanSeconds) return false;
  if (state.paused) return state.leftMs > 0 && state.leftMs <= kLongestSpanSeconds * 1000;
  // A deadline already past still passes; only zero, negative or more than a year ahead fail.
  return state.ringAtMs > 0 && state.ringAtMs <= nowMs + kYearMs;
}

}  // namespace

std::string AlarmStateFileName() {
  return ExtractFileDir(SettingsFileName()) + "/Wecker.ini";
}

void SaveAlarmState(const std::optional<TAlarmState>& state) {
  // Nothing armed and nothing kept: nothing to write.
  if (!state && !FileExists(AlarmStateFileName())) return;
  std::string text = "[Wecker]\n";
  if (!state) {
    text += "Zustand=aus\n";
  } else {
    text += std::string("Zustand=") + (state->paused ? "pausiert" : "laeuft") + "\n";
    text += std::string("Art=") + (state->mode == TAlarmState::Mode::Moment ? "Termin" : "Spanne") +
            "\n";
    text += "Ende=" + std::to_string(state->ringAtMs) + "\n";
    text += "Rest=" + std::to_string(state->leftMs) + "\n";
    text += "Spanne=" + std::to_string(state->spanSeconds) + "\n";
    text += "Sperre=" + state->lockDigest + "\n";
  }
  // In a system install the user's settings folder may not exist before the first save.
  ForceDirectories(ExtractFileDir(AlarmStateFileName()));
  TAtomicFile file(AlarmStateFileName());
  file.Write(text.data(), text.size());
  file.Commit();
}

std::optional<TAlarmState> LoadAlarmState(long long nowMs) {
  const TIniFile file(AlarmStateFileName());
  const std::string status = file.ReadString(kSection, "Zustand", "");
  if (status != "laeuft" && status != "pausiert") return std::nullopt;
  const std::string kind = file.ReadString(kSection, "Art", "");
  if (kind != "Spanne" && kind != "Termin") return std::nullopt;
  const auto ringAt = ReadNumber(file, "Ende");
  const auto left = ReadNumber(file, "Rest");
  const auto span = ReadNumber(file, "Spanne");
  if (!ringAt || !left || !span) return std::nullopt;

  TAlarmState state;
  state.mode = kind == "Termin" ? TAlarmState::Mode::Moment : TAlarmState::Mode::Span;
  state.paused = status == "pausiert";
  state.ringAtMs = *ringAt;
  state.leftMs = *left;
  state.spanSeconds = *span;
  // A missing Sperre key reads as empty, which the header takes as not locked.
  state.lockDigest = file.ReadString(kSection, "Sperre", "");
  if (!Plausible(state, nowMs)) return std::nullopt;
  return state;
}
