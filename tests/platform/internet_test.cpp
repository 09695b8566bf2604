// The Internet calls against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/Windows.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PrintCase.h"
#include "tests/support/TlsServer.h"
#include "tests/support/TlsTrust.h"

namespace {

// Everything one GET gave: whether the URL opened, the size of every read and the body.
struct Fetched {
  // True when InternetOpenUrlA returned a handle; when false, no read is attempted, so reads and
  // body stay empty.
  bool opened = false;
  // Holds one entry per read that delivered bytes; the final zero-byte read is not recorded.
  std::vector<DWORD> reads;
  std::string body;
  // Stays false when a read fails, so a transfer that breaks off shows here even though the bytes
  // that arrived are already in body.
  bool endedCleanly = false;  // the last read said 0 bytes with TRUE
};

// Opens a session and the URL, reads until a read fails or yields zero bytes, then closes the file
// handle before the session. With headers, the length passed is -1 cast to DWORD, which tells
// WinINet the string ends at its null; without headers it is 0.
Fetched Fetch(const std::string& url, DWORD blockSize = 1024, DWORD flags = INTERNET_FLAG_RELOAD,
              const char* headers = nullptr) {
  Fetched result;
  HINTERNET internet =
      InternetOpenA("KTXUpdate", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
  // void; a null session still goes on into InternetOpenUrlA, which returns null for it.
  EXPECT_NE(internet, nullptr);
  HINTERNET file = InternetOpenUrlA(internet, url.c_str(), headers,
                                    headers ? static_cast<DWORD>(-1) : 0, flags, 0);
  result.opened = file != nullptr;
  // The buffer is exactly blockSize long, so with a block of 1 each read can deliver at most one
  // byte.
  std::vector<char> buffer(blockSize);
  while (file) {
    // Reset on every pass because InternetReadFile overwrites count with the number of bytes it
    // delivered.
    DWORD count = blockSize;
    // A failed read leaves endedCleanly false; that is how cut transfers and bad framing show up.
    if (!InternetReadFile(file, buffer.data(), count, &count)) break;
    if (count == 0) {
      result.endedCleanly = true;
      break;
    }
    result.reads.push_back(count);
    result.body.append(buffer.data(), count);
  }
  // Closed only when it was opened, since closing a null handle returns FALSE.
  if (file) {
    EXPECT_EQ(InternetCloseHandle(file), TRUE);
  }
  EXPECT_EQ(InternetCloseHandle(internet), TRUE);
  return result;
}

// Deterministic bytes where byte i+256 always differs from byte i: 7*256 is a multiple of 256, and
// i/251 grows by 1 or 2 across 256 steps. For example i=1 gives 7, and i=251 gives (1757+1)&0xFF =
// 222.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(Internet, DeliversTheBodyInBlocksOfAtMostTheAskedSize) {
  HttpServer server;
  const std::string body = Pattern(10000);
  server.Route("/data", HttpResponse(200, body));
  // With a block of 1, the 10000-byte body takes 10000 reads, one byte each.
  for (const DWORD block : {DWORD{1024}, DWORD{100}, DWORD{1}}) {
    const Fetched got = Fetch(server.Url("/data"), block);
    EXPECT_TRUE(got.opened);
    EXPECT_TRUE(got.endedCleanly);
    EXPECT_EQ(got.body, body) << block;
    for (const DWORD read : got.reads)
      EXPECT_LE(read, block);
  }
}

// The route answers only after a delay, so reads must wait for the body instead of treating an
// empty socket as the end.
TEST(Internet, WaitsForABodyThatComesLater) {
  HttpServer server;
  server.Route("/slow", HttpResponse(200, "late").Delayed(100));
  const Fetched got = Fetch(server.Url("/slow"));
  EXPECT_TRUE(got.endedCleanly);
  EXPECT_EQ(got.body, "late");
}

// opens is whether InternetOpenUrlA must return a handle; body is what the reads must then yield.
struct AnswerCase {
  const char* name;
  HttpResponse response;
  bool opens;
  const char* body;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to show the failing case.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.response.status, c.response.body, c.opens, c.body);
}

// Error statuses open nothing; redirects on the same server lead to /target's "arrived"; redirects
// to other schemes, or without a Location, open nothing.
const AnswerCase kAnswers[] = {
    {"ok", HttpResponse(200, "page"), true, "page"},
    {"ok_empty", HttpResponse(200, ""), true, ""},
    {"not_found", HttpResponse(404, "<html>missing</html>"), false, ""},
    {"server_error", HttpResponse(500, "<html>broken</html>"), false, ""},
    {"unavailable", HttpResponse(503, "later"), false, ""},
    {"redirect_to_http", HttpResponse(302, "").With("Location", "/target"), true, "arrived"},
    {"permanent_redirect", HttpResponse(301, "").With("Location", "/target"), true, "arrived"},
    {"redirect_to_ftp", HttpResponse(302, "").With("Location", "ftp://127.0.0.1/target"), false,
     ""},
    {"redirect_to_file", HttpResponse(302, "").With("Location", "file:///etc/passwd"), false, ""},
    {"redirect_without_target", HttpResponse(302, "moved"), false, ""},
};

class InternetAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(InternetAnswer, OnlySuccessfulAnswersOpen) {
  HttpServer server;
  server.Route("/start", GetParam().response);
  server.Route("/target", HttpResponse(200, "arrived"));
  const Fetched got = Fetch(server.Url("/start"));
  EXPECT_EQ(got.opened, GetParam().opens);
  // When the URL did not open, the read loop never ran, so the expected body is "".
  EXPECT_EQ(got.body, GetParam().body);
  if (GetParam().opens) {
    EXPECT_TRUE(got.endedCleanly);
  }
}

// The case name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InternetAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Internet, FetchesOnlyHttpAndHttpsAddresses) {
  HttpServer server;
  server.Route("/x", HttpResponse(200, "x"));
  const std::string port = std::to_string(server.Port());
  for (const std::string& url :
       {std::string(""), "ftp://127.0.0.1:" + port + "/x", std::string("file:///etc/hostname"),
        std::string("http://"), std::string("no address"), "127.0.0.1:" + port + "/x"}) {
    EXPECT_FALSE(Fetch(url).opened) << url;
  }
  // None of the addresses may reach the server, not even the ftp and the scheme-less ones that
  // name its port.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(Internet, UnreachableServerOpensNothing) {
  EXPECT_FALSE(Fetch(UnreachableUrl("/x")).opened);
}

TEST(Internet, CutTransferFailsTheReadAfterWhatArrived) {
  HttpServer server;
  // All 3000 bytes are read before a read fails, so body matches while endedCleanly stays false.
  server.Route("/cut", HttpResponse(200, Pattern(3000)).Cut());
  const Fetched got = Fetch(server.Url("/cut"));
  EXPECT_TRUE(got.opened);
  EXPECT_FALSE(got.endedCleanly);
  EXPECT_EQ(got.body, Pattern(3000));
}

TEST(Internet, SendsTheAgentTheReloadAndTheExtraHeaders) {
  HttpServer server;
  server.Route("/x", HttpResponse(200, "x"));
  // The first request sends the reload flag and two extra headers; the second sends neither, and
  // Header then yields "" for Cache-Control.
  Fetch(server.Url("/x"), 1024, INTERNET_FLAG_RELOAD, "X-First: 1\r\nX-Second: two\r\n");
  Fetch(server.Url("/x"), 1024, 0);
  const auto requests = server.Requests();
  // ASSERT so that the indexing below never runs past the end.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].Header("User-Agent"), "KTXUpdate");
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
  EXPECT_EQ(requests[0].Header("X-First"), "1");
  EXPECT_EQ(requests[0].Header("X-Second"), "two");
  EXPECT_EQ(requests[1].Header("User-Agent"), "KTXUpdate");
  EXPECT_EQ(requests[1].Header("Cache-Control"), "");
}

TEST(Internet, RefusesWhatItDoesNotOffer) {
  EXPECT_EQ(InternetOpenA("a", 3 /* a named proxy */, "proxy:80", nullptr, 0), nullptr);
  EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                          0x10000000 /* asynchronous */),
            nullptr);
  EXPECT_EQ(InternetOpenUrlA(nullptr, "http://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
  DWORD count = 5;
  char byte = 0;
  // count starts at 5 to show that a failed read still sets it to 0.
  EXPECT_EQ(InternetReadFile(nullptr, &byte, 1, &count), FALSE);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(InternetCloseHandle(nullptr), FALSE);
}

// Closing the session before the file makes the next read on the file fail; the file handle still
// needs its own close, and a second close of it returns FALSE.
TEST(Internet, ClosingTheSessionFirstEndsTheTransfer) {
  HttpServer server;
  server.Route("/x", HttpResponse(200, Pattern(5000)));
  HINTERNET internet = InternetOpenA("KTXUpdate", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET file = InternetOpenUrlA(internet, server.Url("/x").c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(InternetCloseHandle(internet), TRUE);
  char buffer[1024];
  DWORD count = sizeof buffer;
  EXPECT_EQ(InternetReadFile(file, buffer, count, &count), FALSE);
  EXPECT_EQ(InternetCloseHandle(file), TRUE);
  EXPECT_EQ(InternetCloseHandle(file), FALSE);
}

// A hostile server's answers, byte for byte: each either arrives whole or fails; a wrong or
// empty body never ends cleanly.
struct FramingCase {
  const char* name;
  std::string answer;
  // The raw answer below is sent to the client byte for byte.
  const char* body;  // nullptr: the transfer must fail
};

void PrintTo(const FramingCase& c, std::ostream* os) {
  PrintCase(os, c.name, c.answer, c.body);
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";

// Equal repeated lengths pass, differing ones fail; with no length the body runs until the
// connection closes; chunk extensions and trailers are skipped; chunked wins over Content-Length;
// a 100 answer before the real one is skipped. The 20-digit decimal length and the 20-hex-digit
// chunk size both exceed 64 bits and equal 5 modulo 2^64, so a parser that wraps would accept
// "hello".
const FramingCase kFramings[] = {
    {"one_length", kOk + "Content-Length: 5\r\n\r\nhello", "hello"},
    {"same_length_twice", kOk + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", "hello"},
    {"same_length_listed_twice", kOk + "Content-Length: 5, 5\r\n\r\nhello", "hello"},
    {"two_different_lengths", kOk + "Content-Length: 5\r\nContent-Length: 9\r\n\r\nhello world",
     nullptr},
    {"two_different_lengths_listed", kOk + "Content-Length: 9, 5\r\n\r\nhello world", nullptr},
    {"negative_length", kOk + "Content-Length: -5\r\n\r\nhello", nullptr},
    {"length_no_number", kOk + "Content-Length: five\r\n\r\nhello", nullptr},
    {"length_of_20_digits", kOk + "Content-Length: 18446744073709551621\r\n\r\nhello", nullptr},
    {"no_length", kOk + "\r\nuntil the end", "until the end"},
    {"chunked",
     kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n",
     "hello world"},
    {"chunked_with_trailer",
     kOk + "Transfer-Encoding: chunked\r\n\r\na\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n",
     "0123456789"},
    {"chunked_beats_a_length",
     kOk + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
     "hello"},
    {"negative_chunk_size", kOk + "Transfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n",
     nullptr},
    {"chunk_size_of_20_hex_digits",
     kOk + "Transfer-Encoding: chunked\r\n\r\n10000000000000000005\r\nhello\r\n0\r\n\r\n", nullptr},
    {"chunk_size_with_0x", kOk + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n",
     nullptr},
    {"chunk_size_missing", kOk + "Transfer-Encoding: chunked\r\n\r\n\r\nhello\r\n0\r\n\r\n",
     nullptr},
    {"chunk_longer_than_its_size",
     kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", nullptr},
    {"last_chunk_missing", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", nullptr},
    {"other_transfer_coding",
     kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", nullptr},
    {"no_http_answer", "SSH-2.0-OpenSSH\r\n\r\n", nullptr},
    {"interim_answer_first", "HTTP/1.1 100 Continue\r\n\r\n" + kOk + "Content-Length: 2\r\n\r\nok",
     "ok"},
};

class InternetFraming : public ::testing::TestWithParam<FramingCase> {};

// Failing cases may still open; only a clean end is forbidden, and the body read so far is
// printed.
TEST_P(InternetFraming, BodyArrivesWholeOrTheTransferFails) {
  HttpServer server;
  server.Route("/x", HttpResponse::Raw(GetParam().answer));
  const Fetched got = Fetch(server.Url("/x"));
  if (GetParam().body) {
    EXPECT_TRUE(got.endedCleanly);
    EXPECT_EQ(got.body, GetParam().body);
    return;
  }
  EXPECT_FALSE(got.endedCleanly) << "body: " << got.body;
}

INSTANTIATE_TEST_SUITE_P(Cases, InternetFraming, ::testing::ValuesIn(kFramings),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers of the given total size, in lines of about 1000 bytes.
std::string Headers(std::size_t total) {
  std::string headers;
  for (int i = 0; headers.size() < total; ++i) {
    headers += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
  }
  return headers;
}

TEST(Internet, HeadersOfAnAnswerHaveASizeLimit) {
  HttpServer server;
  server.Route("/within",
               HttpResponse::Raw(kOk + Headers(60 * 1024) + "Content-Length: 2\r\n\r\nok"));
  server.Route("/beyond",
               HttpResponse::Raw(kOk + Headers(70 * 1024) + "Content-Length: 2\r\n\r\nok"));
  // The limit lies between those two header sizes: the smaller opens and reads, the larger does
  // not open.
  EXPECT_EQ(Fetch(server.Url("/within")).body, "ok");
  EXPECT_FALSE(Fetch(server.Url("/beyond")).opened);
}

// A plain server and a TLS server on the same host (127.0.0.1), the TLS one trusted by Qt.
class InternetRedirect : public ::testing::Test {
 protected:
  // The certificate is trusted before any test fetches, so the plain failure cases below come from
  // the redirect rules, not from trust.
  void SetUp() override {
    TrustInQt(certificate);
    plain.Route("/target", HttpResponse(200, "plain target"));
    secure.Route("/target", HttpResponse(200, "secure target"));
  }
  TlsCertificate certificate;
  HttpServer plain;
  // Declared after certificate so that certificate is already constructed when it is passed here.
  HttpServer secure{TlsTransport(certificate)};
};

TEST_F(InternetRedirect, HttpsItselfWorks) {
  const Fetched got = Fetch(secure.Url("/target"));
  EXPECT_TRUE(got.endedCleanly);
  EXPECT_EQ(got.body, "secure target");
}

TEST_F(InternetRedirect, StaysOnTheHostAndMayGoFromHttpToHttps) {
  plain.Route("/to-https", HttpResponse(302, "").With("Location", secure.Url("/target")));
  secure.Route("/on-host", HttpResponse(302, "").With("Location", "/target"));
  EXPECT_EQ(Fetch(plain.Url("/to-https")).body, "secure target");
  EXPECT_EQ(Fetch(secure.Url("/on-host")).body, "secure target");
}

TEST_F(InternetRedirect, FromHttpsToHttpIsRefused) {
  secure.Route("/to-http", HttpResponse(302, "").With("Location", plain.Url("/target")));
  EXPECT_FALSE(Fetch(secure.Url("/to-http")).opened);
  // The plain server gets no request at all, so the redirect is refused before it is followed.
  EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(InternetRedirect, ToAnotherHostIsRefused) {
  const std::string otherHost = "http://localhost:" + std::to_string(plain.Port()) + "/target";
  plain.Route("/elsewhere", HttpResponse(302, "").With("Location", otherHost));
  EXPECT_FALSE(Fetch(plain.Url("/elsewhere")).opened);
  // Only the first request reached the server; the redirect target was never asked for.
  EXPECT_EQ(plain.Targets(), std::vector<std::string>{"/elsewhere"});
}

TEST_F(InternetRedirect, UntrustedCertificateIsRefused) {
  const TlsCertificate stranger;
  HttpServer other(TlsTransport(stranger));
  other.Route("/target", HttpResponse(200, "stranger"));
  EXPECT_FALSE(Fetch(other.Url("/target")).opened);
  // A refused certificate means no HTTP request reaches the server.
  EXPECT_TRUE(other.Requests().empty());
}

}  // namespace
