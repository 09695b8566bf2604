// zumbel-wake: holds the one alarm timer that wakes the machine from suspend, for a program that
// may not set such timers itself. It is given the capability CAP_WAKE_ALARM and nothing else, so
// it trusts none of its input: it reads no environment variable and no file, takes commands only
// on its standard input, and links nothing but the C++ runtime.
//
// Commands, one a line of at most 64 bytes, each answered with one line on standard output:
//   ARM <seconds since the epoch>  sets the alarm to that wall-clock moment, replacing the one
//                                  before. Plain decimal digits; the moment must be later than
//                                  now and at most 366 days ahead.
//   DISARM                         takes the alarm away.
// The answer is "OK", or "ERR <reason>" with the alarm left as it was. Where the helper may not
// set alarm timers (no capability, no such timers in the kernel) every command is answered with
// "ERR", so a DISARM tells the caller whether waking works here. When the alarm's moment comes,
// the helper writes the line "FIRED" (between answers, never inside one). When its input ends it
// takes its alarm away and ends, so the alarm never outlives the program that set it.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t kLongestLine = 64;
constexpr std::int64_t kMostSecondsAhead = 366LL * 24 * 60 * 60;

// Writes the line with its line break; false when standard output is gone.
bool Say(std::string_view line) {
  char text[kLongestLine + 1];
  const std::size_t length = line.copy(text, kLongestLine);
  text[length] = '\n';
  std::size_t written = 0;
  while (written < length + 1) {
    const ssize_t n = ::write(STDOUT_FILENO, text + written, length + 1 - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Seconds since the epoch written as decimal digits only (no sign, no blank); nothing when the
// text is anything else or does not fit.
std::optional<std::int64_t> Seconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class WakeTimer {
 public:
  WakeTimer() : fd_(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (fd_ < 0) refusal_ = errno == EPERM ? "ERR not permitted" : "ERR no alarm timers here";
  }
  ~WakeTimer() {
    if (fd_ >= 0) ::close(fd_);  // the kernel deletes the timer with its last descriptor
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  int Fd() const { return fd_; }

  std::string_view Arm(std::int64_t moment) {
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const std::int64_t now = clock.tv_sec;
    if (moment <= now) return "ERR in the past";
    if (moment - now > kMostSecondsAhead) return "ERR more than a year ahead";
    if (fd_ < 0) return refusal_;
    itimerspec at{};
    at.it_value.tv_sec = static_cast<std::time_t>(moment);
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr) != 0) return "ERR refused";
    return "OK";
  }

  std::string_view Disarm() {
    if (fd_ < 0) return refusal_;
    const itimerspec off{};
    if (::timerfd_settime(fd_, 0, &off, nullptr) != 0) return "ERR refused";
    return "OK";
  }

  // Whether the alarm's moment came since the last look.
  bool Fired() {
    std::uint64_t expirations = 0;
    return ::read(fd_, &expirations, sizeof expirations) == sizeof expirations;
  }

 private:
  int fd_;
  std::string_view refusal_;
};

std::string_view Answer(std::string_view line, WakeTimer& timer) {
  if (line == "DISARM") return timer.Disarm();
  constexpr std::string_view arm = "ARM ";
  if (!line.starts_with(arm)) return "ERR unknown command";
  const std::optional<std::int64_t> moment = Seconds(line.substr(arm.size()));
  if (!moment) return "ERR malformed moment";
  return timer.Arm(*moment);
}

// Gathers the input into lines; a line longer than kLongestLine is refused as a whole.
class Lines {
 public:
  // Takes the bytes; false when standard output is gone.
  bool Take(const char* bytes, std::size_t count, WakeTimer& timer) {
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] != '\n') {
        if (length_ < kLongestLine) {
          line_[length_++] = bytes[i];
        } else {
          overlong_ = true;
        }
        continue;
      }
      const std::string_view answer =
          overlong_ ? "ERR line too long" : Answer(std::string_view(line_, length_), timer);
      length_ = 0;
      overlong_ = false;
      if (!Say(answer)) return false;
    }
    return true;
  }

 private:
  char line_[kLongestLine];
  std::size_t length_ = 0;
  bool overlong_ = false;
};

}  // namespace

int main() {
  WakeTimer timer;
  Lines lines;
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {timer.Fd(), POLLIN, 0}};  // -1: not watched
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[1].revents & POLLIN) && timer.Fired() && !Say("FIRED")) break;
    if (watched[0].revents == 0) continue;
    char bytes[256];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // input closed: the program that set the alarm is gone
    if (!lines.Take(bytes, static_cast<std::size_t>(n), timer)) break;
  }
  timer.Disarm();
  return 0;
}
