// Desktop notifications over the freedesktop notification service on the session bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/QtStrings.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Sends the notifications and hears of their clicks. Only signals from the owner of the service's
// name reach it. It lives as a child of the Qt application, so it goes with the application.
class NotificationClient : public QObject {
  Q_OBJECT

 public:
  explicit NotificationClient(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
  }

  // Returns the number by which Close withdraws the notification. The service names it only in
  // its answer, which comes later. With actions, the service is first asked whether it shows
  // buttons (once a run).
  unsigned Show(const QString& title, const QString& body, std::function<void()> onClick,
                std::vector<NotificationAction> actions) {
    const unsigned number = ++lastNumber_;
    waiting_.insert(number);
    const bool withActions = !actions.empty();
    auto send = [this, number, title, body, onClick = std::move(onClick),
                 actions = std::move(actions)]() mutable {
      Send(number, title, body, std::move(onClick),
           showsButtons_ ? std::move(actions) : std::vector<NotificationAction>{});
    };
    if (!withActions && !askingCapabilities_) {
      send();
    } else {
      waitingForCapabilities_.push_back(std::move(send));
      AskCapabilities();
    }
    return number;
  }

  void Send(unsigned number, const QString& title, const QString& body,
            std::function<void()> onClick, std::vector<NotificationAction> actions) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Critical urgency: the notification stays until the user closes it (no expiry either).
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar{2})}};
    QStringList keys{QStringLiteral("default"), title};
    for (const NotificationAction& action : actions)
      keys << ToQ(action.key) << ToQ(action.label);
    // A button's click leaves the notification in place; the program withdraws it.
    if (!actions.empty()) hints.insert(QStringLiteral("resident"), true);
    call << QCoreApplication::applicationName() << uint{0} << QCoreApplication::applicationName()
         << title << body << keys << hints << 0;
    // Asynchronous: the caller may keep the GUI thread busy, and no answer must hold it up.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, number, onClick = std::move(onClick),
             actions = std::move(actions)](QDBusPendingCallWatcher* finished) {
              const QDBusPendingReply<uint> reply = *finished;
              finished->deleteLater();
              waiting_.erase(number);
              const bool closeNow = closeWhenNamed_.erase(number) != 0;
              const std::optional<uint> id =
                  reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt;
              // A click may be heard before the answer that names the notification.
              const bool clickedEarly = id && earlyClicks_.erase(*id) != 0;
              // Clicks on numbers that no answer named by now were never ours.
              if (waiting_.empty()) earlyClicks_.clear();
              if (!id) return;
              if (closeNow) {
                SendClose(*id);
                return;
              }
              if (clickedEarly) {
                if (onClick) onClick();
                return;
              }
              clicks_[*id] = onClick;
              if (!actions.empty()) actions_[*id] = actions;
              ids_[number] = *id;
            });
  }

  void Close(unsigned number) {
    if (waiting_.count(number) != 0) {
      closeWhenNamed_.insert(number);
      return;
    }
    const auto it = ids_.find(number);
    if (it == ids_.end()) return;
    const uint id = it->second;
    ids_.erase(it);
    clicks_.erase(id);
    actions_.erase(id);
    SendClose(id);
  }

 private slots:
  void ActionInvoked(uint id, const QString& action) {
    if (action != QStringLiteral("default")) {
      RunAction(id, action);
      return;
    }
    const auto it = clicks_.find(id);
    if (it == clicks_.end()) {
      // Only an answer still to come can name it; any other is not one of ours.
      if (!waiting_.empty() && earlyClicks_.size() < kMostEarlyClicks) earlyClicks_.insert(id);
      return;
    }
    const std::function<void()> onClick = std::move(it->second);
    clicks_.erase(it);
    if (onClick) onClick();
  }
  void NotificationClosed(uint id, uint /*reason*/) {
    clicks_.erase(id);
    actions_.erase(id);
    earlyClicks_.erase(id);
    std::erase_if(ids_, [id](const auto& entry) { return entry.second == id; });
  }

 private:
  void RunAction(uint id, const QString& key) {
    const auto it = actions_.find(id);
    if (it == actions_.end()) return;
    for (const NotificationAction& action : it->second) {
      if (ToQ(action.key) != key || !action.run) continue;
      // A copy: the action may withdraw the notification, and its functions with it.
      const std::function<void()> run = action.run;
      run();
      return;
    }
  }

  // Whether the service shows buttons: "actions" among its capabilities. Asked once; the
  // notifications shown meanwhile wait for the answer, in order.
  void AskCapabilities() {
    if (askingCapabilities_ || capabilitiesKnown_) {
      if (capabilitiesKnown_) RunWaiting();
      return;
    }
    askingCapabilities_ = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
              const QDBusPendingReply<QStringList> reply = *finished;
              finished->deleteLater();
              showsButtons_ = reply.isValid() && reply.value().contains(QStringLiteral("actions"));
              capabilitiesKnown_ = true;
              askingCapabilities_ = false;
              RunWaiting();
            });
  }
  void RunWaiting() {
    auto waiting = std::exchange(waitingForCapabilities_, {});
    for (auto& send : waiting)
      send();
  }

  static void SendClose(uint id) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
  }

  static constexpr std::size_t kMostEarlyClicks = 16;
  std::map<uint, std::function<void()>> clicks_;
  std::map<uint, std::vector<NotificationAction>> actions_;
  bool askingCapabilities_ = false;
  bool capabilitiesKnown_ = false;
  bool showsButtons_ = false;
  std::vector<std::function<void()>> waitingForCapabilities_;
  std::set<uint> earlyClicks_;  // clicks on notifications whose number had not come yet
  unsigned lastNumber_ = 0;
  std::set<unsigned> waiting_;         // shown, the service's answer not yet in
  std::set<unsigned> closeWhenNamed_;  // withdrawn before the service named them
  std::map<unsigned, uint> ids_;       // the service's number of each notification still shown
};

class DBusNotifications : public Notifications {
 public:
  unsigned Show(const std::string& title, const std::string& body, std::function<void()> onClick,
                std::vector<NotificationAction> actions) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QDBusConnection::sessionBus().isConnected()) return 0;
    if (!client_) client_ = new NotificationClient(app);
    return client_->Show(ToQ(title), ToQ(body), std::move(onClick), std::move(actions));
  }

  void Close(unsigned number) override {
    if (client_ && number != 0) client_->Close(number);
  }

 private:
  QPointer<NotificationClient> client_;
};

}  // namespace

std::unique_ptr<Notifications> MakeDesktopNotifications() {
  return std::make_unique<DBusNotifications>();
}

}  // namespace platform

#include "DesktopNotifications.moc"
