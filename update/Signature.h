// The publisher's signature on program files fetched by the update.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/SysUtils.h"

// The publisher's Ed25519 public key in PEM form that updaters must be signed with. From the
// build setting; empty when none was configured, and then no file passes the check.
extern std::string UpdatePublisherKey;

// Bytes of an Ed25519 signature, which is appended to the signed file.
constexpr std::size_t kSignatureSize = 64;

// The content in front of the last 64 bytes when those are a valid Ed25519 signature of it by
// the key; nothing when they are not, or when the key is empty or no Ed25519 public key.
std::optional<std::string> VerifiedContent(const std::string& signedBytes,
                                           const std::string& publicKeyPem);

// Checks the program file against UpdatePublisherKey. When it passes, the file is replaced by a
// new one holding the verified content without its signature, made executable (0755) through
// its own handle, and a read-only handle of that new file is returned: starting it through the
// handle (StartProgramFile) starts exactly the bytes checked, whatever the name names by then. When
// it does not pass (or is missing, a symbolic link or no regular file), the name is removed and the
// handle is invalid. Throws EFCreateError or EInOutError when the new file cannot be written.
platform::FileHandle InstallSignedProgram(const std::string& file);
