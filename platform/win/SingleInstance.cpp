#include "platform/win/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/base/QtStrings.h"
#include "platform/base/SysUtils.h"
#include "platform/win/Windows.h"

namespace platform {

namespace {

// Every wait on the other program is bounded: a program that hangs must not hang this start.
constexpr int kWaitMs = 2000;
constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";
constexpr std::size_t kShowSize = sizeof kShow - 1;
constexpr std::size_t kShownSize = sizeof kShown - 1;

// The display this start would open its windows on: X11's $DISPLAY, Wayland's socket name.
QString DisplayName() {
  const QString platform = QGuiApplication::platformName();
  QString display;
  if (platform == QLatin1String("xcb")) display = qEnvironmentVariable("DISPLAY");
  if (platform.startsWith(QLatin1String("wayland"))) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  }
  if (display.isEmpty()) display = platform;
  for (QChar& c : display) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.')) c = '_';
  }
  return display;
}

// The socket's address; false when the path does not fit.
bool Address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Waits until the socket is ready for `events` or the deadline has passed.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int n = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Whether the path is a folder (not a link to one) that belongs to the user and that nobody else
// may enter.
bool PrivateFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// The folder for the socket and its lock: $XDG_RUNTIME_DIR when it is a private folder of the
// user's, else a folder named after the program in the user's cache folder ($XDG_CACHE_HOME, by
// default ~/.cache), made private when it is the user's own. Another user can plant neither.
// Empty when there is no such folder.
std::string RuntimeFolder(const std::string& name) {
  const std::string runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/' && PrivateFolder(runtime)) return runtime;
  std::string cache = GetEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.empty() || cache[0] != '/') {
    const std::string home = GetEnvironmentVariable("HOME");
    if (home.empty() || home[0] != '/') return {};
    cache = home + "/.cache";
  }
  const std::string folder = cache + "/" + name;
  struct stat info {};
  if (ForceDirectories(folder) && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::geteuid()) {
    ::chmod(folder.c_str(), 0700);
  }
  return PrivateFolder(folder) ? folder : std::string();
}

// An exclusive lock on a file beside the socket. The kernel ends it with the descriptor, however
// the holder ends, so a killed program leaves no stale lock behind.
class StartLock {
 public:
  explicit StartLock(const std::string& path)
      : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {}

  // Waits until the deadline at most for another start to let go.
  bool Take(std::chrono::steady_clock::time_point deadline) const {
    if (!file_.Valid()) return false;
    for (;;) {
      if (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  FileHandle file_;
};

}  // namespace

// The listening socket and the callers not yet answered, each watched by the event loop.
struct SingleInstance::Server {
  FileHandle listener;
  std::unique_ptr<QSocketNotifier> incoming;
  struct Caller {
    FileHandle socket;
    std::unique_ptr<QSocketNotifier> readable;
    std::string request;
  };
  std::map<int, Caller> callers;
};

SingleInstance::SingleInstance(const std::string& name, std::function<void()> show)
    : show_(std::move(show)) {
  const std::string folder = RuntimeFolder(name);
  if (folder.empty()) {
    std::fprintf(stderr,
                 "%s: no private runtime folder; running without the single-instance check\n",
                 name.c_str());
    return;
  }
  path_ = folder + "/" + name + "-" + FromQ(DisplayName());
  // Two starts at the same moment: the lock lets one of them look and listen at a time.
  const StartLock lock(path_ + ".lock");
  if (!lock.Take(std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs))) {
    std::fprintf(stderr, "%s: cannot lock %s.lock; running without the single-instance check\n",
                 name.c_str(), path_.c_str());
    return;
  }
  anotherRuns_ = AskRunning();
  if (!anotherRuns_) Listen();
}

SingleInstance::~SingleInstance() {
  if (server_) ::unlink(path_.c_str());
}

bool SingleInstance::AskRunning() const {
  sockaddr_un address{};
  if (!Address(path_, address)) return false;
  const FileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full backlog makes a local connect wait like a remote one.
    if (errno != EAGAIN && errno != EINPROGRESS) return false;
    if (!WaitFor(socket.Get(), POLLOUT, deadline)) return false;
  }
  std::size_t sent = 0;
  while (sent < kShowSize) {
    if (!WaitFor(socket.Get(), POLLOUT, deadline)) return false;
    const ssize_t n = ::send(socket.Get(), kShow + sent, kShowSize - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  // The running program answers once it took the wish; one that does not is not running.
  std::string answer;
  char buffer[kShownSize];
  while (answer.size() < kShownSize) {
    if (!WaitFor(socket.Get(), POLLIN, deadline)) return false;
    const ssize_t n = ::recv(socket.Get(), buffer, kShownSize - answer.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer == kShown;
}

void SingleInstance::Listen() {
  sockaddr_un address{};
  if (!Address(path_, address)) {
    std::fprintf(stderr, "cannot listen on %s: the path is too long\n", path_.c_str());
    return;
  }
  FileHandle listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Nobody answered, so a socket file still there was left by a program that was killed.
  ::unlink(path_.c_str());
  // Only the user may connect; nobody can before listen() anyway.
  const bool listening =
      listener.Valid() &&
      ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::chmod(path_.c_str(), S_IRUSR | S_IWUSR) == 0 && ::listen(listener.Get(), 8) == 0;
  if (!listening) {
    std::fprintf(stderr, "cannot listen on %s: %s\n", path_.c_str(), std::strerror(errno));
    return;
  }
  server_ = std::make_unique<Server>();
  server_->incoming = std::make_unique<QSocketNotifier>(listener.Get(), QSocketNotifier::Read);
  server_->listener = std::move(listener);
  QObject::connect(server_->incoming.get(), &QSocketNotifier::activated, [this] {
    for (;;) {
      const int fd =
          ::accept4(server_->listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) return;
      Server::Caller& caller = server_->callers[fd];
      caller.socket = FileHandle(fd);
      caller.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(caller.readable.get(), &QSocketNotifier::activated,
                       [this, fd] { Answer(fd); });
    }
  });
}

// Reads no more than the one request it understands, answers it and hangs up.
void SingleInstance::Answer(int fd) {
  const auto found = server_->callers.find(fd);
  if (found == server_->callers.end()) return;
  Server::Caller& caller = found->second;
  char buffer[kShowSize];
  const ssize_t n = ::recv(fd, buffer, kShowSize - caller.request.size(), 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n > 0) caller.request.append(buffer, static_cast<std::size_t>(n));
  if (n > 0 && caller.request.size() < kShowSize) return;
  const bool wish = caller.request == kShow;
  if (wish) ::send(fd, kShown, kShownSize, MSG_NOSIGNAL);
  // The notifier is inside its own signal: it goes with the next turn of the event loop.
  caller.readable->setEnabled(false);
  caller.readable.release()->deleteLater();
  server_->callers.erase(found);
  if (wish) QTimer::singleShot(0, server_->incoming.get(), [this] { RunEventHandler(show_); });
}

}  // namespace platform
