// The desktop's side of the session bus, for the end-to-end tests: a notification area that speaks
// StatusNotifierItem, an accessibility registry, and the calls a panel or a screen reader makes.
//
//   desktop_bus watcher               own org.kde.StatusNotifierWatcher with a registered host;
//                                     print "item SERVICE" for every item that registers
//   desktop_bus a11y                  own org.a11y.Bus and the accessibility registry; print
//                                     "app NAME" for every application that joins
//   desktop_bus tooltip SERVICE       the item's tooltip title
//   desktop_bus status SERVICE        the item's Status
//   desktop_bus icon SERVICE          the item's IconPixmap sizes, "WxH ..."; fails unless every
//                                     picture holds 4 * W * H bytes
//   desktop_bus call SERVICE METHOD   Activate or ContextMenu at (0, 0)
//   desktop_bus menu SERVICE          the labels of the item's exported menu, one a line
//   desktop_bus click SERVICE LABEL   chooses the menu item with that label
//   desktop_bus windows APP           the names of the application's windows that are showing
//   desktop_bus state APP WINDOW ROLE NAME    "enabled" or "disabled"
//   desktop_bus press APP WINDOW ROLE NAME    the control's first action (a button's press)
//   desktop_bus text APP WINDOW ROLE NAME TEXT   replaces the control's text
//   desktop_bus tree APP WINDOW       the window's controls, "role: name", indented by depth
//
// WINDOW is a window's name; ROLE an accessibility role name ("push button", "spin box",
// "menu item"); NAME a control's name, or "#N" for the N-th control of that role (from 1), in
// the order of the window's tree. Every call waits at most five seconds; the two services run
// until they are ended.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int kTimeout = 5000;
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

QDBusConnection Bus() {
  return QDBusConnection::sessionBus();
}

void Print(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& why) {
  std::fprintf(stderr, "desktop_bus: %s\n", why.toUtf8().constData());
  std::exit(1);
}

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  const QDBusMessage reply = Bus().call(call, QDBus::Block, kTimeout);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    Fail(method + QStringLiteral(" on ") + service + path + QStringLiteral(": ") +
         reply.errorMessage());
  }
  return reply;
}

QVariant Property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
  const QDBusMessage reply =
      Call(service, path, kProperties, QStringLiteral("Get"), {interface, name});
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Answers Properties.Get and GetAll from a table, and introspection for them.
QDBusMessage PropertyReply(const QDBusMessage& message, const QString& interface,
                           const QVariantMap& properties) {
  const QVariantList arguments = message.arguments();
  if (message.member() == QLatin1String("GetAll")) return message.createReply(properties);
  const QString name = arguments.value(1).toString();
  if (arguments.value(0).toString() != interface || !properties.contains(name)) {
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                    name);
  }
  return message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
}

// The notification area: a watcher with one host, which records the items that register.
class Watcher : public QDBusVirtualObject {
 public:
  QString introspect(const QString& /*path*/) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierHostRegistered\"/>"
        "</interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QDBusMessage reply;
    if (message.interface() == kProperties) {
      reply = PropertyReply(message, kWatcherService,
                            {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                             {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                             {QStringLiteral("ProtocolVersion"), 0}});
    } else if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
      // An item names its service, or only its path on the caller's own connection.
      QString item = message.arguments().value(0).toString();
      if (item.startsWith(QLatin1Char('/'))) item = message.service();
      items_ << item;
      Print(QStringLiteral("item ") + item);
      reply = message.createReply();
    } else if (message.member() == QLatin1String("RegisterStatusNotifierHost")) {
      reply = message.createReply();
    } else {
      return false;
    }
    connection.send(reply);
    return true;
  }

 private:
  QStringList items_;
};

// The accessibility bus is the session bus itself; the registry records who joins.
class A11yBus : public QDBusVirtualObject {
 public:
  QString introspect(const QString& /*path*/) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QDBusMessage reply;
    if (message.interface() == kProperties) {
      reply = PropertyReply(
          message, QStringLiteral("org.a11y.Status"),
          {{QStringLiteral("IsEnabled"), true}, {QStringLiteral("ScreenReaderEnabled"), true}});
    } else if (message.member() == QLatin1String("GetAddress")) {
      reply = message.createReply(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")));
    } else if (message.member() == QLatin1String("Embed")) {
      Print(QStringLiteral("app ") + message.service());
      QDBusArgument root;
      root.beginStructure();
      root << connection.baseService() << QDBusObjectPath(kRootPath);
      root.endStructure();
      reply = message.createReply(QVariant::fromValue(root));
    } else if (message.member() == QLatin1String("Unembed") ||
               message.member() == QLatin1String("RegisterEvent") ||
               message.member() == QLatin1String("DeregisterEvent")) {
      reply = message.createReply();
    } else if (message.member() == QLatin1String("GetRegisteredEvents")) {
      QDBusArgument none;
      none.beginArray(QMetaType::fromType<QString>());
      none.endArray();
      reply = message.createReply(QVariant::fromValue(none));
    } else {
      return false;
    }
    connection.send(reply);
    return true;
  }
};

int Serve(const QString& service, const QString& path, QDBusVirtualObject* object,
          const QStringList& extraNames = {}) {
  if (!Bus().isConnected()) Fail(QStringLiteral("no session bus"));
  if (!Bus().registerVirtualObject(path, object, QDBusConnection::SubPath)) {
    Fail(QStringLiteral("cannot serve ") + path);
  }
  for (const QString& name : QStringList(service) + extraNames) {
    if (!Bus().registerService(name)) Fail(QStringLiteral("cannot own ") + name);
  }
  Print(QStringLiteral("ready"));
  return QCoreApplication::exec();
}

// ---- the item and its menu

struct Picture {
  int width = 0, height = 0;
  QByteArray data;
};

QList<Picture> Pictures(const QDBusArgument& argument) {
  QList<Picture> pictures;
  argument.beginArray();
  while (!argument.atEnd()) {
    Picture picture;
    argument.beginStructure();
    argument >> picture.width >> picture.height >> picture.data;
    argument.endStructure();
    pictures << picture;
  }
  argument.endArray();
  return pictures;
}

QString ToolTipTitle(const QDBusArgument& argument) {
  QString icon, title, text;
  argument.beginStructure();
  argument >> icon;
  Pictures(argument);
  argument >> title >> text;
  argument.endStructure();
  return title;
}

struct MenuEntry {
  int id = 0;
  QString label;
};

void ReadLayout(const QDBusArgument& argument, QList<MenuEntry>& entries) {
  int id = 0;
  QVariantMap properties;
  argument.beginStructure();
  argument >> id >> properties;
  if (properties.value(QStringLiteral("visible"), true).toBool() &&
      properties.contains(QStringLiteral("label"))) {
    entries << MenuEntry{id, properties.value(QStringLiteral("label")).toString()};
  }
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    ReadLayout(child.variant().value<QDBusArgument>(), entries);
  }
  argument.endArray();
  argument.endStructure();
}

QList<MenuEntry> Menu(const QString& item) {
  const QString path = Property(item, kItemPath, kItemInterface, QStringLiteral("Menu"))
                           .value<QDBusObjectPath>()
                           .path();
  if (path.isEmpty() || path == QLatin1String("/NO_DBUSMENU")) Fail(QStringLiteral("no menu"));
  Call(item, path, kMenuInterface, QStringLiteral("AboutToShow"), {0});
  const QDBusMessage layout =
      Call(item, path, kMenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
  QList<MenuEntry> entries;
  ReadLayout(layout.arguments().value(1).value<QDBusArgument>(), entries);
  return entries;
}

int ClickMenu(const QString& item, const QString& label) {
  const QString path = Property(item, kItemPath, kItemInterface, QStringLiteral("Menu"))
                           .value<QDBusObjectPath>()
                           .path();
  for (const MenuEntry& entry : Menu(item)) {
    if (entry.label != label) continue;
    Call(item, path, kMenuInterface, QStringLiteral("Event"),
         {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
          static_cast<uint>(QDateTime::currentSecsSinceEpoch())});
    return 0;
  }
  Fail(QStringLiteral("no menu item ") + label);
}

// ---- accessibility

struct Accessible {
  QString service, path;
};

QList<Accessible> Children(const Accessible& node) {
  const QDBusMessage reply =
      Call(node.service, node.path, kAccessible, QStringLiteral("GetChildren"));
  const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
  QList<Accessible> children;
  list.beginArray();
  while (!list.atEnd()) {
    Accessible child;
    QDBusObjectPath path;
    list.beginStructure();
    list >> child.service >> path;
    list.endStructure();
    child.path = path.path();
    children << child;
  }
  list.endArray();
  return children;
}

QString Name(const Accessible& node) {
  return Property(node.service, node.path, kAccessible, QStringLiteral("Name")).toString();
}

QString Role(const Accessible& node) {
  return Call(node.service, node.path, kAccessible, QStringLiteral("GetRoleName"))
      .arguments()
      .value(0)
      .toString();
}

// The state bits of AT-SPI: ENABLED 8, SHOWING 25.
bool HasState(const Accessible& node, int bit) {
  const QDBusMessage reply = Call(node.service, node.path, kAccessible, QStringLiteral("GetState"));
  const QDBusArgument words = reply.arguments().value(0).value<QDBusArgument>();
  QList<uint> states;
  words >> states;
  return states.size() > bit / 32 && (states[bit / 32] & (1u << (bit % 32))) != 0;
}

std::optional<Accessible> Window(const QString& app, const QString& name) {
  for (const Accessible& window : Children({app, kRootPath})) {
    if (Name(window) == name) return window;
  }
  return std::nullopt;
}

// Depth first through the window's tree: the control of that role with that name or number.
std::optional<Accessible> Find(const Accessible& node, const QString& role, const QString& name,
                               int& count) {
  for (const Accessible& child : Children(node)) {
    if (Role(child) == role) {
      ++count;
      const bool wanted = name.startsWith(QLatin1Char('#'))
                              ? QStringView(name).mid(1).toInt() == count
                              : Name(child) == name;
      if (wanted) return child;
    }
    if (auto found = Find(child, role, name, count)) return found;
  }
  return std::nullopt;
}

void PrintTree(const Accessible& node, int depth) {
  for (const Accessible& child : Children(node)) {
    Print(QString(depth * 2, QLatin1Char(' ')) + Role(child) + QStringLiteral(": ") + Name(child));
    PrintTree(child, depth + 1);
  }
}

Accessible Control(const QStringList& arguments) {
  const auto window = Window(arguments[0], arguments[1]);
  if (!window) Fail(QStringLiteral("no window ") + arguments[1]);
  int count = 0;
  const auto control = Find(*window, arguments[2], arguments[3], count);
  if (!control) Fail(QStringLiteral("no ") + arguments[2] + QStringLiteral(" ") + arguments[3]);
  return *control;
}

int Run(const QStringList& arguments) {
  const QString command = arguments.value(0);
  const QStringList rest = arguments.mid(1);
  const QString item = rest.value(0);
  if (command == QLatin1String("watcher")) {
    return Serve(kWatcherService, kWatcherPath, new Watcher);
  }
  if (command == QLatin1String("a11y")) {
    return Serve(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y"), new A11yBus,
                 {QStringLiteral("org.a11y.atspi.Registry")});
  }
  if (command == QLatin1String("tooltip") && rest.size() == 1) {
    Print(ToolTipTitle(Property(item, kItemPath, kItemInterface, QStringLiteral("ToolTip"))
                           .value<QDBusArgument>()));
    return 0;
  }
  if (command == QLatin1String("status") && rest.size() == 1) {
    Print(Property(item, kItemPath, kItemInterface, QStringLiteral("Status")).toString());
    return 0;
  }
  if (command == QLatin1String("icon") && rest.size() == 1) {
    QStringList sizes;
    const QList<Picture> pictures =
        Pictures(Property(item, kItemPath, kItemInterface, QStringLiteral("IconPixmap"))
                     .value<QDBusArgument>());
    for (const Picture& picture : pictures) {
      if (picture.width <= 0 || picture.data.size() != 4 * picture.width * picture.height) {
        Fail(QStringLiteral("a picture whose size does not match its data"));
      }
      sizes << QStringLiteral("%1x%2").arg(picture.width).arg(picture.height);
    }
    Print(sizes.join(QLatin1Char(' ')));
    return pictures.isEmpty() ? 1 : 0;
  }
  if (command == QLatin1String("call") && rest.size() == 2) {
    Call(item, kItemPath, kItemInterface, rest[1], {0, 0});
    return 0;
  }
  if (command == QLatin1String("menu") && rest.size() == 1) {
    for (const MenuEntry& entry : Menu(item))
      Print(entry.label);
    return 0;
  }
  if (command == QLatin1String("click") && rest.size() == 2) return ClickMenu(item, rest[1]);
  if (command == QLatin1String("windows") && rest.size() == 1) {
    for (const Accessible& window : Children({rest[0], kRootPath})) {
      if (HasState(window, 25)) Print(Name(window));
    }
    return 0;
  }
  if (command == QLatin1String("tree") && rest.size() == 2) {
    const auto window = Window(rest[0], rest[1]);
    if (!window) Fail(QStringLiteral("no window ") + rest[1]);
    PrintTree(*window, 0);
    return 0;
  }
  if (command == QLatin1String("state") && rest.size() == 4) {
    Print(HasState(Control(rest), 8) ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    return 0;
  }
  if (command == QLatin1String("press") && rest.size() == 4) {
    const Accessible control = Control(rest);
    Call(control.service, control.path, QStringLiteral("org.a11y.atspi.Action"),
         QStringLiteral("DoAction"), {0});
    return 0;
  }
  if (command == QLatin1String("text") && rest.size() == 5) {
    const Accessible control = Control(rest);
    Call(control.service, control.path, QStringLiteral("org.a11y.atspi.EditableText"),
         QStringLiteral("SetTextContents"), {rest[4]});
    return 0;
  }
  Fail(QStringLiteral("unknown command; see the head of desktop_bus.cpp"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return Run(QCoreApplication::arguments().mid(1));
}
