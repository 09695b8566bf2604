// The tray component: one notification-area icon with its tooltip, mouse events and popup menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/Classes.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/win/Windows.h"

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32
};
using TShiftState = unsigned;
// (sender, shift state, x, y) and (sender, button, shift state, x, y).
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;

// The keyboard part of the shift state (Shift, Ctrl, Alt held down now).
TShiftState CurrentShiftState();

// One icon in the notification area from construction to destruction. Its tooltip starts as the
// application's title; the shell's mouse notifications become the events below; a right-button
// press opens PopupMenu, whether or not a window of the program is visible, as every desktop's
// notification area does.
class TTrayIcon : public TComponent {
 public:
  // The message number of the shell's notifications.
  static constexpr UINT kCallbackMessage = WM_USER + 1;

  // Adds the icon; throws EOutOfResources "Cannot create shell notification icon" when the
  // shell refuses.
  explicit TTrayIcon(TComponent* owner);
  ~TTrayIcon() override;

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { ApplyHint(hint); }
  // The held icon itself; loading an image into it does not reach the shell.
  TIcon* Icon() { return icon_.get(); }
  void SetIcon(TIcon* icon) { ApplyIcon(icon); }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  // Also hands the menu to a desktop that draws the icon's menu itself.
  void SetPopupMenu(TPopupMenu* menu);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMinimize;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnRestore;

  const NOTIFYICONDATA& IconData() const { return iconData_; }
  bool ClickPending() const { return clickPending_; }

 protected:
  virtual void ApplyHint(const std::string& hint);
  virtual void ApplyIcon(TIcon* icon);
  virtual void PopupAtCursor();
  virtual void Click();
  virtual void DblClick();
  virtual void RemoveIcon();
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void HandleMessage(TMessage& message);
  virtual void ModifyIcon();
  virtual void AppMinimized();
  virtual void AppRestored();

 private:
  struct Hook;
  void HandleMouse(UINT mouseMessage);
  void CopyTip(const std::string& text);

  NOTIFYICONDATA iconData_{};
  std::unique_ptr<TIcon> icon_;
  std::string hint_;
  TPopupMenu* popupMenu_ = nullptr;
  bool clickPending_ = false;
};
