// The program main block.
#include "core/Program.h"
#include "platform/forms/Forms.h"

int main(int argc, char** argv) {
  platform::QtRuntime qt(argc, argv);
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
