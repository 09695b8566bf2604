#include "platform/forms/Controls.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/forms/QtBridge.h"

TControl::TControl(TComponent* owner)
    : TComponent(owner), parent_(dynamic_cast<TWinControl*>(owner)) {
  if (parent_) font_ = *parent_->Font();
  font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  // Children were destroyed first (they were created later), so the widget has no control
  // below it any more; Qt deletes what is left of its own children.
  DestroyOwned();
  delete widget_;
}

QRect TControl::WidgetRect(int left, int top, int width, int height) {
  // X11 holds places and sizes in 16 bits; Qt's rectangles overflow near the int limits.
  constexpr int kLow = -32768;
  constexpr int kHigh = 32767;
  return QRect(std::clamp(left, kLow, kHigh), std::clamp(top, kLow, kHigh),
               std::clamp(width, 0, kHigh), std::clamp(height, 0, kHigh));
}

namespace {

// The character of a key press as OnKeyPress reports it; 0 for keys it does not report.
char KeyChar(const QKeyEvent& event) {
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
  if (event.key() == Qt::Key_Escape) return 27;
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return 13;
  const QString text = event.text();
  if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() > 0x7e) return 0;
  return static_cast<char>(text[0].unicode());
}

// Hands the key presses that reach a windowed control to its OnKeyPress.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QWidget* widget, TWinControl* control) : QObject(widget), control_(control) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !control_->OnKeyPress) return false;
    char key = KeyChar(*static_cast<QKeyEvent*>(event));
    if (key == 0) return false;
    control_->OnKeyPress(control_, key);
    return key == 0;
  }

 private:
  TWinControl* control_;
};

}  // namespace

void TControl::AttachWidget(QWidget* widget) {
  widget_ = widget;
  if (auto* windowed = dynamic_cast<TWinControl*>(this)) {
    widget_->installEventFilter(new KeyPressFilter(widget_, windowed));
  }
  QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
  widget_->setGeometry(WidgetRect(left_, top_, width_, height_));
  widget_->setEnabled(enabled_);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (widget_) widget_->setGeometry(WidgetRect(left, top, width, height));
}

void TControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  CaptionChanged();
}

bool TControl::Visible() const {
  return widget_ && !widget_->isHidden();
}

void TControl::SetVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  if (widget_) widget_->setToolTip(platform::ToQ(hint));
}

void TControl::SetAccessibleName(const std::string& name) {
  accessibleName_ = name;
  if (widget_) widget_->setAccessibleName(platform::ToQ(name));
}

void TControl::SetAccessibleDescription(const std::string& description) {
  if (widget_) widget_->setAccessibleDescription(platform::ToQ(description));
}

void TControl::SetCursor(TCursor cursor) {
  if (!widget_) return;
  widget_->setCursor(cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TControl::BringToFront() {
  if (widget_) widget_->raise();
}

void TControl::Click() {
  OnClick(this);
}

void TControl::RunLater(std::function<void()> handler) {
  if (!widget_) return;
  QTimer::singleShot(0, widget_, [handler = std::move(handler)] { platform::Dispatch(handler); });
}

void TControl::FontChanged() {
  if (!widget_) return;
  widget_->setFont(platform::ToQFont(font_));
  // The system's text colour is the palette's own for each kind of text; a colour of the
  // layout's is kept where it stands out on the background it is drawn on, and made readable
  // where it does not (a dark desktop).
  const QPalette inherited =
      widget_->parentWidget() ? widget_->parentWidget()->palette() : QApplication::palette(widget_);
  QPalette palette = widget_->palette();
  const QColor color = platform::ToQColor(font_.Color());
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> kinds[] = {
      {QPalette::WindowText, QPalette::Window},
      {QPalette::Text, QPalette::Base},
      {QPalette::ButtonText, QPalette::Button}};
  for (const auto& [text, background] : kinds) {
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, text,
                       font_.Color() == clWindowText
                           ? inherited.color(group, text)
                           : platform::ReadableOn(color, palette.color(group, background)));
    }
  }
  widget_->setPalette(palette);
}

void TWinControl::SetTabStop(bool stop) {
  const bool becomesStop = stop && !tabStop_;
  tabStop_ = stop;
  if (!Widget()) return;
  if (!stop) {
    Widget()->setFocusPolicy(Qt::NoFocus);
    return;
  }
  if (Widget()->focusPolicy() == Qt::NoFocus) Widget()->setFocusPolicy(Qt::StrongFocus);
  if (!becomesStop) return;
  TWinControl* root = this;
  while (root->Parent())
    root = root->Parent();
  platform::ApplyTabOrder(root);
}

void TWinControl::SetFocus() {
  if (Widget()) Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
  return Widget() && Widget()->hasFocus();
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TWinControl*>(Components(i))) list.push_back(control);
  }
  std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return list;
}

namespace platform {

namespace {

void CollectTabStops(const TWinControl* parent, std::vector<QWidget*>& chain) {
  for (TWinControl* control : parent->TabList()) {
    QWidget* widget = control->Widget();
    if (!widget) continue;
    // A composite widget takes the focus through its focus proxy (the editor of a spin box, the
    // tab bar of a page control).
    QWidget* target = widget->focusProxy() ? widget->focusProxy() : widget;
    if (control->TabStop() && target->focusPolicy() != Qt::NoFocus) chain.push_back(target);
    CollectTabStops(control, chain);
  }
}

}  // namespace

void ApplyTabOrder(TWinControl* root) {
  std::vector<QWidget*> chain;
  CollectTabStops(root, chain);
  for (std::size_t i = 1; i < chain.size(); ++i)
    QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace platform
