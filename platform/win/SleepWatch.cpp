// The login manager's sleep lock on the system bus: a "delay" lock (Inhibit answers with a file
// descriptor; closing it lets go) and the signal PrepareForSleep, true before a suspend and false
// after the machine woke. Only signals from the owner of the login manager's name count.
#include <fcntl.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>

#include "platform/base/QtStrings.h"
#include "platform/base/SysUtils.h"
#include "platform/win/Power.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

class LogindClient : public QObject {
  Q_OBJECT

 public:
  explicit LogindClient(QObject* parent) : QObject(parent) {
    QDBusConnection::systemBus().connect(kService, kPath, kManager,
                                         QStringLiteral("PrepareForSleep"), this,
                                         SLOT(PrepareForSleep(bool)));
  }

  void Hold(const QString& who, const QString& why, std::function<void()> aboutToSleep,
            std::function<void()> woken) {
    who_ = who;
    why_ = why;
    aboutToSleep_ = std::move(aboutToSleep);
    woken_ = std::move(woken);
    wanted_ = true;
    Take();
  }

  void Release() {
    wanted_ = false;
    aboutToSleep_ = nullptr;
    woken_ = nullptr;
    lock_ = FileHandle();
  }

 private slots:
  void PrepareForSleep(bool sleeping) {
    sleeping_ = sleeping;
    if (!wanted_) return;
    if (sleeping) {
      // The machine waits for the lock: it goes once the function has run, whatever it did.
      struct LetGo {
        FileHandle& lock;
        ~LetGo() { lock = FileHandle(); }
      } letGo{lock_};
      const std::function<void()> aboutToSleep = aboutToSleep_;
      if (aboutToSleep) aboutToSleep();
      return;
    }
    const std::function<void()> woken = woken_;
    if (woken) woken();
    Take();
  }

 private:
  // Asks for the lock unless it is held, asked for, or the machine is on its way to sleep.
  void Take() {
    if (!wanted_ || sleeping_ || lock_.Valid() || asking_) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who_ << why_ << QStringLiteral("delay");
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
              const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
              finished->deleteLater();
              asking_ = false;
              // A lock not wanted any more goes with the reply, which closes its descriptor.
              if (!reply.isValid() || !wanted_ || sleeping_) return;
              lock_ = FileHandle(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
            });
  }

  QString who_, why_;
  std::function<void()> aboutToSleep_, woken_;
  bool wanted_ = false;
  bool sleeping_ = false;
  bool asking_ = false;
  FileHandle lock_;
};

class LogindSleepWatch : public SleepWatch {
 public:
  ~LogindSleepWatch() override { delete client_; }

  void Hold(const std::string& who, const std::string& why, std::function<void()> aboutToSleep,
            std::function<void()> woken) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!client_ && (!app || !QDBusConnection::systemBus().isConnected())) return;
    if (!client_) client_ = new LogindClient(app);
    client_->Hold(ToQ(who), ToQ(why), std::move(aboutToSleep), std::move(woken));
  }

  void Release() override {
    if (client_) client_->Release();
  }

 private:
  // A child of the application, so that it goes with the application when that goes first.
  QPointer<LogindClient> client_;
};

}  // namespace

std::unique_ptr<SleepWatch> MakeLogindSleepWatch() {
  return std::make_unique<LogindSleepWatch>();
}

}  // namespace platform

#include "SleepWatch.moc"
