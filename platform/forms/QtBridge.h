// Conversions between the form library's types and Qt's. Internal to the platform.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

#include <string>

#include "platform/base/QtStrings.h"
#include "platform/forms/Graphics.h"
#include "platform/win/Icons.h"

namespace platform {

// A colour; system colours map to the palette roles they name.
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);

// The picture in the file, decoded as the format its name ends with; a null image when it
// cannot be read.
QImage ReadPicture(const QString& path);

}  // namespace platform
