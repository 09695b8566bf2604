// Test seams: run the program without a message loop and with the system services replaced by
// recording ones. While booted no box is shown, nothing is started, no sound plays and the clock
// stands where the test puts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

class QMenu;

namespace platform::testing {

// What the program main block does, minus the message loop: initialise the application (title
// "Zumbel"), create Form1 ... Form6 in order and show Form1, so that FormShow runs, with the
// program's own path taken as appDir + "/zumbel". Installs the recording services first.
// Defined by the program, since it runs the program's own start-up.
void Boot(const std::string& appDir);
// Destroys everything and resets every global and every record, so the next Boot starts clean.
void Shutdown();

// GetLocalTime answers this until UseRealClock(). It moves only the wall clock, as a user setting
// the clock does. A time that the clock shows twice (when daylight saving time ends) is taken
// as the zone's C library takes it; SetRealTime names either.
void SetLocalTime(const SYSTEMTIME& time);
// Sets the wall clock to an instant, seconds and milliseconds since 1970-01-01 00:00 UTC, as a
// user setting the clock does: GetRealTimeMilliseconds answers it, and GetLocalTime the local
// time of it in the time zone of TZ when it is asked. The boot clock stays where it is.
void SetRealTime(long long seconds, int milliseconds = 0);
void UseRealClock();
// Moves the local time and the clock that counts on while the machine sleeps (GetTickCount64)
// forward together, as a suspend of that length does. While booted for tests both clocks stand
// still unless a test moves them.
void AdvanceClocks(int seconds);
// As AdvanceClocks, in milliseconds.
void AdvanceMilliseconds(long long milliseconds);
// Every interval that a timer was set to wait for its next tick, in order: each start of a timer
// with its interval, and each TTimer::SetNextTick. The timers themselves run on the event loop's
// clock.
std::vector<unsigned>& NextTicks();

struct MessageBoxCall {
  std::string text, caption;
  unsigned flags;
};
// Every MessageBoxA and every application error box (flags with MB_ICONERROR).
std::vector<MessageBoxCall>& MessageBoxes();
// What the user answers every following question (MB_YESNO): IDNO unless set otherwise.
void AnswerQuestions(int answer);

// Sleep records the milliseconds and returns at once.
std::vector<unsigned>& Sleeps();

struct ShellExecuteCall {
  std::string verb, file, parameters, directory;
  int showCmd;
};
// Recorded, nothing started.
std::vector<ShellExecuteCall>& ShellExecutes();
struct ProgramStartCall {
  std::string file;  // the name the started file had at that moment
  std::string directory;
};
// Each StartProgramFile. Recorded, nothing started.
std::vector<ProgramStartCall>& ProgramStarts();

struct NotifyIconCall {
  unsigned message;
  NOTIFYICONDATA data;
};
std::vector<NotifyIconCall>& NotifyIcons();
// The shell refuses (false) or accepts (true) the notification-icon calls that follow.
void SetNotifyIconResult(bool accepted);
// Whether the desktop reports a notification area (true unless set otherwise). A change is
// reported at once to the function given to WatchNotificationArea, as a tray starting or ending.
void SetNotificationAreaAvailable(bool available);
// The menu last handed to SetNotifyIconMenu.
QMenu* NotifyIconMenu();

struct MediaCall {
  std::string command;  // "open", "play" or "close"
  std::string file;
};
std::vector<MediaCall>& MediaCalls();
// Every following open fails with this message, until FailMediaOpen("").
void FailMediaOpen(const std::string& message);
// Only the opens of this file fail, with this message.
void FailMediaOpen(const std::string& message, const std::string& file);
// The desktop's bell (MessageBeep) is recorded in MediaCalls() as the command "beep".

struct DesktopNotificationCall {
  std::string title, body;
  bool closed = false;               // withdrawn by the program
  std::vector<std::string> actions;  // the keys of its buttons
};
// Every desktop notification shown.
std::vector<DesktopNotificationCall>& DesktopNotifications();
// Clicks the desktop notification shown as number `index` (counted from 0), as the user would.
void ClickDesktopNotification(std::size_t index);
// Clicks the button of that key on the desktop notification number `index`.
void ClickDesktopNotificationAction(std::size_t index, const std::string& key);

struct WakeAlarmCall {
  std::string command;      // "set" or "cancel"
  std::int64_t moment = 0;  // for "set": seconds since the epoch
};
// Every SetWakeAlarm and CancelWakeAlarm, in order. Nothing is set in the kernel.
std::vector<WakeAlarmCall>& WakeAlarmCalls();
// Whether waking is available (true unless set otherwise); while it is not, SetWakeAlarm answers
// FALSE (and is still recorded).
void SetWakeAlarmAvailable(bool available);

// Whether the program holds the login manager's sleep lock at the moment.
bool SleepLockHeld();
// The login manager announces a suspend (true) or that the machine woke (false), as
// PrepareForSleep does: while the program watches, its function for that runs; a suspend lets go
// of the lock, a wake takes it again.
void PrepareForSleep(bool sleeping);

// What the next TOpenDialog::Execute answers, without showing a dialog.
void SetOpenDialogResult(bool confirmed, const std::string& file, int filterIndex);

// Delivers the shell's notification with that mouse message to the tray icon's hidden window,
// as the shell would.
void SendTrayMessage(unsigned mouseMessage);

// Runs pending events and posted messages.
void ProcessEvents();

// Whether the application was asked to end.
bool Terminated();

// Installs the recording services with empty records (Boot does this itself).
void InstallRecordingServices();
// Puts the real services back (Shutdown does this itself).
void RestoreRealServices();

}  // namespace platform::testing
