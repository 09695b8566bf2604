// Files that are replaced whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A file written in full before it takes the place of the file of its name. The bytes go to a
// temporary file in the same folder; Commit() puts it in place by a rename, so the file of that
// name is always either the old one or the complete new one. Without Commit() the temporary
// file is removed and the old file stays as it was. The new file keeps the permissions of the
// old one, or gets the usual ones of a new file.
class TAtomicFile {
 public:
  // Throws EFCreateError "Cannot create file "NAME". REASON" when the temporary file cannot be
  // made (missing folder, no permission).
  explicit TAtomicFile(const std::string& fileName);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Appends the bytes. Throws EInOutError "Cannot write file "NAME". REASON" on failure.
  void Write(const void* data, std::size_t size);
  // Flushes the bytes to the disk and renames the file into place. Throws EInOutError on
  // failure, leaving the old file as it was. Nothing may be written afterwards.
  void Commit();

 private:
  struct Impl;
  std::string fileName_;
  std::unique_ptr<Impl> impl_;
};
