#include "platform/forms/SingleInstance.h"

#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "platform/forms/Classes.h"
#include "platform/forms/QtBridge.h"

namespace platform {

namespace {

// Every wait on the other program is bounded: a program that hangs must not hang this start.
constexpr int kWaitMs = 2000;
const QByteArray kShow = "show\n";
const QByteArray kShown = "shown\n";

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

}  // namespace

struct SingleInstance::Server {
  QLocalServer listener;
};

SingleInstance::SingleInstance(const std::string& name, std::function<void()> show)
    : show_(std::move(show)) {
  // Qt checks that the runtime folder belongs to the user and is closed to others, and makes a
  // private one when $XDG_RUNTIME_DIR is missing.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  path_ = FromQ(folder + QLatin1Char('/') + ToQ(name) + QLatin1Char('-') + DisplayName());
  // Two starts at the same moment: the lock lets one of them look and listen at a time.
  QLockFile lock(ToQ(path_) + QStringLiteral(".lock"));
  if (!lock.tryLock(kWaitMs)) {
    std::fprintf(stderr, "%s: %s is locked; running without the single-instance check\n",
                 name.c_str(), path_.c_str());
    return;
  }
  anotherRuns_ = AskRunning();
  if (!anotherRuns_) Listen();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AskRunning() const {
  QLocalSocket socket;
  socket.connectToServer(ToQ(path_));
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(kShow);
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  // The running program answers once it took the wish; one that does not is not running.
  QByteArray answer;
  while (answer.size() < kShown.size() && socket.waitForReadyRead(kWaitMs)) {
    answer += socket.read(kShown.size() - answer.size());
  }
  return answer == kShown;
}

void SingleInstance::Listen() {
  server_ = std::make_unique<Server>();
  QLocalServer& listener = server_->listener;
  listener.setSocketOptions(QLocalServer::UserAccessOption);
  // Nobody answered, so a socket file still there was left by a program that was killed.
  QLocalServer::removeServer(ToQ(path_));
  if (!listener.listen(ToQ(path_))) {
    std::fprintf(stderr, "cannot listen on %s: %s\n", path_.c_str(),
                 listener.errorString().toLocal8Bit().constData());
    server_.reset();
    return;
  }
  QObject::connect(&listener, &QLocalServer::newConnection, &listener, [this] {
    while (QLocalSocket* caller = server_->listener.nextPendingConnection()) {
      QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      QObject::connect(caller, &QLocalSocket::readyRead, caller, [this, caller] {
        // Reads no more than the one request it understands.
        if (caller->bytesAvailable() < kShow.size()) return;
        const bool wish = caller->read(kShow.size()) == kShow;
        if (wish) caller->write(kShown);
        caller->disconnectFromServer();
        if (wish) QTimer::singleShot(0, &server_->listener, [this] { Dispatch(show_); });
      });
    }
  });
}

}  // namespace platform
