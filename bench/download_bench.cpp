// Throughput of DownloadFile from a server on 127.0.0.1, beside the bare Internet calls and curl
// on the same server and body. Prints a table of MB/s (best and median of the runs) and the
// ratio of each median to curl's; with --tsv one line instead: the medians of curl and of
// DownloadFile in MB/s and the blocks DownloadFile read per run, tab-separated.
//
//   download_bench [megabytes] [runs] [--tsv]      (defaults: 20 MB, 5 runs)
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/ProgramFolder.h"
#include "platform/testing/testing.h"
#include "platform/win/Windows.h"
#include "tests/support/HttpServer.h"
#include "update/Download.h"

extern char** environ;

namespace {

struct Result {
  const char* name;
  std::vector<double> mbPerSecond;
  double Best() const { return *std::max_element(mbPerSecond.begin(), mbPerSecond.end()); }
  double Median() const {
    std::vector<double> sorted = mbPerSecond;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

std::uintmax_t FileSize(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

// Runs the transfer `runs` times; each must leave `bytes` bytes in the file.
Result Measure(const char* name, int runs, std::size_t bytes, const std::string& file,
               const std::function<bool()>& transfer) {
  Result result{name, {}};
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove(file);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = transfer();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!ok || FileSize(file) != bytes) {
      std::fprintf(stderr, "%s: transfer failed\n", name);
      std::exit(1);
    }
    result.mbPerSecond.push_back(static_cast<double>(bytes) / (1024.0 * 1024.0) / took.count());
  }
  return result;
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

bool Curl(const std::string& url, const std::string& file) {
  const char* argv[] = {"curl",       "--silent",  "--fail", "--output",
                        file.c_str(), url.c_str(), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const bool tsv = argc > 3 && std::string(argv[3]) == "--tsv";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  const std::size_t bytes = static_cast<std::size_t>(megabytes) * 1024 * 1024;
  HttpServer server;
  server.Route("/body", HttpResponse(200, std::string(bytes, 'z')));
  const std::string url = server.Url("/body");

  const ProgramFolder folder;
  const std::string file = folder.File("body.bin");
  platform::testing::Boot(folder.Path());

  std::vector<Result> results;
  results.push_back(Measure("curl", runs, bytes, file, [&] { return Curl(url, file); }));
  results.push_back(Measure("Internet calls (1024-byte reads)", runs, bytes, file,
                            [&] { return BareInternetCalls(url, file); }));
  results.push_back(
      Measure("DownloadFile", runs, bytes, file, [&] { return DownloadFile(url, file); }));
  const int blocksPerRun = DownloadedBlocks / runs;

  platform::testing::Shutdown();

  if (tsv) {
    std::printf("%.1f\t%.1f\t%d\n", results.front().Median(), results.back().Median(),
                blocksPerRun);
    return 0;
  }
  std::printf("%d MB body from 127.0.0.1, %d runs each\n\n", megabytes, runs);
  std::printf("| %-32s | %10s | %12s | %14s |\n", "client", "best MB/s", "median MB/s",
              "median vs curl");
  std::printf("|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(12, '-').c_str(),
              std::string(14, '-').c_str(), std::string(16, '-').c_str());
  const double curl = results.front().Median();
  for (const Result& result : results) {
    std::printf("| %-32s | %10.1f | %12.1f | %13.2fx |\n", result.name, result.Best(),
                result.Median(), result.Median() / curl);
  }
  std::printf("\nDownloadFile read %d blocks per run.\n", blocksPerRun);
  return 0;
}
