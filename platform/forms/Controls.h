// Controls: the common properties of everything drawn on a form.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Classes.h"
#include "platform/forms/Graphics.h"

class QRect;
class QWidget;
class TWinControl;

enum TCursor { crDefault, crHandPoint };

// A control drawn in its parent's client area at a place in pixels. Its Qt widget is owned by
// the control and destroyed with it.
class TControl : public TComponent {
 public:
  // The owner is the parent control (a form or a container).
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // Whether the control itself is set visible (a hidden parent does not change it).
  virtual bool Visible() const;
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  TFont* Font() { return &font_; }

  // The tooltip.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);

  void SetCursor(TCursor cursor);

  // What assistive technology (a screen reader) says for the control: its name, and a longer
  // description where one helps. Without a name of its own a control is announced by its
  // caption, as the toolkit finds it.
  const std::string& AccessibleName() const { return accessibleName_; }
  virtual void SetAccessibleName(const std::string& name);
  void SetAccessibleDescription(const std::string& description);

  // Puts the control above its siblings.
  void BringToFront();

  TNotifyEvent OnClick;

  // Runs OnClick with this control as sender, as a click of the user does.
  virtual void Click();
  // Runs the handler (as an event handler, platform::Dispatch) once the event loop has finished
  // what it does now, a window being shown for one; never once the control is gone.
  void RunLater(std::function<void()> handler);

  // The widget that draws this control (platform internals and tests that need Qt).
  QWidget* Widget() const { return widget_; }

 protected:
  // Takes ownership of the control's widget; places, fonts and enables it.
  void AttachWidget(QWidget* widget);
  // The widget's rectangle for a place and size: cut to what the window system holds (16-bit
  // places, sizes from 0), whatever the control was given.
  static QRect WidgetRect(int left, int top, int width, int height);
  virtual void CaptionChanged() {}
  virtual void FontChanged();

 private:
  TWinControl* parent_ = nullptr;
  QWidget* widget_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string caption_;
  std::string hint_;
  std::string accessibleName_;
  bool enabled_ = true;
  TFont font_;
};

// A control that can hold other controls and take the keyboard focus in its tab order.
class TWinControl : public TControl {
 public:
  using TControl::TControl;

  // A character typed while the control has the keyboard focus, or, for a form, while a control
  // on it has and does not use it: printable characters as themselves, Enter as 13, Escape as
  // 27. A handler that sets the character to 0 swallows it.
  TEvent<TObject*, char&> OnKeyPress;

  // Position among the parent's windowed controls when tabbing.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  // Whether Tab stops at the control. A control that becomes a tab stop while its window shows
  // takes its place in the window's tab order at once.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop);

  void SetFocus();
  bool Focused() const;

  // The widget children are placed in.
  virtual QWidget* ClientWidget() const { return Widget(); }

  // The windowed children in tab order.
  std::vector<TWinControl*> TabList() const;

 private:
  int tabOrder_ = 0;
  bool tabStop_ = true;
};

namespace platform {
// Chains the Qt focus order of every control below `root` in the order of TabList, depth first.
void ApplyTabOrder(TWinControl* root);
}  // namespace platform
