// Files that are replaced whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/SysUtils.h"

// What a symbolic link in the place of the file means.
enum class TLinkPolicy {
  // The file the link names is replaced and the link stays: for files the user keeps, who may
  // have made the link.
  Follow,
  // Refused like a file that cannot be written; the link and what it names stay untouched: for
  // files whose content comes from outside.
  Refuse,
};

// A file written in full before it takes the place of the file of its name. The bytes go to a
// temporary file in the same folder, made so that it is new and cannot be a link (an unnamed
// file where the file system allows, else a fresh name created exclusively); Commit() puts it in
// place by a rename, so the file of that name is always either the old one or the complete new
// one. Without Commit() the temporary file is removed and the old file stays as it was. The new
// file keeps the permissions of the old one, or gets the usual ones of a new file.
class TAtomicFile {
 public:
  // Throws EFCreateError "Cannot create file "NAME". REASON" when the temporary file cannot be
  // made (missing folder, no permission, a name with a zero byte), when the file in its place
  // (the one a followed link names) is a folder, a FIFO, a device or anything but a regular
  // file, or when the name is a symbolic link that the policy refuses.
  explicit TAtomicFile(const std::string& fileName, TLinkPolicy links = TLinkPolicy::Follow);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Appends the bytes. Throws EInOutError "Cannot write file "NAME". REASON" on failure.
  void Write(const void* data, std::size_t size);
  // Sets the permission bits of the new file itself (not of whatever its name names).
  void SetPermissions(unsigned mode);
  // Flushes the bytes to the disk and renames the file into place. Throws EInOutError on
  // failure (and when something other than a regular file, or under TLinkPolicy::Refuse a link,
  // has taken the name meanwhile), leaving the old file as it was. Nothing may be written
  // afterwards.
  void Commit();
  // After Commit(): a new read-only handle of the committed file, opened by its name; invalid
  // when the name no longer names the file written. It stays open across exec, so a program
  // started through it (a script's interpreter too) can open it; no handle that writes to the file
  // is open once this object is gone.
  platform::FileHandle OpenCommitted() const;

 private:
  struct Impl;
  std::string fileName_;
  std::unique_ptr<Impl> impl_;
};
