// The main of every test program: a headless Qt application, then the tests.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace {

// The offscreen platform cannot raise windows; it says so every time. Everything else is shown.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
  qt_message_output(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietOffscreenNotes);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The settings a test saves never reach the user's own home, and nothing from there is read:
  // the program has a home and a settings folder of its own.
  const TempDir home;
  const TempDir config;
  ::setenv("HOME", home.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
