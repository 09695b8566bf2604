// The wake helper as a program: what it refuses, the alarm timer it holds (as the kernel shows
// it in /proc), its end with its input, and the capability that an unprivileged user's copy
// needs.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/PrintCase.h"
#include "tests/support/TempDir.h"
#include "tests/wakeup/Processes.h"

namespace {

// 86400 seconds. An ARM 366 days minus a minute ahead is taken and 367 days ahead is refused, so
// the helper's one-year limit lies between them.
constexpr long long kDay = 24 * 60 * 60;

// Decimal text of a moment, as an ARM line carries it.
std::string Seconds(long long value) {
  return std::to_string(value);
}

// Each test gets its own temporary folder. The helper's standard error goes to "errors" there, and
// TearDown expects that file to be empty.
class WakeHelper : public ::testing::Test {
 protected:
  // The helper as the user running the tests.
  std::unique_ptr<Child> Start() {
    // No arguments are passed, and Child gives an empty environment. EXPECT rather than ASSERT
    // records a failed start but still returns the object.
    auto helper =
        std::make_unique<Child>(WAKE_HELPER, std::vector<std::string>{}, folder_.File("errors"));
    EXPECT_GT(helper->Pid(), 0) << "the helper did not start";
    return helper;
  }

  // The answer to one line.
  static std::string Answer(Child& helper, const std::string& line) {
    // The line break is added because the helper acts only on whole lines. The placeholder texts
    // can't equal a real answer, so a broken helper shows up as a readable mismatch.
    if (!helper.Send(line + "\n")) return "(input closed)";
    return helper.ReadLine().value_or("(no answer)");
  }

  void TearDown() override {
    EXPECT_EQ(ReadFile(folder_.File("errors")), "") << "the helper wrote to its standard error";
  }

  TempDir folder_{"zumbel-wake"};
};

// ---- What it refuses, whoever runs it ----

struct Refusal {
  const char* name;
  std::string line;
  std::string answer;
};
// gtest prints parameters with this overload. Lines over 70 bytes are cut, so HundredKilobytes
// shows 70 nines and "... (100000 bytes)".
void PrintTo(const Refusal& refusal, std::ostream* os) {
  constexpr std::size_t kShown = 70;
  const std::string& line = refusal.line;
  PrintCase(os, refusal.name,
            line.size() <= kShown
                ? line
                : line.substr(0, kShown) + "... (" + std::to_string(line.size()) + " bytes)");
}

// Moments are taken from one reading of Now() when the suite is instantiated. LineOf65Bytes pads
// the moment with leading zeros: "ARM " (4) + (61 - 10) zeros + 10 digits = 65 bytes before the
// line break. Its value is unchanged, so only the length can cause the refusal;
// TakesALineOf64Bytes is the same with one zero fewer.
std::vector<Refusal> Refusals() {
  const long long now = Now();
  const std::string soon = Seconds(now + 600);
  return {
      {"EmptyLine", "", "ERR unknown command"},
      {"LowerCase", "arm " + soon, "ERR unknown command"},
      {"ArmWithoutMoment", "ARM", "ERR unknown command"},
      {"LeadingBlank", " DISARM", "ERR unknown command"},
      {"DisarmWithAField", "DISARM " + soon, "ERR unknown command"},
      {"EmptyMoment", "ARM ", "ERR malformed moment"},
      {"Minus", "ARM -" + soon, "ERR malformed moment"},
      {"Plus", "ARM +" + soon, "ERR malformed moment"},
      {"TwoBlanks", "ARM  " + soon, "ERR malformed moment"},
      {"TrailingBlank", "ARM " + soon + " ", "ERR malformed moment"},
      {"ExtraField", "ARM " + soon + " 1", "ERR malformed moment"},
      {"CarriageReturn", "ARM " + soon + "\r", "ERR malformed moment"},
      {"NulByte", "ARM " + soon + std::string(1, '\0'), "ERR malformed moment"},
      {"Hexadecimal", "ARM 0x7fffffff", "ERR malformed moment"},
      {"Exponent", "ARM 2e9", "ERR malformed moment"},
      {"Fraction", "ARM " + soon + ".5", "ERR malformed moment"},
      {"Letters", "ARM tomorrow", "ERR malformed moment"},
      {"Overflow", "ARM 99999999999999999999", "ERR malformed moment"},
      {"LargestNumber", "ARM 9223372036854775807", "ERR more than a year ahead"},
      {"JustOverAYear", "ARM " + Seconds(now + 367 * kDay), "ERR more than a year ahead"},
      {"Epoch", "ARM 0", "ERR in the past"},
      {"OneSecondAgo", "ARM " + Seconds(now - 1), "ERR in the past"},
      {"Now", "ARM " + Seconds(now), "ERR in the past"},
      {"LineOf65Bytes", "ARM " + std::string(61 - soon.size(), '0') + soon, "ERR line too long"},
      {"HundredKilobytes", std::string(100'000, '9'), "ERR line too long"},
  };
}

// No root is needed: each of these lines is refused before any timer is touched.
class WakeHelperRefuses : public WakeHelper, public ::testing::WithParamInterface<Refusal> {};

// The follow-up line shows the helper neither ended nor kept part of the refused line. A leftover
// fragment would join "ARM 1" and change its answer.
TEST_P(WakeHelperRefuses, TheLineAndGoesOn) {
  const auto helper = Start();
  EXPECT_EQ(Answer(*helper, GetParam().line), GetParam().answer);
  // Still there, answering the next line.
  EXPECT_EQ(Answer(*helper, "ARM 1"), "ERR in the past");
}

// Test names come from Refusal::name, so each must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, WakeHelperRefuses, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// All three lines arrive in one write, so the helper must split its buffered input into lines and
// answer each in order.
TEST_F(WakeHelper, AnswersEachLineOfOneWriteInOrder) {
  const auto helper = Start();
  ASSERT_TRUE(helper->Send("FOO\nARM 1\nARM x\n"));
  EXPECT_EQ(helper->ReadLine(), "ERR unknown command");
  EXPECT_EQ(helper->ReadLine(), "ERR in the past");
  EXPECT_EQ(helper->ReadLine(), "ERR malformed moment");
}

// The unterminated ARM gets no answer. With its input closed, the helper exits with status 0, and
// its output ends without another line.
TEST_F(WakeHelper, EndsWhenItsInputCloses) {
  const auto helper = Start();
  // A last line without its line break is no command.
  ASSERT_TRUE(helper->Send("ARM " + Seconds(Now() + 600)));
  helper->CloseInput();
  EXPECT_EQ(helper->Wait(), 0);
  EXPECT_EQ(helper->ReadLine(100), std::nullopt);
}

// ---- The timer it holds (the test must be root to set one) ----

class WakeHelperTimer : public WakeHelper {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "only root may set alarm timers without the helper's capability";
  }
};

// The tolerance of 2 seconds covers whole-second moments and the time between Now() and reading
// /proc.
TEST_F(WakeHelperTimer, ArmSetsOneAlarmTimerToTheMomentAndANewOneReplacesIt) {
  const auto helper = Start();
  EXPECT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "OK");
  EXPECT_NEAR(SecondsToAlarm(helper->Pid()), 600, 2);
  EXPECT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 366 * kDay - 60)), "OK");
  EXPECT_NEAR(SecondsToAlarm(helper->Pid()), 366 * kDay - 60, 2);
}

// "ARM " (4) + (60 - n) zeros + n digits = 64 bytes, the longest line taken.
TEST_F(WakeHelperTimer, TakesALineOf64Bytes) {
  const auto helper = Start();
  const std::string soon = Seconds(Now() + 600);
  EXPECT_EQ(Answer(*helper, "ARM " + std::string(60 - soon.size(), '0') + soon), "OK");
}

// The lines are refused for different reasons: in the past, malformed, overflowing, and an unknown
// command ("DISARMED" is not "DISARM").
TEST_F(WakeHelperTimer, ARefusedLineLeavesTheAlarmAsItWas) {
  const auto helper = Start();
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "OK");
  for (const std::string line : {"ARM 1", "ARM -5", "ARM 99999999999999999999", "DISARMED"}) {
    EXPECT_NE(Answer(*helper, line), "OK") << line;
  }
  EXPECT_NEAR(SecondsToAlarm(helper->Pid()), 600, 2);
}

// DISARM answers OK even with no alarm set. Afterwards the timer is still listed but unset, giving
// kNoAlarmSet rather than kNoSingleAlarmTimer.
TEST_F(WakeHelperTimer, DisarmTakesTheAlarmAway) {
  const auto helper = Start();
  EXPECT_EQ(Answer(*helper, "DISARM"), "OK");  // none set: nothing to do
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "OK");
  EXPECT_EQ(Answer(*helper, "DISARM"), "OK");
  EXPECT_EQ(SecondsToAlarm(helper->Pid()), kNoAlarmSet);
}

// If the disarm had not worked, the first alarm would fire at `first`, before the second moment,
// and fail the time check.
TEST_F(WakeHelperTimer, ADisarmedAlarmDoesNotFire) {
  const auto helper = Start();
  const long long first = Now() + 2;
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(first)), "OK");
  ASSERT_EQ(Answer(*helper, "DISARM"), "OK");
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(first + 1)), "OK");
  // The first line after the answers is the second alarm's.
  EXPECT_EQ(helper->ReadLine(10000), "FIRED");
  EXPECT_GE(Now(), first + 1);
}

// An armed timer does not keep the helper alive once its input closes.
TEST_F(WakeHelperTimer, ArmedItStillEndsWithItsInput) {
  const auto helper = Start();
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "OK");
  helper->CloseInput();
  EXPECT_EQ(helper->Wait(), 0);
}

// ---- A copy run by an unprivileged user, as the package installs it ----

class WakeHelperForAUser : public WakeHelper {
 protected:
  // The copy sits in a folder that every user may enter, so "nobody" can run it, and setcap
  // changes the copy rather than the built helper.
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "the test must be root to run the helper as another user";
    copy_ = ExecutableCopy(WAKE_HELPER, folder_.Path(), "zumbel-wake");
    ASSERT_FALSE(copy_.empty()) << "no copy of the helper in " << folder_.Path();
  }

  std::unique_ptr<Child> StartAsUser() {
    auto helper = std::make_unique<Child>(copy_, std::vector<std::string>{}, folder_.File("errors"),
                                          "nobody");
    EXPECT_GT(helper->Pid(), 0) << "the helper did not start";
    return helper;
  }

  std::string copy_;
};

// A reason from setcap skips the test instead of failing it.
TEST_F(WakeHelperForAUser, WithTheCapabilityFiresAtTheMoment) {
  const std::string refused = GiveWakeCapability(copy_);
  if (!refused.empty()) GTEST_SKIP() << refused;
  const auto helper = StartAsUser();
  EXPECT_EQ(Answer(*helper, "DISARM"), "OK");
  // Two seconds ahead: the moment is whole seconds, so at least one second is left.
  ASSERT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 2)), "OK");
  EXPECT_EQ(helper->ReadLine(10000), "FIRED");
  // Fired, it holds no alarm; a new one can be set.
  EXPECT_EQ(SecondsToAlarm(helper->Pid()), 0);
  EXPECT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "OK");
}

// kNoSingleAlarmTimer here means the helper holds no alarm timer at all. Without the capability,
// none was created.
TEST_F(WakeHelperForAUser, WithoutTheCapabilityRefusesEveryCommand) {
  const auto helper = StartAsUser();
  EXPECT_EQ(Answer(*helper, "DISARM"), "ERR not permitted");
  EXPECT_EQ(Answer(*helper, "ARM " + Seconds(Now() + 600)), "ERR not permitted");
  // Its input is still checked first.
  EXPECT_EQ(Answer(*helper, "ARM 1"), "ERR in the past");
  EXPECT_EQ(SecondsToAlarm(helper->Pid()), kNoSingleAlarmTimer);
}

}  // namespace
