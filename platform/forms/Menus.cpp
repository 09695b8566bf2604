#include "platform/forms/Menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include "platform/forms/QtBridge.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  action_ = new QAction();
  QObject::connect(action_, &QAction::triggered, [this] { Click(); });
  if (auto* parent = dynamic_cast<TMenuItem*>(owner)) {
    parent->items_.push_back(this);
    parent->Submenu()->addAction(action_);
  } else if (auto* bar = dynamic_cast<TMainMenu*>(owner)) {
    bar->Add(this);
  } else if (auto* popup = dynamic_cast<TPopupMenu*>(owner)) {
    popup->Add(this);
  }
}

TMenuItem::~TMenuItem() {
  DestroyOwned();
  delete action_;
}

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  action_->setText(platform::ToQ(caption));
  if (submenu_) submenu_->setTitle(platform::ToQ(caption));
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  action_->setEnabled(enabled);
}

void TMenuItem::Click() {
  OnClick(this);
}

QMenu* TMenuItem::Submenu() {
  if (!submenu_) {
    submenu_ = std::make_unique<QMenu>(platform::ToQ(caption_));
    action_->setMenu(submenu_.get());
  }
  return submenu_.get();
}

namespace {

// A form's menu bar stays in its window, where the form's layout leaves room for it. Saying so
// for the application before the first bar exists also spares the toolkit its question for a
// desktop-wide menu on the session bus.
std::unique_ptr<QMenuBar> MakeMenuBar() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  return std::make_unique<QMenuBar>();
}

}  // namespace

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), bar_(MakeMenuBar()) {}

TMainMenu::~TMainMenu() {
  DestroyOwned();
  // The form may have taken the bar into its frame; the bar goes with the menu either way.
  bar_.reset();
}

void TMainMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  bar_->addAction(item->Action());
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  menu_->addAction(item->Action());
}

void TPopupMenu::Popup(int x, int y) {
  // Qt passes the popup-menu window type to the window system only when the attribute changes
  // while the native window exists, and loses it when the menu hides, so a menu shown on its own
  // (not from a menu bar) would be announced as a normal window from its second showing on.
  // Desktops place and animate popup menus by that type.
  menu_->winId();
  menu_->setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu, false);
  menu_->setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu, true);
  menu_->popup(QPoint(x, y));
}

bool TPopupMenu::Showing() const {
  return menu_->isVisible();
}
