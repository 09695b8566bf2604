// The network module's entry point; the module is built from this file, the HTTP client
// (HttpClient.cpp), the Internet calls (Internet.cpp) and the page loader (WebPageLoader.cpp).
// See NetworkModule.h.
#include "platform/win/NetworkModule.h"

#include "platform/win/HttpClient.h"

extern "C" __attribute__((visibility("default"))) const platform::NetworkFunctions*
PlatformNetworkFunctions() {
  static const platform::NetworkFunctions functions{
      &InternetOpenA,       &InternetOpenUrlA,        &InternetReadFile,
      &InternetCloseHandle, &platform::NewPageLoader, &platform::http::SetClock};
  return &functions;
}
