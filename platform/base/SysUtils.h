// File names, numbers and text conversions.
#pragma once

#include <optional>
#include <span>
#include <string>

// The folder part of a path with its trailing separator ("/a/b/c.txt" gives "/a/b/").
std::string ExtractFilePath(const std::string& path);
// The folder part without the trailing separator; the root keeps its separator.
std::string ExtractFileDir(const std::string& path);
// The name after the last separator.
std::string ExtractFileName(const std::string& path);

bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Whether the folder exists and the program may create files in it.
bool DirectoryWritable(const std::string& path);
// Creates the folder with every missing parent; new folders are the user's alone (mode 0700).
// True when the folder exists afterwards.
bool ForceDirectories(const std::string& path);
// The value of an environment variable; empty when it is not set.
std::string GetEnvironmentVariable(const std::string& name);

// The text without the blanks and control characters at its start and end.
std::string Trim(const std::string& text);

std::string IntToStr(long long value);
// The bytes as lowercase hexadecimal digits, two for each byte.
std::string HexText(std::span<const unsigned char> bytes);
// A whole number, optionally signed, in decimal or in hexadecimal after "$", "x" or "0x" (the x
// in either case), in the range of a 32-bit integer (hexadecimal up to $FFFFFFFF, read as the
// two's complement). Blanks may lead; nothing may follow.
bool TryStrToInt(const std::string& text, int& value);
// As TryStrToInt; otherwise throws EConvertError "'text' is not a valid integer value".
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int defaultValue);

namespace platform {

// An open file descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // "/proc/self/fd/N": a name that opens this very file, for calls that only take names.
  std::string ProcPath() const;

 private:
  int fd_ = -1;
};

// Opens the file for reading if it is a regular file, following symbolic links unless told not
// to. Anything else (a folder, FIFO, device or socket) is refused without waiting on it. On
// failure the handle is invalid and `reason` (when given) says why in the system's words.
FileHandle OpenRegularFile(const std::string& path, bool followLinks = true,
                           std::string* reason = nullptr);
// What became of reading a file.
enum class TFileRead {
  Read,        // the bytes are there
  Missing,     // no such file; a link that names none counts as missing
  NotRegular,  // a folder, FIFO, device or socket: neither waited on nor read
  Unreadable,  // it is there but cannot be opened or read
  TooLarge,    // it has more bytes than the limit
};
struct TFileContent {
  TFileRead state = TFileRead::Missing;
  std::string bytes;   // the whole file when it was read
  std::string reason;  // why it was not, in the system's words
};
// Reads the regular file at the path, following links unless told not to, when it has at most
// `limit` bytes. No more than limit + 1 bytes are ever read, so a file that grows without end (a
// file of /proc) counts as too large.
TFileContent ReadFileUpTo(const std::string& path, std::size_t limit, bool followLinks = true);
// The content of the open file from its first byte when it has at most `limit` bytes; nothing
// when it has more (no more than limit + 1 bytes are read) or a read fails.
std::optional<std::string> ReadAtMost(int file, std::size_t limit);

// Text of a file: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252, as UTF-8.
std::string DecodeText(const std::string& bytes);
std::string Cp1252ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
// Cuts a UTF-8 text to at most `characters` characters and at most `bytes` bytes, never inside
// a character.
std::string TruncateUtf8(const std::string& text, std::size_t characters,
                         std::size_t bytes = std::string::npos);
}  // namespace platform
