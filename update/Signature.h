// The publisher's signature on program files fetched by the update.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The publisher's Ed25519 public key in PEM form that updaters must be signed with. From the
// build setting; empty when none was configured, and then no file passes the check.
extern std::string UpdatePublisherKey;

// Bytes of an Ed25519 signature, which is appended to the signed file.
constexpr std::size_t kSignatureSize = 64;

// The content in front of the last 64 bytes when those are a valid Ed25519 signature of it by
// the key; nothing when they are not, or when the key is empty or no Ed25519 public key.
std::optional<std::string> VerifiedContent(const std::string& signedBytes,
                                           const std::string& publicKeyPem);

// Checks the program file against UpdatePublisherKey. When it passes, the file is rewritten
// without its signature and made executable (0755): true. When it does not (or is missing),
// the file is deleted: false. Throws EFCreateError or EInOutError when it cannot be rewritten.
bool InstallSignedProgram(const std::string& file);
