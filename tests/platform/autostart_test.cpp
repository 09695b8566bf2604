// The autostart entry that brings a program back with the next session.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/win/Autostart.h"
#include "tests/support/TempDir.h"

namespace {

// Each test points XDG_CONFIG_HOME at a fresh temporary folder. Afterwards the earlier value is
// put back, or the variable is unset if it had none, so entries are written only under the
// temporary folder.
class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = ::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  }
  void TearDown() override {
    if (oldConfig_)
      ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  TempDir config;

 private:
  // Stays empty when the variable was unset at SetUp, which TearDown uses to choose unsetenv.
  std::optional<std::string> oldConfig_;
};

// desktop-file-validate's verdict on the file: empty when it finds nothing wrong.
std::string Validate(const std::string& file) {
  // The file name goes inside single quotes for the shell. stderr is merged into the pipe, so
  // every complaint is captured.
  const std::string command = "desktop-file-validate '" + file + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot run desktop-file-validate";
  char buffer[512];
  // Reading stops once 64 KiB have been collected.
  while (output.size() < 65536 && std::fgets(buffer, sizeof buffer, pipe))
    output += buffer;
  // A nonzero exit with no output still yields a message of its own, so an empty result means the
  // tool ran and reported nothing.
  if (::pclose(pipe) != 0 && output.empty()) output = "desktop-file-validate failed";
  return output;
}

TEST_F(Autostart, EntryStartsTheProgramByItsPathQuotedAsDesktopFilesRequire) {
  const std::string program = "/opt/my apps/a\"b$c%d\\e`f";
  ASSERT_TRUE(platform::AddAutostart("zumbel", "Zumbel", program));

  const std::string file = config.Path() + "/autostart/zumbel.desktop";
  EXPECT_EQ(platform::AutostartFileName("zumbel"), file);
  // In the Exec line the quote, dollar, backslash and backquote each get an escaping backslash,
  // which the desktop string escaping doubles again. The percent sign is doubled, and the whole
  // path sits in double quotes.
  EXPECT_EQ(ReadFile(file),
            "[Desktop Entry]\nType=Application\nName=Zumbel\n"
            "Exec=\"/opt/my apps/a\\\\\"b\\\\$c%%d\\\\\\\\e\\\\`f\"\n"
            "NoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(Validate(file), "");
}

TEST_F(Autostart, RemovingLeavesNoEntryAndIsQuietWhenThereIsNone) {
  ASSERT_TRUE(platform::AddAutostart("zumbel", "Zumbel", "/usr/bin/zumbel"));
  EXPECT_TRUE(platform::RemoveAutostart("zumbel"));
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartFileName("zumbel")));
  EXPECT_TRUE(platform::RemoveAutostart("zumbel"));
}

TEST_F(Autostart, RefusesWhatCannotBeWrittenAndKeepsTheEarlierEntry) {
  ASSERT_TRUE(platform::AddAutostart("zumbel", "Zumbel", "/usr/bin/zumbel"));
  const std::string before = ReadFile(platform::AutostartFileName("zumbel"));
  // A newline in the program path would put a second Exec line into the entry. AddAutostart
  // returns false, and the earlier file is left byte for byte as it was.
  EXPECT_FALSE(platform::AddAutostart("zumbel", "Zumbel", "/tmp/x\nExec=/bin/evil"));
  EXPECT_EQ(ReadFile(platform::AutostartFileName("zumbel")), before);

  // A file where the folder should be.
  TempDir other;
  // A plain file named autostart stands where the folder must be created, so AddAutostart returns
  // false.
  WriteFile(other.Path() + "/autostart", "");
  ::setenv("XDG_CONFIG_HOME", other.Path().c_str(), 1);
  EXPECT_FALSE(platform::AddAutostart("zumbel", "Zumbel", "/usr/bin/zumbel"));
}

}  // namespace
