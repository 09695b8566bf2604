// Bad input never stops the program: files of random bytes, a language file over 1 MB, values
// beyond the length the profile functions give, a tag block of random bytes. Each gives the
// defaults, or what the file does say.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <random>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "settings/Unit3.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

namespace {

using platform::testing::MessageBoxes;

// The Mersenne Twister is seeded, so each seed gives the same bytes on every run and a failing
// case repeats. Each draw keeps only its low eight bits.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Decoding as UTF-8 and encoding back gives the same bytes only when the text was valid UTF-8,
// because Qt replaces broken sequences while decoding.
bool IsUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
         QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

class BadInput : public BootedTest {
 protected:
  // These are the values a missing or unreadable settings file leaves: sound on, alert.wav in the
  // program folder, count 1 and the three-line wake message in German.
  void ExpectDefaultSettings() {
    EXPECT_TRUE(Form3->Sound->Checked());
    EXPECT_EQ(Form3->OpenDialog1->FileName(), appDir.File("alert.wav"));
    EXPECT_EQ(Form3->SCnt->Text(), "1");
    EXPECT_EQ(Form3->msg->Lines(), (std::vector<std::string>{"Aufwachen!!", "", ""}));
    EXPECT_EQ(Form3->cb->Text(), "Deutsch");
  }
  // These are the German captions and the tray width of 32 that stay in force when no language
  // file can be read.
  void ExpectDefaultTexts() {
    EXPECT_EQ(Form1->Start->Caption(), "Start");
    EXPECT_EQ(Form1->Tray->Width(), 32);
    EXPECT_EQ(Form3->Caption(), "Einstellungen");
    EXPECT_EQ(Form3->cb->Items(), (std::vector<std::string>{"Deutsch", "Englisch"}));
  }
};

TEST_F(BadInput, SettingsFileOfRandomBytesGivesTheDefaults) {
  WriteFile(appDir.File("Einstellungen.ini"), RandomBytes(65536, 1));
  Boot();
  ExpectDefaultSettings();
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(BadInput, LanguageFilesOfRandomBytesGiveTheGermanDefaults) {
  // The settings ask for English while both language files are noise, so the German defaults must
  // remain.
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#31=Englisch\n");
  WriteFile(appDir.File("engl.lng"), RandomBytes(65536, 2));
  WriteFile(appDir.File("deu.lng"), RandomBytes(65536, 3));
  Boot();
  ExpectDefaultTexts();
  EXPECT_TRUE(MessageBoxes().empty());
}

// A language file of the given size, mostly a hole, with a key at the very end.
void WriteLanguageFile(const std::string& file, std::uint64_t size) {
  // The leading newline starts the section header on a line of its own after the hole.
  WriteSparseFile(file, size, "\n[Form1]\n#02 =Los\n");
}

TEST_F(BadInput, LanguageFileOf1MegabyteIsReadToItsEnd) {
  // Exactly 1048576 bytes is still within the limit, so the key at the very end is read.
  WriteLanguageFile(appDir.File("deu.lng"), 1 << 20);
  Boot();
  EXPECT_EQ(Form1->Start->Caption(), "Los");
  EXPECT_TRUE(MessageBoxes().empty());
}

struct OversizedCase {
  const char* name;
  std::uint64_t size;
};

void PrintTo(const OversizedCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.size);
}

class OversizedLanguageFile : public BadInput,
                              public ::testing::WithParamInterface<OversizedCase> {};

TEST_P(OversizedLanguageFile, CountsAsDamagedAndIsNamedAndLeftAlone) {
  const std::string file = appDir.File("deu.lng");
  WriteLanguageFile(file, GetParam().size);
  const auto before = std::filesystem::last_write_time(file);
  Boot();
  ExpectDefaultTexts();
  // The file must be named in exactly one message. Its size and write time afterwards show that it
  // was neither cut nor rewritten.
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].text.find(file + " ist größer als 1 MB"), std::string::npos)
      << MessageBoxes()[0].text;
  EXPECT_EQ(std::filesystem::file_size(file), GetParam().size);
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

// The two sizes are 1048577 bytes, one past the limit, and 100 << 20 = 104857600 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, OversizedLanguageFile,
                         ::testing::Values(OversizedCase{"a_byte_over_1_mb", (1 << 20) + 1},
                                           OversizedCase{"100_mb", 100ull << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, ValuesLongerThan2047CharactersAreCut) {
  const std::string longText(5000, 'a');
  WriteFile(appDir.File("Einstellungen.ini"), "[Einstellungen]\n#12=" + longText + "\n");
  WriteFile(appDir.File("deu.lng"), "[Form1]\n#02 =" + longText + "\n#10a=" + longText + "\n");
  Boot();
  // Only the first 2047 of the 5000 letters reach the caption, and the #10a value made of letters
  // leaves the tray width at its default.
  EXPECT_EQ(Form1->Start->Caption(), std::string(2047, 'a'));
  EXPECT_EQ(Form1->Tray->Width(), 32);
  // 20 bytes of header and key, 5000 letters and a newline make 5021: reading the settings leaves
  // the file as written.
  EXPECT_EQ(ReadFile(appDir.File("Einstellungen.ini")).size(), 5000u + 21u);
  // The memo shows the first 2047 characters, wrapped; the two keys after it take the places of
  // its second and third shown lines.
  const std::string shown = Form3->msg->Text();
  EXPECT_EQ(shown.find_first_not_of("a\n"), std::string::npos);
  const auto letters = std::count(shown.begin(), shown.end(), 'a');
  // The count is bounded rather than exact: no more than the 2047 characters read, yet nearly all
  // of them.
  EXPECT_GT(letters, 1900);
  EXPECT_LE(letters, 2047);
}

TEST_F(BadInput, TagBlockOfRandomBytesShowsValidText) {
  // Ten seeds of noise run in one booted program. Boot runs only on the first pass, so later picks
  // go through the same Form3.
  for (unsigned seed = 10; seed < 20; ++seed) {
    WriteFile(appDir.File("noise.mp3"), RandomBytes(4096, seed));
    if (seed == 10) Boot();
    platform::testing::SetOpenDialogResult(true, appDir.File("noise.mp3"), 1);
    Form3->adr->Click();
    // rfind with position 0 tests that each caption starts with its label.
    EXPECT_EQ(Form3->lb->Caption().rfind("Interpret: ", 0), 0u);
    EXPECT_EQ(Form3->lc->Caption().rfind("Titel: ", 0), 0u);
    EXPECT_TRUE(IsUtf8(Form3->lb->Caption()) && IsUtf8(Form3->lc->Caption()));
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
