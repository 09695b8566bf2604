// The language loader over a language file of arbitrary bytes, applied to all six windows.
#include <cstddef>
#include <cstdint>

#include "core/Unit1.h"
#include "lang/Language.h"
#include "platform/testing/testing.h"
#include "tests/fuzz/FuzzProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  LanguageFile = BootProgramOnce() + "/engl.lng";
  WriteInput(LanguageFile, data, size);
  LoadLanguageFile();
  platform::testing::ProcessEvents();
  return 0;
}
