/*
 * Parses an update manifest and compares dotted versions. The text is lines, each ending in a line
 * break: "program NAME", "version TEXT", or a sha256sum line that maps a plain file name to its
 * digest. Any other line, a repeated program or version line, a repeated file name or a missing
 * last line break rejects the whole text. IsNewerVersion compares versions part by part, as
 * numbers.
 */
#include "update/Manifest.h"

#include <algorithm>
#include <vector>

#include "update/Update.h"

namespace {

// A version number has at most this many digits in each part.
constexpr std::size_t kMaxVersionDigits = 9;
// Hex digits in a SHA-256 digest.
constexpr std::size_t kDigestDigits = 64;

bool IsLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Splits at dots: "2.10.3" gives {2, 10, 3}, while "", "1." and "1..2" give nothing. Nine digits
// at most keeps stol within a 32-bit long. When no dot is left, dot - start wraps around, so
// substr takes the rest.
std::optional<std::vector<long>> VersionNumbers(const std::string& version) {
  std::vector<long> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version.find('.', start);
    const std::string part = version.substr(start, dot - start);
    if (part.empty() || part.size() > kMaxVersionDigits ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    numbers.push_back(std::stol(part));
    if (dot == std::string::npos) return numbers;
    start = dot + 1;
  }
}

// One "program" or "version" line's value; it may be given once.
bool TakeValue(const std::string& line, const std::string& keyword, std::string& value) {
  // The value must follow the keyword and one blank. A second line for the same keyword, or an
  // empty value as in "version ", fails.
  if (line.compare(0, keyword.size() + 1, keyword + " ") != 0) return false;
  if (!value.empty()) return false;
  value = line.substr(keyword.size() + 1);
  return !value.empty();
}

// A sha256sum line: the digest, a blank, a blank or "*", the name.
bool TakeFile(const std::string& line, UpdateManifest& manifest) {
  // At least 67 bytes: 64 digits, the blank, the mode and one byte of name. Upper-case digits are
  // lowered before the check and stored lowered. emplace fails on a name already taken.
  if (line.size() < kDigestDigits + 3 || line[kDigestDigits] != ' ') return false;
  const char mode = line[kDigestDigits + 1];
  if (mode != ' ' && mode != '*') return false;
  const std::string digest = Lower(line.substr(0, kDigestDigits));
  const std::string name = line.substr(kDigestDigits + 2);
  if (!IsLowerHex(digest) || !IsPlainFileName(name)) return false;
  return manifest.files.emplace(name, digest).second;
}

}  // namespace

// A trailing '\r' is dropped, so CRLF text parses. An empty line reaches TakeFile and fails. Empty
// text fails at the final check.
std::optional<UpdateManifest> ParseManifest(const std::string& text) {
  UpdateManifest manifest;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.rfind("program ", 0) == 0) {
      if (!TakeValue(line, "program", manifest.program)) return std::nullopt;
    } else if (line.rfind("version ", 0) == 0) {
      if (!TakeValue(line, "version", manifest.version)) return std::nullopt;
    } else if (!TakeFile(line, manifest)) {
      return std::nullopt;
    }
  }
  if (manifest.program.empty() || manifest.version.empty()) return std::nullopt;
  return manifest;
}

// Missing parts count as 0, so "1.2" and "1.2.0" are equal and give false. "1.10" is newer than
// "1.9". An unparseable version on either side gives false.
bool IsNewerVersion(const std::string& offered, const std::string& running) {
  const auto a = VersionNumbers(offered);
  const auto b = VersionNumbers(running);
  if (!a || !b) return false;
  for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
    const long x = i < a->size() ? (*a)[i] : 0;
    const long y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}
