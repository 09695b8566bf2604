// Files replaced whole: the old file stays until the new one is complete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/forms/Classes.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps only the permission bits: mask 07777 drops the file type, so a result can be compared with
// plain octal such as 0640 or 0644.
unsigned Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Lists the folder's own entries, not those of subfolders. The tests use it to show that no
// temporary file is left beside the target. They compare it only with one-element vectors, empty
// or a size, since the iteration order is not fixed.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// While the replacement is open the target still reads the old content. After Commit it holds the
// new bytes and keeps the mode 0640 set beforehand. The folder then holds only a.bin, so no
// temporary name is left beside it.
TEST(AtomicFile, CommitReplacesTheOldFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string file = dir.File("a.bin");
  WriteFile(file, "old content");
  ::chmod(file.c_str(), 0640);
  {
    TAtomicFile replacement(file);
    replacement.Write("new ", 4);
    // Checked between the two writes: bytes already written have not reached the target before
    // Commit.
    EXPECT_EQ(ReadFile(file), "old content");
    replacement.Write("bytes", 5);
    replacement.Commit();
  }
  EXPECT_EQ(ReadFile(file), "new bytes");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.bin"});
}

// Destroying the object without Commit throws away the half-written data and leaves nothing new in
// the folder.
TEST(AtomicFile, WithoutCommitTheOldFileStaysAndNothingIsLeftBehind) {
  TempDir dir;
  const std::string file = dir.File("a.bin");
  WriteFile(file, "old content");
  {
    TAtomicFile replacement(file);
    replacement.Write("half", 4);
  }
  EXPECT_EQ(ReadFile(file), "old content");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.bin"});
}

TEST(AtomicFile, NewEmptyFileWithTheUsualPermissions) {
  TempDir dir;
  const std::string file = dir.File("new.txt");
  // With umask 022 the expected default mode is predictable: 0666 with the 022 bits cleared gives
  // 0644.
  const mode_t mask = ::umask(022);
  // A temporary is committed with no Write at all, which yields an existing, empty file.
  TAtomicFile(file).Commit();
  ::umask(mask);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(Mode(file), 0644u);
}

// The error comes from the constructor itself. The check is only for a prefix: rfind with position
// 0 returns 0 exactly when the message starts with the quoted path and ". ", and the reason after
// that is left open.
TEST(AtomicFile, FileInAMissingFolderCannotBeCreated) {
  TempDir dir;
  const std::string file = dir.File("missing/a.bin");
  try {
    TAtomicFile replacement(file);
    FAIL() << "no error";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(error.Message().rfind("Cannot create file \"" + file + "\". ", 0), 0u)
        << error.Message();
  }
}

TEST(AtomicFile, AFolderInTheWayFailsTheCommit) {
  TempDir dir;
  const std::string file = dir.File("taken");
  // A folder at the target name must make the Commit throw with the path in its message, and the
  // folder must be left in place.
  std::filesystem::create_directory(file);
  // The entry inside lets the final check show that the folder was neither emptied nor removed.
  std::filesystem::create_directory(file + "/inside");
  bool failed = false;
  try {
    TAtomicFile replacement(file);
    replacement.Write("x", 1);
    replacement.Commit();
  } catch (const Exception& error) {
    failed = true;
    EXPECT_NE(error.Message().find(file), std::string::npos) << error.Message();
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

// With TLinkPolicy::Refuse a link at the path is rejected already in the constructor, whether its
// target exists or not. The link stays a link, the existing target keeps its content, and the
// missing target is not created.
TEST(AtomicFile, RefusedLinkStaysWithItsTargetUntouched) {
  TempDir dir;
  TempDir elsewhere;
  const std::string target = elsewhere.File("theirs");
  WriteFile(target, "theirs");
  for (const std::string& pointed : {target, elsewhere.File("missing")}) {
    const std::string link = dir.File("link");
    // Each round reuses the same link name, so the previous round's link is removed first. On the
    // first round there is nothing to remove.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pointed, link);
    try {
      TAtomicFile replacement(link, TLinkPolicy::Refuse);
      FAIL() << "no error for a link to " << pointed;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file \"" + link + "\". It is a symbolic link");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"link"});
  }
  EXPECT_EQ(ReadFile(target), "theirs");
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("missing")));
}

// The link check is made again at Commit. A link planted after construction makes Commit throw
// EInOutError. The link and its target stay untouched, and no temporary is left.
TEST(AtomicFile, LinkPlantedDuringTheWriteIsRefusedAtTheCommit) {
  TempDir dir;
  TempDir elsewhere;
  WriteFile(elsewhere.File("theirs"), "theirs");
  const std::string file = dir.File("a.bin");
  try {
    TAtomicFile replacement(file, TLinkPolicy::Refuse);
    replacement.Write("new", 3);
    std::filesystem::create_symlink(elsewhere.File("theirs"), file);
    replacement.Commit();
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Message().find("symbolic link"), std::string::npos) << error.Message();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadFile(elsewhere.File("theirs")), "theirs");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.bin"});
}

// Without a policy argument, links are followed through the whole chain. Only the last, real file
// gets the new content, and both links stay links.
TEST(AtomicFile, FollowedLinksReplaceTheFileAtTheEndOfTheChain) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFile(dir.File("real/settings.ini"), "old");
  // A relative link counts from its own folder; the second link leads to the first.
  std::filesystem::create_symlink("real/settings.ini", dir.File("first"));
  std::filesystem::create_symlink(dir.File("first"), dir.File("second"));
  {
    TAtomicFile replacement(dir.File("second"));
    replacement.Write("new", 3);
    replacement.Commit();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("second")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("first")));
  EXPECT_EQ(ReadFile(dir.File("real/settings.ini")), "new");
  // The three entries are real, first and second, so no temporary is left in the folder.
  EXPECT_EQ(Names(dir).size(), 3u);
}

// A link whose target does not exist is followed to the relative name it holds, and that file is
// created next to the link. The link itself stays.
TEST(AtomicFile, FollowedDanglingLinkCreatesTheFileItNames) {
  TempDir dir;
  std::filesystem::create_symlink("made.ini", dir.File("link.ini"));
  {
    TAtomicFile replacement(dir.File("link.ini"));
    replacement.Write("x", 1);
    replacement.Commit();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFile(dir.File("made.ini")), "x");
}

// A FIFO, a device or any other file that is not a regular file is never replaced, whatever a
// link there names and whatever the link policy.
TEST(AtomicFile, NothingButARegularFileIsReplaced) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string linkToFifo = dir.File("link-to-fifo");
  std::filesystem::create_symlink(fifo, linkToFifo);
  std::vector<std::string> places = {fifo, linkToFifo};
  // A device of the test's own, the same as /dev/zero, where the machine allows one.
  const std::string device = dir.File("zero");
  // Making a device node usually needs privileges. When mknod fails, the device case is left out
  // and the test still runs on the FIFO cases.
  if (::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0) {
    const std::string linkToDevice = dir.File("link-to-device");
    std::filesystem::create_symlink(device, linkToDevice);
    places.push_back(linkToDevice);
  }
  for (const std::string& place : places) {
    try {
      TAtomicFile file(place);
      FAIL() << "no error for " << place;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), "Cannot create file \"" + place + "\". It is not a regular file");
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(linkToFifo));
  // There are more than two places only when the device node could be made.
  if (places.size() > 2) {
    EXPECT_TRUE(std::filesystem::is_character_file(device));
  }
}

// A FIFO put at the target after the writes makes the Commit throw, and the FIFO stays as it was.
TEST(AtomicFile, FifoInPlaceBeforeTheCommitFailsIt) {
  TempDir dir;
  const std::string file = dir.File("target");
  TAtomicFile atomic(file);
  atomic.Write("new", 3);
  // mkfifo can succeed only if nothing exists at the path yet, so this also shows that nothing was
  // put at the target before Commit.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_THROW(atomic.Commit(), EInOutError);
  EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST(AtomicFile, LinkLoopCannotBeCreated) {
  TempDir dir;
  // a and b name each other, so resolving either never reaches a file, and the constructor must
  // throw.
  std::filesystem::create_symlink(dir.File("b"), dir.File("a"));
  std::filesystem::create_symlink(dir.File("a"), dir.File("b"));
  EXPECT_THROW(TAtomicFile(dir.File("a")), EFCreateError);
}

TEST(AtomicFile, NameWithAZeroByteCannotBeCreated) {
  TempDir dir;
  // The zero byte sits inside the std::string. A C string would end at it, leaving a shorter name
  // "x".
  const std::string name = dir.File("x") + std::string(1, '\0') + ".tmp";
  EXPECT_THROW(TAtomicFile(name, TLinkPolicy::Refuse), EFCreateError);
  EXPECT_THROW(TAtomicFile(name, TLinkPolicy::Follow), EFCreateError);
  // Neither policy creates anything, not even a file named by the part before the zero byte.
  EXPECT_TRUE(Names(dir).empty());
}

TEST(AtomicFile, CommittedFileIsOpenedAgainReadOnlyWithItsPermissions) {
  TempDir dir;
  const std::string file = dir.File("program");
  platform::FileHandle committed;
  {
    TAtomicFile replacement(file, TLinkPolicy::Refuse);
    // There is nothing to open before Commit, so the handle is not valid.
    EXPECT_FALSE(replacement.OpenCommitted().Valid());
    replacement.Write("#!/bin/sh\n", 10);
    replacement.SetPermissions(0750);
    replacement.Commit();
    // The handle is kept past the TAtomicFile's lifetime, which shows that it does not depend on
    // the object staying alive.
    committed = replacement.OpenCommitted();
  }
  ASSERT_TRUE(committed.Valid());
  // The handle's ProcPath is read as a link whose target is the committed file's path. Mode and
  // content read through it come from the same open file, with 0750 from SetPermissions.
  EXPECT_EQ(Mode(committed.ProcPath()), 0750u);
  EXPECT_EQ(ReadFile(committed.ProcPath()), "#!/bin/sh\n");
  EXPECT_EQ(std::filesystem::read_symlink(committed.ProcPath()), file);
  EXPECT_EQ(::fcntl(committed.Get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  // It stays open in a started program.
  EXPECT_EQ(::fcntl(committed.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

}  // namespace
