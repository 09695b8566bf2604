// Saves the settings again and again, switching between two sets of values, until it is
// killed. Before each save it writes one byte to its standard output, so that the test knows a
// save is under way. The crash-safety test runs it.
//
//   settings_saver PROGRAM_FOLDER
#include <unistd.h>

#include <QApplication>

#include <cstdlib>

#include "platform/testing/testing.h"
#include "settings/Unit3.h"
#include "tests/settings/SaverValues.h"

namespace {

void Apply(const SaverValues& values) {
  TForm3& f = *Form3;
  f.Sound->SetChecked(values.sound);
  f.OpenDialog1->SetFileName(values.soundFile);
  f.SCnt->SetText(values.count);
  f.extern_->SetChecked(values.external);
  f.CMsg->SetChecked(values.message);
  f.msg->SetLine(0, values.lines[0]);
  f.msg->SetLine(1, values.lines[1]);
  f.msg->SetLine(2, values.lines[2]);
  f.CPw->SetChecked(values.password);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::testing::Boot(argv[1]);
  for (bool second = true;; second = !second) {
    Apply(second ? kNewValues : kOldValues);
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
    Form3->Save->Click();
  }
}
