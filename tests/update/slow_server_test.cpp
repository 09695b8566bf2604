// Servers that never finish: endless or trickling headers, bodies without a length that never
// end, pages that never complete. The program gives up on each within its limits; the time ones
// are driven through the test clock, which the network module measures its limits on. Each
// server sends for at most about 90 seconds, so that a program that does not give up fails
// rather than hangs; hence these tests have a program of their own.
#include <gtest/gtest.h>

#include "core/Unit1.h"
#include "platform/forms/WebBrowser.h"
#include "settings/Unit3.h"
#include "tests/support/PrintCase.h"
#include "tests/update/UpdateFixture.h"
#include "update/Download.h"
#include "update/Unit6.h"

namespace {

using platform::testing::AdvanceClocks;

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kHeaderLine = "X-Filler: " + std::string(1000, 'a') + "\r\n";
// The most a server sends as fast as it can, and how long a trickling one goes on.
constexpr std::uint64_t kEndlessBytes = 64ull << 20;
constexpr int kTrickleMs = 500;
constexpr std::uint64_t kTrickleBytes = (90 * 1000 / kTrickleMs) * 16;
// Less than this was sent when the client hung up: it did not take everything.
constexpr std::uint64_t kGaveUpWithin = 16ull << 20;

class SlowServer : public UpdateTest {
 protected:
  // The server's one answer, once it has ended.
  HttpAnswer Answer() {
    EXPECT_TRUE(server.WaitForAnswers(1, 100 * 1000));
    const std::vector<HttpAnswer> answers = server.Answers();
    return answers.empty() ? HttpAnswer{} : answers.front();
  }
  void ExpectClientGaveUp() {
    const HttpAnswer answer = Answer();
    EXPECT_TRUE(answer.clientHungUp) << answer.bytesSent << " bytes sent";
    EXPECT_LT(answer.bytesSent, kGaveUpWithin);
  }
};

// Moves the clocks on by the seconds once the event loop turns within what runs while it lives.
class TimePassing {
 public:
  explicit TimePassing(int seconds)
      : turn_([this, seconds] {
          if (passed_) return;
          passed_ = true;
          AdvanceClocks(seconds);
        }) {}
  bool Passed() const { return passed_; }

 private:
  bool passed_ = false;
  EveryTurn turn_;
};

// A trickle of 16 bytes every half second: never a pause long enough to count as a stall.
std::string Trickle() {
  return std::string(15, 'x') + "\n";
}

TEST_F(SlowServer, EndlessHeadersFailTheDownloadSoon) {
  server.Route("/x", HttpResponse::Raw(kOk).Endless(kHeaderLine, kEndlessBytes));
  const std::string file = appDir.File("x.bin");
  WriteFile(file, "old content");
  EXPECT_FALSE(DownloadFile(server.Url("/x"), file));
  EXPECT_EQ(ReadFile(file), "old content");
  ExpectClientGaveUp();
}

TEST_F(SlowServer, HeadersThatTrickleFailTheDownloadAfterAMinute) {
  server.Route("/x", HttpResponse::Raw(kOk).Endless("X-" + Trickle(), kTrickleBytes, kTrickleMs));
  const std::string file = appDir.File("x.bin");
  WriteFile(file, "old content");
  const TimePassing minute(61);
  EXPECT_FALSE(DownloadFile(server.Url("/x"), file));
  EXPECT_TRUE(minute.Passed());
  EXPECT_EQ(ReadFile(file), "old content");
  ExpectClientGaveUp();
}

TEST_F(SlowServer, EndlessBodyWithoutALengthFailsTheDownloadAtItsLimit) {
  DownloadByteLimit = 1 << 20;
  server.Route("/x",
               HttpResponse::Raw(kOk + "\r\n").Endless(std::string(4096, 'z'), kEndlessBytes));
  const std::string file = appDir.File("x.bin");
  WriteFile(file, "old content");
  EXPECT_FALSE(DownloadFile(server.Url("/x"), file));
  EXPECT_EQ(ReadFile(file), "old content");
  ExpectClientGaveUp();
}

TEST_F(SlowServer, BodyThatTricklesFailsTheDownloadAfterHalfAnHour) {
  server.Route("/x", HttpResponse::Raw(kOk + "\r\n").Endless(Trickle(), kTrickleBytes, kTrickleMs));
  const std::string file = appDir.File("x.bin");
  WriteFile(file, "old content");
  const TimePassing halfAnHour(30 * 60 + 1);
  EXPECT_FALSE(DownloadFile(server.Url("/x"), file));
  EXPECT_TRUE(halfAnHour.Passed());
  EXPECT_EQ(ReadFile(file), "old content");
  ExpectClientGaveUp();
}

class SlowNotesServer : public SlowServer {
 protected:
  std::string ShownAfterLoading() {
    Form1->vinfo->Click();
    WaitForPage(*Form6->WebBrowser1, 100 * 1000);
    return Form6->WebBrowser1->PlainText();
  }
};

TEST_F(SlowNotesServer, EndlessPageWithoutALengthGivesTheErrorPage) {
  Serve("update_de.html", HttpResponse::Raw(kOk + "Content-Type: text/html\r\n\r\n<html><body>")
                              .Endless("<p>Neu</p>", kEndlessBytes));
  const std::string shown = ShownAfterLoading();
  EXPECT_NE(shown.find("larger than 1 MB"), std::string::npos) << shown.substr(0, 200);
  ExpectClientGaveUp();
}

TEST_F(SlowNotesServer, EndlessHeadersGiveTheErrorPage) {
  Serve("update_de.html", HttpResponse::Raw(kOk).Endless(kHeaderLine, kEndlessBytes));
  const std::string shown = ShownAfterLoading();
  EXPECT_NE(shown.find("cannot be shown"), std::string::npos) << shown.substr(0, 200);
  ExpectClientGaveUp();
}

TEST_F(SlowNotesServer, PageThatTricklesGivesTheErrorPageAfterAMinute) {
  Serve("update_de.html", HttpResponse::Raw(kOk + "Content-Type: text/html\r\n\r\n<html><body>")
                              .Endless(Trickle(), kTrickleBytes, kTrickleMs));
  const TimePassing minute(61);
  const std::string shown = ShownAfterLoading();
  EXPECT_TRUE(minute.Passed());
  EXPECT_NE(shown.find("did not load within 60 seconds"), std::string::npos)
      << shown.substr(0, 200);
  ExpectClientGaveUp();
}

TEST_F(SlowNotesServer, PictureThatTricklesGivesTheErrorPageAfterAMinute) {
  Serve("update_de.html",
        HttpResponse(200, "<html><body><p>Neu</p><img src=\"slow.png\"></body></html>")
            .With("Content-Type", "text/html"));
  server.Route("/orvazumbel/slow.png",
               HttpResponse::Raw(kOk + "\r\n").Endless(Trickle(), kTrickleBytes, kTrickleMs));
  const TimePassing minute(61);
  const std::string shown = ShownAfterLoading();
  EXPECT_TRUE(minute.Passed());
  EXPECT_NE(shown.find("did not load within 60 seconds"), std::string::npos)
      << shown.substr(0, 200);
}

}  // namespace
