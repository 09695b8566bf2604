// The update check and the update download over an "update.ini" and a manifest of arbitrary
// bytes, served by a server on 127.0.0.1. Every other address they name goes to a closed port,
// so that no request leaves the machine.
//
// The input is the "update.ini"; after a line "--manifest--" follows the manifest's text, which
// the target signs with the publisher's key it has configured. In both, "$SERVER" stands for the
// server's address, which serves "/program", "/updater", "/sound" and "/lang", and "$SHA256(/x)"
// for the SHA-256 of what it serves at "/x".
//
// Whatever the input: nothing is written outside the program folder (the working folder stays
// empty); nothing is installed or started without a manifest; the program folder's sound and
// English language file change only together with the start of an updater; and what is started
// is a file the server sent, from the program folder.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Unit1.h"
#include "platform/base/SysUtils.h"
#include "platform/testing/testing.h"
#include "tests/fuzz/FuzzProgram.h"
#include "tests/support/HttpServer.h"
#include "update/Download.h"
#include "update/Signature.h"
#include "update/Update.h"

namespace {

const std::map<std::string, std::string> kServed = {
    {"/program", "new program"},
    {"/updater", "#!/bin/sh\necho updating\n"},
    {"/sound", "RIFF new sound"},
    {"/lang", "[Form1]\r\n#01 =new\r\n"},
};
const std::string kOldSound = "RIFF old sound";
const std::string kOldLanguage = "[Form1]\r\n#01 =old\r\n";
const std::string kManifestLine = "--manifest--\n";

HttpServer& Server() {
  static const auto server = [] {
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    ::setenv("https_proxy", "http://127.0.0.1:9", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    auto started = std::make_unique<HttpServer>();
    for (const auto& [path, content] : kServed)
      started->Route(path, HttpResponse(200, content));
    return started;
  }();
  return *server;
}

// The publisher's key pair, made once; the program is told the public half at every boot.
EVP_PKEY* PublisherKey() {
  static EVP_PKEY* const key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  return key;
}

std::string PublicPem() {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, PublisherKey());
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

std::string Signed(const std::string& text) {
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, PublisherKey());
  EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(text.data()),
                 text.size());
  EVP_MD_CTX_free(context);
  return text + std::string(reinterpret_cast<const char*>(signature), size);
}

std::string Sha256(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string WithServer(std::string text) {
  for (const auto& [path, content] : kServed)
    text = Replaced(text, "$SHA256(" + path + ")", Sha256(content));
  return Replaced(text, "$SERVER", Server().Url());
}

// The program booted in its folder, with the publisher's key, the old sound and language file,
// and nothing started yet. Booted again after an update ended it.
const std::string& ProgramFolder() {
  const std::string& folder = BootProgramOnce();
  if (platform::testing::Terminated()) {
    platform::testing::Shutdown();
    platform::testing::Boot(folder);
  }
  UpdatePublisherKey = PublicPem();
  UpdateServer = Server().Url();
  return folder;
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

std::string Read(const std::filesystem::path& file) {
  const platform::TFileContent content = platform::ReadFileUpTo(file.string(), 1 << 20, false);
  return content.state == platform::TFileRead::Read ? content.bytes : std::string("(missing)");
}

bool Served(const std::string& content) {
  for (const auto& [path, served] : kServed) {
    if (content == served) return true;
  }
  return false;
}

void Check(const std::filesystem::path& folder, bool manifest) {
  Require(std::filesystem::is_empty(WorkingFolder()), "nothing lands in the working folder");
  const auto& starts = platform::testing::ProgramStarts();
  Require(platform::testing::ShellExecutes().empty(), "nothing is handed to the desktop");
  const std::string sound = Read(folder / "alert.wav");
  const std::string language = Read(folder / "engl.lng");
  if (starts.empty()) {
    Require(!platform::testing::Terminated(), "the program ends only with an update");
    Require(sound == kOldSound && language == kOldLanguage,
            "no file of the program changes without an update");
    Require(!std::filesystem::exists(folder / "updater.exe"), "no updater without an update");
    return;
  }
  Require(manifest, "nothing is started without a manifest");
  Require(starts.size() == 1 && platform::testing::Terminated(), "one updater, then the end");
  Require(
      starts[0].file == (folder / "updater.exe").string() && Served(Read(folder / "updater.exe")),
      "only a file the server sent is started, from the program folder");
  Require(sound == kOldSound || Served(sound), "the sound is the old one or one the server sent");
  Require(language == kOldLanguage || Served(language),
          "the language file is the old one or one the server sent");
}

// Puts the program folder back as it was before the input.
void Restore(const std::filesystem::path& folder) {
  WriteInput((folder / "alert.wav").string(), reinterpret_cast<const uint8_t*>(kOldSound.data()),
             kOldSound.size());
  WriteInput((folder / "engl.lng").string(), reinterpret_cast<const uint8_t*>(kOldLanguage.data()),
             kOldLanguage.size());
  std::error_code ignored;
  std::filesystem::remove(folder / "updater.exe", ignored);
  for (const auto& entry : std::filesystem::directory_iterator(WorkingFolder()))
    std::filesystem::remove_all(entry.path(), ignored);
  platform::testing::ProgramStarts().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  HttpServer& server = Server();
  const std::filesystem::path folder = ProgramFolder();
  Restore(folder);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kManifestLine);
  server.Route("/orvazumbel/update.ini", HttpResponse(200, WithServer(input.substr(0, split))));
  server.Route(
      "/orvazumbel/update.manifest",
      split == std::string::npos
          ? HttpResponse(404, "no manifest")
          : HttpResponse(200, Signed(WithServer(input.substr(split + kManifestLine.size())))));
  {
    const InWorkingFolder working;
    Form1->updtClick(nullptr);
    Form1->ud3Click(nullptr);
    Form1->backClick(nullptr);
    platform::testing::ProcessEvents();
  }
  Check(folder, split != std::string::npos);
  return 0;
}
