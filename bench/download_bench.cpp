// Throughput of DownloadFile from a server on 127.0.0.1, beside the bare Internet calls and curl
// on the same server and body. The clients take turns, one transfer each per round, so that all
// of them see the machine as it is in that round. curl's figure is its own transfer time
// (-w %{time_total}), without the start of its process, since DownloadFile runs in-process.
// Prints a table of MiB/s (best and median of the runs) and the ratio of each median to curl's;
// with --tsv one line instead: the medians of curl and of DownloadFile in MiB/s and the blocks
// DownloadFile read per run, tab-separated.
//
//   download_bench [mebibytes] [runs] [--tsv]      (defaults: 20 MiB, 5 runs)
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/win/Windows.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempFolder.h"
#include "update/Download.h"

extern char** environ;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// One transfer of the body into the file: its seconds, or nothing when it failed.
using Transfer = std::function<std::optional<double>()>;

struct Client {
  const char* name;
  Transfer transfer;
  std::vector<double> mibPerSecond;
  double Best() const { return *std::max_element(mibPerSecond.begin(), mibPerSecond.end()); }
  double Median() const {
    std::vector<double> sorted = mibPerSecond;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

std::uintmax_t FileSize(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

// Seconds the call takes on the monotonic clock, or nothing when it reports a failure.
std::optional<double> Timed(const std::function<bool()>& call) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = call();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!ok) return std::nullopt;
  return took.count();
}

// The Internet calls alone: 1024-byte reads into a plain file, no window work.
bool BareInternetCalls(const std::string& url, const std::string& file) {
  HINTERNET internet =
      InternetOpenA("KTXUpdate", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET request = InternetOpenUrlA(internet, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  bool complete = request && out;
  char buffer[1024];
  while (complete) {
    DWORD count = sizeof buffer;
    if (!InternetReadFile(request, buffer, count, &count)) complete = false;
    if (!complete || count == 0) break;
    std::fwrite(buffer, 1, count, out);
  }
  if (out) std::fclose(out);
  if (request) InternetCloseHandle(request);
  InternetCloseHandle(internet);
  return complete;
}

// At most `limit` bytes of what the child writes, until it closes its end or stalls for 60 s.
std::string ReadBounded(int fd, std::size_t limit) {
  std::string text;
  char buffer[256];
  while (text.size() < limit) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 60000) != 1) break;
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// curl's own transfer time, as it reports it.
std::optional<double> Curl(const std::string& url, const std::string& file) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const char* argv[] = {"curl",        "--silent",      "--fail",    "--output", file.c_str(),
                        "--write-out", "%{time_total}", url.c_str(), nullptr};
  pid_t child = 0;
  const bool started =
      ::posix_spawnp(&child, "curl", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  const std::string seconds = started ? ReadBounded(pipeEnds[0], 64) : "";
  ::close(pipeEnds[0]);
  int status = 0;
  if (!started || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(seconds.c_str(), &end);
  if (end == seconds.c_str() || value <= 0) return std::nullopt;
  return value;
}

// Each client fetches the body once per round, in turn; each transfer must leave the whole body.
// False when one failed.
bool Measure(std::vector<Client>& clients, int runs, std::size_t bytes, const std::string& file) {
  for (int round = 0; round < runs; ++round) {
    for (Client& client : clients) {
      std::filesystem::remove(file);
      const std::optional<double> seconds = client.transfer();
      if (!seconds || FileSize(file) != bytes) {
        std::fprintf(stderr, "%s: transfer failed\n", client.name);
        return false;
      }
      client.mibPerSecond.push_back(static_cast<double>(bytes) / kMiB / *seconds);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const bool tsv = argc > 3 && std::string(argv[3]) == "--tsv";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  const std::size_t bytes = static_cast<std::size_t>(mebibytes) * 1024 * 1024;
  HttpServer server;
  server.Route("/body", HttpResponse(200, std::string(bytes, 'z')));
  const std::string url = server.Url("/body");

  // A program folder of its own: no file left in the temporary folder changes the run.
  const TempDir folder("zumbel-bench");
  const std::string file = folder.File("body.bin");
  platform::testing::Boot(folder.Path());

  std::vector<Client> clients{
      {"curl (its own transfer time)", [&] { return Curl(url, file); }, {}},
      {"Internet calls (1024-byte reads)",
       [&] { return Timed([&] { return BareInternetCalls(url, file); }); },
       {}},
      {"DownloadFile", [&] { return Timed([&] { return DownloadFile(url, file); }); }, {}},
  };
  const bool measured = Measure(clients, runs, bytes, file);
  const int blocksPerRun = DownloadedBlocks / runs;
  platform::testing::Shutdown();
  if (!measured) return 1;

  const Client& curl = clients.front();
  if (tsv) {
    std::printf("%.1f\t%.1f\t%d\n", curl.Median(), clients.back().Median(), blocksPerRun);
    return 0;
  }
  std::printf("%d MiB body from 127.0.0.1, %d runs each, taking turns\n\n", mebibytes, runs);
  std::printf("| %-32s | %11s | %13s | %14s |\n", "client", "best MiB/s", "median MiB/s",
              "median vs curl");
  std::printf("|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(13, '-').c_str(),
              std::string(15, '-').c_str(), std::string(16, '-').c_str());
  for (const Client& client : clients) {
    std::printf("| %-32s | %11.1f | %13.1f | %13.2fx |\n", client.name, client.Best(),
                client.Median(), client.Median() / curl.Median());
  }
  std::printf("\nDownloadFile read %d blocks per run.\n", blocksPerRun);
  return 0;
}
