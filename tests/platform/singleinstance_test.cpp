// Where the single-instance socket goes: a runtime folder that only the user can enter.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/win/SingleInstance.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"

namespace {

// Sets an environment variable, or removes it, for as long as it lives.
class ScopedEnvironment {
 public:
  // The old value is taken before the change; the optional tells an unset variable from an empty
  // one.
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts back the value seen at construction, or removes the variable if it had none.
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copyable, so the restore in the destructor runs only once.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Kept as a pointer, so the name passed in must outlive this object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

enum class Runtime {
  Missing,       // $XDG_RUNTIME_DIR unset
  Private,       // the user's, mode 0700
  OpenToOthers,  // the user's, mode 0755
  Foreign,       // another user's, mode 0700
  Link,          // a link to a private folder of the user's
};

struct PlaceCase {
  const char* name;
  Runtime runtime;
  bool usesRuntime;  // else the folder in the user's cache folder
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.usesRuntime);
}

// Only the user's own folder with mode 0700 is used; each other case falls back to the cache
// folder.
const PlaceCase kPlaces[] = {
    {"private_runtime_folder", Runtime::Private, true},
    {"no_runtime_folder", Runtime::Missing, false},
    {"runtime_folder_open_to_others", Runtime::OpenToOthers, false},
    {"runtime_folder_of_another_user", Runtime::Foreign, false},
    {"runtime_folder_is_a_link", Runtime::Link, false},
};

// lstat reports a link itself rather than its target; if the call fails, info stays zeroed and the
// result is 0.
mode_t Mode(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class SingleInstancePlace : public ::testing::TestWithParam<PlaceCase> {
 protected:
  TempDir home;
  TempDir runtime;
  // Qt's own choice without $XDG_RUNTIME_DIR, planted by another user beforehand.
  TempDir temp;
};

TEST_P(SingleInstancePlace, SocketGoesToAFolderOnlyTheUserCanEnter) {
  const PlaceCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  // Giving a folder to another user needs chown, which here only root may do.
  if (c.runtime == Runtime::Foreign && !root) GTEST_SKIP() << "only root can give a folder away";
  // The folder Qt would choose without $XDG_RUNTIME_DIR, made by another user beforehand.
  const std::string planted = temp.File(std::string("runtime-") + ::getpwuid(::geteuid())->pw_name);
  std::filesystem::create_directory(planted);
  ::chmod(planted.c_str(), 0700);
  if (root) {
    // As root, the planted folder belongs to another user, so the code must not take it as the
    // user's own.
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  }
  std::string runtimeDir = runtime.Path();
  if (c.runtime == Runtime::OpenToOthers) ::chmod(runtimeDir.c_str(), 0755);
  if (c.runtime == Runtime::Foreign) {
    ASSERT_EQ(::chown(runtimeDir.c_str(), 65534, 65534), 0);
  }
  if (c.runtime == Runtime::Link) {
    runtimeDir = home.File("runtime-link");
    std::filesystem::create_directory_symlink(runtime.Path(), runtimeDir);
  }
  // The variables are set only after the folders exist; the scoped objects restore them in reverse
  // order when the test ends.
  const ScopedEnvironment xdgRuntime(
      "XDG_RUNTIME_DIR",
      c.runtime == Runtime::Missing ? std::nullopt : std::optional<std::string>(runtimeDir));
  const ScopedEnvironment homeFolder("HOME", home.Path());
  // With XDG_CACHE_HOME removed, the cache folder resolves to $HOME/.cache.
  const ScopedEnvironment cacheHome("XDG_CACHE_HOME", std::nullopt);
  const ScopedEnvironment tempFolder("TMPDIR", temp.Path());

  const platform::SingleInstance instance("zumbel-test", [] {});
  const std::string folder = c.usesRuntime ? runtime.Path() : home.File(".cache/zumbel-test");
  // rfind with position 0 returns 0 only when the path starts with the folder, which is a prefix
  // check.
  EXPECT_EQ(instance.Path().rfind(folder + "/zumbel-test-", 0), 0u) << instance.Path();
  EXPECT_FALSE(instance.AnotherRuns());
  struct stat socket {};
  EXPECT_EQ(::lstat(instance.Path().c_str(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(Mode(folder), 0700u);
  // The planted folder must stay empty: no socket or file may be put in it.
  EXPECT_TRUE(std::filesystem::is_empty(planted));
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleInstancePlace, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleInstance, CacheFolderOfTheUsersOwnIsClosedToOthers) {
  const TempDir home;
  const TempDir temp;
  // The folder exists beforehand with mode 0755 and must be narrowed to 0700, not just reused.
  std::filesystem::create_directories(home.File(".cache/zumbel-test"));
  ::chmod(home.File(".cache/zumbel-test").c_str(), 0755);
  const ScopedEnvironment xdgRuntime("XDG_RUNTIME_DIR", std::nullopt);
  const ScopedEnvironment homeFolder("HOME", home.Path());
  const ScopedEnvironment cacheHome("XDG_CACHE_HOME", std::nullopt);
  const ScopedEnvironment tempFolder("TMPDIR", temp.Path());
  const platform::SingleInstance instance("zumbel-test", [] {});
  EXPECT_EQ(instance.Path().rfind(home.File(".cache/zumbel-test/"), 0), 0u) << instance.Path();
  EXPECT_EQ(Mode(home.File(".cache/zumbel-test")), 0700u);
}

}  // namespace
