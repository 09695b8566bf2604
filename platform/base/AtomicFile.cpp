#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>

#include "platform/base/Exceptions.h"

namespace {

// Links followed from a name before it counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;
// Fresh temporary names tried before giving up.
constexpr int kNameAttempts = 100;

std::string Reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void ThrowCreate(const std::string& fileName, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
}

[[noreturn]] void ThrowWrite(const std::string& fileName, const std::string& reason) {
  throw EInOutError("Cannot write file \"" + fileName + "\". " + reason);
}

// The name the chain of symbolic links starting at `path` ends in; the path itself when it is
// no link. A link's relative target counts from the link's folder. Nothing on a loop.
std::optional<std::string> ResolveLinks(std::string path) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return path;
    const std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : ExtractFilePath(path) + next;
  }
  return std::nullopt;
}

std::string RandomSuffix() {
  static std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i)
    suffix += kLetters[pick(random)];
  return suffix;
}

}  // namespace

struct TAtomicFile::Impl {
  TLinkPolicy links;
  platform::FileHandle folder;  // the target's folder, opened once
  std::string base;             // the target's name in it
  platform::FileHandle file;    // the new file, open for writing
  std::string tempName;         // its name in the folder once it has one
  bool committed = false;

  // The target as it stands, without following a link; false when there is none.
  bool StatTarget(struct stat& info) const {
    return ::fstatat(folder.Get(), base.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  }

  // An unnamed file in the folder, or -1 where the file system has none.
  int OpenUnnamed() const {
    return ::openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  }

  // A fresh name in the folder, created exclusively: never an existing file or link.
  int OpenNamed() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = base + RandomSuffix();
      const int fd = ::openat(folder.Get(), name.c_str(),
                              O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
      if (fd >= 0) tempName = name;
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
  }

  // Gives the unnamed file a fresh name in the folder, so that it can be renamed into place.
  bool NameUnnamed() {
    const std::string self = file.ProcPath();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::string name = base + RandomSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        tempName = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  }
};

TAtomicFile::TAtomicFile(const std::string& fileName, TLinkPolicy links)
    : fileName_(fileName), impl_(std::make_unique<Impl>()) {
  if (fileName.empty()) throw EFCreateError("Cannot create file \"\". No file name given");
  // The bytes that reach the file system end at a zero byte; such a name would name another file.
  if (fileName.find('\0') != std::string::npos) ThrowCreate(fileName_, Reason(EINVAL));
  impl_->links = links;
  std::string target = fileName;
  if (links == TLinkPolicy::Follow) {
    const auto resolved = ResolveLinks(fileName);
    if (!resolved) ThrowCreate(fileName_, Reason(ELOOP));
    target = *resolved;
  }
  const std::string folder = ExtractFileDir(target);
  impl_->base = ExtractFileName(target);
  impl_->folder = platform::FileHandle(
      ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!impl_->folder.Valid()) ThrowCreate(fileName_, Reason(errno));
  if (impl_->base.empty() || impl_->base == "." || impl_->base == "..") {
    ThrowCreate(fileName_, Reason(EISDIR));
  }

  struct stat old {};
  const bool exists = impl_->StatTarget(old);
  if (exists && S_ISLNK(old.st_mode)) ThrowCreate(fileName_, "It is a symbolic link");
  if (exists && S_ISDIR(old.st_mode)) ThrowCreate(fileName_, Reason(EISDIR));
  // A FIFO, a device or a socket is not replaced by a file.
  if (exists && !S_ISREG(old.st_mode)) ThrowCreate(fileName_, "It is not a regular file");

  int fd = impl_->OpenUnnamed();
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    fd = impl_->OpenNamed();
  }
  if (fd < 0) ThrowCreate(fileName_, Reason(errno));
  impl_->file = platform::FileHandle(fd);
  if (exists) ::fchmod(fd, old.st_mode & 0777);
}

TAtomicFile::~TAtomicFile() {
  if (!impl_->committed && !impl_->tempName.empty()) {
    ::unlinkat(impl_->folder.Get(), impl_->tempName.c_str(), 0);
  }
}

void TAtomicFile::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(impl_->file.Get(), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowWrite(fileName_, Reason(errno));
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TAtomicFile::SetPermissions(unsigned mode) {
  if (::fchmod(impl_->file.Get(), static_cast<mode_t>(mode)) != 0) {
    ThrowWrite(fileName_, Reason(errno));
  }
}

void TAtomicFile::Commit() {
  Impl& d = *impl_;
  if (::fsync(d.file.Get()) != 0) ThrowWrite(fileName_, Reason(errno));
  if (d.tempName.empty() && !d.NameUnnamed()) ThrowWrite(fileName_, Reason(errno));
  // A rename replaces a link rather than writing through it; a link planted since the start is
  // refused all the same.
  struct stat now {};
  const bool exists = d.StatTarget(now);
  if (d.links == TLinkPolicy::Refuse && exists && S_ISLNK(now.st_mode)) {
    ThrowWrite(fileName_, "It is a symbolic link");
  }
  if (exists && !S_ISREG(now.st_mode) && !S_ISLNK(now.st_mode)) {
    ThrowWrite(fileName_, "It is not a regular file");
  }
  if (::renameat(d.folder.Get(), d.tempName.c_str(), d.folder.Get(), d.base.c_str()) != 0) {
    ThrowWrite(fileName_, Reason(errno));
  }
  d.committed = true;
}

platform::FileHandle TAtomicFile::OpenCommitted() const {
  if (!impl_->committed) return {};
  // Opened by its name, so that the handle carries that name, and kept only when it is the
  // very file written.
  platform::FileHandle committed(
      ::openat(impl_->folder.Get(), impl_->base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  struct stat opened {};
  struct stat written {};
  if (!committed.Valid() || ::fstat(committed.Get(), &opened) != 0 ||
      ::fstat(impl_->file.Get(), &written) != 0 || opened.st_dev != written.st_dev ||
      opened.st_ino != written.st_ino) {
    return {};
  }
  return committed;
}
