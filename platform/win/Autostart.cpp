#include "platform/win/Autostart.h"

#include <unistd.h>

#include <cerrno>

#include "platform/base/AtomicFile.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"

namespace platform {

namespace {

std::string ConfigFolder() {
  const char* config = ::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  const char* home = ::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

// The path as one argument of an Exec line: in double quotes, with ", `, $ and \ escaped by a
// backslash; then, as for any string value of a desktop file, each backslash doubled; and % as
// %%, which would otherwise start a field code.
std::string ExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

// Line breaks would end the key; they have no place in a name or a path here.
bool OneLine(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::string AutostartFileName(const std::string& name) {
  return ConfigFolder() + "/autostart/" + name + ".desktop";
}

bool AddAutostart(const std::string& name, const std::string& title, const std::string& program) {
  if (!OneLine(title) || !OneLine(program)) return false;
  const std::string fileName = AutostartFileName(name);
  if (!ForceDirectories(ExtractFileDir(fileName))) return false;
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + title +
                           "\nExec=" + ExecArgument(program) +
                           "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
  try {
    TAtomicFile file(fileName, TLinkPolicy::Refuse);
    file.Write(text.data(), text.size());
    file.Commit();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool RemoveAutostart(const std::string& name) {
  return ::unlink(AutostartFileName(name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
