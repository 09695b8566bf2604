// The profile functions over an INI file of arbitrary bytes: every key found is read, written
// back with a new value and read again. A write must keep the file readable, give back what was
// written and leave every other key as it was.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/IniFiles.h"
#include "tests/fuzz/FuzzProgram.h"

namespace {

using Key = std::pair<std::string, std::string>;

bool HasAny(const std::string& text, const char* characters) {
  return text.find_first_of(characters) != std::string::npos;
}

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n\v\f");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(begin, end - begin + 1);
}

// Names the format holds as they are: printable ASCII without '=' or brackets, not blank,
// no blanks around them.
bool Plain(const std::string& name) {
  if (name.empty() || Trimmed(name) != name || HasAny(name, "=[]")) return false;
  for (const char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// How the file compares names: ASCII letters in either case are the same.
std::string Lowered(const std::string& name) {
  std::string lowered = name;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The section and key names of the first lines of the text, with a few fixed ones.
std::vector<Key> KeysOf(const std::string& text) {
  std::vector<Key> keys = {{"Einstellungen", "#01"}, {"Einstellungen", "#31"}, {"Update", "#04"}};
  std::string section;
  std::size_t start = 0;
  while (start < text.size() && keys.size() < 16) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = line.find('='); eq != std::string::npos) {
      keys.emplace_back(section, Trimmed(line.substr(0, eq)));
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file = WorkFolder() + "/fuzz.ini";
  WriteInput(file, data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  TIniFile ini(file);
  std::vector<Key> keys;
  std::map<Key, std::string> expected;
  for (const auto& [section, key] : KeysOf(text)) {
    const std::string value = ini.ReadString(section, key, "-");
    ini.ReadInteger(section, key, 7);
    ini.ReadBool(section, key, false);
    if (!Plain(section) || !Plain(key)) continue;
    keys.emplace_back(section, key);
    expected.emplace(Key{Lowered(section), Lowered(key)}, value);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& [section, key] = keys[i];
    const std::string value = "new value " + std::to_string(i);
    ini.WriteString(section, key, value);
    expected[Key{Lowered(section), Lowered(key)}] = value;
    for (const auto& [otherSection, otherKey] : keys) {
      const std::string now = ini.ReadString(otherSection, otherKey, "-");
      Require(now == expected[Key{Lowered(otherSection), Lowered(otherKey)}],
              "a write gives back its value and keeps every other key");
    }
  }
  return 0;
}
