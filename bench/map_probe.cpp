// Start-up time of a desktop program: starts it and waits for its first window to be mapped,
// watching the X server's structure events rather than polling. Prints, tab-separated:
//   milliseconds from start to map, the program's process id, VmRSS and VmHWM in kB
// The memory figures are read SETTLE seconds after the map. The program is then ended.
//
//   map_probe [--settle SECONDS] [--tray] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// Without --tray only a top-level window counts (a child of the root window, not override-
// redirect). With --tray a window that the program created at the top and a tray host then
// embedded counts too, for programs whose only window is their notification-area icon.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double settle = 0;
  double timeout = 60;
  bool tray = false;
  char** command = nullptr;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--tray") == 0) {
      options.tray = true;
    } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
      options.settle = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      options.timeout = std::atof(argv[++i]);
    } else {
      break;
    }
  }
  if (i + 1 >= argc || std::strcmp(argv[i], "--") != 0) {
    std::fprintf(stderr,
                 "usage: map_probe [--settle S] [--tray] [--timeout S] -- PROGRAM [ARGS...]\n");
    std::exit(2);
  }
  options.command = argv + i + 1;
  return options;
}

pid_t Spawn(char** command) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);  // a group of its own, so that helpers it starts end with it
    ::execvp(command[0], command);
    std::perror(command[0]);
    ::_exit(127);
  }
  if (child > 0) ::setpgid(child, child);
  return child;
}

bool IsInputOutput(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.c_class == InputOutput;
}

Window ParentOf(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

// Waits for the first counted map; false on timeout or when the program ends first.
bool WaitForMap(Display* display, const Options& options, pid_t child) {
  const Window root = DefaultRootWindow(display);
  std::set<Window> created;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options.timeout));
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && options.tray && event.xcreatewindow.parent == root) {
        // Follow the window wherever it is reparented to. A tray icon window is usually
        // override-redirect until its host embeds it.
        created.insert(event.xcreatewindow.window);
        XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
      } else if (event.type == MapNotify) {
        const Window window = event.xmap.window;
        const bool topLevel = event.xmap.event == root && !event.xmap.override_redirect;
        const bool embedded = event.xmap.event == window && created.count(window) > 0 &&
                              ParentOf(display, window) != root;
        if ((topLevel || embedded) && IsInputOutput(display, window)) return true;
      }
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
}

// A "Name:   1234 kB" line of /proc/PID/status, in kB; -1 when missing.
long StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

void End(pid_t child) {
  ::kill(-child, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      ::kill(-child, SIGKILL);  // whatever it started and left behind
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "map_probe: cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t child = Spawn(options.command);
  if (child < 0) return 1;
  const bool mapped = WaitForMap(display, options, child);
  const std::chrono::duration<double, std::milli> took = Clock::now() - start;
  if (!mapped) {
    std::fprintf(stderr, "map_probe: %s mapped no window\n", options.command[0]);
    End(child);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(options.settle));
  std::printf("%.1f\t%d\t%ld\t%ld\n", took.count(), static_cast<int>(child),
              StatusField(child, "VmRSS"), StatusField(child, "VmHWM"));
  End(child);
  XCloseDisplay(display);
  return 0;
}
