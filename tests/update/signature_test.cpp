// The publisher's signature: Ed25519 over the whole file, appended to it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Signature.h"
#include "update/UpdateConfig.h"

namespace {

const std::string kContent = "#!/bin/sh\nexit 0\n";

TEST(Signature, ValidSignatureGivesTheContentBeforeIt) {
  const SigningKey key;
  EXPECT_EQ(VerifiedContent(key.Sign(kContent), key.PublicPem()), kContent);
  EXPECT_EQ(VerifiedContent(key.Sign(""), key.PublicPem()), "");
}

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
  EXPECT_EQ(VerifiedContent(GetParam().file(key), GetParam().pem(key)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

class InstallSigned : public ::testing::Test {
 protected:
  void SetUp() override { UpdatePublisherKey = key.PublicPem(); }
  void TearDown() override { UpdatePublisherKey = kBuildUpdateKey; }
  SigningKey key;
  TempDir dir;
};

TEST_F(InstallSigned, ValidProgramLosesItsSignatureAndBecomesExecutable) {
  const std::string file = dir.File("updater.exe");
  WriteFile(file, key.Sign(kContent));
  EXPECT_TRUE(InstallSignedProgram(file));
  EXPECT_EQ(ReadFile(file), kContent);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST_F(InstallSigned, RefusedProgramIsDeleted) {
  const std::string file = dir.File("updater.exe");
  WriteFile(file, kContent);
  EXPECT_FALSE(InstallSignedProgram(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(InstallSignedProgram(dir.File("missing.exe")));
}

TEST(UpdateBuildSettings, ServerIsAnHttpAddressAndTheKeyComesFromTheBuild) {
  const std::string server = kBuildUpdateServer;
  EXPECT_TRUE(server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0) << server;
  EXPECT_NE(server.back(), '/');
  EXPECT_EQ(UpdatePublisherKey, kBuildUpdateKey);
}

}  // namespace
