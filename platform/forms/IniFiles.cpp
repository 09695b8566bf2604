/*
 * Serves INI lookups from one parsed copy of the file and writes values either at once (TIniFile)
 * or kept until UpdateFile (TMemIniFile). Every read goes through Loaded, which parses the file on
 * first use and keeps it until Forget drops it. Each write checks its value first, then Replace
 * parses the file from disk, refuses to replace it when WriteRefusal objects, applies the change
 * and replaces the file in one step.
 */
#include "platform/forms/IniFiles.h"

#include "platform/base/SysUtils.h"
#include "platform/forms/Classes.h"
#include "platform/forms/IniText.h"

TCustomIniFile::TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TCustomIniFile::~TCustomIniFile() = default;

platform::ini::LoadedDocument& TCustomIniFile::Loaded() const {
  if (!loaded_) {
    loaded_ =
        std::make_unique<platform::ini::LoadedDocument>(platform::ini::Document::Load(fileName_));
  }
  return *loaded_;
}

void TCustomIniFile::Forget() {
  loaded_.reset();
}

platform::TFileRead TCustomIniFile::ReadState() const {
  return Loaded().state;
}

std::string TCustomIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue) const {
  const auto value = Loaded().document.Lookup(section, key);
  // The cut applies to the default as well: a 3000-character default comes back as 2047
  // characters.
  return platform::TruncateUtf8(value ? *value : defaultValue, platform::ini::kMaxValue);
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Loaded().document.Lookup(section, key).has_value();
}

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& key,
                                int defaultValue) const {
  // An empty default means a missing key, like a non-numeric value, ends in defaultValue.
  const std::string text = ReadString(section, key, "");
  return StrToIntDef(text, defaultValue);
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key,
                              bool defaultValue) const {
  // The default passes as 1 or 0 and so comes back unchanged; any other non-zero value such as 2
  // or -1 reads as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TCustomIniFile::CheckValue(const std::string& value) const {
  // A line break would end the line early and make the rest another key of the file.
  if (value.find_first_of("\r\n") != std::string::npos) {
    throw EIniFileException("Unable to write to " + fileName_);
  }
}

void TCustomIniFile::Replace(const std::function<void(platform::ini::Document&)>& change) {
  // The file as it is now, so that a write keeps whatever else changed in it meanwhile.
  platform::ini::LoadedDocument now = platform::ini::Document::Load(fileName_);
  const std::string refusal = platform::ini::WriteRefusal(now);
  if (!refusal.empty()) throw EIniFileException("Unable to write to " + fileName_ + ": " + refusal);
  change(now.document);
  if (!platform::ini::ReplaceFile(fileName_, now.document.Serialize())) {
    throw EIniFileException("Unable to write to " + fileName_);
  }
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // Dropped before the checks, so even after a throw the next read parses the file as it is on
  // disk.
  Forget();
  CheckValue(value);
  Replace([&](platform::ini::Document& document) { document.Set(section, key, value); });
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  CheckValue(value);
  // Applied to the cached copy too, so reads return the value before UpdateFile writes it.
  Loaded().document.Set(section, key, value);
  writes_.push_back({section, key, value});
}

void TMemIniFile::UpdateFile() {
  Replace([this](platform::ini::Document& document) {
    for (const Write& write : writes_)
      document.Set(write.section, write.key, write.value);
  });
  // Cleared only once Replace returns; after a throw the kept writes stay for another UpdateFile.
  writes_.clear();
  // The next read sees the file as written, including lines that others changed and Replace kept.
  Forget();
}
