// The system services behind the Windows calls. Each is one small interface with a real
// implementation (the default) and a test implementation (platform/testing). Callers go through
// Services() and never ask which one runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Windows.h"

class QMenu;

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SYSTEMTIME LocalTime() = 0;
  // Milliseconds since 1970-01-01 00:00 UTC: the instant the wall clock stands at.
  virtual std::int64_t RealMilliseconds() = 0;
  // Milliseconds on a clock that counts on while the machine sleeps and that changes of the wall
  // clock do not move.
  virtual std::uint64_t BootMilliseconds() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  // A timer was set to tick after this many milliseconds (started, or its next tick moved). The
  // event loop keeps the timers, so the real clock has nothing to do; a test clock records it.
  virtual void NextTickSet(unsigned /*milliseconds*/) {}
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Returns false when nothing could be started.
  virtual bool Execute(const std::string& verb, const std::string& file,
                       const std::string& parameters, const std::string& directory,
                       int showCmd) = 0;
  // Starts the program in the open file in the working folder; returns false when it could not
  // be started.
  virtual bool StartProgram(int file, const std::string& directory) = 0;
};

class NotifyArea {
 public:
  virtual ~NotifyArea() = default;
  virtual bool Notify(unsigned message, const NOTIFYICONDATA& data) = 0;
  // Whether the desktop has a notification area at all.
  virtual bool Available() = 0;
  // `changed` runs whenever Available's answer changes; an empty function stops that.
  virtual void WatchAvailability(std::function<void()> changed) = 0;
  // The menu that a desktop drawing the icon's menu itself shows for the icon.
  virtual void SetMenu(HWND wnd, UINT id, QMenu* menu) = 0;
};

// A sound player: Open loads synchronously and throws with a readable message; Play returns at
// once; Close stops and frees at once; opening again cuts what plays.
class Media {
 public:
  virtual ~Media() = default;
  virtual void Open(const std::string& file) = 0;
  virtual void Play() = 0;
  virtual void Close() = 0;
  // The desktop's bell.
  virtual void Beep() = 0;
};

// Desktop notifications: a title and a body; onClick runs once when the user clicks one, an
// action's function when the user clicks its button. Show returns the number by which Close
// withdraws that notification, 0 when nothing was shown.
class Notifications {
 public:
  virtual ~Notifications() = default;
  virtual unsigned Show(const std::string& title, const std::string& body,
                        std::function<void()> onClick, std::vector<NotificationAction> actions) = 0;
  virtual void Close(unsigned number) = 0;
};

struct OpenDialogRequest {
  std::string title;
  std::string fileName;  // in: the current file; out: the chosen one
  std::string filter;    // "name|pattern|name|pattern..."
  int filterIndex = 1;   // in and out, counted from 1
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual bool Execute(OpenDialogRequest& request) = 0;
};

// The alarm timer that wakes the machine from suspend: one for the program, a new one replaces
// the one before. The kernel wakes the machine at the moment; nothing else happens then.
class WakeAlarm {
 public:
  virtual ~WakeAlarm() = default;
  // Whether this machine lets the program set such a timer.
  virtual bool Available() = 0;
  // Sets the timer to `moment` (seconds since the epoch, on the wall clock). False, with the
  // timer left as it was, when waking is not available or the moment is not later than now or
  // more than 366 days ahead.
  virtual bool Set(std::int64_t moment) = 0;
  virtual void Cancel() = 0;
};

// The machine's suspend as the login manager announces it. While held, a suspend waits until
// `aboutToSleep` has run, then the hold is let go so that the machine may sleep; once the machine
// is awake again `woken` runs and the hold is taken anew. `who` and `why` tell the user who holds
// it. Both functions run on the GUI thread. Where there is no login manager nothing happens.
class SleepWatch {
 public:
  virtual ~SleepWatch() = default;
  virtual void Hold(const std::string& who, const std::string& why,
                    std::function<void()> aboutToSleep, std::function<void()> woken) = 0;
  virtual void Release() = 0;
};

struct ServiceSet {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<MessageBoxes> messageBoxes;
  std::unique_ptr<Shell> shell;
  std::unique_ptr<NotifyArea> notifyArea;
  std::unique_ptr<Media> media;
  std::unique_ptr<Notifications> notifications;
  std::unique_ptr<FileDialog> fileDialog;
  std::unique_ptr<WakeAlarm> wakeAlarm;
  std::unique_ptr<SleepWatch> sleepWatch;
};

// The services in use; the real ones unless others were installed.
ServiceSet& Services();
// Replaces the services in use; returns the ones that were in use.
ServiceSet InstallServices(ServiceSet services);
// A set of the real services.
ServiceSet RealServices();

// The program's own path (argv[0] resolved through /proc/self/exe). Tests may set another.
std::string ProgramPath();
void SetProgramPath(const std::string& path);
// The program file the system started, whatever SetProgramPath gave; empty when unknown.
std::string StartedProgramFile();

}  // namespace platform
