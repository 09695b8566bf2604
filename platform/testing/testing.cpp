// The recording services behind the test seams.
#include "platform/testing/testing.h"

#include <QCoreApplication>

#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/forms/Classes.h"
#include "platform/forms/Forms.h"
#include "platform/win/Services.h"

namespace platform::testing {

namespace {

// The instant at which the local wall clock shows the time, in the time zone of TZ.
std::int64_t RealMillisecondsOf(const SYSTEMTIME& t) {
  // mktime reads these fields as local time in the current TZ; tm_isdst -1 lets it decide whether
  // daylight saving applies on that day, and the day-of-week field of the SYSTEMTIME is ignored.
  std::tm moment{};
  moment.tm_year = t.wYear - 1900;
  moment.tm_mon = t.wMonth - 1;
  moment.tm_mday = t.wDay;
  moment.tm_hour = t.wHour;
  moment.tm_min = t.wMinute;
  moment.tm_sec = t.wSecond;
  moment.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&moment)) * 1000 + t.wMilliseconds;
}

// The local time of an instant, in the time zone of TZ.
SYSTEMTIME LocalTimeOf(std::int64_t realMilliseconds) {
  // The double modulo keeps milliseconds in 0..999 for instants before the epoch: -1500 gives
  // ((-500)+1000)%1000 = 500, then seconds = (-1500-500)/1000 = -2.
  const auto milliseconds = static_cast<WORD>(((realMilliseconds % 1000) + 1000) % 1000);
  const std::time_t seconds = (realMilliseconds - milliseconds) / 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // localtime_r counts months from 0 and years from 1900, hence the adjustments; the fields go in
  // SYSTEMTIME order: year, month, day of week, day, hour, minute, second, milliseconds.
  return SYSTEMTIME{static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
                    static_cast<WORD>(local.tm_wday),        static_cast<WORD>(local.tm_mday),
                    static_cast<WORD>(local.tm_hour),        static_cast<WORD>(local.tm_min),
                    static_cast<WORD>(local.tm_sec),         milliseconds};
}

// One scripted answer for the next open-file dialog; ScriptedFileDialog consumes it.
struct DialogAnswer {
  bool confirmed;
  std::string file;
  int filterIndex;
};

// Everything the seams record or have been told to answer.
struct State {
  // The fake wall clock starts at a fixed local noon, converted with the TZ in force when the
  // state is first made; the boot clock starts at 3 600 000 ms, one hour.
  std::int64_t realMilliseconds = RealMillisecondsOf(SYSTEMTIME{2026, 1, 4, 1, 12, 0, 0, 0});
  // While false the stored times serve; UseRealClock switches all three TestClock readings to the
  // real clock at once.
  bool realClock = false;
  std::uint64_t bootMilliseconds = 3'600'000;
  std::vector<MessageBoxCall> messageBoxes;
  // The answer of every yes/no box; any other box gets IDOK.
  int questionAnswer = IDNO;
  std::vector<unsigned> sleeps;
  std::vector<unsigned> nextTicks;
  std::vector<ShellExecuteCall> shellExecutes;
  std::vector<ProgramStartCall> programStarts;
  std::vector<NotifyIconCall> notifyIcons;
  bool notifyResult = true;
  bool notificationArea = true;
  std::function<void()> notificationAreaChanged;
  QMenu* notifyMenu = nullptr;
  std::vector<MediaCall> mediaCalls;
  // When not empty, Open throws EMCIDeviceError with this text.
  std::string mediaOpenFailure;
  std::string mediaOpenFailureFile;  // empty: every open fails
  std::string openFile;
  std::vector<DesktopNotificationCall> notifications;
  // Both lists grow with notifications, so entry i belongs to the notification Show numbered i +
  // 1.
  std::vector<std::function<void()>> notificationClicks;
  std::vector<std::vector<NotificationAction>> notificationActions;
  std::optional<DialogAnswer> dialogAnswer;
  std::vector<WakeAlarmCall> wakeAlarms;
  bool wakeAlarmAvailable = true;
  bool sleepWatched = false;
  bool sleeping = false;
  std::function<void()> aboutToSleep, woken;
};

// A function-local static made on first use; every seam and every test helper share this one
// instance.
State& TheState() {
  static State state;
  return state;
}

class TestClock : public Clock {
 public:
  SYSTEMTIME LocalTime() override {
    // In fake mode the stored instant is turned back into local time through the current TZ on
    // each call.
    return TheState().realClock ? real_->LocalTime() : LocalTimeOf(TheState().realMilliseconds);
  }
  std::int64_t RealMilliseconds() override {
    return TheState().realClock ? real_->RealMilliseconds() : TheState().realMilliseconds;
  }
  std::uint64_t BootMilliseconds() override {
    return TheState().realClock ? real_->BootMilliseconds() : TheState().bootMilliseconds;
  }
  // Sleep and NextTickSet only record the durations asked for; no time passes and the fake clocks
  // stay where they are.
  void Sleep(unsigned milliseconds) override { TheState().sleeps.push_back(milliseconds); }
  void NextTickSet(unsigned milliseconds) override { TheState().nextTicks.push_back(milliseconds); }

 private:
  // Takes the clock out of a fresh real service set when the TestClock is made, so UseRealClock
  // can switch sources without reinstalling anything.
  std::unique_ptr<Clock> real_ = std::move(RealServices().clock);
};

class RecordingMessageBoxes : public MessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned flags) override {
    TheState().messageBoxes.push_back({text, caption, flags});
    // The low four bits of the flags hold the button set, so only exactly MB_YESNO gets the
    // scripted answer; MB_OK or MB_YESNOCANCEL boxes get IDOK.
    if ((flags & 0x0F) == MB_YESNO) return TheState().questionAnswer;
    return IDOK;
  }
};

class RecordingShell : public Shell {
 public:
  bool Execute(const std::string& verb, const std::string& file, const std::string& parameters,
               const std::string& directory, int showCmd) override {
    TheState().shellExecutes.push_back({verb, file, parameters, directory, showCmd});
    return true;
  }

  bool StartProgram(int file, const std::string& directory) override {
    std::error_code error;
    // The descriptor's path is read through /proc/self/fd; if that fails, error is set and an
    // empty name is recorded. No program is started, and the result is true.
    const auto name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file), error);
    TheState().programStarts.push_back({name.string(), directory});
    return true;
  }
};

class RecordingNotifyArea : public NotifyArea {
 public:
  bool Notify(unsigned message, const NOTIFYICONDATA& data) override {
    // Every call is recorded, refused ones included; SendTrayMessage later searches these records
    // for the NIM_ADD ones.
    TheState().notifyIcons.push_back({message, data});
    return TheState().notifyResult;
  }
  bool Available() override { return TheState().notificationArea; }
  // Only the latest watcher is kept; SetNotificationAreaAvailable calls it when the value changes.
  void WatchAvailability(std::function<void()> changed) override {
    TheState().notificationAreaChanged = std::move(changed);
  }
  void SetMenu(HWND /*wnd*/, UINT /*id*/, QMenu* menu) override { TheState().notifyMenu = menu; }
};

class RecordingMedia : public Media {
 public:
  void Open(const std::string& file) override {
    TheState().mediaCalls.push_back({"open", file});
    const State& state = TheState();
    // With no file named the failure hits every open, otherwise only opens of that file; a failed
    // open leaves openFile as it was.
    const bool fails = !state.mediaOpenFailure.empty() &&
                       (state.mediaOpenFailureFile.empty() || state.mediaOpenFailureFile == file);
    if (fails) throw EMCIDeviceError(state.mediaOpenFailure);
    TheState().openFile = file;
  }
  // Play and Close record the file open at the time, empty when none is.
  void Play() override { TheState().mediaCalls.push_back({"play", TheState().openFile}); }
  void Close() override {
    TheState().mediaCalls.push_back({"close", TheState().openFile});
    TheState().openFile.clear();
  }
  void Beep() override { TheState().mediaCalls.push_back({"beep", ""}); }
};

class RecordingNotifications : public Notifications {
 public:
  unsigned Show(const std::string& title, const std::string& body, std::function<void()> onClick,
                std::vector<NotificationAction> actions) override {
    DesktopNotificationCall call;
    call.title = title;
    call.body = body;
    for (const NotificationAction& action : actions)
      call.actions.push_back(action.key);
    TheState().notifications.push_back(call);
    TheState().notificationClicks.push_back(std::move(onClick));
    TheState().notificationActions.push_back(std::move(actions));
    // The number is the 1-based position in the list, so the first notification shown gets 1;
    // Close takes the same number and ignores any out of range.
    return static_cast<unsigned>(TheState().notifications.size());
  }
  void Close(unsigned number) override {
    auto& shown = TheState().notifications;
    if (number >= 1 && number <= shown.size()) shown[number - 1].closed = true;
  }
};

class ScriptedFileDialog : public FileDialog {
 public:
  bool Execute(OpenDialogRequest& request) override {
    // The answer serves one dialog: it is reset before use, so a second dialog with no new
    // SetOpenDialogResult returns false, and a cancelled answer leaves the request untouched.
    auto& answer = TheState().dialogAnswer;
    if (!answer) return false;
    const DialogAnswer given = *answer;
    answer.reset();
    if (!given.confirmed) return false;
    request.fileName = given.file;
    request.filterIndex = given.filterIndex;
    return true;
  }
};

class RecordingWakeAlarm : public WakeAlarm {
 public:
  bool Available() override { return TheState().wakeAlarmAvailable; }
  bool Set(std::int64_t moment) override {
    TheState().wakeAlarms.push_back({"set", moment});
    // The moment is recorded even when no alarm is available; the call then reports failure.
    return TheState().wakeAlarmAvailable;
  }
  void Cancel() override { TheState().wakeAlarms.push_back({"cancel", 0}); }
};

class RecordingSleepWatch : public SleepWatch {
 public:
  void Hold(const std::string& /*who*/, const std::string& /*why*/,
            std::function<void()> aboutToSleep, std::function<void()> woken) override {
    TheState().sleepWatched = true;
    // Only one holder is kept: a second Hold replaces the callbacks of the first.
    TheState().aboutToSleep = std::move(aboutToSleep);
    TheState().woken = std::move(woken);
  }
  void Release() override {
    TheState().sleepWatched = false;
    TheState().aboutToSleep = nullptr;
    TheState().woken = nullptr;
  }
};

// Lets InstallRecordingServices skip a second install and RestoreRealServices skip a restore when
// nothing was replaced.
bool recordingInstalled = false;

}  // namespace

void InstallRecordingServices() {
  if (recordingInstalled) return;
  ServiceSet set;
  set.clock = std::make_unique<TestClock>();
  set.messageBoxes = std::make_unique<RecordingMessageBoxes>();
  set.shell = std::make_unique<RecordingShell>();
  set.notifyArea = std::make_unique<RecordingNotifyArea>();
  set.media = std::make_unique<RecordingMedia>();
  set.fileDialog = std::make_unique<ScriptedFileDialog>();
  set.notifications = std::make_unique<RecordingNotifications>();
  set.wakeAlarm = std::make_unique<RecordingWakeAlarm>();
  set.sleepWatch = std::make_unique<RecordingSleepWatch>();
  InstallServices(std::move(set));
  recordingInstalled = true;
}

void RestoreRealServices() {
  // The state is reset even when nothing was installed, so each test starts from the defaults.
  TheState() = State{};
  if (!recordingInstalled) return;
  InstallServices(RealServices());
  recordingInstalled = false;
}

void SetLocalTime(const SYSTEMTIME& time) {
  // Setting a time also leaves the real clock; the boot clock stays where it was.
  TheState().realMilliseconds = RealMillisecondsOf(time);
  TheState().realClock = false;
}

void SetRealTime(long long seconds, int milliseconds) {
  TheState().realMilliseconds = static_cast<std::int64_t>(seconds) * 1000 + milliseconds;
  TheState().realClock = false;
}

void UseRealClock() {
  TheState().realClock = true;
}

void AdvanceClocks(int seconds) {
  // The product is formed as long long, so a large number of seconds cannot overflow int.
  AdvanceMilliseconds(seconds * 1000LL);
}

void AdvanceMilliseconds(long long milliseconds) {
  TheState().realMilliseconds += milliseconds;
  // Both clocks move together. A negative amount moves both back: the unsigned cast wraps, so
  // adding it subtracts, e.g. -1000 takes the boot clock from 3 600 000 to 3 599 000.
  TheState().bootMilliseconds += static_cast<std::uint64_t>(milliseconds);
}

std::vector<MessageBoxCall>& MessageBoxes() {
  return TheState().messageBoxes;
}
void AnswerQuestions(int answer) {
  TheState().questionAnswer = answer;
}
std::vector<unsigned>& Sleeps() {
  return TheState().sleeps;
}
std::vector<unsigned>& NextTicks() {
  return TheState().nextTicks;
}
std::vector<ShellExecuteCall>& ShellExecutes() {
  return TheState().shellExecutes;
}

std::vector<ProgramStartCall>& ProgramStarts() {
  return TheState().programStarts;
}
std::vector<NotifyIconCall>& NotifyIcons() {
  return TheState().notifyIcons;
}
void SetNotifyIconResult(bool accepted) {
  TheState().notifyResult = accepted;
}
void SetNotificationAreaAvailable(bool available) {
  // The watcher is called only on a real change; setting the same value again calls nothing.
  const bool changed = TheState().notificationArea != available;
  TheState().notificationArea = available;
  if (changed && TheState().notificationAreaChanged) TheState().notificationAreaChanged();
}
QMenu* NotifyIconMenu() {
  return TheState().notifyMenu;
}
std::vector<MediaCall>& MediaCalls() {
  return TheState().mediaCalls;
}
void FailMediaOpen(const std::string& message) {
  // An empty file name makes every open fail until the failure is set again.
  FailMediaOpen(message, "");
}
void FailMediaOpen(const std::string& message, const std::string& file) {
  TheState().mediaOpenFailure = message;
  TheState().mediaOpenFailureFile = file;
}

std::vector<DesktopNotificationCall>& DesktopNotifications() {
  return TheState().notifications;
}
void ClickDesktopNotification(std::size_t index) {
  auto& clicks = TheState().notificationClicks;
  // An index out of range or one already clicked does nothing.
  if (index >= clicks.size() || !clicks[index]) return;
  // A notification is clicked once.
  const std::function<void()> click = std::move(clicks[index]);
  // The callback is moved out and its slot cleared before the call, because a callback that shows
  // a notification grows the list and can move clicks[index].
  clicks[index] = nullptr;
  click();
}

void ClickDesktopNotificationAction(std::size_t index, const std::string& key) {
  auto& actions = TheState().notificationActions;
  // The index is 0-based, unlike the number Show returns, and an action can be run any number of
  // times, unlike a click.
  if (index >= actions.size()) return;
  for (const NotificationAction& action : actions[index]) {
    // A copy: the action may show a new notification, which grows the list.
    if (action.key == key && action.run) {
      const std::function<void()> run = action.run;
      run();
      return;
    }
  }
}

std::vector<WakeAlarmCall>& WakeAlarmCalls() {
  return TheState().wakeAlarms;
}
void SetWakeAlarmAvailable(bool available) {
  TheState().wakeAlarmAvailable = available;
}

bool SleepLockHeld() {
  // Held while something watches and the system is not marked asleep.
  return TheState().sleepWatched && !TheState().sleeping;
}
void PrepareForSleep(bool sleeping) {
  // The flag is stored even when nothing watches, so SleepLockHeld reflects it once a watch
  // starts.
  TheState().sleeping = sleeping;
  if (!TheState().sleepWatched) return;
  // A copy: the function may stop the watch.
  const std::function<void()> announced = sleeping ? TheState().aboutToSleep : TheState().woken;
  if (announced) announced();
}

void SetOpenDialogResult(bool confirmed, const std::string& file, int filterIndex) {
  TheState().dialogAnswer = DialogAnswer{confirmed, file, filterIndex};
}

void SendTrayMessage(unsigned mouseMessage) {
  const auto& calls = TheState().notifyIcons;
  // Newest record first, so the icon added last gets the message, sent as the shell would: to its
  // window, with its callback message, its uID as wParam and the mouse message as lParam; with no
  // add recorded nothing is sent.
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->message != NIM_ADD) continue;
    SendMessageA(it->data.hWnd, it->data.uCallbackMessage, it->data.uID,
                 static_cast<LPARAM>(mouseMessage));
    return;
  }
}

void ProcessEvents() {
  // Posted events are delivered first, then one pass of the loop handles whatever else is pending.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Terminated() {
  // False while no application object exists.
  return Application && Application->Terminated();
}

}  // namespace platform::testing
