/*
 * Keeps the service set in use and the program's path for the whole process. Services and
 * InstallServices share one static set built by RealServices on first use. ProgramPath prefers a
 * path given to SetProgramPath, else /proc/self/exe.
 */
#include "platform/win/Services.h"

#include <unistd.h>

#include <climits>

namespace platform {

namespace {

ServiceSet& Current() {
  static ServiceSet services = RealServices();
  return services;
}

std::string& OverriddenProgramPath() {
  static std::string path;
  return path;
}

}  // namespace

ServiceSet& Services() {
  return Current();
}

ServiceSet InstallServices(ServiceSet services) {
  ServiceSet old = std::move(Current());
  Current() = std::move(services);
  return old;
}

std::string ProgramPath() {
  if (!OverriddenProgramPath().empty()) return OverriddenProgramPath();
  return StartedProgramFile();
}

std::string StartedProgramFile() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the count it returns; a
  // failure (-1) gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

void SetProgramPath(const std::string& path) {
  OverriddenProgramPath() = path;
}

}  // namespace platform
