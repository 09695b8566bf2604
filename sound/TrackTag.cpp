#include "sound/TrackTag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/forms/Classes.h"
#include "platform/forms/SysUtils.h"

namespace {

constexpr off_t kBlockSize = 128;

// A file descriptor closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
  throw EFOpenError("Datei " + fileName + " kann nicht geöffnet werden. " + std::strerror(error));
}

}  // namespace

TrackTag ReadTrackTag(const std::string& fileName) {
  const FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) ThrowOpenError(fileName, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowOpenError(fileName, errno);
  if (S_ISDIR(info.st_mode)) ThrowOpenError(fileName, EISDIR);

  TrackTag tag;
  if (info.st_size < kBlockSize) return tag;
  char block[kBlockSize] = {};
  const ssize_t read = ::pread(file.Get(), block, sizeof block, info.st_size - kBlockSize);
  if (read < kBlockSize) return tag;
  // Without the tag's marker the block is only the end of the sound, not an artist and a title.
  if (std::memcmp(block, "TAG", 3) != 0) return tag;
  tag.title.assign(block + 3, 30);
  tag.artist.assign(block + 33, 30);
  return tag;
}

std::string TagFieldText(const std::string& field) {
  return platform::Cp1252ToUtf8(field.substr(0, field.find('\0')));
}
