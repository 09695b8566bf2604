// INI files with the semantics of the Windows profile functions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/SysUtils.h"

namespace platform::ini {
class Document;
struct LoadedDocument;
}  // namespace platform::ini

// An INI file, read and written as the Windows profile functions do: section and key names
// compare case-insensitively and without the blanks around them; blanks around a value go and one
// pair of enclosing quotes is removed; a missing file, section or key gives the default. A file
// is read only when it is a regular file of at most 1 MB; anything else reads as empty. A write
// keeps every other line of the file, creates file, section and key as needed (a new key at the
// end of its section) and replaces the file atomically; it never replaces a file that is there
// but cannot be read whole, or that is no regular file. One read of the file serves every lookup
// until the next write; the first lookup after it reads the file afresh.
class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string fileName);
  virtual ~TCustomIniFile();
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // What became of reading the file.
  platform::TFileRead ReadState() const;

  // At most 2047 characters; the default when file, section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // The value as TryStrToInt reads it; the default when it is missing or no whole number.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // An integer; non-zero is on.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  // Whether the file holds the key in the section, with a value or an empty one.
  bool ValueExists(const std::string& section, const std::string& key) const;

  // A write throws EIniFileException "Unable to write to FILE" (with the reason when the file
  // must not be replaced) when it fails, and for a value holding a line break, which could not be
  // read back as written.
  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 protected:
  // The file as last read; read on the first call after a write.
  platform::ini::LoadedDocument& Loaded() const;
  // The next lookup reads the file afresh.
  void Forget();
  // Throws for a value that cannot be written.
  void CheckValue(const std::string& value) const;
  // Reads the file afresh, makes the change and replaces the file with the result. Throws when
  // the file must not be replaced or the write fails.
  void Replace(const std::function<void(platform::ini::Document&)>& change);

 private:
  std::string fileName_;
  mutable std::unique_ptr<platform::ini::LoadedDocument> loaded_;
};

// Each write goes to the file at once.
class TIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
};

// Writes are kept, and read back, until UpdateFile writes all of them to the file in one pass.
class TMemIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  // Reads the file afresh, makes every kept write in order and replaces the file once; throws
  // as a write does, and then nothing is written.
  void UpdateFile();

 private:
  struct Write {
    std::string section, key, value;
  };
  std::vector<Write> writes_;
};
