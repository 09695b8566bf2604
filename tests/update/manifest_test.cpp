// The update's manifest as the publisher writes it, and the comparison of versions.
#include <gtest/gtest.h>

#include "tests/support/PrintCase.h"
#include "update/Manifest.h"

namespace {

// 64 hex characters is the length of a SHA-256 digest in hex.
const std::string kA(64, 'a');
const std::string kB(64, 'b');

TEST(Manifest, NamesTheProgramTheVersionAndEveryFileWithItsDigest) {
  // The second file line has one blank then a star, the binary-mode form sha256sum writes. The
  // star does not become part of the name.
  const auto manifest = ParseManifest("program Zumbel\nversion 1.09\n" + kA +
                                      "  Zumbel ver. 1.09 beta\n" + kB + " *updater.exe\n");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->program, "Zumbel");
  EXPECT_EQ(manifest->version, "1.09");
  EXPECT_EQ(manifest->files, (std::map<std::string, std::string>{{"Zumbel ver. 1.09 beta", kA},
                                                                 {"updater.exe", kB}}));
}

TEST(Manifest, LinesMayEndInCrLfAndDigestsBeInCapitals) {
  const std::string upper(64, 'A');
  // Program and version may come in either order. Digests are stored in lower case, so 64 'A's
  // compare equal to kA.
  const auto manifest =
      ParseManifest("version 1.09\r\nprogram Zumbel\r\n" + upper + "  alert.wav\r\n");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->files.at("alert.wav"), kA);
}

struct BadCase {
  const char* name;
  // A whole manifest text in which exactly one thing is wrong.
  std::string text;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.text);
}

// A valid start that the cases with one bad file line build on.
const std::string kHead = "program Zumbel\nversion 1.09\n";

// Each case must make ParseManifest give no manifest. Every line must end with a line end. Each
// file line needs exactly 64 hex digits, two blanks or blank-star, and a plain name without
// folders that appears once. A line that sha256sum would mark as escaped with a leading backslash
// is refused.
const BadCase kBad[] = {
    {"empty", ""},
    {"no_program", "version 1.09\n" + kA + "  alert.wav\n"},
    {"no_version", "program Zumbel\n" + kA + "  alert.wav\n"},
    {"program_twice", kHead + "program Other\n"},
    {"version_twice", kHead + "version 9.99\n"},
    {"empty_program", "program \nversion 1.09\n"},
    {"unknown_line", kHead + "signature 1234\n"},
    {"empty_line", kHead + "\n" + kA + "  alert.wav\n"},
    {"no_line_end_at_the_end", kHead + kA + "  alert.wav"},
    {"short_digest", kHead + std::string(63, 'a') + "  alert.wav\n"},
    {"digest_no_hex", kHead + std::string(64, 'g') + "  alert.wav\n"},
    {"one_blank", kHead + kA + " alert.wav\n"},
    {"name_with_folder", kHead + kA + "  ../alert.wav\n"},
    {"absolute_name", kHead + kA + "  /etc/alert.wav\n"},
    {"no_name", kHead + kA + "  \n"},
    {"name_twice", kHead + kA + "  alert.wav\n" + kB + "  alert.wav\n"},
    {"escaped_name", kHead + "\\\\" + kA + "  alert\\\\nwav\n"},
};

class ManifestRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(ManifestRefused, IsNoManifest) {
  // A refused text gives std::nullopt, not a partly filled manifest.
  EXPECT_EQ(ParseManifest(GetParam().text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ManifestRefused, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
  const char* name;
  const char* offered;
  const char* running;
  bool newer;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.offered, c.running, c.newer);
}

// Versions compare as dot-separated numbers, part by part. "1.10" beats "1.09" because 10 > 9, and
// "1.8" equals "1.08". An extra part makes a version newer when the shared parts are equal.
// Anything other than digits and single dots, such as a leading blank, a sign, or an empty part,
// is never newer.
const VersionCase kVersions[] = {
    {"next", "1.09", "1.08", true},
    {"same", "1.08", "1.08", false},
    {"older", "1.00", "1.08", false},
    {"numbers_not_digits", "1.10", "1.09", true},
    {"same_number_written_longer", "1.8", "1.08", false},
    {"major", "2", "1.08", true},
    {"more_parts", "1.08.1", "1.08", true},
    {"fewer_parts", "1.08", "1.08.1", false},
    {"not_a_version", "1.x", "1.08", false},
    {"blank_before", " 1.09", "1.08", false},
    {"empty", "", "1.08", false},
    {"signed", "+1.09", "1.08", false},
    {"empty_part", "1..9", "1.08", false},
};

class Version : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Version, IsNewerOnlyWhenItsNumbersAreHigher) {
  // Only a true result lets an update go ahead, so an unreadable offer counts as not newer.
  EXPECT_EQ(IsNewerVersion(GetParam().offered, GetParam().running), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Cases, Version, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
