// Which notification areas the desktop offers, followed while the program runs: a
// StatusNotifierItem watcher with a registered host on the session bus (KDE, GNOME with the
// AppIndicator extension, XFCE, Sway bars), and on X11 an XEmbed tray (the owner of
// _NET_SYSTEM_TRAY_Sn). Internal to the platform.
#pragma once

#include <functional>
#include <memory>

class QObject;

namespace platform {

class TrayHosts {
 public:
  // Starts following both; `changed` runs on the GUI thread after either answer changed.
  explicit TrayHosts(std::function<void()> changed);
  ~TrayHosts();
  TrayHosts(const TrayHosts&) = delete;
  TrayHosts& operator=(const TrayHosts&) = delete;

  // A watcher reports a registered host: Qt shows icons as StatusNotifierItems.
  bool StatusNotifierHost() const;
  // An XEmbed tray manages the X screen.
  bool XEmbedTray() const;

 private:
  struct StatusNotifier;
  struct XEmbed;
  // Receives the reports; with it go those still queued.
  std::unique_ptr<QObject> context_;
  std::unique_ptr<StatusNotifier> statusNotifier_;
  std::unique_ptr<XEmbed> xembed_;
};

}  // namespace platform
