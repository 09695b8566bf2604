// One running instance of a program per user and display.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// The first start listens on a local socket in the user's runtime folder ($XDG_RUNTIME_DIR; when
// that is missing or open to others, a folder named after the program in the user's cache
// folder; either one checked to be the user's own and closed to everyone else), named after the
// program and the display. A later start for
// the same display hands its wish to be shown to the running program and learns so from
// AnotherRuns. A socket left behind by a killed program answers no one and is replaced. A start
// that can neither reach a running program nor listen runs on its own.
class SingleInstance {
 public:
  // Needs the Qt application. `show` runs in the running program, through the event loop as an
  // event handler, each time another start asks for it.
  SingleInstance(const std::string& name, std::function<void()> show);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Whether a running program took the wish: this start should end now.
  bool AnotherRuns() const { return anotherRuns_; }
  // The socket's path; empty when there is no private runtime folder.
  const std::string& Path() const { return path_; }

 private:
  struct Server;
  bool AskRunning() const;
  void Listen();
  void Answer(int caller);

  std::string path_;
  bool anotherRuns_ = false;
  std::function<void()> show_;
  std::unique_ptr<Server> server_;
};

}  // namespace platform
