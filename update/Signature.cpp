#include "update/Signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <memory>

#include "platform/forms/AtomicFile.h"
#include "platform/forms/SysUtils.h"
#include "update/UpdateConfig.h"

std::string UpdatePublisherKey = kBuildUpdateKey;

namespace {

struct OpenSslFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
template <class T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

OpenSslPtr<EVP_PKEY> ReadEd25519Key(const std::string& pem) {
  if (pem.empty()) return nullptr;
  const OpenSslPtr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  OpenSslPtr<EVP_PKEY> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// Ed25519 signs the whole message in one pass, so the content is checked in one call.
bool Verify(const unsigned char* content, std::size_t size, const unsigned char* signature,
            const std::string& pem) {
  const OpenSslPtr<EVP_PKEY> key = ReadEd25519Key(pem);
  if (!key) return false;
  const OpenSslPtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
  return context &&
         EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), signature, kSignatureSize, content, size) == 1;
}

}  // namespace

std::optional<std::string> VerifiedContent(const std::string& signedBytes,
                                           const std::string& publicKeyPem) {
  if (signedBytes.size() < kSignatureSize) return std::nullopt;
  const std::size_t size = signedBytes.size() - kSignatureSize;
  const auto* bytes = reinterpret_cast<const unsigned char*>(signedBytes.data());
  const bool valid = Verify(bytes, size, bytes + size, publicKeyPem);
  // A refused key or signature leaves its reasons on the thread's error queue.
  ERR_clear_error();
  if (!valid) return std::nullopt;
  return signedBytes.substr(0, size);
}

platform::FileHandle InstallSignedProgram(const std::string& file) {
  // A link is not followed: the file checked is the one the download left.
  const std::optional<std::string> signedBytes = platform::ReadRegularFile(file, false);
  const std::optional<std::string> content =
      signedBytes ? VerifiedContent(*signedBytes, UpdatePublisherKey) : std::nullopt;
  if (!content) {
    // A link put in its place is left alone, like what it names.
    std::error_code ignored;
    if (!std::filesystem::is_symlink(file, ignored)) DeleteFile(file);
    return {};
  }
  // What is started is exactly what was checked: the verified bytes in a new file, which only
  // this process can have open until it is complete.
  TAtomicFile program(file, TLinkPolicy::Refuse);
  program.Write(content->data(), content->size());
  program.SetPermissions(0755);
  program.Commit();
  return program.OpenCommitted();
}
