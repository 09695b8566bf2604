// The armed alarm outlives the program: its state on disk at every change, read back at the next
// start; an autostart entry that brings the program back with the next session while an alarm is
// armed; a wake alarm a minute before the deadline and the login manager's sleep lock, so the
// alarm rings on a machine that was asleep.
#include <cmath>
#include <ctime>

#include "core/AlarmState.h"
#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/win/Autostart.h"
#include "platform/win/Power.h"
#include "platform/win/Services.h"
#include "wake/Password.h"
#include "wake/Unit4.h"

namespace {

constexpr const char* kAutostartName = "zumbel";
// The machine wakes this long before the alarm, so that it has woken up and settled when it rings.
constexpr std::int64_t kWakeAheadMs = 60'000;

// "17.12. 07:30", or in the 12-hour layout "12/17 7:30 am", of the local time at that instant.
std::string LocalDateTime(std::int64_t instantMs) {
  const std::time_t seconds = instantMs / 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  if (TimeFormat == 1) {
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    std::snprintf(text, sizeof text, "%d/%d %d:%02d %s", local.tm_mon + 1, local.tm_mday, hour,
                  local.tm_min, local.tm_hour < 12 ? "am" : "pm");
  } else {
    std::snprintf(text, sizeof text, "%02d.%02d. %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_hour, local.tm_min);
  }
  return text;
}

}  // namespace

std::optional<TAlarmState> TForm1::ArmedAlarm() const {
  TAlarmState state;
  state.spanSeconds = std::llround(ProgressStep * 200);
  if (Locked()) state.lockDigest = PasswordRecord;
  if (deadline_.Armed()) {
    const bool moment = deadline_.kind == AlarmDeadline::kMoment;
    state.mode = moment ? TAlarmState::Mode::Moment : TAlarmState::Mode::Span;
    state.ringAtMs =
        moment ? deadline_.ringAt : GetRealTimeMilliseconds() + deadline_.MillisecondsLeft();
    return state;
  }
  if (!paused_) return std::nullopt;
  state.paused = true;
  state.leftMs = FieldsSpan() * 1000LL;
  return state;
}

void TForm1::KeepAlarm() {
  const auto state = ArmedAlarm();
  try {
    SaveAlarmState(state);
  } catch (const std::exception&) {
    // The alarm still rings in this run; only a restart would not find it.
  }
  if (state) {
    platform::AddAutostart(kAutostartName, Application->Title(), platform::ProgramPath());
  } else {
    platform::RemoveAutostart(kAutostartName);
  }
  if (!state || state->paused) {
    CancelWakeAlarm();
    StopWatchingSleep();
    return;
  }
  WakeBeforeDeadline();
  WatchSleep(
      Application->Title(), TextSleepLockReason,
      [this] {
        // The clocks may have moved since arming: aim the wake alarm afresh, and keep the state.
        WakeBeforeDeadline();
        try {
          SaveAlarmState(ArmedAlarm());
        } catch (const std::exception&) {
        }
      },
      [this] {
        // Awake again: the alarm may be due now, not at the next tick.
        if (Timer1->Enabled()) Timer1Timer(Timer1);
      });
}

void TForm1::WakeBeforeDeadline() {
  if (!deadline_.Armed()) return;
  const std::int64_t now = GetRealTimeMilliseconds();
  const std::int64_t ringAt = now + deadline_.MillisecondsLeft();
  // A deadline within the minute: wake at the deadline itself, or not at all when it is due.
  std::int64_t wakeAt = ringAt - kWakeAheadMs;
  if (wakeAt <= now) wakeAt = ringAt;
  if (wakeAt / 1000 <= now / 1000) {
    CancelWakeAlarm();
    return;
  }
  SetWakeAlarm(static_cast<std::time_t>(wakeAt / 1000));
}

void TForm1::RestoreAlarm() {
  if (alarmRestored_) return;
  alarmRestored_ = true;
  const std::int64_t now = GetRealTimeMilliseconds();
  const auto state = LoadAlarmState(now);
  if (!state) {
    // Nothing armed: no entry may start the program for an alarm that is gone.
    platform::RemoveAutostart(kAutostartName);
    return;
  }
  ProgressStep = state->spanSeconds / 200.0;
  if (!state->lockDigest.empty()) {
    LoadPasswordRecord(state->lockDigest);
    SetInputsLocked(true);
  }
  if (state->paused) {
    ShowTimeLeft(state->leftMs / 1000);
    RemainingSeconds = static_cast<double>(FieldsSpan());
    paused_ = true;
    ShowProgress();
    KeepAlarm();
    return;
  }
  if (state->ringAtMs <= now) {
    // Due while the program was not running: it rings now, and says since when.
    dueSince_ = TextDueSince + " " + LocalDateTime(state->ringAtMs);
    ShowTimeLeft(0);
    // Once the main window has appeared, so that the wake message stands in front of it.
    RunLater([this] { Ring(); });
    return;
  }
  if (state->mode == TAlarmState::Mode::Moment) {
    Datum->SetChecked(true);
    deadline_ = AlarmDeadline::Moment(state->ringAtMs);
  } else {
    CntDwn->SetChecked(true);
    deadline_ = AlarmDeadline::Span(state->ringAtMs - now);
  }
  Timer1->SetEnabled(true);
  SetStartCaption(TextPause);
  Timer1Timer(Timer1);
  KeepAlarm();
}
