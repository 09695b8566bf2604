// The network module: the Internet calls and the web browser's page loads over an HTTP client of
// its own on Qt Network's sockets, in a
// shared object of their own beside the program file. The program loads it at the first use,
// so a run that never goes online never loads Qt Network and the libraries beneath it (TLS,
// Kerberos and more). The Internet calls of Windows.h forward to it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

#include "platform/win/Windows.h"

namespace platform {

// What a fetch brought: the answer's body with its Content-Type header and the address it came
// from after redirects, or what went wrong.
struct PageAnswer {
  QUrl url;
  QByteArray body;
  QString contentType;
  QString error;          // empty when the answer arrived
  bool tooLarge = false;  // the body grew past the fetch's limit (error says so too)
};

// Fetches web pages and their resources over http and https while the event loop runs. Its
// network manager lives as long as it does; deleting it abandons every fetch under way.
class PageLoader {
 public:
  // Whether a redirect from one address to another may be followed.
  using RedirectPolicy = std::function<bool(const QUrl& from, const QUrl& to)>;

  virtual ~PageLoader() = default;
  // Starts a GET of `url`. Redirects are followed only where `follow` allows them; a body of more
  // than `limit` bytes stops the transfer and fails the answer, so no more than the limit is ever
  // held. `done` receives the answer once, unless the fetch is abandoned first.
  virtual void Fetch(const QUrl& url, qint64 limit, RedirectPolicy follow,
                     std::function<void(const PageAnswer&)> done) = 0;
  // Stops every fetch under way; their `done` is never called.
  virtual void Abandon() = 0;
  // Whether a fetch is under way.
  virtual bool Busy() const = 0;
};

// The functions the module offers.
struct NetworkFunctions {
  decltype(&::InternetOpenA) internetOpen;
  decltype(&::InternetOpenUrlA) internetOpenUrl;
  decltype(&::InternetReadFile) internetReadFile;
  decltype(&::InternetCloseHandle) internetCloseHandle;
  std::unique_ptr<PageLoader> (*newPageLoader)();
  // The clock on which the module measures its time limits (milliseconds that only move forward).
  void (*useClock)(ULONGLONG (*milliseconds)());
};

// The module's functions, loaded with the first call and kept for the run. Null when the module
// cannot be loaded, with the reason in *error when asked for.
const NetworkFunctions* Network(std::string* error = nullptr);

// In the module: a page loader over Qt Network.
std::unique_ptr<PageLoader> NewPageLoader();

}  // namespace platform

// The module's one entry point.
extern "C" const platform::NetworkFunctions* PlatformNetworkFunctions();
