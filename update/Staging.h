// The update's files are fetched into a staging folder inside the program folder and checked
// against the publisher's signed manifest before anything takes the place of a file of the
// program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/SysUtils.h"

// The manifest's name on the update server (beside "update.ini") and in the staging folder.
inline constexpr const char* kManifestName = "update.manifest";
// The most bytes a manifest may have.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// AppDir + "/update-staging".
std::string StagingFolder();
// Makes the staging folder empty and private to the user (mode 0700). Whatever was in its place
// goes: an earlier update's files, a file, a link (what the link names stays untouched). Throws
// EFCreateError when the folder cannot be made.
void PrepareStagingFolder();
// Removes the staging folder with everything in it.
void ClearStagingFolder();

// A file of the update fetched into the staging folder.
struct StagedFile {
  std::string name;    // as "update.ini" and the manifest name it
  std::string staged;  // its name in the staging folder
  bool installed;      // moved into the program folder under that name once checked
};

struct VerifiedUpdate {
  // The files to move into the program folder (all but the new program file, which stays in the
  // staging folder for the updater).
  std::vector<std::string> installed;
  // A read-only handle of the checked updater, executable; starting it starts exactly the bytes
  // checked, whatever its name names by then.
  platform::FileHandle updater;
};

// Checks the staged files against the manifest in the staging folder: signed with
// UpdatePublisherKey, for the program `program`, of a version newer than `running`, naming exactly
// the staged files, each with its SHA-256, and "updater.exe" among them. A file is read without
// following links and only when it is a regular file. Nothing when any of it fails.
std::optional<VerifiedUpdate> VerifyStagedUpdate(const std::vector<StagedFile>& files,
                                                 const std::string& program,
                                                 const std::string& running);

// Moves the checked files into the program folder, each by a rename in place of the file of its
// name. Throws EFCreateError, having moved nothing, when the place of one of them holds a link, a
// folder or anything but a regular file.
void InstallUpdate(const VerifiedUpdate& update);
