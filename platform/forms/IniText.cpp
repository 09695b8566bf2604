#include "platform/forms/IniText.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"

namespace platform::ini {

namespace {

// White space only: other control characters around a name or value are part of it, where
// SysUtils' Trim would drop them.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The name of a section header line, or nothing for other lines.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const auto close = trimmed.rfind(']');
  if (close == std::string::npos || close == 0) return std::nullopt;
  return trimmed.substr(1, close - 1);
}

bool IsBlankLine(const std::string& line) {
  return Trim(line).empty();
}

// A line as text: the name before the first "=" and the value after it each read as UTF-8 when
// they are valid UTF-8 and as Windows-1252 when not, so that a file mixing both keeps the meaning
// of every value.
std::string DecodeLine(const std::string& raw) {
  const auto eq = raw.find('=');
  if (eq == std::string::npos) return DecodeText(raw);
  return DecodeText(raw.substr(0, eq)) + "=" + DecodeText(raw.substr(eq + 1));
}

}  // namespace

std::string NormalName(const std::string& name) {
  std::string normal = Trim(name);
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normal;
}

LoadedDocument Document::Load(const std::string& fileName) {
  // A folder, FIFO or device reads as a missing file: it never holds up the program.
  const TFileContent content = ReadFileUpTo(fileName, kMaxFileBytes);
  LoadedDocument loaded{Document(), content.state, content.reason};
  if (content.state == TFileRead::Read) loaded.document = Parse(content.bytes);
  return loaded;
}

std::string WriteRefusal(const LoadedDocument& loaded) {
  switch (loaded.state) {
    case TFileRead::Read:
    case TFileRead::Missing:
      return {};
    case TFileRead::NotRegular:
      return "it is not a regular file (" + loaded.reason + ")";
    case TFileRead::Unreadable:
      return "it cannot be read (" + loaded.reason + "), and its content would be lost";
    case TFileRead::TooLarge:
      return "it is larger than " + std::to_string(kMaxFileBytes / 1024 / 1024) +
             " MB and counts as damaged";
  }
  return {};
}

Document Document::Parse(const std::string& raw) {
  Document doc;
  std::string bytes = raw;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.bom_ = bytes.substr(0, 3);
    bytes.erase(0, 3);
  }
  const auto firstBreak = bytes.find('\n');
  if (firstBreak != std::string::npos && firstBreak > 0 && bytes[firstBreak - 1] == '\r') {
    doc.eol_ = "\r\n";
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string raw = bytes.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string text = DecodeLine(raw);
    doc.lines_.push_back(Line{std::move(raw), std::move(text)});
    start = end + 1;
  }
  doc.IndexSections();
  return doc;
}

void Document::IndexSections() {
  sections_.clear();
  std::string current;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    if (!name) continue;
    if (inSection) sections_[current].end = i;
    current = NormalName(*name);
    // The first section of a name is the one that counts.
    inSection = sections_.find(current) == sections_.end();
    if (inSection) sections_[current] = Range{i, lines_.size()};
  }
}

std::optional<Document::Range> Document::FindSection(const std::string& section) const {
  const auto it = sections_.find(NormalName(section));
  if (it == sections_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Document::Lookup(const std::string& section,
                                            const std::string& key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const std::string wanted = NormalName(key);
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const std::string& line = lines_[i].text;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (NormalName(line.substr(0, eq)) != wanted) continue;
    return Unquote(Trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

void Document::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string wanted = NormalName(key);
  const Line newLine = Line::Text(Trim(key) + "=" + value);
  if (const auto range = FindSection(section)) {
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
      Line& line = lines_[i];
      const auto eq = line.text.find('=');
      if (eq == std::string::npos || NormalName(line.text.substr(0, eq)) != wanted) continue;
      // A line that already says exactly this keeps its bytes, in whatever encoding they are.
      if (line.text.substr(eq + 1) != value) line = Line::Text(line.text.substr(0, eq + 1) + value);
      return;
    }
    std::size_t insertAt = range->end;
    while (insertAt > range->header + 1 && IsBlankLine(lines_[insertAt - 1].text))
      --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
  } else {
    if (!lines_.empty() && !IsBlankLine(lines_.back().text)) lines_.push_back(Line::Text(""));
    lines_.push_back(Line::Text("[" + section + "]"));
    lines_.push_back(newLine);
  }
  IndexSections();
}

std::string Document::Serialize() const {
  std::string out = bom_;
  for (const auto& line : lines_) {
    out += line.raw;
    out += eol_;
  }
  return out;
}

bool ReplaceFile(const std::string& fileName, const std::string& bytes) {
  try {
    TAtomicFile file(fileName);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace platform::ini
