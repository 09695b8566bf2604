// Crash safety of saving: a process that saves the settings over and over is killed with
// SIGKILL at random moments. After every kill the settings file is complete: every key there,
// each with its old or its new value, nothing cut; and since a save writes all keys in one pass,
// it is the whole old or the whole new file. (The new file gets a name only just before it is
// renamed into place; a kill between the two steps may leave it beside the settings file, where
// it does no harm.)
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/settings/SaverValues.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

std::string FileOf(const SaverValues& values) {
  std::string text = "[Einstellungen]\n";
  for (const auto& [key, value] : values.Keys())
    text += key + "=" + value + "\n";
  return text;
}

// What is wrong with the settings file, or "" when every line is the old or the new one.
std::string Fault(const std::string& text) {
  if (text.empty()) return "the file is empty";
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != "[Einstellungen]") return "no section header";
  const auto oldKeys = kOldValues.Keys();
  const auto newKeys = kNewValues.Keys();
  for (std::size_t i = 0; i < oldKeys.size(); ++i) {
    if (!std::getline(lines, line)) return "key " + oldKeys[i].first + " lost";
    const std::string oldLine = oldKeys[i].first + "=" + oldKeys[i].second;
    const std::string newLine = newKeys[i].first + "=" + newKeys[i].second;
    if (line != oldLine && line != newLine) return "line \"" + line + "\" is neither old nor new";
  }
  if (std::getline(lines, line)) return "more lines than keys";
  return text.back() == '\n' ? "" : "the last line is cut";
}

// Starts settings_saver on the folder with its output into a pipe; returns its process id.
pid_t StartSaver(const std::string& folder, int& output) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::string program = SETTINGS_SAVER;
  std::string argument = folder;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  output = pipeEnds[0];
  return pid;
}

// How long the saver may take for one save before the test gives up on it.
constexpr int kSaveTimeoutMs = 30000;

// Waits until the saver has begun `saves` saves; false when it ended or stalled before.
bool AwaitSaves(int output, int saves) {
  char byte = 0;
  for (int i = 0; i < saves; ++i) {
    pollfd ready{output, POLLIN, 0};
    if (::poll(&ready, 1, kSaveTimeoutMs) != 1) return false;
    if (::read(output, &byte, 1) != 1) return false;
  }
  return true;
}

TEST(SettingsCrash, AKilledSaveLeavesTheOldOrTheNewValueOfEveryKey) {
  TempDir folder;
  const std::string settings = folder.File("Einstellungen.ini");
  WriteFile(settings, FileOf(kOldValues));

  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> saves(1, 6);
  std::uniform_int_distribution<int> pause(0, 4000);
  std::set<std::string> states;
  for (int run = 0; run < 200; ++run) {
    int output = -1;
    const pid_t pid = StartSaver(folder.Path(), output);
    ASSERT_GT(pid, 0);
    const bool saving = AwaitSaves(output, saves(random));
    // A random moment within the save that is under way.
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);
    ASSERT_TRUE(saving) << "the saver ended or stalled in run " << run;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string text = ReadFile(settings);
    ASSERT_EQ(Fault(text), "") << "after run " << run << ":\n" << text;
    states.insert(text);
  }
  // A save writes every key in one pass, so a kill leaves the whole old or the whole new file;
  // the kills landed before and after the new file took its place.
  EXPECT_EQ(states, (std::set<std::string>{FileOf(kOldValues), FileOf(kNewValues)}));
}

}  // namespace
