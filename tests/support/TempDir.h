// Temporary folders and small file helpers for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/testing/testing.h"
#include "tests/support/TempFolder.h"

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// A file of `size` bytes: zero bytes (a hole, not written to the disk), then `tail` at the very
// end.
void WriteSparseFile(const std::string& path, std::uint64_t size, const std::string& tail);

SYSTEMTIME Moment(int year, int month, int day, int hour, int minute, int second = 0);

class TEdit;
// Types the text into the field as the user would, in place of what it holds.
void TypeInto(TEdit* edit, const std::string& text);

// A test that runs the program in a temporary program folder: Boot() starts it, the tear-down
// shuts it down. The user's home ($HOME) and settings folder ($XDG_CONFIG_HOME) are fresh ones of
// the test's own, so that nothing of the user's, or of another test, is read or written.
class BootedTest : public ::testing::Test {
 protected:
  BootedTest();
  ~BootedTest() override;
  void TearDown() override;
  void Boot();
  TempDir home;
  TempDir configHome;
  TempDir appDir;

 private:
  std::string oldHome_;
  std::string oldConfigHome_;
};
