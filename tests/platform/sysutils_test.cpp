// File names, number conversion and text decoding.
#include <gtest/gtest.h>

#include "platform/base/SysUtils.h"
#include "platform/forms/Classes.h"

namespace {

TEST(SysUtils, FileNameParts) {
  EXPECT_EQ(ExtractFileDir("/opt/zumbel/zumbel"), "/opt/zumbel");
  EXPECT_EQ(ExtractFileDir("/zumbel"), "/");
  EXPECT_EQ(ExtractFilePath("/opt/zumbel/zumbel"), "/opt/zumbel/");
  EXPECT_EQ(ExtractFileName("/opt/zumbel/alert.wav"), "alert.wav");
  EXPECT_EQ(ExtractFileName("alert.wav"), "alert.wav");
}

TEST(SysUtils, StrToIntRaisesConvertErrorWithTheText) {
  // A leading "$" marks hexadecimal, so "$10" is 16.
  EXPECT_EQ(StrToInt("$10"), 16);
  try {
    StrToInt("drei");
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'drei' is not a valid integer value");
  }
  // Leading spaces are accepted but trailing ones are not.
  EXPECT_EQ(StrToInt("  3"), 3);
  EXPECT_THROW(StrToInt("3 "), EConvertError);
  EXPECT_EQ(StrToIntDef("x", 5), 5);
}

TEST(SysUtils, DecodesUtf8AndFallsBackToWindows1252) {
  EXPECT_EQ(platform::DecodeText("gr\xC3\xBC\xC3\x9F"), "grüß");
  // Input that is not valid UTF-8 is decoded as Windows-1252 byte by byte, where 0x80 gives "€".
  EXPECT_EQ(platform::DecodeText("gr\xFC\xDF \x80"), "grüß €");
  // An overlong form is no UTF-8.
  EXPECT_EQ(platform::DecodeText("\xC0\xAF"), "À¯");
}

TEST(SysUtils, CutsUtf8ByCharactersOrBytesBetweenCharacters) {
  // The second argument counts characters and the third counts bytes.
  EXPECT_EQ(platform::TruncateUtf8("äöü", 2), "äö");
  EXPECT_EQ(platform::TruncateUtf8("äöü", 0), "");
  // "ä" takes two bytes: three bytes hold one whole character.
  EXPECT_EQ(platform::TruncateUtf8("äöü", std::string::npos, 3), "ä");
  EXPECT_EQ(platform::TruncateUtf8("äöü", std::string::npos, 4), "äö");
  // "a" takes 1 byte and "ö" 2, so "aö" needs 3 bytes, over the limit of 2; only "a" remains.
  EXPECT_EQ(platform::TruncateUtf8("aöü", 2, 2), "a");
  // Limits past the text's length leave it whole.
  EXPECT_EQ(platform::TruncateUtf8("abc", 5, 5), "abc");
}

}  // namespace
