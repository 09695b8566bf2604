#include "platform/forms/Graphics.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/forms/QtBridge.h"
#include "platform/win/Icons.h"

void TFont::SetName(const std::string& name) {
  name_ = name;
  Changed();
}

void TFont::SetHeight(int pixels) {
  height_ = pixels;
  Changed();
}

void TFont::SetColor(TColor color) {
  color_ = color;
  Changed();
}

void TFont::Set(const std::string& name, int pixels, TFontStyles style, TColor color) {
  name_ = name;
  height_ = pixels;
  style_ = style;
  color_ = color;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

TIcon::TIcon() = default;

TIcon::~TIcon() {
  platform::ReleaseIcon(handle_);
}

void TIcon::Assign(const TIcon& other) {
  if (&other == this || other.handle_ == handle_) return;
  platform::ReleaseIcon(handle_);
  handle_ = other.handle_;
  platform::AddIconUser(handle_);
}

void TIcon::LoadFromFiles(std::initializer_list<const char*> files) {
  QIcon image;
  for (const char* file : files)
    image.addPixmap(QPixmap::fromImage(platform::ReadPicture(QString::fromUtf8(file))));
  platform::ReleaseIcon(handle_);
  handle_ = platform::NewIcon(image);
}

namespace platform {

namespace {

// Decoded as the format the name ends with. Without a format the image reader asks every
// format plugin (and so loads it) whether it can read the file.
QImage DecodePicture(const QString& path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

QImage ReadPicture(const QString& path) {
  if (!path.startsWith(QLatin1String(":/"))) return DecodePicture(path);
  // The pictures built into the program never change: each is decoded once per run.
  static std::map<QString, QImage> decoded;
  const auto it = decoded.find(path);
  if (it != decoded.end()) return it->second;
  return decoded[path] = DecodePicture(path);
}

QColor ToQColor(TColor color) {
  if (color == clWindowText) return QApplication::palette().color(QPalette::WindowText);
  if (color == clBtnFace) return QApplication::palette().color(QPalette::Window);
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

namespace {

double Channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
  return 0.2126 * Channel(color.redF()) + 0.7152 * Channel(color.greenF()) +
         0.0722 * Channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Below this luminance white text stands out more than black.
constexpr double kDarkLuminance = 0.179;
constexpr double kReadableContrast = 4.5;

}  // namespace

QColor ReadableOn(const QColor& color, const QColor& background) {
  if (Contrast(color, background) >= kReadableContrast) return color;
  const bool darkBackground = Luminance(background) < kDarkLuminance;
  float hue = 0;
  float saturation = 0;
  float lightness = 0;
  color.getHslF(&hue, &saturation, &lightness);
  if (darkBackground && Luminance(color) < kDarkLuminance) lightness = 1 - lightness;
  QColor readable = QColor::fromHslF(hue, saturation, lightness);
  // White on a dark background and black on a light one reach the contrast, so at the latest
  // the last step does.
  const float step = darkBackground ? 0.01F : -0.01F;
  for (int i = 0; i < 100 && Contrast(readable, background) < kReadableContrast; ++i) {
    lightness = std::clamp(lightness + step, 0.0F, 1.0F);
    readable = QColor::fromHslF(hue, saturation, lightness);
  }
  return readable;
}

QFont ToQFont(const TFont& font) {
  // Missing families are substituted as TApplication::Initialize sets up. The substitute is
  // named at once: a family the font database lacks costs a fontconfig search of its own first.
  QFont qfont(QFont::substitute(ToQ(font.Name())));
  qfont.setPixelSize(font.Height());
  qfont.setBold((font.Style() & fsBold) != 0);
  qfont.setItalic((font.Style() & fsItalic) != 0);
  qfont.setUnderline((font.Style() & fsUnderline) != 0);
  qfont.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  return qfont;
}

}  // namespace platform
