// The MD5 message digest of RFC 1321.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 16 digest bytes of the text's bytes.
std::array<std::uint8_t, 16> Md5(const std::string& bytes);
// The digest as 32 lowercase hexadecimal digits, high nibble first.
std::string DigestText(const std::string& text);
