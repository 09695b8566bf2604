// The program main block.
#include "core/Program.h"
#include "core/Unit1.h"
#include "platform/forms/Forms.h"
#include "platform/win/SingleInstance.h"

int main(int argc, char** argv) {
  platform::QtRuntime qt(argc, argv);
  // One alarm clock per user and display, so two never share the settings file by accident: a
  // second start shows the running program's main window, as the tray menu's "Maximieren" does,
  // and ends.
  const platform::SingleInstance instance("zumbel", [] {
    if (Form1) Form1->StartW->Click();
  });
  if (instance.AnotherRuns()) return 0;
  platform::CreateApplication();
  int result = 0;
  try {
    CreateProgram();
    Application->Run();
  } catch (const std::exception& error) {
    // An error while the windows are created ends the program with its message.
    Application->HandleException(error);
    result = 1;
  }
  platform::DestroyApplication();
  return result;
}
