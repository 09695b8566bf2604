// Colours, fonts and icons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/Windows.h"

// 0x00BBGGRR; values with the high byte 0xFF name a system colour.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clBtnFace = 0xFF00000F;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font by family name and character height in pixels. "Arial" is drawn with its metric twin
// Liberation Sans, and so is "MS Sans Serif", whose widths the layouts were drawn for.
// Every change reaches the control that owns the font at once.
class TFont {
 public:
  const std::string& Name() const { return name_; }
  int Height() const { return height_; }
  TFontStyles Style() const { return style_; }
  TColor Color() const { return color_; }

  void SetName(const std::string& name);
  void SetHeight(int pixels);
  void SetColor(TColor color);
  // Name, height, style and colour in one step.
  void Set(const std::string& name, int pixels, TFontStyles style = 0, TColor color = clWindowText);

  // Called after every change; set by the owning control.
  std::function<void()> OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = 11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
};

// An icon of one or more image sizes. Handle() names the image for the shell and stays valid
// while the icon object lives; icons that took over an image share its handle.
class TIcon {
 public:
  TIcon();
  ~TIcon();
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  // Takes over the image of another icon.
  void Assign(const TIcon& other);
  // Loads every image file of the list (Qt resource paths or files) as sizes of this icon, each
  // decoded as the format its name ends with.
  void LoadFromFiles(std::initializer_list<const char*> files);
  HICON Handle() const { return handle_; }

 private:
  HICON handle_ = nullptr;
};
