#include "sound/TrackTag.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/SysUtils.h"
#include "platform/forms/Classes.h"

namespace {

constexpr off_t kBlockSize = 128;

[[noreturn]] void ThrowOpenError(const std::string& fileName, const std::string& reason) {
  throw EFOpenError("Datei " + fileName + " kann nicht geöffnet werden. " + reason);
}

}  // namespace

TrackTag ReadTrackTag(const std::string& fileName) {
  // Only a regular file is read: a FIFO would hold the program up, a device has no end.
  std::string reason;
  const platform::FileHandle file = platform::OpenRegularFile(fileName, true, &reason);
  if (!file.Valid()) ThrowOpenError(fileName, reason);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowOpenError(fileName, std::strerror(errno));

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
