/*
 * Reads INI text into a list of lines, remembering any byte order mark and whether the first line
 * ends in CRLF, so that Serialize writes both back. IndexSections maps each section name, trimmed
 * and lowered in ASCII, to the range of lines from its header up to the next header. Lookup and
 * Set search only that range. Set rewrites or inserts lines, then indexes again because the line
 * numbers have moved. ReplaceFile writes the serialized bytes through TAtomicFile.
 */
#include "platform/win/IniText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/forms/AtomicFile.h"
#include "platform/forms/Classes.h"
#include "platform/forms/SysUtils.h"

namespace platform::ini {

namespace {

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

// Strips one matching pair of single or double quotes, so "'a'" gives a, while "'a" and a lone
// quote stay as they are.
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
  // The last ']' closes the name, so "[main] ; note" gives main and "[a]b]" gives a]b.
  const auto close = trimmed.rfind(']');
  if (close == std::string::npos || close == 0) return std::nullopt;
  return trimmed.substr(1, close - 1);
}

bool IsBlankLine(const std::string& line) {
  return Trim(line).empty();
}

struct FileCloser {
  // Closes the descriptor on every return path of ReadAll.
  void operator()(const int* fd) const { ::close(*fd); }
};

// The whole file, with plain reads: a file stream would bring the streams' locale machinery, a
// few hundred kilobytes of library pages, into every start for the settings and language files.
bool ReadAll(const std::string& fileName, std::string& bytes) {
  struct stat info {};
  // A directory is turned down before it is opened, so it counts as unreadable.
  if (::stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::unique_ptr<const int, FileCloser> closer(&fd);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    // Only an interrupted read is retried; any other error fails, even after some bytes were
    // appended.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string NormalName(const std::string& name) {
  std::string normal = Trim(name);
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return normal;
}

Document Document::Load(const std::string& fileName) {
  std::string bytes;
  // A missing or unreadable file gives an empty document, and any bytes read before a failure are
  // dropped.
  if (!ReadAll(fileName, bytes)) return {};
  return Parse(bytes);
}

Document Document::Parse(const std::string& raw) {
  Document doc;
  std::string bytes = raw;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    doc.bom_ = bytes.substr(0, 3);
    bytes.erase(0, 3);
  }
  const std::string text = DecodeText(bytes);
  // The line ending of the first line decides for the whole file: "a\r\nb\n" is written back with
  // CRLF after every line.
  const auto firstBreak = text.find('\n');
  if (firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
    doc.eol_ = "\r\n";
  }
  std::size_t start = 0;
  // A final line break adds no empty line, so "a\nb\n" gives a and b. Serialize ends every line
  // with the line ending, so a file without a final break gains one.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines_.push_back(std::move(line));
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
    const auto name = SectionName(lines_[i]);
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
  // The first line whose key matches wins. Lines without '=' are skipped.
  for (std::size_t i = range->header + 1; i < range->end; ++i) {
    const std::string& line = lines_[i];
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (NormalName(line.substr(0, eq)) != wanted) continue;
    // k = "a b" gives a b.
    return Unquote(Trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

void Document::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string wanted = NormalName(key);
  const std::string newLine = Trim(key) + "=" + value;
  if (const auto range = FindSection(section)) {
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
      std::string& line = lines_[i];
      const auto eq = line.find('=');
      if (eq == std::string::npos || NormalName(line.substr(0, eq)) != wanted) continue;
      // The key's spelling and spacing up to '=' are kept and the value is replaced verbatim:
      // "Name = old" becomes "Name =new".
      line = line.substr(0, eq + 1) + value;
      return;
    }
    // Inserts after the section's last line that is not blank. With "[a]", "x=1", "", "[b]", the
    // new key goes before the blank line, which stays as a separator.
    std::size_t insertAt = range->end;
    while (insertAt > range->header + 1 && IsBlankLine(lines_[insertAt - 1]))
      --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
  } else {
    // A missing section goes at the end, spelled as passed, after one blank line unless the
    // document is empty or already ends in one.
    if (!lines_.empty() && !IsBlankLine(lines_.back())) lines_.emplace_back();
    lines_.push_back("[" + section + "]");
    lines_.push_back(newLine);
  }
  IndexSections();
}

std::string Document::Serialize() const {
  std::string out = bom_;
  for (const auto& line : lines_) {
    out += line;
    out += eol_;
  }
  return out;
}

// Any Exception thrown while writing or committing turns into false; other exception types pass
// through.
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
