#include "tests/fuzz/FuzzProgram.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing/testing.h"

namespace {

// A fresh temporary folder, removed with everything in it when the program ends normally (an
// abort for a found fault keeps it for a look).
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zumbel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void QuietQt(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  qt_message_output(type, context, text);
}

}  // namespace

const std::string& WorkFolder() {
  // Made before the booted program and so removed after it has shut down.
  static const Folder folder;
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
  Session() { platform::testing::Boot(WorkFolder()); }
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
