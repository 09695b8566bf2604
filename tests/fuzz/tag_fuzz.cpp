// The sound page's track information over a sound file of arbitrary bytes: the tag block is
// read from its last 128 bytes and shown in the labels.
#include <cstddef>
#include <cstdint>

#include "core/Unit1.h"
#include "settings/Unit3.h"
#include "tests/fuzz/FuzzProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file = BootProgramOnce() + "/track.mp3";
  WriteInput(file, data, size);
  Form3->OpenDialog1->SetFileName(file);
  Form3->OpenDialog1->SetFilterIndex(1);
  Form1->DType(nullptr);
  return 0;
}
