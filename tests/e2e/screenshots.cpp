// Renders Zumbel's windows into PNG files for the documentation: the program starts in a
// program folder of its own and each window is drawn as the user sees it.
//
//   zumbel_screenshots PROGRAM_FOLDER OUTPUT_FOLDER SUFFIX
//
// PROGRAM_FOLDER holds the language files and the settings file to start with.
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <iostream>
#include <string>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

namespace {

void Save(TForm* form, const std::string& file) {
  QApplication::processEvents();
  if (!form->Widget()->grab().save(QString::fromStdString(file))) {
    std::cerr << "cannot write " << file << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zumbel_screenshots PROGRAM_FOLDER OUTPUT_FOLDER SUFFIX\n";
    return 2;
  }
  QApplication app(argc, argv);
  const std::string out = std::string(argv[2]) + "/";
  const std::string suffix = argv[3];
  platform::testing::Boot(argv[1]);

  Save(Form1, out + "main-idle-" + suffix + ".png");
  Form1->se2->SetValue(25);
  Form1->Start->Click();
  for (int i = 0; i < 3; ++i)
    Form1->Timer1Timer(Form1->Timer1);
  Save(Form1, out + "main-counting-" + suffix + ".png");

  Form3->Show();
  for (int page = 0; page < Form3->PageControl1->PageCount(); ++page) {
    Form3->PageControl1->SetActivePage(Form3->PageControl1->Pages(page));
    Save(Form3, out + "settings-" + std::to_string(page + 1) + "-" + suffix + ".png");
  }
  Form3->Hide();

  Form4->Show();
  Form4->msg1->SetCaption(Form3->msg->Lines().empty() ? "" : Form3->msg->Lines()[0]);
  Save(Form4, out + "wake-message-" + suffix + ".png");
  Form5->Show();
  Form5->pw->SetText("geheim");
  Save(Form5, out + "password-" + suffix + ".png");

  platform::testing::Shutdown();
  return 0;
}
