// What the update tests share: an Ed25519 key pair made in the test, a working folder of the
// test's own, and a booted program whose update server is a local HTTP server.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

struct evp_pkey_st;

// A fresh Ed25519 key pair.
class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // The public key in PEM form.
  std::string PublicPem() const;
  // The content followed by its 64-byte signature.
  std::string Sign(const std::string& content) const;

 private:
  evp_pkey_st* key_;
};

// A public key in PEM form of another kind than Ed25519 (an EC P-256 key).
std::string OtherKindPublicPem();

// Makes a fresh folder the working folder for as long as it lives.
class WorkingFolder {
 public:
  WorkingFolder();
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string previous_;
};

// The program started in a temporary folder, its update server a local HTTP server, and the
// update texts of the text table in their German defaults.
class UpdateTest : public BootedTest {
 protected:
  void SetUp() override;
  // Serves the file under the server's update folder ("/orvazumbel/" + name).
  void Serve(const std::string& name, const HttpResponse& response);
  // Serves the text as "update.ini", section "Update".
  void ServeUpdateIni(const std::string& keys);
  // Files directly in the program folder, in name order.
  std::vector<std::string> AppDirFiles() const;

  HttpServer server;
};

// The names of the files in the folder, in name order.
std::vector<std::string> FileNames(const std::string& folder);
// Someone else's file in a folder of its own (mode 0644), and a symbolic link to it planted at
// a name. Without content the link dangles: its file does not exist.
class PlantedLink {
 public:
  explicit PlantedLink(const std::string& at, const char* content = "someone else's");
  // Plants the link at the name now, in place of whatever is there.
  void Plant() const;
  // Whether the link is still there and its file as it was (or still missing).
  ::testing::AssertionResult Untouched() const;
  const std::string& Target() const { return target_; }

 private:
  TempDir folder_;
  std::string at_;
  std::string target_;
  const char* content_;
};

// Runs the action each time the event loop delivers posted messages (a download does so after
// every block), for as long as it lives.
class EveryTurn {
 public:
  explicit EveryTurn(std::function<void()> action);
  ~EveryTurn();
  EveryTurn(const EveryTurn&) = delete;
  EveryTurn& operator=(const EveryTurn&) = delete;
  // How many times the action ran.
  int Turns() const { return turns_; }

 private:
  std::function<void()> action_;
  struct HWND__* window_ = nullptr;
  int turns_ = 0;
};

// Runs the event loop until the browser has its page (at most ten seconds unless given).
class TWebBrowser;
void WaitForPage(const TWebBrowser& browser, int limitMs = 10000);
