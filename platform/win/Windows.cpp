// Window messages, message boxes, the shell, the clock and the keyboard and mouse state.
#include "platform/win/Windows.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <map>

#include "platform/win/Services.h"

namespace {

// The handler that receives the window's messages, and the visibility its owner handed over; the
// visibility stays empty until SetWindowVisibility fills it.
struct Window {
  TWndMethod method;
  TWindowVisibility visibility;
};
// Each handle from AllocateHWnd maps to its entry here; once DeallocateHWnd erases a handle,
// Deliver, PostMessageA and the visibility calls all treat it as unknown.
std::map<HWND, Window>& WindowTable() {
  static std::map<HWND, Window> table;
  return table;
}
// Handles are counters cast to HWND and never dereferenced; each allocation takes the next value,
// so a released handle is not handed out again while the counter does not wrap.
std::uintptr_t nextWindow = 0x1000;
THandlerRunner handlerRunner = nullptr;

// The window's visibility as its owner keeps it; null when it keeps none.
const TWindowVisibility* Visibility(HWND wnd) {
  const auto it = WindowTable().find(wnd);
  if (it == WindowTable().end()) return nullptr;
  const TWindowVisibility& visibility = it->second.visibility;
  // Both functions must be set: an owner that gave only one counts as keeping none, so ShowWindow
  // and IsWindowVisible answer FALSE instead of calling an empty function.
  return visibility.show && visibility.visible ? &visibility : nullptr;
}

// A null text becomes an empty string, since building a std::string from null is undefined.
std::string Text(const char* s) {
  return s ? std::string(s) : std::string();
}

// The handle is looked up again at each delivery, so a message posted before DeallocateHWnd finds
// no entry and is dropped with the answer 0.
LRESULT Deliver(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto it = WindowTable().find(wnd);
  if (it == WindowTable().end()) return 0;
  // Result starts at 0, so a handler that leaves it alone answers 0.
  TMessage message{msg, wParam, lParam, 0};
  // Copy the handler: it may release its own window.
  const TWndMethod handler = it->second.method;
  // Going through the runner lets the installed dispatcher deal with whatever the handler throws.
  RunEventHandler([&] { handler(message); });
  return message.Result;
}

}  // namespace

HWND AllocateHWnd(TWndMethod method) {
  // Post-increment: the first window gets the starting value and the counter moves past it.
  const auto wnd = reinterpret_cast<HWND>(nextWindow++);
  WindowTable()[wnd] = Window{std::move(method), {}};
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  WindowTable().erase(wnd);
}

void SetHandlerRunner(THandlerRunner runner) {
  handlerRunner = runner;
}

void RunEventHandler(const std::function<void()>& handler) {
  if (handlerRunner) {
    handlerRunner(handler);
  } else {
    handler();
  }
}

void SetWindowVisibility(HWND wnd, TWindowVisibility visibility) {
  const auto it = WindowTable().find(wnd);
  if (it != WindowTable().end()) it->second.visibility = std::move(visibility);
}

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Deliver(wnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This check only decides the return value; the queued call checks the table again when it runs.
  if (WindowTable().find(wnd) == WindowTable().end() || !QCoreApplication::instance()) {
    return FALSE;
  }
  // Everything is captured by value and the call runs on the application object's thread in a
  // later turn of the event loop; the handler's result is discarded.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [=] { Deliver(wnd, msg, wParam, lParam); },
      Qt::QueuedConnection);
  return TRUE;
}

int MessageBoxA(HWND /*owner*/, const char* text, const char* caption, UINT type) {
  return platform::Services().messageBoxes->Show(Text(text), Text(caption), type);
}

HINSTANCE ShellExecuteA(HWND /*owner*/, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCmd) {
  const bool started = platform::Services().shell->Execute(Text(verb), Text(file), Text(parameters),
                                                           Text(directory), showCmd);
  // Values above 32 mean success, as the shell answers.
  return reinterpret_cast<HINSTANCE>(started ? 42 : 2);
}

BOOL StartProgramFile(int file, const char* directory) {
  // Without a directory nothing is started and the shell service is not asked.
  if (!directory) return FALSE;
  return platform::Services().shell->StartProgram(file, directory) ? TRUE : FALSE;
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data) {
  if (!data) return FALSE;
  return platform::Services().notifyArea->Notify(message, *data) ? TRUE : FALSE;
}

BOOL NotificationAreaAvailable() {
  return platform::Services().notifyArea->Available() ? TRUE : FALSE;
}

void WatchNotificationArea(std::function<void()> changed) {
  if (!changed) {
    platform::Services().notifyArea->WatchAvailability(nullptr);
    return;
  }
  // The watcher's callback is wrapped so it runs through the handler runner like window messages
  // do.
  platform::Services().notifyArea->WatchAvailability(
      [changed = std::move(changed)] { RunEventHandler(changed); });
}

BOOL SetNotifyIconMenu(HWND wnd, UINT id, QMenu* menu) {
  platform::Services().notifyArea->SetMenu(wnd, id, menu);
  // The answer is TRUE whatever the service does with the menu.
  return TRUE;
}

void GetLocalTime(SYSTEMTIME* time) {
  if (time) *time = platform::Services().clock->LocalTime();
}

std::int64_t GetRealTimeMilliseconds() {
  return platform::Services().clock->RealMilliseconds();
}

ULONGLONG GetTickCount64() {
  return platform::Services().clock->BootMilliseconds();
}

BOOL MessageBeep(UINT /*type*/) {
  platform::Services().media->Beep();
  return TRUE;
}

unsigned ShowDesktopNotification(const std::string& title, const std::string& body,
                                 std::function<void()> onClick,
                                 std::vector<NotificationAction> actions) {
  return platform::Services().notifications->Show(title, body, std::move(onClick),
                                                  std::move(actions));
}

void CloseDesktopNotification(unsigned number) {
  platform::Services().notifications->Close(number);
}

void Sleep(DWORD milliseconds) {
  platform::Services().clock->Sleep(milliseconds);
}

// Only VK_SHIFT, VK_CONTROL and VK_MENU map to a modifier; any other key answers 0.
SHORT GetKeyState(int virtualKey) {
  // This queries the modifiers held right now, not those recorded with the last event.
  const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
  Qt::KeyboardModifier wanted = Qt::NoModifier;
  if (virtualKey == VK_SHIFT) wanted = Qt::ShiftModifier;
  if (virtualKey == VK_CONTROL) wanted = Qt::ControlModifier;
  if (virtualKey == VK_MENU) wanted = Qt::AltModifier;
  // Example: with Shift held, GetKeyState(VK_SHIFT) gives 0x8000 as a SHORT, which is -32768, with
  // only the high bit set.
  return (wanted != Qt::NoModifier && modifiers.testFlag(wanted)) ? static_cast<SHORT>(0x8000)
                                                                  : static_cast<SHORT>(0);
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  const QPoint position = QCursor::pos();
  point->x = position.x();
  point->y = position.y();
  return TRUE;
}

BOOL ShowWindow(HWND wnd, int showCmd) {
  const TWindowVisibility* visibility = Visibility(wnd);
  // TRUE means the owner's show reported the window as shown before this call, not that the call
  // succeeded.
  return visibility && visibility->show(showCmd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND wnd) {
  const TWindowVisibility* visibility = Visibility(wnd);
  return visibility && visibility->visible() ? TRUE : FALSE;
}
