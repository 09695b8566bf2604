// Wake alarms: an alarm timer of the program's own where the session grants it CAP_WAKE_ALARM,
// else the wake helper, a small program given that capability, started as a child. The helper
// speaks lines on one socket that is both its standard input and output ("ARM <seconds>",
// "DISARM"; "OK" or "ERR <reason>", and "FIRED" between answers). It ends when the socket
// closes, and the program's end of it is closed on exec, so the helper ends with the program
// however the program ends.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>

#include "platform/base/SysUtils.h"
#include "platform/win/Power.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

constexpr std::int64_t kMostSecondsAhead = 366LL * 24 * 60 * 60;
// The helper answers at once; one that is silent this long is taken for broken.
constexpr int kAnswerMilliseconds = 5000;
constexpr int kExitMilliseconds = 2000;
constexpr std::size_t kLongestAnswer = 256;

bool Acceptable(std::int64_t moment) {
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  const std::int64_t now = clock.tv_sec;
  return moment > now && moment - now <= kMostSecondsAhead;
}

// The settings of a start: the helper's standard input and output on the socket, every other
// descriptor closed, no signal blocked or ignored.
class SpawnSettings {
 public:
  explicit SpawnSettings(int socket) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, socket, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, socket, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The helper program as a child of this one.
class Helper {
 public:
  explicit Helper(std::string path) : path_(std::move(path)) {}
  ~Helper() { Stop(); }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // Starts the helper with an empty environment; false when it cannot be started. Only a full
  // path is started: a bare name would be looked for in the working folder.
  bool Start() {
    Stop();
    if (!path_.starts_with('/')) return false;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    FileHandle ours(ends[0]);
    const FileHandle theirs(ends[1]);
    const SpawnSettings settings(theirs.Get());
    std::string name = path_;
    char* const argv[] = {name.data(), nullptr};
    char* const environment[] = {nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path_.c_str(), settings.Actions(), settings.Attributes(), argv,
                      environment) != 0) {
      return false;
    }
    pid_ = pid;
    socket_ = std::move(ours);
    return true;
  }

  // Sends the command and returns the helper's answer; nothing when it is gone or did not answer
  // in time, and then it is stopped.
  std::optional<std::string> Ask(const std::string& command) {
    if (pid_ <= 0) return std::nullopt;
    const std::string line = command + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
      const ssize_t n = ::send(socket_.Get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Stop();
        return std::nullopt;
      }
      sent += static_cast<std::size_t>(n);
    }
    std::optional<std::string> answer = ReadAnswer();
    if (!answer) Stop();
    return answer;
  }

  // Closes its input, so that it takes its alarm away and ends; waits for that briefly and
  // kills it when it does not end.
  void Stop() {
    socket_ = FileHandle();
    received_.clear();
    if (pid_ <= 0) return;
    const FileHandle process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    pollfd ended{process.Get(), POLLIN, 0};
    if (!process.Valid() || ::poll(&ended, 1, kExitMilliseconds) != 1) ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  std::optional<std::string> ReadAnswer() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
    for (;;) {
      const std::size_t end = received_.find('\n');
      if (end != std::string::npos) {
        std::string answer = received_.substr(0, end);
        received_.erase(0, end + 1);
        if (answer == "FIRED") continue;  // the moment of an alarm came: no answer
        return answer;
      }
      if (received_.size() > kLongestAnswer) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{socket_.Get(), POLLIN, 0};
      const int ready =
          ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char bytes[256];
      const ssize_t n = ::recv(socket_.Get(), bytes, sizeof bytes, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      received_.append(bytes, static_cast<std::size_t>(n));
    }
  }

  std::string path_;
  pid_t pid_ = -1;
  FileHandle socket_;
  std::string received_;  // what the helper said beyond the last answer read
};

class KernelWakeAlarm : public WakeAlarm {
 public:
  KernelWakeAlarm(std::function<std::string()> helperPath, bool ownTimerFirst)
      : helperPath_(std::move(helperPath)), ownTimerFirst_(ownTimerFirst) {}

  bool Available() override { return Means() != Way::None; }

  bool Set(std::int64_t moment) override {
    if (!Acceptable(moment)) return false;
    switch (Means()) {
      case Way::OwnTimer: {
        itimerspec at{};
        at.it_value.tv_sec = static_cast<std::time_t>(moment);
        return ::timerfd_settime(timer_.Get(), TFD_TIMER_ABSTIME, &at, nullptr) == 0;
      }
      case Way::Helper:
        return Tell("ARM " + std::to_string(moment));
      default:
        return false;
    }
  }

  void Cancel() override {
    if (way_ == Way::OwnTimer) {
      const itimerspec off{};
      ::timerfd_settime(timer_.Get(), 0, &off, nullptr);
    } else if (way_ == Way::Helper) {
      Tell("DISARM");
    }
  }

 private:
  enum class Way { Unknown, OwnTimer, Helper, None };

  // How the alarm is set here, found out at the first need: a helper that may not set alarm
  // timers answers even a DISARM with "ERR".
  Way Means() {
    if (way_ != Way::Unknown) return way_;
    if (ownTimerFirst_) {
      timer_ = FileHandle(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC));
      if (timer_.Valid()) return way_ = Way::OwnTimer;
    }
    helper_.emplace(helperPath_());
    if (helper_->Start() && helper_->Ask("DISARM") == "OK") return way_ = Way::Helper;
    helper_.reset();
    return way_ = Way::None;
  }

  // Tells the helper; one that went away is started once more for it.
  bool Tell(const std::string& command) {
    std::optional<std::string> answer = helper_->Ask(command);
    if (!answer) {
      if (!helper_->Start()) {
        helper_.reset();
        way_ = Way::None;
        return false;
      }
      answer = helper_->Ask(command);
    }
    return answer == "OK";
  }

  std::function<std::string()> helperPath_;
  bool ownTimerFirst_;
  Way way_ = Way::Unknown;
  FileHandle timer_;
  std::optional<Helper> helper_;
};

}  // namespace

std::unique_ptr<WakeAlarm> MakeWakeAlarm(const std::string& helper, bool ownTimerFirst) {
  return std::make_unique<KernelWakeAlarm>([helper] { return helper; }, ownTimerFirst);
}

std::unique_ptr<WakeAlarm> MakeRealWakeAlarm() {
  return std::make_unique<KernelWakeAlarm>(
      [] { return ExtractFilePath(ProgramPath()) + PLATFORM_WAKE_HELPER; }, true);
}

}  // namespace platform
