/*
 * Implements the path, file, number and text helpers declared in SysUtils.h. The path functions
 * split at the last '/'. The file readers open with O_NONBLOCK, then use fstat on the descriptor
 * they got to refuse anything that is not a regular file. ReadFileUpTo and ReadAtMost share
 * ReadUpTo, which reads by offset and stops one byte past the limit. FileHandle owns one
 * descriptor; a move hands it over and leaves -1 behind, so exactly one handle closes it.
 * DecodeText keeps valid UTF-8 as it is and otherwise converts each byte as Windows-1252 through
 * the table below.
 */
#include "platform/base/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/base/Exceptions.h"

// With "/a/b/c.txt" the last slash is at index 4, so substr(0, 5) gives "/a/b/"; a path without a
// slash gives the empty string.
std::string ExtractFilePath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "/a" has its slash at index 0 and gives "/", and "/a/b" gives "/a"; a name without a slash gives
// the empty string.
std::string ExtractFileDir(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A path ending in '/' gives an empty name.
std::string ExtractFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as existing; a folder, or a link to
  // one, does not.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::string Trim(const std::string& text) {
  // Every byte up to the space (0x20) counts as blank, control characters included; the unsigned
  // cast keeps bytes 0x80 and above, which may belong to UTF-8 characters.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isBlank(text[first]))
    ++first;
  while (last > first && isBlank(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

bool DirectoryWritable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool ForceDirectories(const std::string& path) {
  struct stat info {};
  if (path.empty()) return false;
  // An existing path ends the recursion: true only when it is a folder.
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string parent = ExtractFileDir(path);
  // Each missing parent is created first; at "/" the parent equals the path, so the recursion
  // stops there.
  if (parent != path && !ForceDirectories(parent)) return false;
  // A failed mkdir still succeeds when a folder of that name exists afterwards, for example one
  // another process made meanwhile.
  return ::mkdir(path.c_str(), 0700) == 0 ||
         (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

std::string IntToStr(long long value) {
  return std::to_string(value);
}

std::string HexText(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const unsigned char byte : bytes) {
    // Byte 0xA5 gives 'a' from its high four bits, then '5' from its low four.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

namespace {

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  // A letter beyond the base is refused: 'a' gives 10, which is not below 10 in decimal.
  return v < base ? v : -1;
}

}  // namespace

bool TryStrToInt(const std::string& text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    i += 1;
  }
  // A text that is empty after the sign and prefix, such as "-" or "$", is refused, and so is "0x"
  // alone.
  if (i >= text.size()) return false;
  // Negative decimal allows one more: "-2147483648" reaches 0x80000000 and becomes INT_MIN.
  // "$FFFFFFFF" reaches 0xFFFFFFFF and becomes -1.
  const std::uint64_t limit =
      base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    // The limit is checked after every digit, so the magnitude never exceeds about sixteen times
    // the limit and cannot overflow 64 bits.
    if (magnitude > limit) return false;
  }
  // Hexadecimal covers the full 32 bits and reads as the two's complement.
  const auto bits = static_cast<std::uint32_t>(negative ? (~magnitude + 1) : magnitude);
  value = static_cast<int>(bits);
  return true;
}

int StrToInt(const std::string& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

int StrToIntDef(const std::string& text, int defaultValue) {
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

namespace platform {

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1 so its destructor closes nothing.
FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // The check on self-assignment keeps a handle from closing its own descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::string FileHandle::ProcPath() const {
  // Names the right file only while the handle is valid and this process keeps it open.
  return "/proc/self/fd/" + std::to_string(fd_);
}

FileHandle OpenRegularFile(const std::string& path, bool followLinks, std::string* reason) {
  const auto fail = [reason](const char* why) {
    if (reason) *reason = why;
    return FileHandle();
  };
  // A zero byte would end the name early in c_str(), so such a name is refused as EINVAL.
  if (path.find('\0') != std::string::npos) return fail(std::strerror(EINVAL));
  // Without O_NONBLOCK opening a FIFO would wait for a writer; for a regular file it changes
  // nothing.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
  // With followLinks false, O_NOFOLLOW makes open fail when the last part of the name is a link;
  // the checks that follow use fstat on this descriptor, so they test the very file that was
  // opened.
  FileHandle file(::open(path.c_str(), flags));
  if (!file.Valid()) return fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("Not a regular file");
  return file;
}

namespace {

// Reads the open file from its first byte into `bytes`, at most limit + 1 of them: Read when it
// has at most `limit`, TooLarge when it has more, Unreadable (with errno set) when a read fails.
TFileRead ReadUpTo(int file, std::size_t limit, std::string& bytes) {
  char buffer[65536];
  off_t offset = 0;
  // Each request is capped so the total never passes limit + 1. With limit 10 at most 11 bytes
  // arrive, and an 11th byte ends the loop as TooLarge.
  while (bytes.size() <= limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
    const ssize_t n = ::pread(file, buffer, wanted, offset);
    if (n == 0) return TFileRead::Read;
    // A read interrupted by a signal is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TFileRead::Unreadable;
    bytes.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return TFileRead::TooLarge;
}

}  // namespace

TFileContent ReadFileUpTo(const std::string& path, std::size_t limit, bool followLinks) {
  TFileContent content;
  if (path.find('\0') != std::string::npos) {
    content.reason = std::strerror(EINVAL);
    return content;
  }
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
  const FileHandle file(::open(path.c_str(), flags));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0) {
    const int error = errno;
    // Missing is only reported when open itself failed with ENOENT or ENOTDIR; any other failure
    // is first taken as Unreadable.
    const bool missing = !file.Valid() && (error == ENOENT || error == ENOTDIR);
    content.state = missing ? TFileRead::Missing : TFileRead::Unreadable;
    content.reason = std::strerror(error);
    // What cannot be opened at all may be no file to begin with (a socket).
    const int found = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (!missing && found == 0 && !S_ISREG(info.st_mode)) {
      content.state = TFileRead::NotRegular;
      content.reason = "Not a regular file";
    }
    return content;
  }
  if (!S_ISREG(info.st_mode)) {
    content.state = TFileRead::NotRegular;
    content.reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
    return content;
  }
  // When st_size already passes the limit nothing is read. ReadUpTo still enforces the limit when
  // the size reported is too small, as for files that grow.
  content.state = static_cast<std::uint64_t>(info.st_size) > limit
                      ? TFileRead::TooLarge
                      : ReadUpTo(file.Get(), limit, content.bytes);
  if (content.state == TFileRead::Unreadable) content.reason = std::strerror(errno);
  // On any outcome other than Read the partial bytes are dropped, so bytes is empty.
  if (content.state != TFileRead::Read) content.bytes.clear();
  return content;
}

std::optional<std::string> ReadAtMost(int file, std::size_t limit) {
  std::string bytes;
  if (ReadUpTo(file, limit, bytes) != TFileRead::Read) return std::nullopt;
  return bytes;
}

bool IsValidUtf8(const std::string& bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence that the text cuts short is refused: "\xC3" as the last byte needs one more byte.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the minimum of 0x80 for two bytes, so it is refused; F4 90 80 80
    // gives 0x110000, which is past the top.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five undefined ones, kept as the C1 control.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Handles code points below 0x10000 only; every caller here passes a single byte or a table entry.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Table entries of 0 fall to the second branch and keep the byte's own value.
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) {
      AppendUtf8(out, kCp1252High[c - 0x80]);
    } else {
      // Bytes below 0x80 and from 0xA0 on keep their own value: 0xE9 becomes C3 A9.
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string DecodeText(const std::string& bytes) {
  // Pure ASCII is valid UTF-8 and comes back unchanged.
  return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

// For "aé" (61 C3 A9), with characters 1 the loop stops at cut 1 and gives "a". With bytes 2 and
// no character limit, the end at index 3 is past 2, so the cut also stays at 1.
std::string TruncateUtf8(const std::string& text, std::size_t characters, std::size_t bytes) {
  // The end of the longest run of whole characters that fits both limits.
  std::size_t cut = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // A continuation byte is inside a character; any other byte, and the end, is a boundary.
    if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // A boundary past the byte limit ends the search, and the previous boundary stays the cut.
    if (i > bytes) break;
    cut = i;
    // count holds the number of whole characters before cut.
    if (count == characters) break;
    ++count;
  }
  return text.substr(0, cut);
}

}  // namespace platform
