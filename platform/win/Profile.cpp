// The profile functions and file deletion.
#include <cstring>

#include "platform/base/SysUtils.h"
#include "platform/win/IniText.h"
#include "platform/win/Windows.h"

namespace {

std::string Text(const char* s) {
  return s ? std::string(s) : std::string();
}

// A UTF-8 text cut to fit `size` bytes with its zero, without splitting a character.
std::string FitBuffer(const std::string& text, DWORD size) {
  std::string fitted = platform::TruncateUtf8(text, platform::ini::kMaxValue);
  if (fitted.size() < size) return fitted;
  std::size_t cut = size - 1;
  while (cut > 0 && (static_cast<unsigned char>(fitted[cut]) & 0xC0) == 0x80)
    --cut;
  return fitted.substr(0, cut);
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  const auto doc = platform::ini::Document::Load(Text(fileName));
  const auto value = doc.Lookup(Text(section), Text(key));
  const std::string result = FitBuffer(value ? *value : Text(defaultValue), size);
  std::memcpy(buffer, result.data(), result.size());
  buffer[result.size()] = '\0';
  return static_cast<DWORD>(result.size());
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
  const std::string text = Text(value);
  // A line break would end the line early and make the rest another key of the file.
  if (text.find_first_of("\r\n") != std::string::npos) return FALSE;
  auto doc = platform::ini::Document::Load(Text(fileName));
  doc.Set(Text(section), Text(key), text);
  return platform::ini::ReplaceFile(Text(fileName), doc.Serialize()) ? TRUE : FALSE;
}

BOOL DeleteFileA(const char* fileName) {
  return DeleteFile(Text(fileName)) ? TRUE : FALSE;
}
