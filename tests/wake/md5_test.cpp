// The digest against RFC 1321's test suite and against OpenSSL at the padding boundaries.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "wake/md5.h"

namespace {

// Each text is digested and compared as lowercase hex with the expected value.
TEST(Md5, Rfc1321TestSuite) {
  const std::vector<std::pair<std::string, std::string>> suite{
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : suite)
    EXPECT_EQ(DigestText(text), digest) << text;
}

// Reference digest by OpenSSL's one-shot EVP call, hex-encoded high nibble first; MD5 gives 16
// bytes, hence 32 characters.
std::string OpenSslMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

TEST(Md5, PaddingBoundariesAndHighBytes) {
  // The lengths straddle 56, where the 8-byte length no longer fits in the last 64-byte block, and
  // multiples of 64. The bytes are (i*37+200)&0xFF, so i=0 gives 200 and many bytes lie above
  // 0x7F.
  for (const std::size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
      text += static_cast<char>((i * 37 + 200) & 0xFF);
    EXPECT_EQ(DigestText(text), OpenSslMd5(text)) << length;
  }
}

// The password digest hashes the 32-character hex text of the first digest; the last check shows
// that the letter case of the password changes it.
TEST(Md5, PasswordDigestIsTheDigestOfTheDigest) {
  const std::string once = DigestText("Geheim");
  EXPECT_EQ(once.size(), 32u);
  EXPECT_EQ(DigestText(once), OpenSslMd5(OpenSslMd5("Geheim")));
  EXPECT_NE(DigestText(DigestText("geheim")), DigestText(once));
}

}  // namespace
