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

// A text colour readable on the background: the colour itself when its contrast to the
// background reaches 4.5:1 (relative luminance as WCAG defines it); on a dark background a dark
// colour first turns as light as it was dark, keeping its hue; then, where the contrast still
// falls short, it is moved away from the background's lightness until it reaches 4.5:1.
QColor ReadableOn(const QColor& color, const QColor& background);

// The picture in the file, decoded as the format its name ends with; a null image when it
// cannot be read.
QImage ReadPicture(const QString& path);

}  // namespace platform
