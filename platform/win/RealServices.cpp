// The real system services: the local clock, Qt message boxes and file dialogs, the desktop's
// associated applications, the notification area and the sound output.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>

#include <map>
#include <optional>

#include "platform/forms/QtBridge.h"
#include "platform/win/Services.h"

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
    QMessageBox box(icon, ToQ(caption), ToQ(text), QMessageBox::Ok);
    box.exec();
    return IDOK;
  }
};

bool IsProgram(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(file.c_str(), X_OK) == 0;
}

class DesktopShell : public Shell {
 public:
  bool Execute(const std::string& verb, const std::string& file, const std::string& parameters,
               const std::string& directory, int /*showCmd*/) override {
    if (verb != "open" || file.empty()) return false;
    const QString workingFolder = directory.empty() ? QDir::currentPath() : ToQ(directory);
    if (IsProgram(file)) {
      return QProcess::startDetached(ToQ(file), QProcess::splitCommand(ToQ(parameters)),
                                     workingFolder);
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {ToQ(file)}, workingFolder);
  }
};

// Notification-area icons over QSystemTrayIcon. Mouse activity reaches the icon's window as the
// shell's notification: a click as a left press and release, the context request as a right
// press and release, a double click and the middle button as themselves.
class DesktopNotifyArea : public NotifyArea {
 public:
  bool Notify(unsigned message, const NOTIFYICONDATA& data) override {
    const auto key = std::make_pair(data.hWnd, data.uID);
    if (message == NIM_DELETE) {
      icons_.erase(key);
      return true;
    }
    auto it = icons_.find(key);
    if (message == NIM_ADD) {
      if (it != icons_.end()) return false;
      it = icons_.emplace(key, Entry{std::make_unique<QSystemTrayIcon>(), std::nullopt}).first;
      Connect(*it->second.icon, data.hWnd, data.uID, data.uCallbackMessage);
    } else if (message != NIM_MODIFY || it == icons_.end()) {
      return false;
    }
    Entry& entry = it->second;
    // A new picture makes the tray host redraw the icon, so the picture goes to the desktop only
    // when it changed; a countdown changes the tooltip every second and the picture never.
    if ((data.uFlags & NIF_ICON) && entry.picture != data.hIcon) {
      entry.icon->setIcon(IconImage(data.hIcon));
      entry.picture = data.hIcon;
    }
    entry.icon->setToolTip((data.uFlags & NIF_TIP) ? QString::fromUtf8(data.szTip) : QString());
    if (message == NIM_ADD) entry.icon->show();
    return true;
  }

  bool Available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

 private:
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

  struct Entry {
    std::unique_ptr<QSystemTrayIcon> icon;
    std::optional<HICON> picture;  // the handle last shown
  };
  std::map<std::pair<HWND, UINT>, Entry> icons_;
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
  return set;
}

}  // namespace platform
