// The text of an INI file as TIniFile reads and writes it. Internal to the platform.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/SysUtils.h"

namespace platform::ini {

// Values come back with at most this many characters (a 2048-byte buffer with its zero).
constexpr std::size_t kMaxValue = 2047;
// The most bytes a file may have to be read; a larger one counts as damaged.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

struct LoadedDocument;

class Document {
 public:
  // An empty document for a missing file.
  Document() = default;
  // Reads the file, up to kMaxFileBytes. Anything but a file that was read whole gives an empty
  // document; what became of the reading says why.
  static LoadedDocument Load(const std::string& fileName);
  // Each line's name and value are read as UTF-8 when they are valid UTF-8, else as
  // Windows-1252. Lines not written to keep their bytes.
  static Document Parse(const std::string& bytes);

  // The value of the key: blanks around it dropped, one pair of enclosing quotes removed, not
  // yet cut to kMaxValue. Nothing when the section or the key is missing.
  std::optional<std::string> Lookup(const std::string& section, const std::string& key) const;

  // Sets key=value, keeping every other line. A new key goes after the last line of its
  // section; a new section goes to the end.
  void Set(const std::string& section, const std::string& key, const std::string& value);

  std::string Serialize() const;

 private:
  struct Range {
    std::size_t header;  // line of "[name]"
    std::size_t end;     // one past its last line
  };
  void IndexSections();
  std::optional<Range> FindSection(const std::string& section) const;

  struct Line {
    std::string raw;   // the bytes of the file, without the line break
    std::string text;  // as UTF-8
    // A line written by the program: UTF-8 both ways.
    static Line Text(const std::string& text) { return Line{text, text}; }
  };
  std::vector<Line> lines_;
  std::string eol_ = "\n";
  std::string bom_;
  std::unordered_map<std::string, Range> sections_;
};

// A document and what became of reading its file.
struct LoadedDocument {
  Document document;
  TFileRead state = TFileRead::Missing;
  std::string reason;  // the system's words when the file is there but was not read
};

// Why the file the document was read from must not be replaced by a write: it is there but could
// not be read whole (its content would be lost), or it is no regular file. Empty when it may be.
std::string WriteRefusal(const LoadedDocument& loaded);

// Replaces the file with the bytes through a TAtomicFile, so that the file is always either the
// old or the complete new one, and a write cut short leaves no stray file. Writes through a
// symbolic link to the file it names. False when that fails.
bool ReplaceFile(const std::string& fileName, const std::string& bytes);

// A key or section name as it is compared: blanks around it dropped, ASCII letters lowered.
std::string NormalName(const std::string& name);

}  // namespace platform::ini
