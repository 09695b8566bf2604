#include "platform/win/TitleBar.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

namespace platform {

namespace {

QFontMetrics TitleMetrics() {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font);
}

// A title-bar button: a square as tall as the title's line with a margin.
int ButtonSize(const QFontMetrics& metrics) {
  return metrics.height() + 8;
}

constexpr int kFrameMargins = 16;

}  // namespace

int TitleBarWidth(const QString& title) {
  const QFontMetrics metrics = TitleMetrics();
  // Two buttons' room more pads the title on both sides, as window managers do.
  return metrics.horizontalAdvance(title) + 7 * ButtonSize(metrics) + kFrameMargins;
}

int TitleBarHeight() {
  return ButtonSize(TitleMetrics()) + kFrameMargins / 2;
}

}  // namespace platform
