// The desktop shell: a file handed to "open" goes to the desktop's associated application and is
// never started itself, whatever its permission bits; a program is started from its open file,
// so what runs is the file opened even when its name has changed since.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/Services.h"
#include "tests/support/TempDir.h"

namespace {

void WriteProgram(const std::string& path, const std::string& script, unsigned mode) {
  WriteFile(path, script);
  ::chmod(path.c_str(), mode);
}

// A FIFO opened for reading before anything writes to it, so a writer never waits.
class Fifo {
 public:
  explicit Fifo(std::string path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~Fifo() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& Path() const { return path_; }

  // The first line a process writes, waiting at most ten seconds for it; at most 4 KB.
  std::string Line() const {
    std::string text;
    char buffer[256];
    while (text.find('\n') == std::string::npos && text.size() < 4096) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 10000) <= 0) break;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class Shell : public ::testing::Test {
 protected:
  Shell() : fifo(dir.File("said")) {}
  TempDir dir;
  Fifo fifo;
  std::unique_ptr<platform::Shell> shell = std::move(platform::RealServices().shell);
};

TEST_F(Shell, OpenHandsEvenAnExecutableFileToTheAssociatedApplication) {
  // The desktop's opener is a stand-in that says what it was given.
  std::filesystem::create_directory(dir.File("bin"));
  WriteProgram(dir.File("bin/xdg-open"), "#!/bin/sh\necho \"opened $1\" > '" + fifo.Path() + "'\n",
               0755);
  const std::string sound = dir.File("alarm.pls");
  WriteProgram(sound, "#!/bin/sh\necho started > '" + fifo.Path() + "'\n", 0755);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (dir.File("bin") + ":" + path).c_str(), 1);
  const bool handed = shell->Execute("open", sound, "", "", SW_HIDE);
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(handed);
  EXPECT_EQ(fifo.Line(), "opened " + sound);
}

TEST_F(Shell, ProgramStartsFromItsOpenFileWhateverItsNameNamesSince) {
  const std::string program = dir.File("updater.exe");
  WriteProgram(program, "#!/bin/sh\necho checked > '" + fifo.Path() + "'\n", 0755);
  const int file = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  // Another file takes the name after the check.
  WriteProgram(dir.File("other"), "#!/bin/sh\necho swapped > '" + fifo.Path() + "'\n", 0755);
  std::filesystem::rename(dir.File("other"), program);
  const bool started = shell->StartProgram(file, dir.Path());
  ::close(file);
  ASSERT_TRUE(started);
  EXPECT_EQ(fifo.Line(), "checked");
}

TEST_F(Shell, ProgramStartsInTheWorkingFolderItIsGiven) {
  const std::string program = dir.File("updater.exe");
  WriteProgram(program, "#!/bin/sh\npwd > '" + fifo.Path() + "'\n", 0755);
  std::filesystem::create_directory(dir.File("staging"));
  const int file = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const bool started = shell->StartProgram(file, dir.File("staging"));
  ::close(file);
  ASSERT_TRUE(started);
  EXPECT_EQ(fifo.Line(), dir.File("staging"));
  const int again = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(shell->StartProgram(again, dir.File("missing")));
  ::close(again);
}

TEST_F(Shell, ProgramThatCannotRunIsReportedAsNotStarted) {
  const std::string program = dir.File("updater.exe");
  WriteProgram(program, "#!/bin/sh\necho ran > '" + fifo.Path() + "'\n", 0644);
  const int file = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(shell->StartProgram(file, dir.Path()));
  ::close(file);
}

}  // namespace
