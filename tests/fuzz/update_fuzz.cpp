// The update check and the update download over an "update.ini" of arbitrary bytes, served by
// a server on 127.0.0.1. Every other address the file names goes to a closed port, so that no
// request leaves the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "tests/fuzz/FuzzProgram.h"
#include "tests/support/HttpServer.h"
#include "update/Download.h"

namespace {

HttpServer& Server() {
  static const auto server = [] {
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    return std::make_unique<HttpServer>();
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  HttpServer& server = Server();
  BootProgramOnce();
  UpdateServer = server.Url();
  server.Route("/orvazumbel/update.ini",
               HttpResponse(200, std::string(reinterpret_cast<const char*>(data), size)));
  Form1->updtClick(nullptr);
  Form1->ud3Click(nullptr);
  Form1->backClick(nullptr);
  platform::testing::ProcessEvents();
  Require(!platform::testing::Terminated(), "no unsigned updater ends the program");
  Require(platform::testing::ShellExecutes().empty(), "no unsigned updater is started");
  return 0;
}
