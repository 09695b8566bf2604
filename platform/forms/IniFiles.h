// INI files with the semantics of the Windows profile functions.
#pragma once

#include <memory>
#include <string>

// One INI file, read and written as the Windows profile functions do: section and key names
// compare case-insensitively and without the blanks around them; blanks around a value go and one
// pair of enclosing quotes is removed; a missing file, section or key gives the default. A write
// keeps every other line of the file, creates file, section and key as needed (a new key at the
// end of its section) and replaces the file atomically. One read of the file serves every lookup
// until the next write; the first lookup after it reads the file afresh.
namespace platform::ini {
class Document;
}  // namespace platform::ini

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // At most 2047 characters; the default when file, section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // The value as TryStrToInt reads it; the default when it is missing or no whole number.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // An integer; non-zero is on.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  // Whether the file holds the key in the section, with a value or an empty one.
  bool ValueExists(const std::string& section, const std::string& key) const;

  // Each write throws EIniFileException "Unable to write to FILE" when it fails, and for a value
  // holding a line break, which could not be read back as written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  struct Cache;
  const platform::ini::Document& Document() const;
  std::string fileName_;
  mutable std::unique_ptr<Cache> cache_;
};
