// Forms and the application object.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"

class QApplication;
class QTranslator;
class TMainMenu;

enum TFormBorderStyle { bsSizeable, bsSingle, bsDialog, bsToolWindow };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };

// A top-level window. Its frame has a title bar with a close box only and a fixed size; the
// client area is exactly ClientWidth x ClientHeight, with the menu bar above it.
// - The window is at least as wide as its title needs, with the client area in the middle.
// - On a screen too small for it, the window fits the screen and its client area scrolls; it
//   opens with its title bar on the screen.
// - Assistive technology sees it as a window (the main form) or a dialog, named by its caption.
// - It is a normal top-level window with a taskbar button; every form but the main one is
//   transient for the main one, and a form without an icon of its own shows the application's.
// - Show() makes it visible and brings it to the front (a minimized window is restored first);
//   OnShow runs only when it goes from hidden to visible, before it appears. On Wayland, where no
//   program may raise its own window, bringing to the front asks the compositor to activate the
//   window, nothing more.
// - The close box hides a form; closing the application's main form ends the program. Either
//   way Close asks OnCloseQuery first: a handler that answers false keeps the window as it is.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  void SetClientSize(int width, int height);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetBorderStyle(TFormBorderStyle style);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetPosition(TPosition position) { position_ = position; }
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }
  void SetIcon(const TIcon& icon);
  void SetColor(TColor color);

  bool Visible() const override;
  void SetVisible(bool visible) override;
  void Close();
  void BringToFront();
  // Marks the window as demanding the user's attention (the window manager's urgency hint) until
  // the user turns to it; nothing happens while it, or a window transient for it, is active, or
  // while it is hidden.
  void Alert();

  QWidget* ClientWidget() const override;

  TNotifyEvent OnShow;
  // Runs at every Close, from the program or the close box, before anything closes.
  TEvent<TObject*, bool&> OnCloseQuery;

 protected:
  void CaptionChanged() override;

 private:
  struct Impl;
  void PlaceOnFirstShow();
  void KeepWithTheMainForm();
  void FocusFirstControl();
  void UpdateFrameSize();
  void ScrollClientArea(bool scroll);

  std::unique_ptr<Impl> impl_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  TMainMenu* menu_ = nullptr;
  bool placed_ = false;
};

// The application: its title, icon and forms, the message loop and the standard error box.
// It owns the forms; the first form created is the main form.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Sets up the look of the controls (style, fonts, font substitutes).
  void Initialize();
  // The language of the toolkit's own texts (standard buttons, the file dialog, the edit fields'
  // context menus), as a language code such as "de": the system's translations for it are
  // loaded. "en", or a language the system has no translations for, gives the toolkit's own
  // English texts.
  void SetToolkitLanguage(const std::string& language);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  TIcon* Icon() { return &icon_; }

  template <class T>
  void CreateForm(T*& reference) {
    reference = Create<T>();
    if (!mainForm_) mainForm_ = reference;
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the message loop until Terminate.
  void Run();
  // Asks the message loop to end; Run returns after the current handler.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs every pending event and posted message.
  void ProcessMessages();

  // The standard error box: the message, captioned with the title, error icon.
  void HandleException(const std::exception& error);
  void ShowException(const std::string& message);

  // The application's own window, which stands for it on the taskbar. IsWindowVisible counts it
  // as visible while a form is visible, unless ShowWindow hid it (SW_HIDE, until SW_RESTORE or
  // SW_SHOW).
  HWND Handle() const { return handle_; }
  // Minimizing and restoring the application run these.
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  void Minimize();
  void Restore();

  // Destroys every form, the last created first.
  void DestroyForms();

 private:
  std::string title_;
  TIcon icon_;
  std::unique_ptr<QTranslator> translator_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool running_ = false;
  HWND handle_ = nullptr;
  bool windowShown_ = true;
};

// The application object; it exists between platform::CreateApplication and
// platform::DestroyApplication.
extern TApplication* Application;

namespace platform {
// The Qt application for as long as it lives; none is made when one exists already.
class QtRuntime {
 public:
  QtRuntime(int& argc, char** argv);
  ~QtRuntime();
  QtRuntime(const QtRuntime&) = delete;
  QtRuntime& operator=(const QtRuntime&) = delete;

 private:
  std::unique_ptr<QApplication> app_;
};
// Creates and destroys the application object.
void CreateApplication();
void DestroyApplication();
// Whether any form of the application is visible.
bool AnyFormVisible();
}  // namespace platform
