/*
 * Hands out made-up HICON values that stand for QIcon images, each with a count of users. NewIcon
 * starts a count at one, AddIconUser raises it, ReleaseIcon lowers it and drops the entry at zero,
 * and IconImage only reads.
 */
#include "platform/win/Icons.h"

#include <cstdint>
#include <map>

namespace platform {

namespace {

// Icon images by handle, with the number of users of each.
struct IconEntry {
  QIcon image;
  int users = 0;
};
std::map<HICON, IconEntry>& IconTable() {
  static std::map<HICON, IconEntry> table;
  return table;
}
std::uintptr_t nextIcon = 1;

}  // namespace

HICON NewIcon(const QIcon& image) {
  // Handles count up from 1, so a null handle finds no entry in the table.
  const auto handle = reinterpret_cast<HICON>(nextIcon++);
  IconTable()[handle] = IconEntry{image, 1};
  return handle;
}

void AddIconUser(HICON handle) {
  const auto it = IconTable().find(handle);
  if (it != IconTable().end()) ++it->second.users;
}

void ReleaseIcon(HICON handle) {
  auto& table = IconTable();
  const auto it = table.find(handle);
  if (it != table.end() && --it->second.users == 0) table.erase(it);
}

QIcon IconImage(HICON handle) {
  const auto& table = IconTable();
  const auto it = table.find(handle);
  return it == table.end() ? QIcon() : it->second.image;
}

}  // namespace platform
