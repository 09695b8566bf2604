// The update check and the update download over an "update.ini" of arbitrary bytes, served by
// a server on 127.0.0.1. Every other address the file names goes to a closed port, so that no
// request leaves the machine. "$SERVER" in the input stands for that server's address, which
// answers "/program" with a few bytes. The new program file may only ever appear in the working
// folder (a folder of the target's own) under a plain name ending in ".tmp".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "tests/fuzz/FuzzProgram.h"
#include "tests/support/HttpServer.h"
#include "update/Download.h"
#include "update/Update.h"

namespace {

HttpServer& Server() {
  static const auto server = [] {
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    auto started = std::make_unique<HttpServer>();
    started->Route("/program", HttpResponse(200, "new program"));
    return started;
  }();
  return *server;
}

// The working folder of the update, inside the program folder; made once.
const std::filesystem::path& WorkingFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = std::filesystem::path(BootProgramOnce()) / "working";
    std::filesystem::create_directory(made);
    return made;
  }();
  return folder;
}

// Makes the update's working folder the current one while it lives. The fuzzer's own files are
// named relative to the folder it was started in, so the change lasts one input only.
class InWorkingFolder {
 public:
  InWorkingFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(WorkingFolder());
  }
  ~InWorkingFolder() { std::filesystem::current_path(previous_); }
  InWorkingFolder(const InWorkingFolder&) = delete;
  InWorkingFolder& operator=(const InWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

std::string WithServer(std::string text, const std::string& address) {
  const std::string placeholder = "$SERVER";
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + address.size())) {
    text.replace(at, placeholder.size(), address);
  }
  return text;
}

// Every file in the working folder is a new program file under a plain name; each is removed.
void CheckAndClearWorkingFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(WorkingFolder())) {
    const std::string name = entry.path().filename().string();
    const bool program = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
                         IsPlainFileName(name.substr(0, name.size() - 4));
    Require(program && entry.is_regular_file() && !entry.is_symlink(),
            "only a plain-named .tmp file lands in the working folder");
    std::filesystem::remove(entry.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  HttpServer& server = Server();
  BootProgramOnce();
  UpdateServer = server.Url();
  const std::string input(reinterpret_cast<const char*>(data), size);
  server.Route("/orvazumbel/update.ini", HttpResponse(200, WithServer(input, server.Url())));
  {
    const InWorkingFolder working;
    Form1->updtClick(nullptr);
    Form1->ud3Click(nullptr);
    Form1->backClick(nullptr);
    platform::testing::ProcessEvents();
  }
  Require(!platform::testing::Terminated(), "no unsigned updater ends the program");
  Require(platform::testing::ShellExecutes().empty() && platform::testing::ProgramStarts().empty(),
          "no unsigned updater is started");
  CheckAndClearWorkingFolder();
  return 0;
}
