// INI files through the profile functions.
#pragma once

#include <memory>
#include <string>

// One INI file, read and written with the profile semantics of GetPrivateProfileStringA and
// WritePrivateProfileStringA. The file is read afresh by the first lookup after each write.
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

  // Each write throws EIniFileException "Unable to write to FILE" when it fails.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  struct Cache;
  std::string fileName_;
  mutable std::unique_ptr<Cache> cache_;
};
