// The publisher's signature (Ed25519 over the whole text, appended to it) and the digests of the
// update's files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Signature.h"
#include "update/UpdateConfig.h"

namespace {

const std::string kContent = "#!/bin/sh\nexit 0\n";

// The result must be exactly the text before the signature; signing the empty string checks that a
// file made only of a signature yields empty content rather than nothing.
TEST(Signature, ValidSignatureGivesTheContentBeforeIt) {
  const SigningKey key;
  EXPECT_EQ(VerifiedContent(key.Sign(kContent), key.PublicPem()), kContent);
  EXPECT_EQ(VerifiedContent(key.Sign(""), key.PublicPem()), "");
}

// One way of failing verification: file builds the text to check and pem builds the key to check
// it with, both from the test's own signing key, so a case can tamper with either side.
struct RefusedCase {
  const char* name;
  std::function<std::string(const SigningKey&)> file;
  std::function<std::string(const SigningKey&)> pem;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  PrintCase(os, c.name);
}

std::string Signed(const SigningKey& key) {
  return key.Sign(kContent);
}
std::string Pem(const SigningKey& key) {
  return key.PublicPem();
}

// An Ed25519 signature is 64 bytes, so 63 bytes cannot hold one, and signature_cut keeps the
// content plus only 63 of the 64 signature bytes; content_changed replaces the first content byte,
// so the signature no longer covers the text.
const RefusedCase kRefused[] = {
    {"no_signature", [](auto&) { return kContent; }, Pem},
    {"shorter_than_a_signature", [](auto&) { return std::string(63, 'x'); }, Pem},
    {"empty_file", [](auto&) { return std::string(); }, Pem},
    {"content_changed", [](const SigningKey& k) { return "X" + Signed(k).substr(1); }, Pem},
    {"byte_appended", [](const SigningKey& k) { return Signed(k) + "x"; }, Pem},
    {"signature_cut", [](const SigningKey& k) { return Signed(k).substr(0, kContent.size() + 63); },
     Pem},
    {"other_key", Signed, [](auto&) { return SigningKey().PublicPem(); }},
    {"no_key", Signed, [](auto&) { return std::string(); }},
    {"key_of_other_kind", Signed, [](auto&) { return OtherKindPublicPem(); }},
    {"garbage_key", Signed,
     [](auto&) {
       return std::string("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
     }},
};

class SignatureRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SignatureRefused, GivesNothing) {
  const SigningKey key;
  // Refusal must be std::nullopt, which an empty string would not match, so a refused file is
  // never taken for empty content.
  EXPECT_EQ(VerifiedContent(GetParam().file(key), GetParam().pem(key)), std::nullopt);
}

// Each instance is named after its case, so a failure reads as
// Cases/SignatureRefused.GivesNothing/other_key and the like.
INSTANTIATE_TEST_SUITE_P(Cases, SignatureRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the digests against the standard SHA-256 values for "", "abc" and a million 'a's; the
// last is there to force several reads.
TEST(FileDigest, IsTheSha256OfTheWholeFile) {
  const TempDir dir;
  const std::map<std::string, std::string> known = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read.
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [content, digest] : known) {
    WriteFile(dir.File("f"), content);
    // The file is opened anew after each WriteFile, so the descriptor sees the content just
    // written.
    const int file = ::open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    // Read from the start, wherever the descriptor stands.
    ::lseek(file, 0, SEEK_END);
    // The descriptor stands at the end of the file here, so a matching digest shows that
    // FileSha256 reads from offset 0 itself; on failure the content size identifies the case.
    EXPECT_EQ(FileSha256(file), digest) << content.size();
    ::close(file);
  }
  // An invalid descriptor gives no digest at all rather than the digest of empty input.
  EXPECT_EQ(FileSha256(-1), std::nullopt);
}

TEST(UpdateBuildSettings, ServerIsAnHttpAddressAndTheKeyComesFromTheBuild) {
  const std::string server = kBuildUpdateServer;
  EXPECT_TRUE(server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0) << server;
  EXPECT_NE(server.back(), '/');
  // The key used at run time must be the one baked in at build time.
  EXPECT_EQ(UpdatePublisherKey, kBuildUpdateKey);
}

}  // namespace
