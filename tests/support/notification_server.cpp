// A desktop notification service for the tests: owns org.freedesktop.Notifications on the session
// bus of DBUS_SESSION_BUS_ADDRESS and appends every notification it is sent to a log file, one
// line each: the summary, a tab, the body with its line breaks as "\n", a tab, the urgency, and
// for a notification with buttons a tab, their keys (comma-separated), a tab and its "resident"
// hint (0 or 1). With --click it then clicks the notification (the "default" action), as a user
// would; with --invoke KEY it clicks the button of that key. With --no-actions it reports no
// "actions" capability (it shows no buttons). With --click-ahead it clicks, before it answers, the
// number the next notification will get, as a hostile service might. A notification
// withdrawn by its sender (CloseNotification) adds the line "closed", a tab and its number (the
// first notification is 1), and the service reports it closed as a desktop does. It prints
// "ready" once it owns the name, and ends after 100 notifications, or when its input is a pipe
// that closes (so that it never outlives a test process that dies).
//
//   notification_server LOG_FILE [--click | --invoke KEY | --click-ahead] [--no-actions]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kMostNotifications = 100;
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class NotificationService : public QDBusVirtualObject {
 public:
  NotificationService(QString logFile, QString invoke, bool clickAhead, bool actions)
      : logFile_(std::move(logFile)),
        invoke_(std::move(invoke)),
        clickAhead_(clickAhead),
        actions_(actions) {}

  QString introspect(const QString& /*path*/) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
        "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/><arg "
        "type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/><arg type=\"u\" "
        "direction=\"out\"/></method>"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
        "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
        "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kInterface) return false;
    if (message.member() == QStringLiteral("GetCapabilities")) {
      QStringList capabilities{QStringLiteral("body")};
      if (actions_) capabilities << QStringLiteral("actions");
      connection.send(message.createReply(capabilities));
      return true;
    }
    if (message.member() == QStringLiteral("CloseNotification") &&
        message.arguments().size() == 1) {
      const uint id = message.arguments()[0].toUInt();
      LogLine(QStringLiteral("closed\t") + QString::number(id));
      connection.send(message.createReply());
      QDBusMessage closed =
          QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
      closed << id << uint{3};  // closed by a call to CloseNotification
      connection.send(closed);
      return true;
    }
    if (message.member() != QStringLiteral("Notify") || message.arguments().size() != 8) {
      return false;
    }
    const QList<QVariant> args = message.arguments();
    const uint id = ++lastId_;
    const auto hints = qdbus_cast<QVariantMap>(args[6]);
    QStringList buttons;
    const QStringList keys = args[5].toStringList();
    for (int i = 0; i + 1 < keys.size(); i += 2) {
      if (keys[i] != QStringLiteral("default")) buttons << keys[i];
    }
    QString line = args[3].toString() + QLatin1Char('\t') +
                   args[4].toString().replace(QLatin1Char('\n'), QStringLiteral("\\n")) +
                   QLatin1Char('\t') +
                   QString::number(hints.value(QStringLiteral("urgency")).toInt());
    if (!buttons.isEmpty()) {
      line += QLatin1Char('\t') + buttons.join(QLatin1Char(',')) + QLatin1Char('\t') +
              QString::number(hints.value(QStringLiteral("resident")).toBool() ? 1 : 0);
    }
    LogLine(line);
    if (clickAhead_) Invoke(connection, id + 1, QStringLiteral("default"));
    connection.send(message.createReply(id));
    if (!invoke_.isEmpty()) Invoke(connection, id, invoke_);
    if (lastId_ >= kMostNotifications) QCoreApplication::quit();
    return true;
  }

 private:
  static void Invoke(const QDBusConnection& connection, uint id, const QString& key) {
    QDBusMessage clicked =
        QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    clicked << id << key;
    connection.send(clicked);
  }
  void LogLine(const QString& line) const {
    QFile file(logFile_);
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream out(&file);
    out << line << '\n';
  }

  QString logFile_;
  QString invoke_;
  bool clickAhead_;
  bool actions_;
  uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  QString invoke;
  bool clickAhead = false;
  bool actions = true;
  for (int i = 2; i < argc; ++i) {
    const QByteArray option(argv[i]);
    if (option == "--click") {
      invoke = QStringLiteral("default");
    } else if (option == "--invoke" && i + 1 < argc) {
      invoke = QString::fromLocal8Bit(argv[++i]);
    } else if (option == "--click-ahead") {
      clickAhead = true;
    } else if (option == "--no-actions") {
      actions = false;
    } else {
      return 2;
    }
  }
  NotificationService service(QString::fromLocal8Bit(argv[1]), invoke, clickAhead, actions);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(kPath, &service) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "notification_server: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  struct stat in {};
  const bool piped = ::fstat(STDIN_FILENO, &in) == 0 && S_ISFIFO(in.st_mode);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  input.setEnabled(piped);
  QObject::connect(&input, &QSocketNotifier::activated, [] {
    char byte = 0;
    if (::read(STDIN_FILENO, &byte, 1) <= 0) QCoreApplication::quit();
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
