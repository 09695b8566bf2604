/*
 * Keeps one shell notification-area icon for the life of a TTrayIcon. The constructor fills a
 * single NOTIFYICONDATA with a hidden message window, the application's icon and title, and adds
 * it; later hint and icon changes edit that same structure and resend it with NIM_MODIFY. The
 * shell's callback messages reach HandleMessage through that window, and HandleMouse turns them
 * into the component's mouse, click and double-click events, using the cursor position and keys
 * read at handling time. The constructor also takes over the application's minimize and restore
 * events with Hook objects; the destructor deletes the icon, frees the window and clears only the
 * application events that still hold its own Hook.
 */
#include "platform/forms/TrayIcon.h"

#include <cstring>

#include "platform/base/SysUtils.h"
#include "platform/forms/Forms.h"

// GetKeyState sets the high bit for a key held down, so a negative value means pressed; the
// mouse-button flags are added later by HandleMouse.
TShiftState CurrentShiftState() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// The application's minimize or restore notification while it belongs to a tray icon; the
// destructor recognises its own hooks by this type.
struct TTrayIcon::Hook {
  TTrayIcon* owner;
  bool minimize;
  void operator()(TObject* /*sender*/) const {
    if (minimize) {
      owner->AppMinimized();
    } else {
      owner->AppRestored();
    }
  }
};

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner), icon_(std::make_unique<TIcon>()) {
  icon_->Assign(*Application->Icon());
  std::memset(&iconData_, 0, sizeof iconData_);
  iconData_.cbSize = NOTIFYICONDATA_V1_SIZE;
  // The hidden window passes every message to HandleMessage; the lambda keeps this, so the window
  // has to be freed before the component goes, which the destructor does.
  iconData_.hWnd = AllocateHWnd([this](TMessage& message) { HandleMessage(message); });
  iconData_.hIcon = icon_->Handle();
  CopyTip(Application->Title());
  iconData_.uFlags = NIF_MESSAGE | NIF_ICON;
  // An empty title leaves NIF_TIP off, so the shell shows no tooltip; ApplyHint follows the same
  // rule for later hints.
  if (!Application->Title().empty()) iconData_.uFlags |= NIF_TIP;
  iconData_.uCallbackMessage = kCallbackMessage;
  // On refusal the window just made is freed before throwing, because a destructor does not run
  // for a constructor that throws.
  if (!Shell_NotifyIconA(NIM_ADD, &iconData_)) {
    DeallocateHWnd(iconData_.hWnd);
    throw EOutOfResources("Cannot create shell notification icon");
  }
  // These assignments replace any handlers already set on the application; the Hook type is what
  // lets the destructor tell its own apart.
  Application->OnMinimize = Hook{this, true};
  Application->OnRestore = Hook{this, false};
}

TTrayIcon::~TTrayIcon() {
  icon_.reset();
  Shell_NotifyIconA(NIM_DELETE, &iconData_);
  DeallocateHWnd(iconData_.hWnd);
  // At shutdown the application object may already be gone, and then there is nothing to unhook.
  if (!Application) return;
  // target<Hook> gives null when the handler is not a Hook, so handlers that other code set after
  // construction, or another tray icon's Hook, stay in place.
  if (const auto* hook = Application->OnMinimize.target<Hook>(); hook && hook->owner == this) {
    Application->OnMinimize = nullptr;
  }
  if (const auto* hook = Application->OnRestore.target<Hook>(); hook && hook->owner == this) {
    Application->OnRestore = nullptr;
  }
}

void TTrayIcon::CopyTip(const std::string& text) {
  // At most 63 bytes and the zero, without cutting a character in two.
  const std::string tip =
      platform::TruncateUtf8(text, std::string::npos, sizeof iconData_.szTip - 1);
  // Zeroing the whole buffer first keeps a shorter new tip from leaving the tail of the old one
  // after it.
  std::memset(iconData_.szTip, 0, sizeof iconData_.szTip);
  std::memcpy(iconData_.szTip, tip.data(), tip.size());
}

void TTrayIcon::ApplyHint(const std::string& hint) {
  // An unchanged hint sends nothing to the shell.
  if (hint == hint_) return;
  hint_ = hint;
  CopyTip(hint);
  if (hint.empty()) {
    iconData_.uFlags &= ~NIF_TIP;
  } else {
    iconData_.uFlags |= NIF_TIP;
  }
  ModifyIcon();
}

void TTrayIcon::ApplyIcon(TIcon* icon) {
  // Passing the held icon or null changes nothing; otherwise the picture is copied into the held
  // icon before the shell is told.
  if (icon == icon_.get() || icon == nullptr) return;
  icon_->Assign(*icon);
  iconData_.hIcon = icon->Handle();
  ModifyIcon();
}

void TTrayIcon::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
  // uID is still 0 from the constructor's memset; a null menu clears the menu given to the
  // desktop.
  SetNotifyIconMenu(iconData_.hWnd, iconData_.uID, menu ? menu->Menu() : nullptr);
}

void TTrayIcon::ModifyIcon() {
  Shell_NotifyIconA(NIM_MODIFY, &iconData_);
}

void TTrayIcon::RemoveIcon() {
  Shell_NotifyIconA(NIM_DELETE, &iconData_);
}

void TTrayIcon::PopupAtCursor() {
  if (!popupMenu_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  popupMenu_->Popup(static_cast<int>(cursor.x), static_cast<int>(cursor.y));
}

void TTrayIcon::Click() {
  if (OnClick) OnClick(this);
}

void TTrayIcon::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TTrayIcon::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TTrayIcon::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TTrayIcon::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TTrayIcon::HandleMessage(TMessage& message) {
  switch (message.Msg) {
    // Answering 1 lets the session end.
    case WM_QUERYENDSESSION:
      message.Result = 1;
      break;
    case WM_ENDSESSION:
      // A nonzero WParam means the session really ends; the icon is removed from the shell, while
      // the window and hooks stay until destruction.
      if (message.WParam != 0) RemoveIcon();
      break;
    case kCallbackMessage:
      // The shell puts the mouse message number in LParam.
      HandleMouse(static_cast<UINT>(message.LParam));
      break;
    default:
      break;
  }
}

void TTrayIcon::HandleMouse(UINT mouseMessage) {
  // Position and keys are read now, not taken from the message, so x and y are screen coordinates
  // of the cursor.
  const TShiftState shift = CurrentShiftState();
  POINT cursor{};
  GetCursorPos(&cursor);
  const int x = static_cast<int>(cursor.x);
  const int y = static_cast<int>(cursor.y);
  switch (mouseMessage) {
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift | ssLeft, x, y);
      // The flag is consumed by the next left release, so a release with no preceding press seen
      // here raises OnMouseUp but no OnClick; when both fire, OnClick comes first.
      clickPending_ = true;
      break;
    case WM_LBUTTONUP:
      if (clickPending_) {
        clickPending_ = false;
        Click();
      }
      MouseUp(mbLeft, shift | ssLeft, x, y);
      break;
    // A double click of any button raises only DblClick, with no MouseDown for its second press.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      DblClick();
      break;
    case WM_RBUTTONDOWN:
      MouseDown(mbRight, shift | ssRight, x, y);
      // The menu opens on the press, after OnMouseDown has run.
      PopupAtCursor();
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift | ssRight, x, y);
      break;
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift | ssMiddle, x, y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift | ssMiddle, x, y);
      break;
    default:
      break;
  }
}

void TTrayIcon::AppMinimized() {
  // The application window is hidden while minimized, so only the tray icon remains; AppRestored
  // shows it again.
  ShowWindow(Application->Handle(), SW_HIDE);
  if (OnMinimize) OnMinimize(this);
}

void TTrayIcon::AppRestored() {
  ShowWindow(Application->Handle(), SW_RESTORE);
  if (OnRestore) OnRestore(this);
}
