// The sleep watch against the tests' own login manager (logind_server) on a private bus given as
// the system bus: the test program runs under dbus-run-session with DBUS_SYSTEM_BUS_ADDRESS set
// to that session's bus. Whether the program holds the lock is read from its own descriptors:
// the stand-in hands out pipe ends and names their inode.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/testing/testing.h"
#include "platform/win/Power.h"
#include "platform/win/Services.h"

namespace {

// Runs the event loop until the condition holds, for at most thirty seconds.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QTest::qWait(10);
  }
  return true;
}

// Whether this process holds a descriptor of the pipe with that inode.
bool Holds(const std::string& inode) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == "pipe:[" + inode + "]") {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Makes sure that everything the bus sent this program before now has been handled.
void HandleWhatTheBusSent() {
  QDBusConnection::systemBus().interface()->isServiceRegistered(
      QStringLiteral("org.freedesktop.DBus"));
  platform::testing::ProcessEvents();
}

class SleepWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::systemBus().isConnected()) {
      GTEST_SKIP() << "no system bus: this test runs under dbus-run-session with "
                      "DBUS_SYSTEM_BUS_ADDRESS set to the session's bus";
    }
    platform::Services().sleepWatch = platform::MakeLogindSleepWatch();
  }
  void TearDown() override {
    StopWatchingSleep();
    platform::Services().sleepWatch = platform::MakeLogindSleepWatch();
    for (QProcess* process : {&logind_, &impostor_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->closeWriteChannel();  // the stand-in ends with its input
      if (!process->waitForFinished(5000)) process->kill();
    }
  }

  static void Start(QProcess& process, const QStringList& options = {}) {
    process.start(QStringLiteral(LOGIND_SERVER), options);
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_EQ(NextLine(process), "ready");
  }

  // The stand-in's next line; the event loop runs while it is awaited.
  static std::string NextLine(QProcess& process) {
    if (!WaitFor([&] { return process.canReadLine(); })) return "(nothing)";
    return process.readLine(256).trimmed().toStdString();
  }

  static void Tell(QProcess& process, const char* command) {
    process.write(QByteArray(command) + '\n');
  }

  // Watches with functions that record their calls, and whether the lock was held then.
  void Watch() {
    WatchSleep(
        "Tester", "testing",
        [this] { events_.push_back(Holds(inode_) ? "about to sleep, locked" : "about to sleep"); },
        [this] { events_.push_back("woken"); });
  }

  // Awaits lock `number`, handed to this program: "taken N INODE WHAT WHO WHY MODE".
  void AwaitLock(const std::string& number) {
    const std::vector<std::string> taken = Words(NextLine(logind_));
    ASSERT_EQ(taken.size(), 7u);
    EXPECT_EQ(taken[0], "taken");
    EXPECT_EQ(taken[1], number);
    EXPECT_EQ(std::vector<std::string>(taken.begin() + 3, taken.end()),
              (std::vector<std::string>{"sleep", "Tester", "testing", "delay"}));
    inode_ = taken[2];
    ASSERT_TRUE(WaitFor([this] { return Holds(inode_); })) << "the lock never arrived";
  }

  QProcess logind_, impostor_;
  std::string inode_;
  std::vector<std::string> events_;
};

TEST_F(SleepWatch, HoldsTheLockLetsItGoToSleepAndTakesItAgainAfterWaking) {
  Start(logind_);
  Watch();
  AwaitLock("1");

  Tell(logind_, "sleep");
  EXPECT_EQ(NextLine(logind_), "sent sleep");
  EXPECT_EQ(NextLine(logind_), "released 1");
  EXPECT_FALSE(Holds(inode_));

  Tell(logind_, "wake");
  EXPECT_EQ(NextLine(logind_), "sent wake");
  AwaitLock("2");

  StopWatchingSleep();
  EXPECT_EQ(NextLine(logind_), "released 2");
  EXPECT_EQ(events_, (std::vector<std::string>{"about to sleep, locked", "woken"}));
}

TEST_F(SleepWatch, HearsOnlyTheLoginManager) {
  Start(logind_);
  Start(impostor_, {QStringLiteral("--impostor")});
  Watch();
  AwaitLock("1");

  Tell(impostor_, "sleep");
  EXPECT_EQ(NextLine(impostor_), "sent sleep");
  // The login manager's own announcement comes after the other one: once it is heard, the other
  // one would have been too.
  Tell(logind_, "wake");
  EXPECT_EQ(NextLine(logind_), "sent wake");
  ASSERT_TRUE(WaitFor([this] { return !events_.empty(); }));
  EXPECT_EQ(events_, std::vector<std::string>{"woken"});
  EXPECT_TRUE(Holds(inode_));

  StopWatchingSleep();
  EXPECT_EQ(NextLine(logind_), "released 1");
}

TEST_F(SleepWatch, StoppedWhileAsleepItTakesNoLockOnWaking) {
  Start(logind_);
  WatchSleep(
      "Tester", "testing", [] { StopWatchingSleep(); }, [this] { events_.push_back("woken"); });
  AwaitLock("1");
  Tell(logind_, "sleep");
  EXPECT_EQ(NextLine(logind_), "sent sleep");
  EXPECT_EQ(NextLine(logind_), "released 1");
  Tell(logind_, "wake");
  EXPECT_EQ(NextLine(logind_), "sent wake");
  HandleWhatTheBusSent();
  EXPECT_TRUE(events_.empty());

  // Watching again takes lock 2: none was taken in between.
  Watch();
  AwaitLock("2");
}

TEST_F(SleepWatch, WithoutALoginManagerNothingHappens) {
  Start(impostor_, {QStringLiteral("--impostor")});
  Watch();
  Tell(impostor_, "sleep");
  EXPECT_EQ(NextLine(impostor_), "sent sleep");
  Tell(impostor_, "wake");
  EXPECT_EQ(NextLine(impostor_), "sent wake");
  HandleWhatTheBusSent();
  EXPECT_TRUE(events_.empty());
  StopWatchingSleep();
}

// Runs only where there is no system bus at all (a test of its own sets that up).
TEST(SleepWatchWithoutABus, DoesNothing) {
  if (QDBusConnection::systemBus().isConnected()) GTEST_SKIP() << "there is a system bus";
  platform::Services().sleepWatch = platform::MakeLogindSleepWatch();
  bool called = false;
  WatchSleep(
      "Tester", "testing", [&] { called = true; }, [&] { called = true; });
  platform::testing::ProcessEvents();
  StopWatchingSleep();
  EXPECT_FALSE(called);
}

}  // namespace
