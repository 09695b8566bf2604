// The program's side of the network module: loading it from beside the program file, and the
// Internet calls, which forward to it.
#include <dlfcn.h>

#include <QtGlobal>

#include "platform/base/DynamicLibrary.h"
#include "platform/win/NetworkModule.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

// The folder of the program file the system started (the tests give the program another
// program folder, but the module lies beside the file).
std::string ProgramFileFolder() {
  const std::string file = StartedProgramFile();
  if (file.empty()) return ".";
  return file.substr(0, file.rfind('/'));
}

struct LoadedModule {
  const NetworkFunctions* functions = nullptr;
  std::string error;
};

LoadedModule LoadModule() {
  const std::string file = ProgramFileFolder() + "/" + PLATFORM_NETWORK_MODULE;
  // It stays loaded for the rest of the run: Qt Network keeps objects of its own until the
  // application ends.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return {nullptr, ::dlerror()};
  decltype(&PlatformNetworkFunctions) entry = nullptr;
  if (!FindFunction(module, "PlatformNetworkFunctions", entry)) {
    return {nullptr, file + ": PlatformNetworkFunctions missing"};
  }
  const NetworkFunctions* functions = entry();
  // Its time limits run on the program's clock, the one that counts on while the machine sleeps.
  functions->useClock(&GetTickCount64);
  return {functions, ""};
}

// The module's functions for the Internet calls. When it cannot be loaded they fail as without
// a connection, and the reason goes to the error output once.
const NetworkFunctions* InternetModule() {
  std::string error;
  const NetworkFunctions* functions = Network(&error);
  static bool told = false;
  if (!functions && !told) {
    told = true;
    qWarning("The Internet calls are not available: %s", error.c_str());
  }
  return functions;
}

}  // namespace

const NetworkFunctions* Network(std::string* error) {
  static const LoadedModule module = LoadModule();
  if (!module.functions && error) *error = module.error;
  return module.functions;
}

}  // namespace platform

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* proxyBypass, DWORD flags) {
  const auto* network = platform::InternetModule();
  return network ? network->internetOpen(agent, accessType, proxy, proxyBypass, flags) : nullptr;
}

HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers,
                           DWORD headersLength, DWORD flags, DWORD_PTR context) {
  const auto* network = platform::InternetModule();
  return network ? network->internetOpenUrl(internet, url, headers, headersLength, flags, context)
                 : nullptr;
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  const auto* network = platform::InternetModule();
  if (!network) {
    if (bytesRead) *bytesRead = 0;
    return FALSE;
  }
  return network->internetReadFile(file, buffer, bytesToRead, bytesRead);
}

BOOL InternetCloseHandle(HINTERNET handle) {
  const auto* network = platform::InternetModule();
  return network ? network->internetCloseHandle(handle) : FALSE;
}
