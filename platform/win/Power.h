// Waking the machine from suspend, and hearing of suspend and resume (not Win32 calls; Windows
// has waitable timers that resume the machine and power broadcasts). They go through the
// services (platform/win/Services.h), so the tests may record them.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Windows.h"

// Whether the program may set a wake alarm on this machine: an alarm timer of its own where the
// session grants it the right, else through the wake helper beside the program file, which
// needs the capability CAP_WAKE_ALARM given to that file. Without either it is FALSE, quietly.
BOOL WakeAlarmAvailable();
// Asks the kernel to wake the machine from suspend at `moment` (wall clock, seconds since the
// epoch). One wake alarm per program: it replaces the one set before. FALSE, with the one before
// left as it was, when waking is not available here, or the moment is not later than now or is
// more than 366 days ahead. A change of the wall clock moves the moment with it. The alarm ends
// with the program, however it ends.
BOOL SetWakeAlarm(std::time_t moment);
// Takes the wake alarm away; nothing when none is set.
void CancelWakeAlarm();

// Holds off the machine's suspend (a "delay" lock of the login manager) while the program is
// watching: before the machine sleeps `aboutToSleep` runs, then the lock is let go and the
// machine sleeps; after it wakes `woken` runs and the lock is taken again. Both run as event
// handlers on the GUI thread. `who` and `why` are shown to the user with the lock. A new call
// replaces the functions. Where no login manager runs on the system bus nothing happens.
void WatchSleep(const std::string& who, const std::string& why, std::function<void()> aboutToSleep,
                std::function<void()> woken);
// Lets go of the lock and stops the calls.
void StopWatchingSleep();

namespace platform {

class WakeAlarm;
class SleepWatch;

// The wake alarm with the helper program `helper`. With `ownTimerFirst`, an alarm timer of the
// program's own when it may set one, and the helper only when it may not.
std::unique_ptr<WakeAlarm> MakeWakeAlarm(const std::string& helper, bool ownTimerFirst);
// The real wake alarm: an own timer first, else the helper named by the build beside the
// program file (ProgramPath, looked at when first needed).
std::unique_ptr<WakeAlarm> MakeRealWakeAlarm();
// The sleep watch of the login manager (org.freedesktop.login1) on the system bus.
std::unique_ptr<SleepWatch> MakeLogindSleepWatch();

}  // namespace platform
