// Track information on the sound page: the file name, the tag block's artist and title, and
// the repeat count that only WAV files may change.
#include <gtest/gtest.h>

#include "core/Unit1.h"
#include "platform/forms/Classes.h"
#include "settings/Unit3.h"
#include "sound/TrackTag.h"
#include "tests/support/OddFiles.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

namespace {

using platform::testing::MessageBoxes;

// An MP3-like file: some audio bytes, then a tag block "TAG" + title + artist + rest.
std::string Mp3WithTag(const std::string& title, const std::string& artist) {
  // The tag is the last 128 bytes: "TAG" (3), the title zero-padded to 30, the artist zero-padded
  // to 30, then zeros up to 128, after 400 audio bytes, so 528 bytes in all. Title and artist must
  // each be at most 30 bytes.
  std::string block = "TAG";
  block += title + std::string(30 - title.size(), '\0');
  block += artist + std::string(30 - artist.size(), '\0');
  block += std::string(128 - block.size(), '\0');
  return std::string(400, '\x55') + block;
}

// Each test writes its files into appDir before or after Boot, then picks them through Choose.
class Track : public BootedTest {
 protected:
  // Sets what the open dialog will report (accepted, the file in appDir, the filter `kind`) and
  // then clicks, so the click's dialog returns that result without any user.
  void Choose(const std::string& name, int kind) {
    platform::testing::SetOpenDialogResult(true, appDir.File(name), kind);
    Form3->adr->Click();
  }
};

// "Morgenlied" is 10 bytes, so 20 zero bytes follow it in its field; the expected captions end
// where those zeros begin. Kind 1 also leaves the count at "1" and disabled.
TEST_F(Track, Mp3ShowsArtistAndTitleUpToTheirFirstZeroByte) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Morgenlied", "Abba"));
  Boot();
  Choose("song.mp3", 1);
  EXPECT_EQ(Form3->la->Caption(), "song.mp3");
  EXPECT_EQ(Form3->lb->Caption(), "Interpret: Abba");
  EXPECT_EQ(Form3->lc->Caption(), "Titel: Morgenlied");
  EXPECT_TRUE(Form3->lb->Visible());
  EXPECT_TRUE(Form3->lc->Visible());
  EXPECT_EQ(Form3->SCnt->Text(), "1");
  EXPECT_FALSE(Form3->SCnt->Enabled());
  EXPECT_FALSE(Form3->Label7->Enabled());
  EXPECT_TRUE(MessageBoxes().empty());
}

// 0xFC and 0xDF are read as Windows-1252 characters, and the two trailing spaces stay because only
// a zero byte ends a field.
TEST_F(Track, TagFieldsAreWindows1252AndKeepTheirPadding) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Gr\xFC\xDF  ", "B"));
  Boot();
  Choose("song.mp3", 1);
  EXPECT_EQ(Form3->lc->Caption(), "Titel: Grüß  ");
}

// The end of a sound without a tag is no artist and title: the lines show the prefixes only.
TEST_F(Track, FilesWithoutATagShowNoArtistAndTitle) {
  // Three ways to have no tag: last 128 bytes without "TAG", a lower-case "tag" (the match is
  // case-sensitive), and a file of 127 bytes that starts with "TAG" but is shorter than a tag
  // block.
  const std::pair<const char*, std::string> files[] = {
      {"audio.mp3", std::string(400, 'a') + std::string(128, 'U')},
      {"lower.mp3", std::string(400, 'a') + "tag" + std::string(125, 'x')},
      {"short.mp3", "TAG" + std::string(124, 'x')},
  };
  // One boot serves all three files; each is written just before it is chosen.
  Boot();
  for (const auto& [name, bytes] : files) {
    WriteFile(appDir.File(name), bytes);
    Choose(name, 1);
    EXPECT_EQ(Form3->la->Caption(), name);
    EXPECT_EQ(Form3->lb->Caption(), "Interpret: ") << name;
    EXPECT_EQ(Form3->lc->Caption(), "Titel: ") << name;
  }
}

// A failed open shows one error box and leaves the lines of the previous file as they were.
TEST_F(Track, MissingMp3GivesTheFileOpenMessageAndKeepsTheLines) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Morgenlied", "Abba"));
  Boot();
  Choose("song.mp3", 1);
  Choose("gone.mp3", 1);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Datei " + appDir.File("gone.mp3") +
                                        " kann nicht geöffnet werden. No such file or directory");
  EXPECT_EQ(MessageBoxes()[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(Form3->la->Caption(), "song.mp3");
  EXPECT_EQ(Form3->lb->Caption(), "Interpret: Abba");
}

// Calls the reader directly: a directory path must throw EFOpenError rather than read as an empty
// tag.
TEST_F(Track, SoundFileThatIsAFolderCannotBeOpened) {
  Boot();
  EXPECT_THROW(ReadTrackTag(appDir.Path()), EFOpenError);
}

// Kind 2 hides both tag lines and enables the count, even though ring.wav itself was never
// written.
TEST_F(Track, WavHidesTheTagLinesAndFreesTheCount) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Morgenlied", "Abba"));
  Boot();
  Choose("song.mp3", 1);
  Choose("ring.wav", 2);
  EXPECT_EQ(Form3->la->Caption(), "ring.wav");
  EXPECT_FALSE(Form3->lb->Visible());
  EXPECT_FALSE(Form3->lc->Visible());
  EXPECT_TRUE(Form3->SCnt->Enabled());
  EXPECT_TRUE(Form3->Label7->Enabled());
  // Back to the first filter: the lines come back with the new file's fields.
  WriteFile(appDir.File("other.mp3"), Mp3WithTag("Abendlied", "Nena"));
  Choose("other.mp3", 1);
  EXPECT_EQ(Form3->lb->Caption(), "Interpret: Nena");
  EXPECT_TRUE(Form3->lb->Visible());
}

struct OtherKind {
  const char* name;
  int kind;
};

void PrintTo(const OtherKind& c, std::ostream* os) {
  PrintCase(os, c.name, c.kind);
}

class OtherKinds : public Track, public ::testing::WithParamInterface<OtherKind> {};

// Kinds other than 1 and 2 change only the file-name line: missing.ogg does not exist, yet no
// error box appears, and the tag lines and the disabled count keep the earlier state.
TEST_P(OtherKinds, ChangeOnlyTheFileNameLine) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Morgenlied", "Abba"));
  Boot();
  Choose("song.mp3", 1);
  Choose("missing.ogg", GetParam().kind);
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_EQ(Form3->la->Caption(), "missing.ogg");
  EXPECT_EQ(Form3->lb->Caption(), "Interpret: Abba");
  EXPECT_TRUE(Form3->lb->Visible());
  EXPECT_FALSE(Form3->SCnt->Enabled());
}

// Covers two further kinds and the values 0 and 7, on both sides of the known ones.
INSTANTIATE_TEST_SUITE_P(Kinds, OtherKinds,
                         ::testing::Values(OtherKind{"ogg", 3}, OtherKind{"playlist", 4},
                                           OtherKind{"zero", 0}, OtherKind{"seven", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key "#15 " has a space before "=" and still counts, and the space after the prefix comes
// from the program, not from the language file.
TEST_F(Track, EnglishPrefixesComeFromTheLanguageFile) {
  WriteFile(appDir.File("song.mp3"), Mp3WithTag("Morning", "Abba"));
  WriteFile(appDir.File("deu.lng"), "[Form3]\n#15 =Artist:\n#16=Title:\n");
  Boot();
  Choose("song.mp3", 1);
  EXPECT_EQ(Form3->lb->Caption(), "Artist: Abba");
  EXPECT_EQ(Form3->lc->Caption(), "Title: Morning");
}

struct OddSoundCase {
  OddKind kind;
  const char* reason;
};

void PrintTo(const OddSoundCase& c, std::ostream* os) {
  PrintCase(os, OddKindName(c.kind), c.reason);
}

class OddSoundFile : public Track, public ::testing::WithParamInterface<OddSoundCase> {};

// The settings file names the odd path, so the reader meets it during Boot. ReaderReleased staying
// false proves the reader never waited in the FIFO's open until the guard freed it.
TEST_P(OddSoundFile, GivesTheFileOpenMessageWithoutWaiting) {
  const OddFile odd(appDir.File("song.mp3"), GetParam().kind);
  WriteFile(appDir.File("Einstellungen.ini"),
            "[Einstellungen]\n#02=" + appDir.File("song.mp3") + "\n#04=1\n");
  Boot();
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].text, "Datei " + appDir.File("song.mp3") +
                                        " kann nicht geöffnet werden. " + GetParam().reason);
  EXPECT_FALSE(odd.ReaderReleased());
}

// The reason text is the one the system reports for each kind.
INSTANTIATE_TEST_SUITE_P(Kinds, OddSoundFile,
                         ::testing::Values(OddSoundCase{OddKind::Fifo, "Not a regular file"},
                                           OddSoundCase{OddKind::Device, "Not a regular file"},
                                           OddSoundCase{OddKind::Folder, "Is a directory"}),
                         [](const auto& info) {
                           return std::string(OddKindName(info.param.kind));
                         });

}  // namespace
