/*
 * Helpers for tests that run a program as a separate process and inspect it through /proc. Child
 * starts the program with an empty environment, optionally as another user, with its stdin and
 * stdout joined to one end of a socket pair; Send, ReadLine and CloseInput talk to it over the
 * other end. Wait reaps the child and clears pid_, so that a later destructor only closes the
 * socket; a Child that was never waited for is killed and reaped by its destructor. TimersOf,
 * SecondsToAlarm, DescriptorsOf and ChildrenOf read the state of any process from /proc.
 * ExecutableCopy and GiveWakeCapability prepare a binary that may set wake alarms, returning an
 * empty string on success.
 */
#include "tests/wakeup/Processes.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the program with the arguments and waits for it; its exit status, or -1.
int Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // execve takes non-const char*, so the words are copied to get writable buffers.
  std::vector<std::string> copies = command;
  for (std::string& word : copies)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  char* const environment[] = {nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Output is discarded so the tool's messages do not mix with the test output; 127 reports an
    // exec failure.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execve(argv[0], argv.data(), environment);
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A run killed by a signal, or one whose fork failed, counts as -1, like any status that is not
  // a normal exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A timer of a process: its clock, whether it is set, and the whole seconds until it fires (0
// once it fired). The kernel goes on showing the time left of an alarm timer after it was
// taken away, so whether it is set is read from its last setting: the wake alarms are set to an
// absolute moment and taken away with a relative zero.
struct AlarmTimer {
  // Clock id as /proc prints it, compared with CLOCK_REALTIME_ALARM.
  int clock;
  bool armed;
  long long secondsLeft;
};

// The timers (timerfd) that the process holds, as /proc shows them.
std::vector<AlarmTimer> TimersOf(pid_t pid) {
  std::vector<AlarmTimer> timers;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fdinfo";
  std::error_code error;
  // With the error_code overload a process that is gone or unreadable gives an empty list instead
  // of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream info(entry.path());
    std::string line;
    std::optional<int> clock;
    bool absolute = false;
    long long seconds = 0;
    while (std::getline(info, line)) {
      if (line.starts_with("clockid:")) clock = std::stoi(line.substr(8));
      // "settime flags: 01", in octal: TFD_TIMER_ABSTIME is 1
      if (line.starts_with("settime flags:")) absolute = std::stoi(line.substr(14), nullptr, 8) & 1;
      // "it_value: (seconds, nanoseconds)", the time left
      if (line.starts_with("it_value: (")) seconds = std::stoll(line.substr(11));
    }
    // Only descriptors whose fdinfo has a clockid line are timers; the others are skipped.
    if (clock) timers.push_back({*clock, absolute, seconds});
  }
  return timers;
}

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& errorFile, const std::string& user) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (!user.empty()) {
    const passwd* entry = ::getpwnam(user.c_str());
    // An unknown user leaves the child unstarted, as a failed socketpair or fork does.
    if (!entry) return;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
  }
  int ends[2];
  // With the descriptor closed on exec, only the copies dup2 places on stdin and stdout reach the
  // program.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  // If the error file cannot be opened, the child keeps the test's own stderr.
  const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  char* const environment[] = {nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe after a fork of a threaded process, up to the exec.
    ::dup2(ends[1], STDIN_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    if (error >= 0) ::dup2(error, STDERR_FILENO);
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    // Supplementary groups and the group go before the user id, since after setuid the process may
    // no longer change them; 126 tells a failed switch apart from a failed exec (127).
    if (!user.empty() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), environment);
    ::_exit(127);
  }
  ::close(ends[1]);
  if (error >= 0) ::close(error);
  if (pid < 0) {
    ::close(ends[0]);
    return;
  }
  pid_ = pid;
  socket_ = ends[0];
}

Child::~Child() {
  // Killing an unreaped child ensures no test leaves a process behind; waiting reaps it so no
  // zombie remains.
  if (socket_ >= 0) ::close(socket_);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool Child::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns writing to a closed peer into an error instead of SIGPIPE killing the
    // test.
    const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Returns one line without its '\n', from data already buffered first; the time limit covers the
// whole call, not each poll.
std::optional<std::string> Child::ReadLine(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const std::size_t end = received_.find('\n');
    if (end != std::string::npos) {
      std::string line = received_.substr(0, end);
      received_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{socket_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char bytes[4096];
    const ssize_t n = ::recv(socket_, bytes, sizeof bytes, 0);
    // On end of file or error any partial line stays in received_ and nothing is returned.
    if (n <= 0) return std::nullopt;
    received_.append(bytes, static_cast<std::size_t>(n));
  }
}

void Child::CloseInput() {
  ::shutdown(socket_, SHUT_WR);
}

std::optional<int> Child::Wait(int milliseconds) {
  if (pid_ <= 0 || !EndsWithin(pid_, milliseconds)) return std::nullopt;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A child killed by a signal reports 128 plus the signal, as shells do, e.g. 137 for SIGKILL.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

long long SecondsToAlarm(pid_t pid) {
  constexpr int kRealtimeAlarm = 8;  // CLOCK_REALTIME_ALARM
  std::vector<AlarmTimer> alarms;
  for (const AlarmTimer& timer : TimersOf(pid)) {
    if (timer.clock == kRealtimeAlarm) alarms.push_back(timer);
  }
  // Zero or several alarm timers give kNoSingleAlarmTimer, so a test cannot match the wrong timer.
  if (alarms.size() != 1) return kNoSingleAlarmTimer;
  return alarms[0].armed ? alarms[0].secondsLeft : kNoAlarmSet;
}

// The descriptor numbers the process holds, ascending; a process that is gone gives none.
std::vector<int> DescriptorsOf(pid_t pid) {
  std::vector<int> descriptors;
  std::error_code error;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    descriptors.push_back(std::stoi(entry.path().filename().string()));
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

// Scans every numeric /proc entry for processes whose parent is the given one, leaving out
// zombies.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    // After the last ')' come the state letter and then the parent's pid.
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent && state != "Z") {
      children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return children;
}

// A pidfd turns readable when the process ends; ESRCH from pidfd_open means it already ended,
// which counts as true, while a timeout gives false.
bool EndsWithin(pid_t pid, int milliseconds) {
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return errno == ESRCH;
  pollfd ended{process, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&ended, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  ::close(process);
  return ready == 1;
}

long long Now() {
  // Not time(), which reads a coarse clock that may lag behind a timer that just fired.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec);
}

bool IsRoot() {
  return ::geteuid() == 0;
}

// The folder is made 0755 first so that other users can reach the copy; any failure gives an empty
// string.
std::string ExecutableCopy(const std::string& file, const std::string& folder,
                           const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(folder, fs::perms(0755), error);
  const std::string copy = folder + "/" + name;
  if (error || !fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error)) return "";
  fs::permissions(copy, fs::perms(0755), error);
  return error ? "" : copy;
}

// Returns an empty string on success, otherwise a sentence saying why the capability could not be
// given, so a caller can skip with that reason.
std::string GiveWakeCapability(const std::string& file) {
  std::string setcap;
  for (const char* candidate : {"/usr/sbin/setcap", "/sbin/setcap"}) {
    if (::access(candidate, X_OK) == 0) {
      setcap = candidate;
      break;
    }
  }
  if (setcap.empty()) return "setcap is not installed (package libcap2-bin)";
  struct statvfs volume {};
  // On a nosuid mount the kernel ignores file capabilities, so setting one would not help.
  if (::statvfs(file.c_str(), &volume) == 0 && (volume.f_flag & ST_NOSUID)) {
    return "the temporary folder's file system ignores file capabilities (nosuid)";
  }
  if (Run({setcap, "cap_wake_alarm+ep", file}) != 0) {
    return "setcap cannot give " + file + " a capability here";
  }
  return "";
}
