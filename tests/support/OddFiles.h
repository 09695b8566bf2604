// Things other than regular files in the place of a file, for tests of readers that must treat
// them as missing: never wait on a FIFO, never read a device without end. Each is bounded should
// the reader do so all the same, so that the test then fails instead of hanging or filling the
// machine's memory.
#pragma once

#include <sys/resource.h>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

enum class OddKind {
  Fifo,    // a named pipe nobody writes to
  Device,  // a link to an endless source of zeros (/dev/zero or a node like it)
  Folder,  // a folder with a file in it
};

// The name of the kind, for test names.
const char* OddKindName(OddKind kind);

// How a case reads in test names and failure messages.
inline void PrintTo(OddKind kind, std::ostream* os) {
  *os << OddKindName(kind);
}

// Puts the odd thing at the path for as long as it lives (the test's folder removes it).
class OddFile {
 public:
  OddFile(const std::string& path, OddKind kind);
  ~OddFile();
  OddFile(const OddFile&) = delete;
  OddFile& operator=(const OddFile&) = delete;

  // Whether a reader opened the FIFO and waited until the guard released it after ten seconds.
  bool ReaderReleased() const;

 private:
  void ReleaseWaitingReaders();

  std::string path_;
  OddKind kind_;
  // A device: the memory the process may add is capped meanwhile.
  bool capped_ = false;
  rlimit oldLimit_{};
  // A FIFO: the guard that releases a waiting reader.
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  bool released_ = false;
  std::thread guard_;
};
