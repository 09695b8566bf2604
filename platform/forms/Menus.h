// Main menus, popup menus and their items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Classes.h"

class QMenu;
class QMenuBar;
class QAction;

// A menu entry; an item with items of its own opens a submenu. "&" marks the accelerator.
class TMenuItem : public TComponent {
 public:
  // The owner is the menu or the item this one belongs to.
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const std::vector<TMenuItem*>& Items() const { return items_; }

  // Runs OnClick with this item as sender, as choosing the item does.
  void Click();
  TNotifyEvent OnClick;

  QAction* Action() const { return action_; }

 private:
  friend class TMainMenu;
  friend class TPopupMenu;
  QMenu* Submenu();

  std::string caption_;
  bool enabled_ = true;
  std::vector<TMenuItem*> items_;
  QAction* action_ = nullptr;
  std::unique_ptr<QMenu> submenu_;
};

// The menu bar of a form; its top-level items are its children.
class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;
  const std::vector<TMenuItem*>& Items() const { return items_; }
  // The bar that shows the items; the form places it above its client area.
  QMenuBar* Bar() const { return bar_.get(); }

 private:
  friend class TMenuItem;
  void Add(TMenuItem* item);
  std::vector<TMenuItem*> items_;
  std::unique_ptr<QMenuBar> bar_;
};

// A menu that opens at a point of the screen.
class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  const std::vector<TMenuItem*>& Items() const { return items_; }

  // Opens the menu at the screen point and returns at once; the menu closes on a choice or a
  // click elsewhere. The window system is told that its window is a popup menu.
  void Popup(int x, int y);
  // Whether the menu is open.
  bool Showing() const;

  QMenu* Menu() const { return menu_.get(); }

 private:
  friend class TMenuItem;
  void Add(TMenuItem* item);
  std::vector<TMenuItem*> items_;
  std::unique_ptr<QMenu> menu_;
};
