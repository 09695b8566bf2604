// Wake alarms and the sleep watch, through the services in use.
#include "platform/win/Power.h"

#include "platform/win/Services.h"

// The service's bool answer becomes the Win32 TRUE or FALSE.
BOOL WakeAlarmAvailable() {
  return platform::Services().wakeAlarm->Available() ? TRUE : FALSE;
}

BOOL SetWakeAlarm(std::time_t moment) {
  return platform::Services().wakeAlarm->Set(moment) ? TRUE : FALSE;
}

void CancelWakeAlarm() {
  platform::Services().wakeAlarm->Cancel();
}

void WatchSleep(const std::string& who, const std::string& why, std::function<void()> aboutToSleep,
                std::function<void()> woken) {
  // An empty handler stays empty instead of becoming a wrapper that would call nothing.
  const auto asHandler = [](std::function<void()> handler) -> std::function<void()> {
    if (!handler) return nullptr;
    // The handler is moved into the wrapper, which runs it through RunEventHandler on each call.
    return [handler = std::move(handler)] { RunEventHandler(handler); };
  };
  platform::Services().sleepWatch->Hold(who, why, asHandler(std::move(aboutToSleep)),
                                        asHandler(std::move(woken)));
}

// Releases through the same sleep watch service whose Hold WatchSleep called.
void StopWatchingSleep() {
  platform::Services().sleepWatch->Release();
}
