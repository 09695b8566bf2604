// DownloadFile against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it): the heap bytes in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "core/Unit1.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"

namespace {

class Download : public UpdateTest {};

// Byte i holds i % 251. Because 251 does not divide 1024, the same offset in consecutive blocks
// differs (1024 % 251 = 20), so a lost or repeated block changes the file.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// No read delivered data, so ud2 keeps its starting caption "ud2". The file is still created,
// empty.
TEST_F(Download, EmptyBodyGivesAnEmptyFileAndNoBlock) {
  server.Route("/empty", HttpResponse(200, ""));
  const std::string file = appDir.File("empty.bin");
  EXPECT_TRUE(DownloadFile(server.Url("/empty"), file));
  EXPECT_EQ(DownloadedBlocks, 0);
  EXPECT_EQ(Form1->ud2->Caption(), "ud2");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadFile(file), "");
}

struct BlockCase {
  const char* name;
  std::size_t size;
  int blocks;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.size, c.blocks);
}

// Blocks are counted per 1024 bytes read. 1024 bytes are 1 block and 1025 bytes are 2. The caption
// adds the announced size after the bar, empty here.
const BlockCase kBlocks[] = {
    {"one_byte", 1, 1},
    {"exactly_one_block", 1024, 1},
    {"one_byte_more", 1025, 2},
};

class DownloadBlocks : public UpdateTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(DownloadBlocks, CountsEveryReadThatDeliveredData) {
  const std::string body = Bytes(GetParam().size);
  server.Route("/data", HttpResponse(200, body));
  const std::string file = appDir.File("data.bin");
  EXPECT_TRUE(DownloadFile(server.Url("/data"), file));
  EXPECT_EQ(DownloadedBlocks, GetParam().blocks);
  EXPECT_EQ(Form1->ud2->Caption(), "Downloaded: " + std::to_string(GetParam().blocks) + "KB | ");
  EXPECT_EQ(ReadFile(file), body);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadBlocks, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, LargeBodyArrivesWhole) {
  const std::string body = Bytes(300 * 1024 + 17);
  server.Route("/large", HttpResponse(200, body));
  const std::string file = appDir.File("large.bin");
  EXPECT_TRUE(DownloadFile(server.Url("/large"), file));
  EXPECT_EQ(ReadFile(file), body);
  // Each read delivers at most 1024 bytes, so 300 * 1024 + 17 bytes need at least 301 reads.
  // Shorter reads can only raise the count.
  EXPECT_GE(DownloadedBlocks, 301);
}

// The count is not reset between downloads: 2 blocks from the first plus 1 from the second gives
// 3. UpdateSize appears after the bar.
TEST_F(Download, SecondDownloadContinuesTheCountBehindTheAnnouncedSize) {
  server.Route("/two", HttpResponse(200, Bytes(1025)));
  server.Route("/one", HttpResponse(200, "x"));
  ASSERT_TRUE(DownloadFile(server.Url("/two"), appDir.File("a")));
  UpdateSize = "512KB";
  ASSERT_TRUE(DownloadFile(server.Url("/one"), appDir.File("b")));
  EXPECT_EQ(DownloadedBlocks, 3);
  EXPECT_EQ(Form1->ud2->Caption(), "Downloaded: 3KB | 512KB");
}

// What a failed download must leave: the result false, the count and the panel untouched, the
// old file as it was and no temporary file beside it.
void ExpectFailureKeeps(const TempDir& dir, const std::string& file, bool result) {
  EXPECT_FALSE(result);
  EXPECT_EQ(DownloadedBlocks, 0);
  EXPECT_EQ(Form1->ud2->Caption(), "ud2");
  EXPECT_EQ(ReadFile(file), "old content");
  // Only the old file is left in the folder.
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"target.bin"});
}

TEST_F(Download, UnreachableServerFailsAndKeepsTheOldFile) {
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  ExpectFailureKeeps(appDir, file, DownloadFile(UnreachableUrl("/x"), file));
}

struct ErrorCase {
  const char* name;
  int status;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.status);
}

const ErrorCase kErrors[] = {{"not_found", 404}, {"forbidden", 403}, {"server_error", 500}};

class DownloadErrorStatus : public UpdateTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DownloadErrorStatus, FailsAndNeverStoresTheErrorPage) {
  server.Route("/x", HttpResponse(GetParam().status, "<html><body>error page</body></html>"));
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  ExpectFailureKeeps(appDir, file, DownloadFile(server.Url("/x"), file));
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadErrorStatus, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileCase {
  const char* name;
  // The answer is a function because the redirect case needs the server's port.
  std::function<HttpResponse(const HttpServer& server)> answer;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  PrintCase(os, c.name);
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";

const HostileCase kHostile[] = {
    {"two_different_lengths",
     [](auto&) {
       // Two Content-Length headers that disagree leave the body length ambiguous.
       return HttpResponse::Raw(kOk + "Content-Length: 0\r\nContent-Length: 4\r\n\r\nevil");
     }},
    {"negative_chunk_size",
     [](auto&) {
       return HttpResponse::Raw(kOk + "Transfer-Encoding: chunked\r\n\r\n-5\r\nevil!\r\n0\r\n\r\n");
     }},
    {"chunk_size_of_20_hex_digits",
     [](auto&) {
       // Twenty hex digits are 80 bits. Keeping only the low 64 bits would leave 4, exactly the
       // length of "evil".
       return HttpResponse::Raw(kOk +
                                "Transfer-Encoding: chunked\r\n\r\n10000000000000000004\r\nevil\r\n"
                                "0\r\n\r\n");
     }},
    {"headers_over_64_kb",
     [](auto&) {
       // Each line is "X-<i>: " plus 1000 bytes plus CRLF, about 1007 bytes. Seventy lines come to
       // roughly 70 000 bytes, above 65 536.
       std::string headers;
       for (int i = 0; i < 70; ++i)
         headers += "X-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
       return HttpResponse::Raw(kOk + headers + "Content-Length: 4\r\n\r\nevil");
     }},
    {"redirect_to_another_host",
     [](const HttpServer& server) {
       // "localhost" reaches the same server under a host name other than 127.0.0.1.
       return HttpResponse(302, "").With(
           "Location", "http://localhost:" + std::to_string(server.Port()) + "/evil");
     }},
};

class DownloadFromHostileServer : public UpdateTest,
                                  public ::testing::WithParamInterface<HostileCase> {};

TEST_P(DownloadFromHostileServer, FailsAndKeepsTheOldFile) {
  server.Route("/x", GetParam().answer(server));
  server.Route("/evil", HttpResponse(200, "evil"));
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  ExpectFailureKeeps(appDir, file, DownloadFile(server.Url("/x"), file));
  // Only /x was requested, so the redirect was not followed to /evil.
  EXPECT_EQ(server.Targets(), std::vector<std::string>{"/x"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFromHostileServer, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, CutConnectionFailsAndKeepsTheOldFile) {
  server.Route("/cut", HttpResponse(200, Bytes(3000)).Cut());
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  EXPECT_FALSE(DownloadFile(server.Url("/cut"), file));
  EXPECT_EQ(ReadFile(file), "old content");
  // The partial body leaves no file of its own and does not replace the old one.
  EXPECT_EQ(FileNames(appDir.Path()), std::vector<std::string>{"target.bin"});
}

TEST_F(Download, OnlyHttpAddressesAreFetched) {
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  // An empty address, a file URL and an FTP URL all fail without overwriting the old file.
  for (const char* url : {"", "file:///etc/hostname", "ftp://127.0.0.1/x"}) {
    EXPECT_FALSE(DownloadFile(url, file)) << url;
  }
  EXPECT_EQ(ReadFile(file), "old content");
}

TEST_F(Download, ServerSeesTheAgentAndAFreshRequest) {
  server.Route("/x", HttpResponse(200, "x"));
  ASSERT_TRUE(DownloadFile(server.Url("/x"), appDir.File("x")));
  // Exactly one GET reaches the server, carrying the program's agent name and no-cache.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/x");
  EXPECT_EQ(requests[0].Header("User-Agent"), "KTXUpdate");
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
}

TEST_F(Download, WindowMessagesRunAfterEveryBlock) {
  // A message that records the count each time it is delivered and posts itself again.
  std::vector<std::pair<int, std::string>> seen;
  bool recording = true;
  HWND window = nullptr;
  // Each delivery records the count and caption at that moment, then reposts while recording is
  // on.
  window = AllocateHWnd([&](TMessage&) {
    seen.emplace_back(DownloadedBlocks, Form1->ud2->Caption());
    if (recording) PostMessageA(window, WM_USER, 0, 0);
  });
  server.Route("/five", HttpResponse(200, Bytes(5 * 1024)));
  PostMessageA(window, WM_USER, 0, 0);
  ASSERT_TRUE(DownloadFile(server.Url("/five"), appDir.File("five")));
  // Recording is switched off before the window is freed, so the last delivery does not post
  // again.
  recording = false;
  DeallocateHWnd(window);

  std::set<int> counts;
  for (const auto& [count, caption] : seen) {
    counts.insert(count);
    if (count > 0) {
      EXPECT_EQ(caption, "Downloaded: " + std::to_string(count) + "KB | ");
    }
  }
  // Every count from 1 to the final one must have been seen at some delivery. That proves messages
  // ran after every block, not only at the end.
  for (int block = 1; block <= DownloadedBlocks; ++block)
    EXPECT_TRUE(counts.count(block)) << block;
}

TEST_F(Download, FileThatCannotBeCreatedIsAnErrorNamingIt) {
  server.Route("/x", HttpResponse(200, "x"));
  // The folder "missing" does not exist, so the file cannot be created.
  const std::string file = appDir.File("missing/x.bin");
  try {
    DownloadFile(server.Url("/x"), file);
    FAIL() << "no error";
  } catch (const EFCreateError& error) {
    EXPECT_NE(error.Message().find("\"" + file + "\""), std::string::npos) << error.Message();
  }
  EXPECT_EQ(DownloadedBlocks, 0);
  // No request reaches the server, so the file is created before connecting.
  EXPECT_TRUE(server.Requests().empty());
}

struct LimitCase {
  const char* name;
  int secondsPassing;  // while the transfer runs
  std::uint64_t byteLimit;
  std::size_t body;
  bool succeeds;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.secondsPassing, c.byteLimit, c.body, c.succeeds);
}

// Half an hour (1800 s) passes and 1801 s fails. A limit equal to the body (8192) passes, and one
// byte less fails.
const LimitCase kLimits[] = {
    {"within_both", 30 * 60, 8192, 8192, true},
    {"half_an_hour_and_a_second", 30 * 60 + 1, kDownloadByteLimit, 8192, false},
    {"hours", 5 * 3600, kDownloadByteLimit, 8192, false},
    {"one_byte_too_many", 0, 8191, 8192, false},
    {"far_too_many", 0, 1024, 64 * 1024, false},
};

class DownloadLimit : public UpdateTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DownloadLimit, LongerOrLargerTransfersFailAndKeepTheOldFile) {
  const LimitCase& c = GetParam();
  // DownloadByteLimit is set anew in each case.
  DownloadByteLimit = c.byteLimit;
  server.Route("/x", HttpResponse(200, Bytes(c.body)));
  const std::string file = appDir.File("target.bin");
  WriteFile(file, "old content");
  bool result = false;
  {
    // The time passes at once, at the first turn of the event loop within the transfer.
    bool passed = false;
    // The clock is advanced once, at the first turn, so the whole time passes during the transfer.
    const EveryTurn clock([&] {
      if (!passed) platform::testing::AdvanceClocks(c.secondsPassing);
      passed = true;
    });
    result = DownloadFile(server.Url("/x"), file);
    EXPECT_TRUE(passed);
  }
  EXPECT_EQ(result, c.succeeds);
  EXPECT_EQ(ReadFile(file), c.succeeds ? Bytes(c.body) : "old content");
  // Whether it succeeds or fails, no temporary file remains beside the target.
  EXPECT_EQ(FileNames(appDir.Path()), std::vector<std::string>{"target.bin"});
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(__SANITIZE_ADDRESS__)
// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::istringstream status(ReadFile("/proc/self/status"));
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks after the colon and stops at " kB". A missing field yields -1.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}
#endif

// How far the process's memory rises above what it holds when this is made: the peak resident
// set, started anew. Under AddressSanitizer freed blocks stay resident in its quarantine, so
// there the heap in use, sampled at every turn of the event loop, stands for it.
class MemoryRise {
 public:
#if defined(__SANITIZE_ADDRESS__)
  // The peak starts at the current heap use and is raised at every event-loop turn by sample_.
  MemoryRise() : before_(__sanitizer_get_current_allocated_bytes()), peak_(before_) {}
  long Kb() const {
    return static_cast<long>((peak_ - before_) / 1024);
  }

 private:
  const std::size_t before_;
  std::size_t peak_;
  const EveryTurn sample_{
      [this] { peak_ = std::max(peak_, __sanitizer_get_current_allocated_bytes()); }};
#else
  MemoryRise() {
    // Writing "5" to clear_refs resets VmHWM to the current resident size, so the peak is measured
    // from this point.
    WriteFile("/proc/self/clear_refs", "5");
    before_ = StatusKb("VmRSS");
  }
  long Kb() const {
    // The peak since the reset minus the resident size at construction gives the rise in kB.
    return StatusKb("VmHWM") - before_;
  }

 private:
  long before_ = 0;
#endif
};

TEST_F(Download, BodyFasterThanTheProgramLeavesItsMemoryFlat) {
  // Sent at the speed of the loopback, far faster than the program reads it with its window
  // work after every block. The body is bounded so that the test is.
  constexpr std::uint64_t kBody = 32ull << 20;
  // 32ull << 20 is 32 MiB. The 8 MiB limit below would not hold if the body were buffered whole.
  server.Route("/fast", HttpResponse::Generated(kBody));
  const MemoryRise rise;
  ASSERT_TRUE(DownloadFile(server.Url("/fast"), appDir.File("fast.bin")));
  EXPECT_EQ(std::filesystem::file_size(appDir.File("fast.bin")), kBody);
  EXPECT_LT(rise.Kb(), 8 * 1024) << "kB above the memory held before the download";
}

TEST_F(Download, RelativeNamesLandInTheWorkingFolder) {
  // The working folder is the fresh one, so the relative name "r.tmp" resolves inside it.
  const WorkingFolder working;
  server.Route("/x", HttpResponse(200, "relative"));
  ASSERT_TRUE(DownloadFile(server.Url("/x"), "r.tmp"));
  EXPECT_EQ(ReadFile(working.Dir().File("r.tmp")), "relative");
}

}  // namespace
