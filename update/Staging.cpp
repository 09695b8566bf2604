#include "update/Staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/Unit1.h"
#include "platform/base/Exceptions.h"
#include "update/Manifest.h"
#include "update/Signature.h"

namespace {

constexpr const char* kUpdater = "updater.exe";

[[noreturn]] void ThrowCreate(const std::string& file, const std::string& reason) {
  throw EFCreateError("Cannot create file \"" + file + "\". " + reason);
}

std::string Staged(const std::string& name) {
  return StagingFolder() + "/" + name;
}

// The staged file opened read-only if it is a regular file and no link.
platform::FileHandle OpenStaged(const std::string& name) {
  return platform::OpenRegularFile(Staged(name), false);
}

// The manifest when its signature is the publisher's.
std::optional<UpdateManifest> SignedManifest() {
  const platform::FileHandle file = OpenStaged(kManifestName);
  const std::optional<std::string> bytes =
      file.Valid() ? platform::ReadAtMost(file.Get(), kMaxManifestBytes) : std::nullopt;
  const std::optional<std::string> text =
      bytes ? VerifiedContent(*bytes, UpdatePublisherKey) : std::nullopt;
  return text ? ParseManifest(*text) : std::nullopt;
}

// Whether the place of the file in the program folder may take the new file: nothing there, or a
// regular file. Throws otherwise.
void CheckPlace(const std::string& name) {
  const std::string target = AppDir + "/" + name;
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) return;
  if (S_ISLNK(info.st_mode)) ThrowCreate(target, "It is a symbolic link");
  if (S_ISDIR(info.st_mode)) ThrowCreate(target, std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) ThrowCreate(target, "Not a regular file");
}

}  // namespace

std::string StagingFolder() {
  return AppDir + "/update-staging";
}

void PrepareStagingFolder() {
  ClearStagingFolder();
  const std::string folder = StagingFolder();
  if (::mkdir(folder.c_str(), 0700) != 0) ThrowCreate(folder, std::strerror(errno));
}

void ClearStagingFolder() {
  // Links inside it, and the folder's own name as a link, go without what they name.
  std::error_code ignored;
  std::filesystem::remove_all(StagingFolder(), ignored);
}

std::optional<VerifiedUpdate> VerifyStagedUpdate(const std::vector<StagedFile>& files,
                                                 const std::string& program,
                                                 const std::string& running) {
  const std::optional<UpdateManifest> manifest = SignedManifest();
  if (!manifest || manifest->program != program || !IsNewerVersion(manifest->version, running)) {
    return std::nullopt;
  }
  // Exactly the files fetched, each once, the updater among them.
  std::set<std::string> names;
  for (const StagedFile& file : files)
    names.insert(file.name);
  if (names.size() != files.size() || names.size() != manifest->files.size() ||
      !names.count(kUpdater)) {
    return std::nullopt;
  }
  VerifiedUpdate update;
  for (const StagedFile& file : files) {
    const auto listed = manifest->files.find(file.name);
    if (listed == manifest->files.end()) return std::nullopt;
    platform::FileHandle opened = OpenStaged(file.staged);
    const std::optional<std::string> digest =
        opened.Valid() ? FileSha256(opened.Get()) : std::nullopt;
    if (!digest || *digest != listed->second) return std::nullopt;
    if (file.name == kUpdater) update.updater = std::move(opened);
    if (file.installed) update.installed.push_back(file.staged);
  }
  if (::fchmod(update.updater.Get(), 0755) != 0) return std::nullopt;
  return update;
}

void InstallUpdate(const VerifiedUpdate& update) {
  for (const std::string& name : update.installed)
    CheckPlace(name);
  for (const std::string& name : update.installed) {
    const std::string target = AppDir + "/" + name;
    if (::rename(Staged(name).c_str(), target.c_str()) != 0) {
      ThrowCreate(target, std::strerror(errno));
    }
  }
}
