// The toolkit's floor: a bare Qt Widgets window of the main window's size (312 x 340) with two
// labels in Liberation Sans, the family of the main window's title and display. bench/run starts
// it beside Zumbel, so what Zumbel costs above it is the program's own.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace {

QFont LiberationSans(int pixels, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Qt floor"));
  window.setFixedSize(312, 340);
  QLabel title(QStringLiteral("Zumbel"), &window);
  title.setFont(LiberationSans(24, true));
  title.move(107, 8);
  QLabel display(QStringLiteral("000 : 00 : 00 : 00"), &window);
  display.setFont(LiberationSans(32, false));
  display.move(32, 70);
  window.show();
  return QApplication::exec();
}
