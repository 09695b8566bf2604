/*
 * Provides the helpers shared by the update tests. SigningKey holds an in-memory Ed25519 key and
 * signs content by appending the 64-byte signature to it. WorkingFolder changes the working folder
 * for its lifetime. UpdateTest boots the program, points its update server at a local HTTP server
 * and sets the German status texts. PlantedLink puts a symlink over a file name so a test can
 * later check that neither the link nor its target changed. EveryTurn keeps a posted message
 * circulating so its action runs on every turn of the event loop.
 */
#include "tests/update/UpdateFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/Unit1.h"
#include "platform/forms/WebBrowser.h"
#include "update/Download.h"

namespace {

// The PEM text is written into a memory BIO and copied into a std::string before the BIO is freed.
// The pointer from BIO_get_mem_data points into the BIO's own buffer and dies with it.
std::string PublicPemOf(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

}  // namespace

// EVP_PKEY_Q_keygen returns null on failure. Throwing here means a constructed SigningKey always
// holds a key, so the other members do not check for one.
SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  if (!key_) throw std::runtime_error("no Ed25519 key");
}

SigningKey::~SigningKey() {
  EVP_PKEY_free(key_);
}

std::string SigningKey::PublicPem() const {
  return PublicPemOf(key_);
}

// Ed25519 signs in one shot. EVP_DigestSignInit takes no digest (null), and EVP_DigestSign takes
// the whole content at once rather than a series of update calls.
std::string SigningKey::Sign(const std::string& content) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char signature[64];
  std::size_t size = sizeof signature;
  const bool signed_ =
      EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1 &&
      EVP_DigestSign(context, signature, &size,
                     reinterpret_cast<const unsigned char*>(content.data()), content.size()) == 1;
  // The context is freed before the check, so neither the return path nor the throw leaks it.
  EVP_MD_CTX_free(context);
  if (!signed_ || size != sizeof signature) throw std::runtime_error("signing failed");
  // The content comes first and the signature follows. For "abc" the result is 3 + 64 = 67 bytes.
  return content + std::string(reinterpret_cast<const char*>(signature), size);
}

std::string OtherKindPublicPem() {
  // A P-256 key gives a PEM that parses as a public key but is not Ed25519.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  std::string pem = PublicPemOf(key);
  EVP_PKEY_free(key);
  return pem;
}

// previous_ is taken in the initializer, before the body switches folders. dir_ is declared first,
// so it already exists when the switch happens.
WorkingFolder::WorkingFolder() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir_.Path());
}

WorkingFolder::~WorkingFolder() {
  // The destructor body runs before dir_ is destroyed, so the old folder is restored before the
  // temporary one goes away.
  std::filesystem::current_path(previous_);
}

// Boot() runs first so that the globals it sets up are then overwritten with the local server's
// address and the texts the tests compare against.
void UpdateTest::SetUp() {
  Boot();
  UpdateServer = server.Url();
  TextUpdateDone = "Updateprüfung abgeschlossen!";
  TextDownloadFailed = "Fehler beim Herunterladen der update.ini";
  TextCheckConnection = "Prüfen Sie Ihre Internetverbindung!";
  TextNoUpdates = "keine Updates vorhanden!";
}

void UpdateTest::Serve(const std::string& name, const HttpResponse& response) {
  // Every update file sits under "/orvazumbel/" on the server, so a test only names the file.
  server.Route("/orvazumbel/" + name, response);
}

void UpdateTest::ServeUpdateIni(const std::string& keys) {
  // The keys bring their own line ends. For example, "#01=1.09\r\n" yields
  // "[Update]\r\n#01=1.09\r\n".
  Serve("update.ini", HttpResponse(200, "[Update]\r\n" + keys));
}

std::vector<std::string> UpdateTest::AppDirFiles() const {
  return FileNames(appDir.Path());
}

// Only bare names are returned, sorted so that comparisons do not depend on directory order.
// directory_iterator throws if the folder is missing.
std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// folder_ is declared before target_, so it exists when target_ is formed. The target lies in a
// folder of its own, outside the folder where the link is planted.
PlantedLink::PlantedLink(const std::string& at, const char* content)
    : at_(at), target_(folder_.File("victim")), content_(content) {
  if (content_) {
    // The mode is set explicitly after writing, so Untouched can detect a chmod made through the
    // link.
    WriteFile(target_, content_);
    ::chmod(target_.c_str(), 0644);
  }
  Plant();
}

void PlantedLink::Plant() const {
  std::error_code ignored;
  // Removal errors are ignored so that planting works even where nothing exists yet.
  // create_symlink still throws if the name cannot be freed, for example a non-empty folder.
  std::filesystem::remove(at_, ignored);
  std::filesystem::create_symlink(target_, at_);
}

::testing::AssertionResult PlantedLink::Untouched() const {
  std::error_code error;
  // Replacing the link with a regular file, or pointing it elsewhere, both fail this check.
  if (!std::filesystem::is_symlink(at_, error) || std::filesystem::read_symlink(at_) != target_) {
    return ::testing::AssertionFailure() << at_ << " is no longer the link";
  }
  // For a dangling link, success means the target still does not exist.
  if (!content_) {
    if (std::filesystem::exists(target_)) {
      return ::testing::AssertionFailure() << target_ << " was created through the link";
    }
    return ::testing::AssertionSuccess();
  }
  struct stat info {};
  ::stat(target_.c_str(), &info);
  // The 07777 mask drops the file-type bits, so only the permission bits are compared with 0644.
  if (ReadFile(target_) != content_ || (info.st_mode & 07777) != 0644) {
    return ::testing::AssertionFailure() << target_ << " was changed through the link";
  }
  return ::testing::AssertionSuccess();
}

EveryTurn::EveryTurn(std::function<void()> action) : action_(std::move(action)) {
  // Each delivery counts the turn, runs the action and posts the message again. The action
  // therefore runs once on every loop turn that delivers posted messages.
  window_ = AllocateHWnd([this](TMessage&) {
    ++turns_;
    action_();
    PostMessageA(window_, WM_USER, 0, 0);
  });
  // This first post starts the chain of reposts.
  PostMessageA(window_, WM_USER, 0, 0);
}

EveryTurn::~EveryTurn() {
  // Freeing the window ends the chain.
  DeallocateHWnd(window_);
}

// Events are processed in waits of at most 100 ms until the browser is no longer busy or limitMs
// has passed. Hitting the limit is not reported to the caller.
void WaitForPage(const TWebBrowser& browser, int limitMs) {
  const QDeadlineTimer limit(limitMs);
  while (browser.Busy() && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
}
