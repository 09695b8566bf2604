// Helpers that build a form from its layout table, one control a line.
#pragma once

#include <string>
#include <type_traits>

#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

struct TBounds {
  int left, top, width, height;
};

// A control of kind T in `parent` at `bounds`, with its caption and, for a windowed control,
// its place in the tab order (-1: none given).
template <class T>
T* Make(TComponent* parent, TBounds bounds, const std::string& caption = {}, int tabOrder = -1) {
  T* control = parent->Create<T>();
  control->SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
  if (!caption.empty()) control->SetCaption(caption);
  if constexpr (std::is_base_of_v<TWinControl, T>) {
    if (tabOrder >= 0) control->SetTabOrder(tabOrder);
  }
  return control;
}

// A spin edit with its range; its value starts at the lower bound unless `value` is given.
inline TSpinEdit* MakeSpin(TComponent* parent, TBounds bounds, int min, int max, int tabOrder,
                           int value = 0) {
  auto* spin = Make<TSpinEdit>(parent, bounds, {}, tabOrder);
  spin->SetMinValue(min);
  spin->SetMaxValue(max);
  spin->SetValue(value);
  return spin;
}

// The same font for several controls.
template <class... Controls>
void SetFonts(const std::string& name, int pixels, TFontStyles style, TColor color,
              Controls*... controls) {
  (controls->Font()->Set(name, pixels, style, color), ...);
}

// A menu item under a menu or another item.
inline TMenuItem* MakeItem(TComponent* parent, const std::string& caption, bool enabled = true) {
  auto* item = parent->Create<TMenuItem>();
  item->SetCaption(caption);
  item->SetEnabled(enabled);
  return item;
}
