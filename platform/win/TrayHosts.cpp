/*
 * Tracks two kinds of notification area and reports when either appears or goes away. The first is
 * a StatusNotifier host registered with the watcher on the session bus; the second is an XEmbed
 * tray owning the X screen's tray selection. Each part asks once in its constructor, then follows
 * bus signals or X events, keeps its own state (host, owner) and calls the same function on a
 * change. TrayHosts defers that function to a later turn of the event loop, and its getters read
 * the two states directly.
 */
#include "platform/win/TrayHosts.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>

namespace platform {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A desktop that does not answer within this time has no usable notification area.
constexpr int kBusTimeout = 2000;

// A fresh Properties.Get call for the watcher's IsStatusNotifierHostRegistered property, sent at
// start and again after each change.
QDBusMessage HostQuestion() {
  QDBusMessage question = QDBusMessage::createMethodCall(
      kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  question.setArguments({kWatcher, QStringLiteral("IsStatusNotifierHostRegistered")});
  return question;
}

// An error reply or a timeout counts as no host, as does a reply without arguments, since value(0)
// is then an empty variant.
bool HostAnswer(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage &&
         reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

}  // namespace

// The watcher's name on the session bus and its host property. Its two host signals and every
// change of the name's owner start one asynchronous question; the answer may change the state.
struct TrayHosts::StatusNotifier {
  explicit StatusNotifier(std::function<void()> changed) : changed(std::move(changed)) {
    // Without a session bus nothing is watched and host stays false.
    if (!bus.isConnected()) return;
    // With the default interval of 0, several signals in one turn of the event loop restart the
    // same timer and cost a single question.
    recheck.setSingleShot(true);
    QObject::connect(&recheck, &QTimer::timeout, [this] { Ask(); });
    names = std::make_unique<QDBusServiceWatcher>(kWatcher, bus,
                                                  QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(names.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                     [this] { recheck.start(); });
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
      bus.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), &recheck, SLOT(start()));
    }
    // Asked blocking, for at most kBusTimeout ms, so that StatusNotifierHost is right once the
    // constructor returns; a watcher not on the bus skips the wait and leaves host false.
    if (bus.interface()->isServiceRegistered(kWatcher)) {
      host = HostAnswer(bus.call(HostQuestion(), QDBus::Block, kBusTimeout));
    }
  }

  void Ask() {
    // The pending watcher has no parent; deleteLater frees it after its signal. changed runs only
    // when the answer differs from the last known one.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(HostQuestion(), kBusTimeout));
    QObject::connect(pending, &QDBusPendingCallWatcher::finished,
                     [this](QDBusPendingCallWatcher* call) {
                       call->deleteLater();
                       const bool now = HostAnswer(call->reply());
                       if (now == host) return;
                       host = now;
                       changed();
                     });
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  std::function<void()> changed;
  std::unique_ptr<QDBusServiceWatcher> names;
  QTimer recheck;
  bool host = false;
};

// The owner of the X screen's tray selection. A new tray announces itself with a MANAGER message
// to the root window; the owner's window going away ends it.
struct TrayHosts::XEmbed : QAbstractNativeEventFilter {
  explicit XEmbed(std::function<void()> changed) : changed(std::move(changed)) {
    // Without an X11 connection no filter is installed and owner stays XCB_NONE, so XEmbedTray
    // reports false.
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Platforms other than xcb may offer the interface without a connection (offscreen does).
    if (!x11 || !x11->connection()) return;
    connection = x11->connection();
    const int screen = ScreenNumber();
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen named in $DISPLAY; a number beyond the last screen leaves connection
    // null, so the destructor removes no filter.
    for (int i = 0; i < screen && roots.rem > 0; ++i)
      xcb_screen_next(&roots);
    if (roots.rem == 0) {
      connection = nullptr;
      return;
    }
    root = roots.data->root;
    // The name carries the screen number, e.g. _NET_SYSTEM_TRAY_S0 for screen 0.
    selection = Atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    manager = Atom("MANAGER");
    // The structure-notify mask on the root window lets this connection receive the MANAGER
    // messages sent there.
    AddEventMask(root);
    Follow(SelectionOwner());
    qGuiApp->installNativeEventFilter(this);
  }

  ~XEmbed() override {
    if (connection && qGuiApp) qGuiApp->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client, as MANAGER messages are; masking it keeps
    // them from being skipped.
    const int kind = event->response_type & ~0x80;
    if (kind == XCB_CLIENT_MESSAGE) {
      const auto* announcement = reinterpret_cast<const xcb_client_message_event_t*>(event);
      // In the message, data32[1] is the selection and data32[2] the new owner's window.
      if (announcement->type == manager && announcement->format == 32 &&
          announcement->data.data32[1] == selection) {
        Follow(announcement->data.data32[2]);
      }
    } else if (kind == XCB_DESTROY_NOTIFY && owner != XCB_NONE) {
      if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == owner) {
        // The selection is read again rather than assumed empty, since a new tray may already own
        // it.
        Follow(SelectionOwner());
      }
    }
    return false;  // Qt handles every event as before
  }

  // The screen of $DISPLAY (":1.0" is screen 0 of display 1).
  static int ScreenNumber() {
    // Traced: "host.example:10.2" gives colon 12, dot 15, screen 2; ":1" has no dot after the
    // colon, so screen 0, as with no $DISPLAY.
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const std::string text(display);
    const auto colon = text.rfind(':');
    const auto dot = text.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
  }

  xcb_atom_t Atom(const std::string& name) const {
    // With only_if_exists 0 the atom is created when missing; a failed reply yields XCB_NONE. xcb
    // allocates replies with malloc, so free releases them.
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  xcb_window_t SelectionOwner() const {
    const auto cookie = xcb_get_selection_owner(connection, selection);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const xcb_window_t window = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return window;
  }

  // Adds structure events of the window to what this connection (Qt's own) already asks for.
  void AddEventMask(xcb_window_t window) const {
    const auto cookie = xcb_get_window_attributes(connection, window);
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, cookie, nullptr);
    if (!reply) return;
    // The mask is added to what the connection already asks for on that window, so Qt keeps the
    // events it selected.
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(reply);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
  }

  void Follow(xcb_window_t window) {
    // changed runs only when a tray appears or vanishes: moving from one owner window to another
    // is not reported.
    const bool had = owner != XCB_NONE;
    owner = window;
    if (owner != XCB_NONE) AddEventMask(owner);
    if (had != (owner != XCB_NONE)) changed();
  }

  std::function<void()> changed;
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_atom_t selection = XCB_NONE;
  xcb_atom_t manager = XCB_NONE;
  xcb_window_t owner = XCB_NONE;
};

TrayHosts::TrayHosts(std::function<void()> changed) : context_(std::make_unique<QObject>()) {
  // Reported through the event loop, never from inside Qt's event handling.
  auto later = [context = context_.get(), changed = std::move(changed)] {
    QTimer::singleShot(0, context, changed);
  };
  // Both parts get their own copy of the deferring function.
  statusNotifier_ = std::make_unique<StatusNotifier>(later);
  xembed_ = std::make_unique<XEmbed>(later);
}

TrayHosts::~TrayHosts() = default;

bool TrayHosts::StatusNotifierHost() const {
  return statusNotifier_->host;
}

bool TrayHosts::XEmbedTray() const {
  return xembed_->owner != XCB_NONE;
}

}  // namespace platform
