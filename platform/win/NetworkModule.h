// The network module: the Internet calls and the web browser's page loads over Qt Network, in a
// shared object of their own beside the program file. The program loads it at the first use,
// so a run that never goes online never loads Qt Network and the libraries beneath it (TLS,
// Kerberos and more). The Internet calls of Windows.h forward to it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "platform/win/Windows.h"

class QUrl;

namespace platform {

// What a page load brought: the page with its Content-Type header, or what went wrong.
struct PageAnswer {
  QByteArray body;
  QString contentType;
  QString error;  // empty when the page arrived
};

// Loads web pages over http and https, one at a time, while the event loop runs. Its network
// manager lives as long as it does; deleting it abandons a load under way.
class PageLoader {
 public:
  virtual ~PageLoader() = default;
  // Starts loading the page, abandoning a load under way. `done` receives the answer once,
  // unless the load is abandoned first.
  virtual void Load(const QUrl& url, std::function<void(const PageAnswer&)> done) = 0;
  // Stops a load under way; its `done` is never called.
  virtual void Abandon() = 0;
  // Whether a load is under way.
  virtual bool Busy() const = 0;
};

// The functions the module offers.
struct NetworkFunctions {
  decltype(&::InternetOpenA) internetOpen;
  decltype(&::InternetOpenUrlA) internetOpenUrl;
  decltype(&::InternetReadFile) internetReadFile;
  decltype(&::InternetCloseHandle) internetCloseHandle;
  std::unique_ptr<PageLoader> (*newPageLoader)();
};

// The module's functions, loaded with the first call and kept for the run. Null when the module
// cannot be loaded, with the reason in *error when asked for.
const NetworkFunctions* Network(std::string* error = nullptr);

// In the module: a page loader over Qt Network.
std::unique_ptr<PageLoader> NewPageLoader();

}  // namespace platform

// The module's one entry point.
extern "C" const platform::NetworkFunctions* PlatformNetworkFunctions();
