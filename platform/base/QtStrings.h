// Texts between std::string (UTF-8) and Qt's QString. Internal to the platform.
#pragma once

#include <QString>

#include <string>

namespace platform {

inline QString ToQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQ(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace platform
