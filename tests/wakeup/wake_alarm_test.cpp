// The program's side of the wake alarms against the real helper: the alarm timer it sets (as the
// kernel shows it in /proc), the quiet fallback where waking is not available, and the helper's
// end with the program. The tests as an unprivileged user run a small program that uses the
// real services (wake_alarm_user) from a folder of its own, with a copy of the helper beside it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win/Power.h"
#include "platform/win/Services.h"
#include "tests/support/TempDir.h"
#include "tests/wakeup/Processes.h"

namespace {

constexpr long long kDay = 24 * 60 * 60;

// The one child of this process; -1 when there is none or there are several.
pid_t OnlyChild(pid_t parent) {
  const std::vector<pid_t> children = ChildrenOf(parent);
  return children.size() == 1 ? children[0] : -1;
}

class WakeAlarm : public ::testing::Test {
 protected:
  TempDir folder_{"zumbel-wake"};
  std::string missingHelper_ = folder_.File("zumbel-wake");
};

TEST_F(WakeAlarm, WithoutTheHelperIsNotAvailable) {
  const auto alarm = platform::MakeWakeAlarm(missingHelper_, false);
  EXPECT_FALSE(alarm->Available());
  EXPECT_FALSE(alarm->Set(Now() + 600));
  alarm->Cancel();
  EXPECT_TRUE(ChildrenOf(::getpid()).empty());
}

TEST_F(WakeAlarm, AHelperNamedWithoutItsFolderIsNotLookedForInTheWorkingFolder) {
  ASSERT_FALSE(ExecutableCopy(WAKE_HELPER, folder_.Path(), "zumbel-wake").empty());
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  const auto alarm = platform::MakeWakeAlarm("zumbel-wake", false);
  const bool available = alarm->Available();
  std::filesystem::current_path(working);
  EXPECT_FALSE(available);
}

class WakeAlarmAsRoot : public WakeAlarm {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "only root may set alarm timers without the helper's capability";
  }
};

TEST_F(WakeAlarmAsRoot, ThroughTheHelperSetsReplacesAndCancelsItsTimer) {
  auto alarm = platform::MakeWakeAlarm(WAKE_HELPER, false);
  ASSERT_TRUE(alarm->Available());
  const pid_t helper = OnlyChild(::getpid());
  ASSERT_GT(helper, 0);
  EXPECT_EQ(SecondsToAlarm(helper), kNoAlarmSet);
  // It gets nothing of the program's: no environment, no descriptor but its input and output
  // (one socket), the standard error and its own timer.
  EXPECT_EQ(ReadFile("/proc/" + std::to_string(helper) + "/environ"), "");
  EXPECT_EQ(DescriptorsOf(helper), (std::vector<int>{0, 1, 2, 3}));

  EXPECT_TRUE(alarm->Set(Now() + 600));
  EXPECT_NEAR(SecondsToAlarm(helper), 600, 2);
  EXPECT_TRUE(alarm->Set(Now() + 1200));
  EXPECT_NEAR(SecondsToAlarm(helper), 1200, 2);

  // Refused moments leave the alarm as it was.
  EXPECT_FALSE(alarm->Set(Now() - 5));
  EXPECT_FALSE(alarm->Set(Now()));
  EXPECT_FALSE(alarm->Set(Now() + 367 * kDay));
  EXPECT_NEAR(SecondsToAlarm(helper), 1200, 2);

  alarm->Cancel();
  EXPECT_EQ(SecondsToAlarm(helper), kNoAlarmSet);
  EXPECT_EQ(OnlyChild(::getpid()), helper) << "one helper for all of it";

  alarm.reset();
  EXPECT_TRUE(EndsWithin(helper, 5000));
  EXPECT_TRUE(ChildrenOf(::getpid()).empty());
}

TEST_F(WakeAlarmAsRoot, AHelperThatWentAwayIsStartedAgain) {
  const auto alarm = platform::MakeWakeAlarm(WAKE_HELPER, false);
  ASSERT_TRUE(alarm->Set(Now() + 600));
  const pid_t first = OnlyChild(::getpid());
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  ASSERT_TRUE(EndsWithin(first, 5000));

  EXPECT_TRUE(alarm->Set(Now() + 900));
  const pid_t second = OnlyChild(::getpid());
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_NEAR(SecondsToAlarm(second), 900, 2);
}

TEST_F(WakeAlarmAsRoot, AProgramThatMaySetAlarmTimersNeedsNoHelper) {
  const auto alarm = platform::MakeWakeAlarm(missingHelper_, true);
  ASSERT_TRUE(alarm->Available());
  EXPECT_TRUE(alarm->Set(Now() + 600));
  EXPECT_NEAR(SecondsToAlarm(::getpid()), 600, 2);
  EXPECT_FALSE(alarm->Set(Now() - 1));
  alarm->Cancel();
  EXPECT_EQ(SecondsToAlarm(::getpid()), kNoAlarmSet);
  EXPECT_TRUE(ChildrenOf(::getpid()).empty());
}

// ---- An unprivileged user's program, the helper beside it ----

class WakeAlarmForAUser : public WakeAlarm {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the test must be root to run the program as another user";
    program_ = ExecutableCopy(WAKE_ALARM_USER, folder_.Path(), "program");
    ASSERT_FALSE(program_.empty());
  }
  void TearDown() override {
    EXPECT_EQ(ReadFile(folder_.File("errors")), "") << "the program wrote to its standard error";
  }

  // The helper beside the program, with the capability or without.
  void PlaceHelper(bool capability) {
    helper_ = ExecutableCopy(WAKE_HELPER, folder_.Path(), WAKE_HELPER_NAME);
    ASSERT_FALSE(helper_.empty());
    if (!capability) return;
    const std::string refused = GiveWakeCapability(helper_);
    if (!refused.empty()) GTEST_SKIP() << refused;
  }

  void StartProgram() {
    program_user_ = std::make_unique<Child>(program_, std::vector<std::string>{},
                                            folder_.File("errors"), "nobody");
    ASSERT_GT(program_user_->Pid(), 0);
  }

  std::string Ask(const std::string& command) {
    if (!program_user_->Send(command + "\n")) return "(input closed)";
    return program_user_->ReadLine().value_or("(no answer)");
  }

  std::string program_;
  std::string helper_;
  std::unique_ptr<Child> program_user_;
};

TEST_F(WakeAlarmForAUser, WithoutAHelperWakingIsOffQuietly) {
  StartProgram();
  EXPECT_EQ(Ask("available"), "no");
  EXPECT_EQ(Ask("set " + std::to_string(Now() + 600)), "FAILED");
  EXPECT_EQ(Ask("cancel"), "done");
}

TEST_F(WakeAlarmForAUser, AHelperWithoutTheCapabilityMeansWakingIsOff) {
  PlaceHelper(false);
  StartProgram();
  EXPECT_EQ(Ask("available"), "no");
  EXPECT_EQ(Ask("set " + std::to_string(Now() + 600)), "FAILED");
  EXPECT_TRUE(ChildrenOf(program_user_->Pid()).empty()) << "the refusing helper was left running";
}

TEST_F(WakeAlarmForAUser, WithTheHelperSetsItsTimer) {
  PlaceHelper(true);
  StartProgram();
  EXPECT_EQ(Ask("available"), "yes");
  EXPECT_EQ(Ask("set " + std::to_string(Now() + 600)), "OK");
  const pid_t helper = OnlyChild(program_user_->Pid());
  ASSERT_GT(helper, 0);
  EXPECT_NEAR(SecondsToAlarm(helper), 600, 2);
  EXPECT_EQ(Ask("set " + std::to_string(Now() - 60)), "FAILED");
  EXPECT_EQ(Ask("cancel"), "done");
  EXPECT_EQ(SecondsToAlarm(helper), kNoAlarmSet);
  program_user_->CloseInput();
  EXPECT_EQ(program_user_->Wait(), 0);
  EXPECT_TRUE(EndsWithin(helper, 5000));
}

TEST_F(WakeAlarmForAUser, TheHelperEndsWhenTheProgramIsKilled) {
  PlaceHelper(true);
  StartProgram();
  ASSERT_EQ(Ask("set " + std::to_string(Now() + 600)), "OK");
  const pid_t helper = OnlyChild(program_user_->Pid());
  ASSERT_GT(helper, 0);
  ::kill(program_user_->Pid(), SIGKILL);
  EXPECT_EQ(program_user_->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(EndsWithin(helper, 5000)) << "the helper outlived the program";
}

}  // namespace
