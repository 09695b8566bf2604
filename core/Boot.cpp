// The program's start-up for the tests: the main block without the message loop.
#include <cstdlib>

#include "core/Program.h"
#include "core/Unit1.h"
#include "core/Unit2.h"
#include "lang/Language.h"
#include "platform/testing/testing.h"
#include "platform/win/Services.h"
#include "settings/Unit3.h"
#include "update/Unit6.h"
#include "update/Update.h"
#include "wake/Password.h"
#include "wake/Unit4.h"
#include "wake/Unit5.h"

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

// Forgets every global of the program, as before the first start.
void ResetProgramState() {
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  Form4 = nullptr;
  Form5 = nullptr;
  Form6 = nullptr;
  AppDir.clear();
  LanguageFile.clear();
  LocalTimeSnapshot = SYSTEMTIME{};
  RemainingSeconds = 0;
  ProgressStep = 0;
  ResetTextTable();
  ResetKeptButtonTexts();
  ResetPassword();
  ResetUpdateState();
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
