// Files replaced whole: the old file stays until the new one is complete.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/forms/AtomicFile.h"
#include "platform/forms/Classes.h"
#include "tests/support/TempDir.h"

namespace {

unsigned Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(AtomicFile, CommitReplacesTheOldFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string file = dir.File("a.bin");
  WriteFile(file, "old content");
  ::chmod(file.c_str(), 0640);
  {
    TAtomicFile replacement(file);
    replacement.Write("new ", 4);
    EXPECT_EQ(ReadFile(file), "old content");
    replacement.Write("bytes", 5);
    replacement.Commit();
  }
  EXPECT_EQ(ReadFile(file), "new bytes");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.bin"});
}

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
  const mode_t mask = ::umask(022);
  TAtomicFile(file).Commit();
  ::umask(mask);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(Mode(file), 0644u);
}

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
  std::filesystem::create_directory(file);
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

}  // namespace
