// The publisher's signature: Ed25519 over the whole file, appended to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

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

unsigned Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(InstallSigned, ValidProgramLosesItsSignatureAndBecomesExecutable) {
  const std::string file = dir.File("updater.exe");
  WriteFile(file, key.Sign(kContent));
  const platform::FileHandle program = InstallSignedProgram(file);
  ASSERT_TRUE(program.Valid());
  EXPECT_EQ(ReadFile(file), kContent);
  EXPECT_EQ(Mode(file), 0755u);
  EXPECT_EQ(std::filesystem::read_symlink(program.ProcPath()), file);
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"updater.exe"});
}

TEST_F(InstallSigned, HandleKeepsTheCheckedFileWhateverTheNameNamesLater) {
  const std::string file = dir.File("updater.exe");
  WriteFile(file, key.Sign(kContent));
  const platform::FileHandle program = InstallSignedProgram(file);
  ASSERT_TRUE(program.Valid());
  std::filesystem::remove(file);
  WriteFile(file, "#!/bin/sh\necho swapped\n");
  EXPECT_EQ(ReadFile(program.ProcPath()), kContent);
  EXPECT_EQ(Mode(program.ProcPath()), 0755u);
  // Read-only: the checked file cannot be changed through it.
  EXPECT_EQ(::fcntl(program.Get(), F_GETFL) & O_ACCMODE, O_RDONLY);
}

TEST_F(InstallSigned, RefusedProgramIsDeleted) {
  const std::string file = dir.File("updater.exe");
  WriteFile(file, kContent);
  EXPECT_FALSE(InstallSignedProgram(file).Valid());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(InstallSignedProgram(dir.File("missing.exe")).Valid());
}

TEST_F(InstallSigned, SignedProgramBehindALinkIsRefusedAndLeftAsItWas) {
  const std::string target = dir.File("elsewhere");
  WriteFile(target, key.Sign(kContent));
  ::chmod(target.c_str(), 0644);
  const std::string file = dir.File("updater.exe");
  std::filesystem::create_symlink(target, file);
  EXPECT_FALSE(InstallSignedProgram(file).Valid());
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadFile(target), key.Sign(kContent));
  EXPECT_EQ(Mode(target), 0644u);
}

TEST_F(InstallSigned, FifoInItsPlaceIsRefusedWithoutWaiting) {
  const std::string file = dir.File("updater.exe");
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(InstallSignedProgram(file).Valid());
}

TEST(UpdateBuildSettings, ServerIsAnHttpAddressAndTheKeyComesFromTheBuild) {
  const std::string server = kBuildUpdateServer;
  EXPECT_TRUE(server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0) << server;
  EXPECT_NE(server.back(), '/');
  EXPECT_EQ(UpdatePublisherKey, kBuildUpdateKey);
}

}  // namespace
