// The web browser control.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

// Shows a web page; nothing is loaded at first. Navigate() returns at once: the control fetches
// the page itself (http and https only) while the event loop runs and shows it when it has
// arrived. The page loads nothing but the resources it names (images, style sheets) at http or
// https addresses of the host navigated to, at most 64 of them; never a local file. Redirects
// stay on that host and never lead from https to http. A picture is shown only up to 4096 x 4096
// pixels, and the pictures of a page only up to 64 MB decoded in all; the size is read before a
// picture is decoded. The page is laid out again once all its resources have answered. A page
// that cannot be fetched (no connection, an error status, another kind of address), that, or one
// of its resources, is larger than 1 MB, or that has not loaded with its resources within 60
// seconds is replaced by a short error page naming the address and the error.
class TWebBrowser : public TWinControl {
 public:
  explicit TWebBrowser(TComponent* owner);
  ~TWebBrowser() override;

  // Starts loading the page at the URL, abandoning a load still under way.
  void Navigate(const std::string& url);
  // The address of the last navigation; empty before the first.
  const std::string& LocationURL() const { return location_; }
  // Whether a page or one of its resources is still being loaded.
  bool Busy() const;
  // The text of the page shown, without its markup.
  std::string PlainText() const;
  // The addresses of the resources the page has loaded, in the order they arrived.
  const std::vector<std::string>& LoadedResources() const;

 private:
  struct Impl;
  void ShowError(const std::string& error);
  std::unique_ptr<Impl> impl_;
  std::string location_;
};
