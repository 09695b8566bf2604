// Starting a program with the user's desktop session: an XDG autostart entry.
#pragma once

#include <string>

namespace platform {

// The entry's file: $XDG_CONFIG_HOME/autostart/NAME.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset or relative.
std::string AutostartFileName(const std::string& name);
// Writes the entry (atomically, creating the folder) so that the session starts `program` with
// no arguments at login, under `title`; any character of the path is quoted as desktop files
// require. Returns false, leaving any earlier entry as it was, when it cannot be written.
bool AddAutostart(const std::string& name, const std::string& title, const std::string& program);
// Removes the entry; true when none is left (also when there was none).
bool RemoveAutostart(const std::string& name);

}  // namespace platform
