// TIniFile over an INI file of arbitrary bytes: every key found is read, written
// back with a new value and read again. A write must keep the file readable, give back what was
// written and leave every other key as it was. Before that, each value is written back as it was
// read where the line holds it just so: that must leave the file as it was, byte for byte,
// whatever mix of encodings it has.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/SysUtils.h"
#include "platform/forms/IniFiles.h"
#include "tests/fuzz/FuzzProgram.h"

namespace {

using Key = std::pair<std::string, std::string>;

// A key line of the text: its section, its name and the bytes after its "=".
struct KeyLine {
  std::string section;
  std::string key;
  std::string rawValue;
};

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

// The key lines among the first lines of the text.
std::vector<KeyLine> KeyLinesOf(const std::string& text) {
  std::vector<KeyLine> lines;
  std::string section;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < 13) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trimmed(raw);
    start = end + 1;
    if (!line.empty() && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto eq = raw.find('='); eq != std::string::npos) {
      lines.push_back({section, Trimmed(raw.substr(0, eq)), raw.substr(eq + 1)});
    }
  }
  return lines;
}

// The section and key names of the first lines of the text, with a few fixed ones.
std::vector<Key> KeysOf(const std::vector<KeyLine>& lines) {
  std::vector<Key> keys = {{"Einstellungen", "#01"}, {"Einstellungen", "#31"}, {"Update", "#04"}};
  for (const KeyLine& line : lines)
    keys.emplace_back(line.section, line.key);
  return keys;
}

// Whether every line ends in the same break, the last one too, as the writer ends them.
bool UniformLineEnds(const std::string& text) {
  if (text.empty() || text.back() != '\n') return false;
  const bool crlf = text.size() >= 2 && text[text.size() - 2] == '\r';
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i > 0 && text[i - 1] == '\r') != crlf) return false;
  }
  return true;
}

// Writes back, where the line holds it just so (no blanks or quotes around it, not cut), the
// value each key reads; the file must not change at all.
void WriteBackUnchanged(TIniFile& ini, const std::string& file, const std::string& text,
                        const std::vector<KeyLine>& lines) {
  if (!UniformLineEnds(text)) return;
  std::set<Key> seen;
  for (const KeyLine& line : lines) {
    if (!Plain(line.section) || !Plain(line.key)) continue;
    // Only the first line of a key is the one read and written.
    if (!seen.insert(Key{Lowered(line.section), Lowered(line.key)}).second) continue;
    // A value holds no line break, so this default marks a missing key.
    const std::string value = ini.ReadString(line.section, line.key, "\n");
    // TIniFile takes values as text without line breaks or zero bytes.
    if (value != platform::DecodeText(line.rawValue) ||
        value.find_first_of(std::string("\r\0", 2)) != std::string::npos) {
      continue;
    }
    ini.WriteString(line.section, line.key, value);
    std::ifstream in(file, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    Require(now == text, "writing a value back as it stands keeps the file byte for byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file = WorkFolder() + "/fuzz.ini";
  WriteInput(file, data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  TIniFile ini(file);
  const std::vector<KeyLine> lines = KeyLinesOf(text);
  WriteBackUnchanged(ini, file, text, lines);
  std::vector<Key> keys;
  std::map<Key, std::string> expected;
  for (const auto& [section, key] : KeysOf(lines)) {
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
