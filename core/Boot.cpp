// The program's start-up for the tests: the main block without the message loop.
#include <cstdlib>

#include "core/Program.h"
#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "platform/win/Services.h"

namespace platform::testing {

namespace {

void EnsureQt() {
  // Without a display the tests draw offscreen.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "zumbel";
  static char* argv[] = {name, nullptr};
  static QtRuntime runtime(argc, argv);
}

}  // namespace

void Boot(const std::string& appDir) {
  EnsureQt();
  InstallRecordingServices();
  SetProgramPath(appDir + "/zumbel");
  CreateApplication();
  try {
    CreateProgram();
  } catch (const std::exception& error) {
    Application->HandleException(error);
    Application->Terminate();
    return;
  }
  Form1->Show();
}

void Shutdown() {
  DestroyApplication();
  ResetProgramState();
  SetProgramPath("");
  RestoreRealServices();
}

}  // namespace platform::testing
