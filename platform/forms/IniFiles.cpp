#include "platform/forms/IniFiles.h"

#include "platform/base/SysUtils.h"
#include "platform/forms/Classes.h"
#include "platform/forms/IniText.h"

struct TIniFile::Cache {
  platform::ini::Document document;
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

const platform::ini::Document& TIniFile::Document() const {
  // One read of the file serves every lookup until the next write.
  if (!cache_) cache_ = std::make_unique<Cache>(Cache{platform::ini::Document::Load(fileName_)});
  return cache_->document;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const auto value = Document().Lookup(section, key);
  return platform::TruncateUtf8(value ? *value : defaultValue, platform::ini::kMaxValue);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Document().Lookup(section, key).has_value();
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
  const std::string text = ReadString(section, key, "");
  return StrToIntDef(text, defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  cache_.reset();
  // A line break would end the line early and make the rest another key of the file.
  if (value.find_first_of("\r\n") == std::string::npos) {
    // The file as it is now, so that a write keeps whatever else changed in it meanwhile.
    platform::ini::Document document = platform::ini::Document::Load(fileName_);
    document.Set(section, key, value);
    if (platform::ini::ReplaceFile(fileName_, document.Serialize())) return;
  }
  throw EIniFileException("Unable to write to " + fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
