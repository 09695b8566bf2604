// Programs started by the wake tests, and what the kernel shows of other processes: their alarm
// timers, their children, their end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A program started by the test with one socket as its standard input and output, and its
// standard error into a file. It is killed and reaped at the end of the object's life.
class Child {
 public:
  // Starts `program` with the arguments and an empty environment; as the user `user` when one is
  // named (the test must be root then). Pid() is -1 when it could not be started.
  Child(const std::string& program, const std::vector<std::string>& arguments,
        const std::string& errorFile, const std::string& user = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Writes the bytes to its input; false when it took them not all.
  bool Send(const std::string& bytes);
  // The next line it wrote, without the line break; nothing when it wrote none within the time
  // or its output ended.
  std::optional<std::string> ReadLine(int milliseconds = 10000);
  // Ends its input; its output can still be read.
  void CloseInput();
  // Its exit status once it ended; nothing when it did not end within the time.
  std::optional<int> Wait(int milliseconds = 10000);

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
  std::string received_;
};

constexpr long long kNoAlarmSet = -1;
constexpr long long kNoSingleAlarmTimer = -2;
// The whole seconds until the one alarm timer (CLOCK_REALTIME_ALARM) of the process fires (0
// once it fired); kNoAlarmSet when it is not set; kNoSingleAlarmTimer when the process holds no
// such timer or several.
long long SecondsToAlarm(pid_t pid);

// The descriptors that the process holds open, in order.
std::vector<int> DescriptorsOf(pid_t pid);

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Whether the process (any, not only a child) ended within the time.
bool EndsWithin(pid_t pid, int milliseconds);

// Seconds since the epoch.
long long Now();

// Whether the test runs as root; the reason to skip otherwise.
bool IsRoot();
// A copy of `file` in `folder` (which every user may enter) under `name`, executable by every
// user. Empty when it cannot be made.
std::string ExecutableCopy(const std::string& file, const std::string& folder,
                           const std::string& name);
// Gives the file the capability CAP_WAKE_ALARM with setcap; a reason when that cannot be done,
// empty on success.
std::string GiveWakeCapability(const std::string& file);
