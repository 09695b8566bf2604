// The INI rules of the profile functions, through TIniFile.
#include <gtest/gtest.h>

#include "platform/forms/Classes.h"
#include "platform/forms/IniFiles.h"
#include "tests/support/OddFiles.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

namespace {

// One read case: the file text, the section and key asked for, and the string ReadString returns
// with the default "DEF".
struct ReadCase {
  const char* name;
  const char* content;
  const char* section;
  const char* key;
  const char* expected;  // with the default "DEF"
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.content, c.section, c.key, c.expected);
}

// The rules these cases pin down: section and key names ignore letter case. Blanks around names
// and values are dropped, so "#01 " finds "#01". One pair of matching quotes is stripped. The
// first of two equal keys wins. Each value is decoded on its own, as UTF-8 when it reads as such
// and as Windows-1252 otherwise.
const ReadCase kReads[] = {
    {"plain", "[S]\nk=v\n", "S", "k", "v"},
    {"section_case", "[Einstellungen]\nk=v\n", "EINSTELLUNGEN", "k", "v"},
    {"key_case", "[S]\nKey=v\n", "S", "kEY", "v"},
    {"blanks_around_names", "[  S  ]\n  #01   = v\n", "S", "#01 ", "v"},
    {"key_asked_with_trailing_blank", "[Form1]\n#01=Zumbel\n", "Form1", "#01 ", "Zumbel"},
    {"blanks_around_value_dropped", "[S]\nk=   v w   \n", "S", "k", "v w"},
    {"double_quotes_removed", "[S]\nk=\"  v  \"\n", "S", "k", "  v  "},
    {"single_quotes_removed", "[S]\nk=' v '\n", "S", "k", " v "},
    {"only_one_pair_removed", "[S]\nk=\"\"v\"\"\n", "S", "k", "\"v\""},
    {"unmatched_quote_kept", "[S]\nk=\"v\n", "S", "k", "\"v"},
    {"mismatched_quotes_kept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
    {"mismatched_quotes_single_first_kept", "[S]\nk='v\"\n", "S", "k", "'v\""},
    {"empty_value_is_empty", "[S]\nk=\n", "S", "k", ""},
    {"missing_key_default", "[S]\nother=1\n", "S", "k", "DEF"},
    {"missing_section_default", "[T]\nk=1\n", "S", "k", "DEF"},
    {"key_of_other_section", "[T]\nk=1\n[S]\nj=2\n", "S", "k", "DEF"},
    {"first_of_two_keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
    {"crlf_lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"equals_in_value", "[S]\nurl=http://a/b?c=d\n", "S", "url", "http://a/b?c=d"},
    {"windows_1252_text", "[S]\nk=gr\xFC\xDF\n", "S", "k", "grüß"},
    {"utf8_text", "[S]\nk=grüß\n", "S", "k", "grüß"},
    // Each value decides on its own: one Windows-1252 byte elsewhere changes nothing.
    {"utf8_beside_windows_1252", "[S]\nk=/home/jürgen/a.wav\nj=gr\xFC\xDF\n", "S", "k",
     "/home/jürgen/a.wav"},
    {"windows_1252_beside_utf8", "[S]\nk=/home/jürgen/a.wav\nj=gr\xFC\xDF\n", "S", "j", "grüß"},
    {"windows_1252_name_utf8_value", "[S]\nk\xFC=grüß\n", "S", "kü", "grüß"},
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

// Each case gets a fresh file in its own temporary folder.
TEST_P(IniRead, ReadsAsTheProfileFunctions) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), GetParam().content);
  TIniFile ini(dir.File("t.ini"));
  EXPECT_EQ(ini.ReadString(GetParam().section, GetParam().key, "DEF"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that does not exist yields the default from every reader, not an error.
TEST(IniFile, MissingFileGivesDefaults) {
  TIniFile ini("/nonexistent/folder/t.ini");
  EXPECT_EQ(ini.ReadString("S", "k", "DEF"), "DEF");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "k", true));
}

// A 3000-character value comes back as its first 2047 characters. A value of exactly 2047 comes
// back whole, and the overlong line does not spill into the key after it.
TEST(IniFile, ValuesStopAt2047Characters) {
  TempDir dir;
  const std::string longValue(3000, 'a');
  WriteFile(dir.File("t.ini"), "[S]\nk=" + longValue + "\nj=" + std::string(2047, 'b') + "\n");
  TIniFile ini(dir.File("t.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(2047, 'a'));
  EXPECT_EQ(ini.ReadString("S", "j", ""), std::string(2047, 'b'));
}

// One integer case: the stored text and the ReadInteger result with the default -99.
struct IntCase {
  const char* name;
  const char* value;
  int expected;  // with the default -99
};

void PrintTo(const IntCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.value, c.expected);
}

// Hex may start with $, 0x, 0X, x or X. Quotes are stripped before parsing. Anything not wholly a
// number, or a decimal past 2147483647, gives the default. Hex covers the full 32 bits, so
// $FFFFFFFF wraps to -1.
const IntCase kIntegers[] = {
    {"decimal", "42", 42},
    {"signed_negative", "-17", -17},
    {"signed_positive", "+5", 5},
    {"dollar_hex", "$1F", 31},
    {"zero_x_hex", "0x3", 3},
    {"zero_upper_x_hex", "0X10", 16},
    {"x_hex", "x10", 16},
    {"upper_x_hex", "XfF", 255},
    {"quoted_number", "\"12\"", 12},
    {"word", "yes", -99},
    {"trailing_letters", "12abc", -99},
    {"blank_inside", "1 2", -99},
    {"prefix_only", "$", -99},
    {"empty", "", -99},
    {"decimal_overflow", "2147483648", -99},
    {"largest", "2147483647", 2147483647},
    {"hex_full_width", "$FFFFFFFF", -1},
    {"fraction", "1.5", -99},
};

class IniInteger : public ::testing::TestWithParam<IntCase> {};

TEST_P(IniInteger, ReadsWholeNumbersOnly) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), std::string("[S]\nk=") + GetParam().value + "\n");
  TIniFile ini(dir.File("t.ini"));
  EXPECT_EQ(ini.ReadInteger("S", "k", -99), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniInteger, ::testing::ValuesIn(kIntegers),
                         [](const auto& info) { return std::string(info.param.name); });

// ReadBool goes through the integer reading. 2 is on and $0 is off. "word" is no number, so it
// returns whichever default it is given.
TEST(IniFile, SwitchesAreIntegersNonZeroMeaningOn) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), "[S]\non=2\noff=0\nword=yes\nhex=$0\n");
  TIniFile ini(dir.File("t.ini"));
  EXPECT_TRUE(ini.ReadBool("S", "on", false));
  EXPECT_FALSE(ini.ReadBool("S", "off", true));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_FALSE(ini.ReadBool("S", "hex", true));
}

// One write case: the file before, nullptr meaning none, one WriteString call, and the exact bytes
// expected after.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.before, c.section, c.key, c.value, c.after);
}

// Writes match section and key ignoring case and keep the file's own spelling of the key. A new
// key goes after the section's last key, before any blank line. A new section is appended after
// one blank line. The line ending follows the file, and the value is written as given, blanks and
// quotes included.
const WriteCase kWrites[] = {
    {"creates_file_and_section", nullptr, "S", "k", "v", "[S]\nk=v\n"},
    {"appends_new_section", "[T]\na=1\n", "S", "k", "v", "[T]\na=1\n\n[S]\nk=v\n"},
    {"replaces_value_keeps_rest", "; note\n[S]\na=1\nk=old\nb=2\n[T]\nk=x\n", "S", "K", "new",
     "; note\n[S]\na=1\nk=new\nb=2\n[T]\nk=x\n"},
    {"appends_key_at_end_of_section", "[S]\na=1\n\n[T]\nb=2\n", "s", "k", "v",
     "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
    {"keeps_crlf", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
    {"writes_text_raw", "[S]\n", "S", "k", "  \"quoted\"  ", "[S]\nk=  \"quoted\"  \n"},
    {"keeps_the_key_spelling_of_the_file", "[S]\n #01 =a\n", "S", "#01", "b", "[S]\n #01 =b\n"},
    {"empty_value", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

// Compares the whole file, so any change to comments, other keys or other sections fails the case.
TEST_P(IniWrite, KeepsEverythingElse) {
  TempDir dir;
  const std::string file = dir.File("t.ini");
  if (GetParam().before) WriteFile(file, GetParam().before);
  TIniFile ini(file);
  ini.WriteString(GetParam().section, GetParam().key, GetParam().value);
  EXPECT_EQ(ReadFile(file), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// With no file, the first write creates it. Integers go in decimal and true/false as 1/0, and -12
// reads back as -12.
TEST(IniFile, WritesIntegersInDecimalAndSwitchesAsOneAndZero) {
  TempDir dir;
  TIniFile ini(dir.File("t.ini"));
  ini.WriteInteger("S", "i", -12);
  ini.WriteBool("S", "on", true);
  ini.WriteBool("S", "off", false);
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "[S]\ni=-12\non=1\noff=0\n");
  EXPECT_EQ(ini.ReadInteger("S", "i", 0), -12);
}

// A read after a write sees the new value; nothing read earlier is kept and served stale.
TEST(IniFile, ReadsWhatWasWrittenThroughTheSameObject) {
  TempDir dir;
  TIniFile ini(dir.File("t.ini"));
  EXPECT_EQ(ini.ReadString("S", "k", "DEF"), "DEF");
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(ini.ReadString("S", "k", "DEF"), "v");
}

// Adding j leaves k's Windows-1252 bytes untouched and writes "ü" as UTF-8. Only when k itself is
// rewritten does its line become UTF-8.
TEST(IniFile, AWriteKeepsTheBytesOfEveryOtherLineAndWritesUtf8) {
  TempDir dir;
  const std::string mixed = "[S]\r\nk=gr\xFC\xDF\r\npath=/home/jürgen/a.wav\r\n";
  WriteFile(dir.File("t.ini"), mixed);
  TIniFile ini(dir.File("t.ini"));
  ini.WriteString("S", "j", "ü");
  EXPECT_EQ(ReadFile(dir.File("t.ini")), mixed + "j=ü\r\n");
  ini.WriteString("S", "k", "süß");
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "[S]\r\nk=süß\r\npath=/home/jürgen/a.wav\r\nj=ü\r\n");
}

// Writing back the value a line already decodes to leaves that line's bytes as they were, even
// when they are Windows-1252.
TEST(IniFile, WritingTheValueALineAlreadyHoldsKeepsItsBytes) {
  TempDir dir;
  const std::string mixed = "[S]\nk=gr\xFC\xDF\npath=/home/jürgen/a.wav\n";
  WriteFile(dir.File("t.ini"), mixed);
  TIniFile ini(dir.File("t.ini"));
  ini.WriteString("S", "k", ini.ReadString("S", "k", ""));
  ini.WriteString("S", "path", ini.ReadString("S", "path", ""));
  EXPECT_EQ(ReadFile(dir.File("t.ini")), mixed);
}

class IniOddFile : public ::testing::TestWithParam<OddKind> {};

// A fifo, a device or a folder in place of the file reads like a missing file. ReaderReleased must
// stay false, so the reads returned without the test's helper having to release them.
TEST_P(IniOddFile, ReadsAsAMissingFileWithoutWaiting) {
  TempDir dir;
  const std::string file = dir.File("t.ini");
  const OddFile odd(file, GetParam());
  const TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("S", "k", "DEF"), "DEF");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_FALSE(odd.ReaderReleased());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IniOddFile,
                         ::testing::Values(OddKind::Fifo, OddKind::Device, OddKind::Folder),
                         [](const auto& info) { return std::string(OddKindName(info.param)); });

// The path under /proc cannot be created. The write throws EIniFileException, and its message is
// the fixed text followed by the path.
TEST(IniFile, FailedWriteRaisesAnErrorNamingTheFile) {
  TIniFile ini("/proc/zumbel-cannot-exist/t.ini");
  try {
    ini.WriteString("S", "k", "v");
    FAIL() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Unable to write to /proc/zumbel-cannot-exist/t.ini");
  }
}

// A value holding \n or \r would add its own line, here a separate "#02" key, so it is refused
// with an exception and the file stays byte for byte as it was.
TEST(IniFile, ValueWithLineBreakIsRefusedAndTheFileKept) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), "[S]\na=1\n");
  TIniFile ini(dir.File("t.ini"));
  EXPECT_THROW(ini.WriteString("S", "k", "one\n#02=evil"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "k", "one\rtwo"), EIniFileException);
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "[S]\na=1\n");
}

// Five writes must leave only t.ini in the folder, with the last value, 4, in it.
TEST(IniFile, WriteReplacesTheFileWithoutLeavingTemporaries) {
  TempDir dir;
  const std::string file = dir.File("t.ini");
  WriteFile(file, "[S]\na=1\n");
  TIniFile ini(file);
  for (int i = 0; i < 5; ++i)
    ini.WriteInteger("S", "k", i);
  int entries = 0;
  // Counts every directory entry, so any leftover temporary file makes the count exceed 1.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(ReadFile(file), "[S]\na=1\nk=4\n");
}

// The write goes to real.ini, and link.ini stays a symbolic link rather than being replaced by a
// plain file.
TEST(IniFile, WriteThroughASymbolicLinkChangesTheFileItNames) {
  TempDir dir;
  WriteFile(dir.File("real.ini"), "[S]\na=1\n");
  std::filesystem::create_symlink(dir.File("real.ini"), dir.File("link.ini"));
  TIniFile(dir.File("link.ini")).WriteInteger("S", "k", 2);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFile(dir.File("real.ini")), "[S]\na=1\nk=2\n");
}

// The key sits at the very end behind ';' padding, so it is found only if the whole file is read.
// 1048576 bytes are read; 1048577 report TooLarge and give "DEF".
TEST(IniFile, FileOfUpTo1MbIsReadAndALargerOneReadsAsEmpty) {
  TempDir dir;
  for (const std::uint64_t size : {std::uint64_t{1} << 20, (std::uint64_t{1} << 20) + 1}) {
    const std::string key = "\n[S]\nk=found\n";
    WriteFile(dir.File("t.ini"), std::string(size - key.size(), ';') + key);
    const TIniFile ini(dir.File("t.ini"));
    const bool within = size <= (1u << 20);
    EXPECT_EQ(ini.ReadString("S", "k", "DEF"), within ? "found" : "DEF") << size;
    EXPECT_EQ(ini.ReadState(), within ? platform::TFileRead::Read : platform::TFileRead::TooLarge);
  }
}

// A 2 MiB file cannot be read, so writing would drop content it never saw. The write throws
// instead and the file is left unchanged.
TEST(IniFile, FileTooLargeToReadIsNeverReplaced) {
  TempDir dir;
  const std::string large = std::string(2 << 20, ';') + "\n[S]\nk=1\n";
  WriteFile(dir.File("t.ini"), large);
  TIniFile ini(dir.File("t.ini"));
  EXPECT_THROW(ini.WriteString("S", "k", "2"), EIniFileException);
  EXPECT_EQ(ReadFile(dir.File("t.ini")), large);
}

// TMemIniFile keeps writes in memory: reads see them at once, but the file changes only on
// UpdateFile. Then one pass merges them into the file as it is now, so the other writer's key
// stays. Here b is added after it and T is appended after a blank line.
TEST(MemIniFile, WritesWaitForUpdateFileAndGoInOnePass) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), "; kept\n[S]\na=1\n");
  TMemIniFile ini(dir.File("t.ini"));
  ini.WriteString("S", "a", "2");
  ini.WriteInteger("S", "b", 3);
  ini.WriteBool("T", "c", true);
  // Read back before they reach the file.
  EXPECT_EQ(ini.ReadInteger("S", "a", 0), 2);
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "; kept\n[S]\na=1\n");
  // Meanwhile someone else adds a key: the one pass keeps it.
  WriteFile(dir.File("t.ini"), "; kept\n[S]\na=1\nother=x\n");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "; kept\n[S]\na=2\nother=x\nb=3\n\n[T]\nc=1\n");
}

// The refused write throws. The earlier buffered a=2 does not reach the file either, because
// UpdateFile is never called.
TEST(MemIniFile, ValueWithALineBreakIsRefusedAndNothingIsWritten) {
  TempDir dir;
  WriteFile(dir.File("t.ini"), "[S]\na=1\n");
  TMemIniFile ini(dir.File("t.ini"));
  ini.WriteString("S", "a", "2");
  EXPECT_THROW(ini.WriteString("S", "b", "x\ny=z"), EIniFileException);
  EXPECT_EQ(ReadFile(dir.File("t.ini")), "[S]\na=1\n");
}

}  // namespace
