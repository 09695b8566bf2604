// Draws Zumbel's windows into PNG files for the documentation, each with the frame its window
// manager gives it. The program starts in the given program folder (which holds the language
// files and the settings to start with) on the X display of the environment, and is driven as a
// user would drive it.
//
//   zumbel_screenshots PROGRAM_FOLDER OUTPUT_FOLDER SUFFIX [dark]
//
// With "dark" the desktop's palette is a dark one, as a dark desktop theme gives it.
#include <QApplication>
#include <QEventLoop>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <string>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "settings/Unit3.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

std::string outFolder;
std::string suffix;

// Lets the window manager place, frame and draw what was just shown.
void Settle() {
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
}

// The form as it stands on the screen, frame and all.
void Save(TForm* form, const std::string& name) {
  form->BringToFront();
  Settle();
  QWidget* window = form->Widget();
  const QRect frame = window->frameGeometry();
  const QPixmap shot =
      window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  const std::string file = outFolder + "/" + name + "-" + suffix + ".png";
  if (!shot.save(QString::fromStdString(file))) std::cerr << "cannot write " << file << "\n";
}

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x35, 0x35, 0x35);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
  dark.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
  return dark;
}

void Tick() {
  Form1->Timer1->OnTimer(Form1->Timer1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "dark")) {
    std::cerr << "usage: zumbel_screenshots PROGRAM_FOLDER OUTPUT_FOLDER SUFFIX [dark]\n";
    return 2;
  }
  QApplication app(argc, argv);
  if (argc == 5) QApplication::setPalette(DarkPalette());
  outFolder = argv[2];
  suffix = argv[3];
  platform::testing::UseRealClock();
  platform::testing::Boot(argv[1]);
  Save(Form1, "main-idle");

  Form1->se1->SetValue(1);
  Form1->se2->SetValue(30);
  Form1->Start->Click();
  // 700 s later on the real clock: the span typed while counting, which the next tick shows.
  Form1->se2->SetValue(18);
  Form1->se3->SetValue(21);
  Tick();
  Save(Form1, "main-counting");
  Form1->Stop->Click();

  Form1->opt1->Click();
  for (int page = 0; page < Form3->PageControl1->PageCount(); ++page) {
    Form3->PageControl1->SetActivePage(Form3->PageControl1->Pages(page));
    Save(Form3, "settings-" + std::to_string(page + 1));
  }
  Form3->Hide();

  Form1->se3->SetValue(1);
  Form1->Start->Click();
  Form1->se3->SetValue(0);  // all fields 0: the next tick rings
  Tick();
  Save(Form4, "wake-message");
  Form4->Button1->Click();

  Form3->CPw->Click();
  Form3->pw->SetText("geheim");
  Form3->pw->SetModified(true);  // as if typed
  Form3->Save->Click();
  Form1->se3->SetValue(30);
  Form1->Start->Click();
  Form1->Stop->Click();
  Form5->pw->SetText("geheim");
  Save(Form5, "password");

  platform::testing::Shutdown();
  return 0;
}
