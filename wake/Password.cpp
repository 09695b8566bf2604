#include "wake/Password.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/SysUtils.h"
#include "wake/Unit5.h"
#include "wake/md5.h"

std::string PasswordRecord;

namespace {

constexpr const char* kCryptoLibrary = "libcrypto.so.3";
constexpr const char* kScheme = "pbkdf2-sha256";
// PBKDF2 with HMAC-SHA256 as current advice has it: 600,000 iterations, a 16-byte salt from the
// system's random source, a 32-byte hash. A stored value may name other figures within bounds
// that keep a check short.
constexpr int kIterations = 600'000;
constexpr int kFewestIterations = 1'000;
constexpr int kMostIterations = 10'000'000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kShortestSalt = 8;
constexpr std::size_t kLongestSalt = 64;
constexpr std::size_t kHashBytes = 32;

using Bytes = std::vector<unsigned char>;

// The functions of libcrypto in use, from the library loaded at run time.
struct CryptoLibrary {
  decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC = nullptr;
  decltype(&::EVP_sha256) EVP_sha256 = nullptr;
};

std::optional<CryptoLibrary> LoadCrypto(const std::string& name) {
  // Stays loaded for the rest of the run.
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  CryptoLibrary crypto;
  if (!platform::FindFunction(library, "PKCS5_PBKDF2_HMAC", crypto.PKCS5_PBKDF2_HMAC) ||
      !platform::FindFunction(library, "EVP_sha256", crypto.EVP_sha256)) {
    return std::nullopt;
  }
  return crypto;
}

// The library PasswordCryptoLibrary names, loaded on first use; null when it cannot be.
const CryptoLibrary* Crypto() {
  static std::map<std::string, std::optional<CryptoLibrary>> loaded;
  auto it = loaded.find(PasswordCryptoLibrary);
  if (it == loaded.end())
    it = loaded.emplace(PasswordCryptoLibrary, LoadCrypto(PasswordCryptoLibrary)).first;
  return it->second ? &*it->second : nullptr;
}

std::optional<Bytes> FromHex(const std::string& text) {
  if (text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
    return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The double MD5 digest that older versions stored: 32 lowercase hexadecimal digits.
bool IsOldDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct SaltedDigest {
  int iterations = 0;
  Bytes salt;
  Bytes hash;
};

// The stored form "pbkdf2-sha256:ITERATIONS:SALT:HASH" with every figure within its bounds.
std::optional<SaltedDigest> ParseSalted(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
  SaltedDigest digest;
  const bool decimal = !parts[1].empty() && parts[1].size() <= 8 &&
                       parts[1].find_first_not_of("0123456789") == std::string::npos;
  if (!decimal) return std::nullopt;
  digest.iterations = std::stoi(parts[1]);
  const auto salt = FromHex(parts[2]);
  const auto hash = FromHex(parts[3]);
  if (digest.iterations < kFewestIterations || digest.iterations > kMostIterations || !salt ||
      salt->size() < kShortestSalt || salt->size() > kLongestSalt || !hash ||
      hash->size() != kHashBytes) {
    return std::nullopt;
  }
  digest.salt = *salt;
  digest.hash = *hash;
  return digest;
}

std::optional<Bytes> Derive(const std::string& password, const Bytes& salt, int iterations) {
  const CryptoLibrary* crypto = Crypto();
  if (!crypto) return std::nullopt;
  Bytes hash(kHashBytes);
  const int done =
      crypto->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), iterations, crypto->EVP_sha256(),
                                static_cast<int>(hash.size()), hash.data());
  if (done != 1) return std::nullopt;
  return hash;
}

// The stored form of a new password; nothing without libcrypto or random bytes.
std::optional<std::string> SaltedRecord(const std::string& password) {
  Bytes salt(kSaltBytes);
  if (::getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size()))
    return std::nullopt;
  const auto hash = Derive(password, salt, kIterations);
  if (!hash) return std::nullopt;
  return std::string(kScheme) + ":" + IntToStr(kIterations) + ":" + HexText(salt) + ":" +
         HexText(*hash);
}

// Compares every byte, however early they differ.
bool SameBytes(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool MatchesRecord(const std::string& typed) {
  if (IsOldDigest(PasswordRecord)) return DigestText(DigestText(typed)) == PasswordRecord;
  const auto stored = ParseSalted(PasswordRecord);
  if (!stored) return false;
  const auto hash = Derive(typed, stored->salt, stored->iterations);
  return hash && SameBytes(*hash, stored->hash);
}

}  // namespace

std::string PasswordCryptoLibrary = kCryptoLibrary;

bool PasswordSet() {
  if (!PasswordDigest.empty() || IsOldDigest(PasswordRecord)) return true;
  // A salted digest that cannot be checked here protects nothing.
  return !PasswordRecord.empty() && Crypto();
}

bool PasswordMatches(const std::string& typed) {
  const std::string digest = DigestText(DigestText(typed));
  const bool right = PasswordDigest.empty() ? MatchesRecord(typed) : digest == PasswordDigest;
  if (!right) return false;
  PasswordDigest = digest;
  if (IsOldDigest(PasswordRecord)) {
    if (const auto record = SaltedRecord(typed)) PasswordRecord = *record;
  }
  return true;
}

bool SetPassword(const std::string& typed) {
  if (typed.empty()) {
    ResetPassword();
    return true;
  }
  PasswordDigest = DigestText(DigestText(typed));
  const auto record = SaltedRecord(typed);
  PasswordRecord = record.value_or("");
  return record.has_value();
}

void LoadPasswordRecord(const std::string& stored) {
  // The same value again keeps what this run knows of it.
  if (stored == PasswordRecord) return;
  PasswordDigest.clear();
  PasswordRecord.clear();
  if (IsOldDigest(stored)) {
    PasswordRecord = stored;
    PasswordDigest = stored;
  } else if (ParseSalted(stored)) {
    PasswordRecord = stored;
  }
}

void ResetPassword() {
  PasswordDigest.clear();
  PasswordRecord.clear();
}
