// The real system services: the local clock, Qt message boxes and file dialogs, the desktop's
// associated applications, the notification area and the sound output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <map>
#include <optional>

#include "platform/base/QtStrings.h"
#include "platform/base/SysUtils.h"
#include "platform/win/Icons.h"
#include "platform/win/Power.h"
#include "platform/win/Services.h"
#include "platform/win/TitleBar.h"
#include "platform/win/TrayHosts.h"

namespace platform {

std::unique_ptr<Media> MakeSdlMedia();
std::unique_ptr<Notifications> MakeDesktopNotifications();

namespace {

class LocalClock : public Clock {
 public:
  SYSTEMTIME LocalTime() override {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return SYSTEMTIME{static_cast<WORD>(date.year()),          static_cast<WORD>(date.month()),
                      static_cast<WORD>(date.dayOfWeek() % 7), static_cast<WORD>(date.day()),
                      static_cast<WORD>(time.hour()),          static_cast<WORD>(time.minute()),
                      static_cast<WORD>(time.second()),        static_cast<WORD>(time.msec())};
  }
  std::int64_t RealMilliseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
  std::uint64_t BootMilliseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  }
  void Sleep(unsigned milliseconds) override { QThread::msleep(milliseconds); }
};

class QtMessageBoxes : public MessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned flags) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
      case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
      case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
      case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
      case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
      default:
        break;
    }
    if ((flags & 0x0F) == MB_YESNO) {
      QMessageBox box(icon, ToQ(caption), ToQ(text), QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    QMessageBox box(icon, ToQ(caption), ToQ(text), QMessageBox::Ok);
    // As wide as its title needs, so that the window manager does not cut it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
    box.exec();
    return IDOK;
  }
};

// Reads the errno a started child reports before it gives up; 0 when the pipe closes without one,
// which happens when the program replaced the child.
int ChildError(int readEnd) {
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(readEnd, &error, sizeof error);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
  }
}

// Starts the program in `file` as a grandchild in a session of its own, in the working folder, so
// that it outlives this program and is not left a zombie. Between fork and exec only
// async-signal-safe calls run.
bool StartDetached(int file, const std::string& directory) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const FileHandle readEnd(pipeEnds[0]);
  FileHandle writeEnd(pipeEnds[1]);
  char name[] = "updater";
  char* const argv[] = {name, nullptr};
  const char* folder = directory.c_str();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    if (::chdir(folder) != 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t ignored = ::write(writeEnd.Get(), &error, sizeof error);
      ::_exit(127);
    }
    // A script's interpreter opens the file through /proc/self/fd, so it must stay open.
    ::fcntl(file, F_SETFD, 0);
    ::fexecve(file, argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(writeEnd.Get(), &error, sizeof error);
    ::_exit(127);
  }
  // Only the child's copy may remain, so that the pipe closes when the program replaces it.
  writeEnd = FileHandle();
  if (child < 0) return false;
  const int error = ChildError(readEnd.Get());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return error == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class DesktopShell : public Shell {
 public:
  bool Execute(const std::string& verb, const std::string& file, const std::string& /*parameters*/,
               const std::string& directory, int /*showCmd*/) override {
    if (verb != "open" || file.empty()) return false;
    const QString workingFolder = directory.empty() ? QDir::currentPath() : ToQ(directory);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {ToQ(file)}, workingFolder);
  }

  bool StartProgram(int file, const std::string& directory) override {
    return StartDetached(file, directory);
  }
};

// Notification-area icons over QSystemTrayIcon. Mouse activity reaches the icon's window as the
// shell's notification: a click as a left press and release, the context request as a right
// press and release, a double click and the middle button as themselves.
//
// Qt decides once per process, when it makes the first icon, between a StatusNotifierItem (a
// watcher reports a registered host) and XEmbed; it never reconsiders. So an icon is made only
// once the desktop offers a notification area, and until then its record waits here.
//
// Before the event loop runs, the desktop is asked with the loop's first turn instead: the
// program's first window goes up without waiting on the session bus and the X server. Until the
// answer, Available is false and icons wait; the watcher hears the answer.
class DesktopNotifyArea : public NotifyArea {
 public:
  DesktopNotifyArea() {
    look_.setSingleShot(true);
    look_.setInterval(0);
    QObject::connect(&look_, &QTimer::timeout, [this] {
      if (hosts_ || !Wanted()) return;
      Follow();
      HostsChanged();
    });
  }

  bool Notify(unsigned message, const NOTIFYICONDATA& data) override {
    const auto key = std::make_pair(data.hWnd, data.uID);
    if (message == NIM_DELETE) {
      icons_.erase(key);
      ReleaseUnusedHosts();
      return true;
    }
    auto it = icons_.find(key);
    if (message == NIM_ADD) {
      if (it != icons_.end()) return false;
      it = icons_.emplace(key, Entry{}).first;
    } else if (message != NIM_MODIFY || it == icons_.end()) {
      return false;
    }
    Entry& entry = it->second;
    entry.data = data;
    if (entry.icon) {
      Apply(entry);
    } else if (Available()) {
      Place(entry);
    }
    return true;
  }

  bool Available() override {
    const TrayHosts* hosts = Hosts();
    return hosts && (hosts->StatusNotifierHost() || hosts->XEmbedTray());
  }

  void WatchAvailability(std::function<void()> changed) override {
    changed_ = std::move(changed);
    if (changed_) {
      Hosts();
    } else {
      ReleaseUnusedHosts();
    }
  }

  void SetMenu(HWND wnd, UINT id, QMenu* menu) override {
    const auto it = icons_.find(std::make_pair(wnd, id));
    if (it == icons_.end()) return;
    it->second.menu = menu;
    if (it->second.icon && statusNotifier_) it->second.icon->setContextMenu(menu);
  }

 private:
  struct Entry {
    NOTIFYICONDATA data{};
    QMenu* menu = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon;
    std::optional<HICON> picture;  // the handle last shown
  };

  // The hosts, followed from the first question on; none yet while the answer waits for the
  // event loop.
  TrayHosts* Hosts() {
    if (!hosts_ && QThread::currentThread()->loopLevel() > 0) {
      Follow();
    } else if (!hosts_ && !look_.isActive()) {
      look_.start();
    }
    return hosts_.get();
  }

  void Follow() {
    hosts_ = std::make_unique<TrayHosts>([this] { HostsChanged(); });
  }

  // An icon or a watcher needs the hosts followed.
  bool Wanted() const { return !icons_.empty() || changed_; }

  // With no icon and no one watching, the bus and X11 watches end while Qt still runs.
  void ReleaseUnusedHosts() {
    if (!Wanted()) hosts_.reset();
  }

  void HostsChanged() {
    if (Available()) {
      for (auto& [key, entry] : icons_) {
        if (!entry.icon) Place(entry);
      }
    }
    if (changed_) changed_();
  }

  void Place(Entry& entry) {
    if (!placed_) {
      placed_ = true;
      statusNotifier_ = hosts_->StatusNotifierHost();
    }
    entry.icon = std::make_unique<QSystemTrayIcon>();
    Connect(*entry.icon, entry.data.hWnd, entry.data.uID, entry.data.uCallbackMessage);
    // A StatusNotifierItem host draws the menu itself from the exported copy. On XEmbed the
    // program opens its popup on the right-button press, so Qt must not open one as well.
    if (statusNotifier_ && entry.menu) entry.icon->setContextMenu(entry.menu);
    Apply(entry);
    entry.icon->show();
  }

  // A new picture makes the tray host redraw the icon, so the picture goes to the desktop only
  // when it changed; a countdown changes the tooltip every second and the picture never.
  static void Apply(Entry& entry) {
    const NOTIFYICONDATA& data = entry.data;
    if ((data.uFlags & NIF_ICON) && entry.picture != data.hIcon) {
      entry.icon->setIcon(IconImage(data.hIcon));
      entry.picture = data.hIcon;
    }
    entry.icon->setToolTip((data.uFlags & NIF_TIP) ? QString::fromUtf8(data.szTip) : QString());
  }

  static void Connect(QSystemTrayIcon& icon, HWND wnd, UINT id, UINT callback) {
    const auto post = [wnd, id, callback](UINT mouse) {
      PostMessageA(wnd, callback, id, static_cast<LPARAM>(mouse));
    };
    QObject::connect(&icon, &QSystemTrayIcon::activated,
                     [post](QSystemTrayIcon::ActivationReason reason) {
                       switch (reason) {
                         case QSystemTrayIcon::Trigger:
                           post(WM_LBUTTONDOWN);
                           post(WM_LBUTTONUP);
                           break;
                         case QSystemTrayIcon::Context:
                           post(WM_RBUTTONDOWN);
                           post(WM_RBUTTONUP);
                           break;
                         case QSystemTrayIcon::DoubleClick:
                           post(WM_LBUTTONDBLCLK);
                           break;
                         case QSystemTrayIcon::MiddleClick:
                           post(WM_MBUTTONDOWN);
                           post(WM_MBUTTONUP);
                           break;
                         default:
                           break;
                       }
                     });
  }

  std::map<std::pair<HWND, UINT>, Entry> icons_;
  std::unique_ptr<TrayHosts> hosts_;
  QTimer look_;  // the look that waits for the event loop
  std::function<void()> changed_;
  bool placed_ = false;
  bool statusNotifier_ = false;  // Qt's choice for every icon of this process
};

// A file pattern whose letters match either case ("*.mp3" gives "*.[mM][pP]3"): the desktop's
// own dialogs may compare names case-sensitively.
QString AnyCase(const QString& pattern) {
  QString any;
  for (const QChar c : pattern) {
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      any += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    } else {
      any += c;
    }
  }
  return any;
}

// Builds a Qt name filter list from "name|pattern|name|pattern"; the dialog shows the names only.
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      pattern = AnyCase(pattern.trimmed());
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

// The position (from 1) of the chosen filter, which the dialog may name with or without its
// patterns.
int FilterPosition(const QStringList& filters, const QString& chosen) {
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (filters[i] == chosen || filters[i].startsWith(chosen + QStringLiteral(" ("))) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

class DesktopFileDialog : public FileDialog {
 public:
  bool Execute(OpenDialogRequest& request) override {
    QFileDialog dialog(nullptr, ToQ(request.title));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = NameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.fileName.empty()) dialog.selectFile(ToQ(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.fileName = FromQ(dialog.selectedFiles().first());
    request.filterIndex = FilterPosition(filters, dialog.selectedNameFilter());
    return true;
  }
};

}  // namespace

ServiceSet RealServices() {
  ServiceSet set;
  set.clock = std::make_unique<LocalClock>();
  set.messageBoxes = std::make_unique<QtMessageBoxes>();
  set.shell = std::make_unique<DesktopShell>();
  set.notifyArea = std::make_unique<DesktopNotifyArea>();
  set.media = MakeSdlMedia();
  set.notifications = MakeDesktopNotifications();
  set.fileDialog = std::make_unique<DesktopFileDialog>();
  set.wakeAlarm = MakeRealWakeAlarm();
  set.sleepWatch = MakeLogindSleepWatch();
  return set;
}

}  // namespace platform
