#include "tests/fuzz/FuzzProgram.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/testing/testing.h"
#include "tests/support/TempFolder.h"

namespace {

void QuietQt(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  qt_message_output(type, context, text);
}

}  // namespace

const std::string& WorkFolder() {
  // Removed when the program ends normally (an abort for a found fault keeps it for a look),
  // after the booted program has shut down: it was made first.
  static const TempDir folder("zumbel-fuzz");
  return folder.Path();
}

// A headless platform, no sound card, and quiet Qt notes.
struct Headless {
  Headless() {
    qInstallMessageHandler(QuietQt);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

// The application with the program booted in it, shut down before the application ends.
class Session {
 public:
  // Booted, shut down and booted again: Qt makes some of its globals only when the first windows
  // go, and those made within this constructor outlive the session, whose end shuts down again.
  Session() {
    platform::testing::Boot(WorkFolder());
    platform::testing::Shutdown();
    platform::testing::Boot(WorkFolder());
  }
  ~Session() { platform::testing::Shutdown(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "zumbel-fuzz";
  static inline char* argv_[] = {name_, nullptr};
  Headless headless_;
  QApplication app_{argc_, argv_};
};

const std::string& BootProgramOnce() {
  static const Session session;
  return WorkFolder();
}

void WriteInput(const std::string& path, const uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Require(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", message);
  std::abort();
}
