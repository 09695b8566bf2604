// Conversions between the form library's types and Qt's. Internal to the platform.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

#include <string>

#include "platform/forms/Graphics.h"

namespace platform {

inline QString ToQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) {
  return text.toUtf8().toStdString();
}

// A colour; system colours map to the palette roles they name.
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);

// The picture in the file, decoded as the format its name ends with; a null image when it
// cannot be read.
QImage ReadPicture(const QString& path);

// The image behind an icon handle; a null icon for an unknown handle.
QIcon IconImage(HICON handle);

}  // namespace platform
