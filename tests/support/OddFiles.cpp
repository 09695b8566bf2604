#include "tests/support/OddFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
// What the process may add to its data while a device stands in for a file.
constexpr rlim_t kMemoryAllowance = 1024ull << 20;

// The process's data mappings in bytes (VmData).
rlim_t DataBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  throw std::runtime_error("no VmData");
}

}  // namespace

OddFile::OddFile(const std::string& path, OddKind kind) : path_(path), kind_(kind) {
  switch (kind) {
    case OddKind::Fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      guard_ = std::thread([this] { ReleaseWaitingReaders(); });
      break;
    case OddKind::Device: {
      // Where the machine allows it (as root), the link names a node of the test's own with the
      // numbers of /dev/zero: the machine's /dev/zero is shared with every process, and one with
      // root's rights that saves through a link may have put a regular file in its place.
      const std::string node = path + ".zero";
      const bool own = ::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
      std::filesystem::create_symlink(own ? node : "/dev/zero", path);
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0 || !S_ISCHR(named.st_mode)) {
        throw std::runtime_error(path + " names no character device");
      }
      // Reading it without end now fails with an allocation error instead.
      ::getrlimit(RLIMIT_DATA, &oldLimit_);
      const rlimit cap{DataBytes() + kMemoryAllowance, oldLimit_.rlim_max};
      capped_ = ::setrlimit(RLIMIT_DATA, &cap) == 0;
      break;
    }
    case OddKind::Folder:
      std::filesystem::create_directory(path);
      WriteFile(path + "/inside", "x");
      break;
  }
}

OddFile::~OddFile() {
  if (capped_) ::setrlimit(RLIMIT_DATA, &oldLimit_);
  if (!guard_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  guard_.join();
}

bool OddFile::ReaderReleased() const {
  std::lock_guard lock(mutex_);
  return released_;
}

// After the patience is spent, opens the FIFO for writing and closes it again, over and over:
// a reader waiting in its open gets an empty file. With no reader the open fails at once.
void OddFile::ReleaseWaitingReaders() {
  std::unique_lock lock(mutex_);
  if (stopping_.wait_for(lock, kPatience, [this] { return stop_; })) return;
  while (!stopping_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
    released_ = true;
  }
}

const char* OddKindName(OddKind kind) {
  switch (kind) {
    case OddKind::Fifo:
      return "fifo";
    case OddKind::Device:
      return "device";
    case OddKind::Folder:
      return "folder";
  }
  return "";
}
