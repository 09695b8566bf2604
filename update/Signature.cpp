// The signature check and the file digests. OpenSSL's libcrypto is loaded with the first use,
// not at program start: it is only needed when an update is installed.
#include "update/Signature.h"

#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/SysUtils.h"
#include "update/UpdateConfig.h"

// Starts as the build setting; ResetUpdateState puts it back to that value, and VerifyStagedUpdate
// checks the staged manifest with whatever it holds at that moment.
std::string UpdatePublisherKey = kBuildUpdateKey;

namespace {

using platform::FindFunction;

// Only this name is tried; where it cannot be loaded, Crypto stays null for the whole run, so
// every signature check and every file digest fails.
constexpr const char* kCryptoLibrary = "libcrypto.so.3";

// The functions of libcrypto in use, from the library loaded at run time.
struct CryptoLibrary {
  // Each pointer has the exact type of the function in the OpenSSL header, so calls through it are
  // checked against that declaration; all stay null until LoadCrypto fills them.
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = nullptr;
  decltype(&::BIO_free) BIO_free = nullptr;
  decltype(&::PEM_read_bio_PUBKEY) PEM_read_bio_PUBKEY = nullptr;
  decltype(&::EVP_PKEY_get_id) EVP_PKEY_get_id = nullptr;
  decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
  decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit = nullptr;
  decltype(&::EVP_DigestVerify) EVP_DigestVerify = nullptr;
  decltype(&::EVP_sha256) EVP_sha256 = nullptr;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex = nullptr;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = nullptr;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = nullptr;
  decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
};

// The library with every function, or nothing; it stays loaded for the rest of the run.
std::optional<CryptoLibrary> LoadCrypto() {
  // RTLD_NOW resolves every symbol at load time, so a broken library fails here rather than at a
  // later call. The handle is never closed, which keeps the function pointers valid for the rest
  // of the run.
  void* library = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  CryptoLibrary crypto;
  // The chain stops at the first function not found, and one missing function rejects the whole
  // library.
  const bool complete =
      FindFunction(library, "BIO_new_mem_buf", crypto.BIO_new_mem_buf) &&
      FindFunction(library, "BIO_free", crypto.BIO_free) &&
      FindFunction(library, "PEM_read_bio_PUBKEY", crypto.PEM_read_bio_PUBKEY) &&
      FindFunction(library, "EVP_PKEY_get_id", crypto.EVP_PKEY_get_id) &&
      FindFunction(library, "EVP_PKEY_free", crypto.EVP_PKEY_free) &&
      FindFunction(library, "EVP_MD_CTX_new", crypto.EVP_MD_CTX_new) &&
      FindFunction(library, "EVP_MD_CTX_free", crypto.EVP_MD_CTX_free) &&
      FindFunction(library, "EVP_DigestVerifyInit", crypto.EVP_DigestVerifyInit) &&
      FindFunction(library, "EVP_DigestVerify", crypto.EVP_DigestVerify) &&
      FindFunction(library, "EVP_sha256", crypto.EVP_sha256) &&
      FindFunction(library, "EVP_DigestInit_ex", crypto.EVP_DigestInit_ex) &&
      FindFunction(library, "EVP_DigestUpdate", crypto.EVP_DigestUpdate) &&
      FindFunction(library, "EVP_DigestFinal_ex", crypto.EVP_DigestFinal_ex) &&
      FindFunction(library, "ERR_clear_error", crypto.ERR_clear_error);
  if (!complete) return std::nullopt;
  return crypto;
}

// The library, loaded on the first call; null when it cannot be, and then no signature passes.
const CryptoLibrary* Crypto() {
  // A function-local static, so LoadCrypto runs only once, on the first call; a failed load is
  // kept as well and is not retried.
  static const std::optional<CryptoLibrary> crypto = LoadCrypto();
  return crypto ? &*crypto : nullptr;
}

// Every object these deleters free was made through a loaded library, so Crypto() is not null
// whenever one of them runs.
struct OpenSslFree {
  void operator()(BIO* bio) const { Crypto()->BIO_free(bio); }
  void operator()(EVP_PKEY* key) const { Crypto()->EVP_PKEY_free(key); }
  void operator()(EVP_MD_CTX* context) const { Crypto()->EVP_MD_CTX_free(context); }
};
template <class T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// Null for an empty PEM, for text that does not parse as a public key, and for a key of any other
// type, such as RSA, so only an Ed25519 key ever reaches verification.
OpenSslPtr<EVP_PKEY> ReadEd25519Key(const CryptoLibrary& crypto, const std::string& pem) {
  if (pem.empty()) return nullptr;
  const OpenSslPtr<BIO> bio(crypto.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  OpenSslPtr<EVP_PKEY> key(crypto.PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || crypto.EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// Ed25519 signs the whole message in one pass, so the content is checked in one call.
bool Verify(const CryptoLibrary& crypto, const unsigned char* content, std::size_t size,
            const unsigned char* signature, const std::string& pem) {
  const OpenSslPtr<EVP_PKEY> key = ReadEd25519Key(crypto, pem);
  if (!key) return false;
  // Ed25519 takes no separate digest, so the digest argument is null. Only a return of 1 means
  // valid; both 0 and negative values count as refusal.
  const OpenSslPtr<EVP_MD_CTX> context(crypto.EVP_MD_CTX_new());
  return context &&
         crypto.EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         crypto.EVP_DigestVerify(context.get(), signature, kSignatureSize, content, size) == 1;
}

}  // namespace

std::optional<std::string> VerifiedContent(const std::string& signedBytes,
                                           const std::string& publicKeyPem) {
  const CryptoLibrary* crypto = Crypto();
  // Input shorter than the signature cannot hold one. For 1000 bytes, size is 936: the content is
  // bytes 0 to 935 and the signature is bytes 936 to 999.
  if (!crypto || signedBytes.size() < kSignatureSize) return std::nullopt;
  const std::size_t size = signedBytes.size() - kSignatureSize;
  const auto* bytes = reinterpret_cast<const unsigned char*>(signedBytes.data());
  const bool valid = Verify(*crypto, bytes, size, bytes + size, publicKeyPem);
  // A refused key or signature leaves its reasons on the thread's error queue.
  crypto->ERR_clear_error();
  if (!valid) return std::nullopt;
  return signedBytes.substr(0, size);
}

std::optional<std::string> FileSha256(int file) {
  const CryptoLibrary* crypto = Crypto();
  if (!crypto) return std::nullopt;
  const OpenSslPtr<EVP_MD_CTX> context(crypto->EVP_MD_CTX_new());
  if (!context || crypto->EVP_DigestInit_ex(context.get(), crypto->EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    // pread reads from an explicit offset, so the descriptor's own file position is neither used
    // nor moved, and hashing always starts at byte 0.
    const ssize_t n = ::pread(file, buffer, sizeof buffer, offset);
    // A read interrupted by a signal is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // Zero bytes means end of file. A short read only advances the offset by n.
    if (n == 0) break;
    if (crypto->EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(n)) != 1) {
      return std::nullopt;
    }
    offset += n;
  }
  unsigned char digest[32];
  unsigned int size = 0;
  // SHA-256 always gives 32 bytes, so any other size is refused before it is turned into text.
  if (crypto->EVP_DigestFinal_ex(context.get(), digest, &size) != 1 || size != sizeof digest) {
    return std::nullopt;
  }
  return HexText(digest);
}
