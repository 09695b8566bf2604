// The publisher's signature on what the update fetches, and the digests of its files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The publisher's Ed25519 public key in PEM form that an update's manifest must be signed with.
// From the build setting; empty when none was configured, and then nothing passes the check.
extern std::string UpdatePublisherKey;

// Bytes of an Ed25519 signature, which is appended to the signed file.
constexpr std::size_t kSignatureSize = 64;

// The content in front of the last 64 bytes when those are a valid Ed25519 signature of it by
// the key; nothing when they are not, or when the key is empty or no Ed25519 public key.
std::optional<std::string> VerifiedContent(const std::string& signedBytes,
                                           const std::string& publicKeyPem);

// The SHA-256 of the file open at the descriptor, from its first byte to its end, as 64
// lowercase hexadecimal digits; nothing when it cannot be read or libcrypto cannot be loaded.
std::optional<std::string> FileSha256(int file);
