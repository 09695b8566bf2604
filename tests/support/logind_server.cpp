// A stand-in for the login manager for the tests: owns org.freedesktop.login1 on the bus of
// DBUS_SYSTEM_BUS_ADDRESS and answers Manager.Inhibit with the write end of a new pipe, keeping
// the read end, so that it sees the lock let go when every copy of that end is closed. It
// reports on standard output, one line each:
//   ready                                          it owns the name
//   taken N INODE WHAT WHO WHY MODE                it handed out lock N (INODE: the pipe's)
//   released N                                     lock N was let go
//   sent sleep | sent wake                         PrepareForSleep(true | false) reached the bus
// Commands on standard input: "sleep" and "wake" send PrepareForSleep(true) and (false). It ends
// when its input closes (so that it never outlives the test), or after 100 locks.
//
//   logind_server [--impostor]
// With --impostor it owns no name and answers nothing, but sends the signal all the same, as
// any other program on the bus could.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kMostLocks = 100;
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

void Say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

class Manager : public QDBusVirtualObject {
 public:
  QString introspect(const QString& /*path*/) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.login1.Manager\">"
        "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"h\" direction=\"out\"/></method>"
        "<signal name=\"PrepareForSleep\"><arg type=\"b\"/></signal>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kManager || message.member() != QStringLiteral("Inhibit") ||
        message.arguments().size() != 4) {
      return false;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const int number = ++handedOut_;
    struct stat status {};
    ::fstat(ends[1], &status);
    const QList<QVariant> args = message.arguments();
    Say(QStringLiteral("taken %1 %2 %3 %4 %5 %6")
            .arg(number)
            .arg(status.st_ino)
            .arg(args[0].toString(), args[1].toString(), args[2].toString(), args[3].toString()));
    connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
    ::close(ends[1]);  // the reply holds a copy of its own until it is sent
    Watch(number, ends[0]);
    if (handedOut_ >= kMostLocks) QCoreApplication::quit();
    return true;
  }

 private:
  // Reports the lock let go once its pipe's read end sees the end of its input.
  void Watch(int number, int readEnd) {
    auto notifier = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, number, readEnd] {
      char byte = 0;
      if (::read(readEnd, &byte, 1) > 0) return;
      Say(QStringLiteral("released %1").arg(number));
      locks_.erase(number);
      ::close(readEnd);
    });
    locks_[number] = std::move(notifier);
  }

  int handedOut_ = 0;
  std::map<int, std::unique_ptr<QSocketNotifier>> locks_;
};

// Sends PrepareForSleep and reports it once the bus has it: a call to the bus returns only after
// the bus has taken everything this connection sent before it.
void Announce(bool sleeping) {
  QDBusConnection bus = QDBusConnection::systemBus();
  QDBusMessage signal =
      QDBusMessage::createSignal(kPath, kManager, QStringLiteral("PrepareForSleep"));
  signal << sleeping;
  bus.send(signal);
  bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
  Say(sleeping ? QStringLiteral("sent sleep") : QStringLiteral("sent wake"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool impostor = argc > 1 && QByteArray(argv[1]) == "--impostor";
  QDBusConnection bus = QDBusConnection::systemBus();
  Manager manager;
  if (!impostor && (!bus.registerVirtualObject(kPath, &manager) ||
                    !bus.registerService(QStringLiteral("org.freedesktop.login1")))) {
    std::fprintf(stderr, "logind_server: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&pending] {
    char bytes[64];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      QCoreApplication::quit();
      return;
    }
    pending.append(bytes, n);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QByteArray command = pending.left(end);
      pending.remove(0, end + 1);
      if (command == "sleep" || command == "wake") Announce(command == "sleep");
    }
  });
  Say(QStringLiteral("ready"));
  return app.exec();
}
