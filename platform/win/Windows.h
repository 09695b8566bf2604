// The Windows calls the program uses, with their Win32 names and signatures, carried out on
// Linux. Each call says the behaviour it guarantees here. Types and constants keep their Win32
// names and values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMenu;

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using UINT = unsigned int;
using BOOL = int;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HWND = struct HWND__*;
using HICON = struct HICON__*;
using HINSTANCE = struct HINSTANCE__*;
using HINTERNET = struct HINTERNET__*;
using DWORD_PTR = std::uintptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct POINT {
  long x;
  long y;
};

// The shell's icon record in its first form: 88 bytes on Win32, a 64-byte tooltip.
struct NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  char szTip[64];
};
constexpr DWORD NOTIFYICONDATA_V1_SIZE = 88;

// Window messages.
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

// Shell_NotifyIconA.
constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 1;
constexpr UINT NIF_ICON = 2;
constexpr UINT NIF_TIP = 4;

// MessageBoxA.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// ShowWindow and ShellExecuteA.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

// InternetOpenA and InternetOpenUrlA.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;

// GetKeyState.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

// A window message as a window procedure sees it.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};
using TWndMethod = std::function<void(TMessage&)>;

// Creates a hidden window whose every message goes to `method`. The handle stays valid until
// DeallocateHWnd.
HWND AllocateHWnd(TWndMethod method);
// Releases a window made by AllocateHWnd; messages still posted to it are dropped.
void DeallocateHWnd(HWND wnd);
// Calls the window's handler at once and returns its result; 0 for an unknown window.
LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message; the event loop delivers it later. FALSE for an unknown window.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Every event handler that these calls run (window messages, WatchNotificationArea) goes through
// the runner (not a Win32 call). The form library installs its dispatcher, which shows what a
// handler throws in the application's error box; without a runner (null) a handler is called
// directly.
using THandlerRunner = void (*)(const std::function<void()>& handler);
void SetHandlerRunner(THandlerRunner runner);
// Runs a handler as the calls above run theirs, through the runner (not a Win32 call).
void RunEventHandler(const std::function<void()>& handler);

// How ShowWindow and IsWindowVisible treat a window made by AllocateHWnd, when its owner keeps
// its visibility (not a Win32 call): `show` carries out ShowWindow and answers whether the window
// was shown before; `visible` answers IsWindowVisible.
struct TWindowVisibility {
  std::function<bool(int showCmd)> show;
  std::function<bool()> visible;
};
// Hands the visibility of the window to its owner until DeallocateHWnd; nothing for an unknown
// window.
void SetWindowVisibility(HWND wnd, TWindowVisibility visibility);

// A modal message box with no parent and the icon the flags ask for. With MB_YESNO it asks: Yes or
// No, No the default and Escape's answer, and returns IDYES or IDNO; else a single OK button and
// IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// "open" hands the file to the desktop's associated application (xdg-open), whatever its
// permission bits: a file is never started as a program this way. The application starts
// detached, with an argument vector and never through a shell; without a directory it inherits
// the current working folder. The result is a value above 32 when the start was handed on.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCmd);
// Starts the program in the open file `file` (a descriptor), detached, without arguments, in the
// working folder `directory` (not a Win32 call). What runs is the very file open, whatever
// happened to its name since; never through a shell or the desktop's associations. FALSE when
// the program could not be started.
BOOL StartProgramFile(int file, const char* directory);

// Adds, changes or deletes the notification-area icon named by hWnd and uID. Mouse activity on
// the icon reaches hWnd as uCallbackMessage with the mouse message in LParam. Where the desktop
// has no notification area the call still succeeds and the icon appears once a host starts.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);
// Whether the desktop has a notification area for such icons at all (not a Win32 call: Windows
// always has one): an XEmbed tray on X11, or a StatusNotifierItem watcher with a registered host
// on the session bus.
BOOL NotificationAreaAvailable();
// Runs `changed` through the event loop, as an event handler, whenever the answer of
// NotificationAreaAvailable changes: a tray or a watcher starting or ending while the program
// runs (not a Win32 call). One function at a time; an empty one stops the calls.
void WatchNotificationArea(std::function<void()> changed);
// The menu that a desktop which draws the icon's menu itself (a StatusNotifierItem host, through
// com.canonical.dbusmenu) shows for the icon; choosing an entry there triggers it as in the
// program's own popup. Null for none (not a Win32 call: Windows leaves the menu to the program).
BOOL SetNotifyIconMenu(HWND wnd, UINT id, QMenu* menu);

// The local wall-clock time.
void GetLocalTime(SYSTEMTIME* time);
// The wall clock as one instant of real time: milliseconds since 1970-01-01 00:00 UTC, whatever
// the time zone and daylight saving time make of it. Setting the clock moves it (not a Win32
// call: Windows gives it as a FILETIME).
std::int64_t GetRealTimeMilliseconds();
// Milliseconds since the system started. The count goes on while the machine sleeps
// (CLOCK_BOOTTIME) and changes of the wall clock do not move it, so a span measured on it is the
// span that really passed.
ULONGLONG GetTickCount64();
// Blocks the calling thread for the given milliseconds.
void Sleep(DWORD milliseconds);
// Rings the desktop's bell (the type is ignored: there is one bell).
BOOL MessageBeep(UINT type);

// A button of a desktop notification: its key, the text it shows and what it does when clicked.
struct NotificationAction {
  std::string key;
  std::string label;
  std::function<void()> run;
};

// Shows a desktop notification with a title and a body of plain text lines through the desktop's
// notification service (freedesktop notifications over D-Bus). A click on it runs onClick on the
// GUI thread, once. The actions are offered as its buttons where the service shows buttons, and
// the notification then stays on the desktop after one is clicked, until it is withdrawn; each
// runs on the GUI thread. Where no notification service runs nothing is shown and nothing is
// reported (not a Win32 call). Returns the number by which CloseDesktopNotification withdraws it.
unsigned ShowDesktopNotification(const std::string& title, const std::string& body,
                                 std::function<void()> onClick,
                                 std::vector<NotificationAction> actions = {});
// Withdraws the notification from the desktop if it is still there; a number that names none (0,
// or one the user closed) does nothing (not a Win32 call).
void CloseDesktopNotification(unsigned number);

// High bit set while the key (VK_SHIFT, VK_CONTROL, VK_MENU) is held down.
SHORT GetKeyState(int virtualKey);
// The mouse cursor in screen coordinates.
BOOL GetCursorPos(POINT* point);

// Shows or hides a window through the visibility its owner gave it (SetWindowVisibility) and
// returns whether it was shown before; FALSE for any other window (the form library gives its
// application window a visibility).
BOOL ShowWindow(HWND wnd, int showCmd);
// Whether the window is visible, as its owner's visibility answers; FALSE for any other window.
BOOL IsWindowVisible(HWND wnd);

// The Internet calls: synchronous HTTP and HTTPS GET requests. They run on the GUI thread and
// wait for the network through a nested event loop, so windows, timers and posted messages go
// on being served while they wait. A transfer that stalls for a minute fails. The connection is
// read only as fast as the caller takes the body: at most 64 KB of it are held unread.

// A session with the agent name as its User-Agent. INTERNET_OPEN_TYPE_PRECONFIG uses the
// system's proxy configuration (the http_proxy, https_proxy and no_proxy variables),
// INTERNET_OPEN_TYPE_DIRECT none. Null for other access types, for flags (only synchronous use
// is offered) and when no application object exists.
HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* proxyBypass, DWORD flags);
// A GET of the URL; returns once the answer's headers have arrived. Only http and https URLs
// are fetched, and redirects are followed only to http or https (never from https to http).
// Extra headers are "Name: value" lines separated by CRLF; headersLength may be -1 for a
// zero-terminated text. INTERNET_FLAG_RELOAD asks every cache on the way for a fresh copy
// ("Cache-Control: no-cache"). Null when the connection or the request fails or the server
// answers with any status other than 2xx, so an error page is never delivered as the body.
HINTERNET InternetOpenUrlA(HINTERNET internet, const char* url, const char* headers,
                           DWORD headersLength, DWORD flags, DWORD_PTR context);
// Places up to bytesToRead bytes of the body in the buffer, at most what has arrived, waiting
// only while nothing has; *bytesRead is 0 at the complete end of the body. FALSE (with
// *bytesRead 0) when the transfer broke off before the end, so a cut body is never mistaken
// for a complete one.
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD bytesToRead, DWORD* bytesRead);
// Closes a session or a URL handle; a URL handle still open stops its transfer. Closing a
// session ends the transfers of its URL handles, whose reads then fail. FALSE for an unknown
// handle.
BOOL InternetCloseHandle(HINTERNET handle);
