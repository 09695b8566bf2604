// Memory over a long run in one process: 100,000 countdown ticks, with a settings save and a
// language reload every 100 ticks (1,000 of each). Prints the heap in use (malloc's count of
// allocated bytes) after the first 1,000 ticks and every 10,000 after, and the growth from the
// first sample to the last. Run it under heaptrack for a leak report (bench/soak).
//
//   bench_soak [ticks]
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "settings/Unit3.h"

namespace {

long HeapInUse() {
  return static_cast<long>(mallinfo2().uordblks);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto folder = std::filesystem::temp_directory_path() / "zumbel-soak";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* file : {"deu.lng", "engl.lng"}) {
    std::filesystem::copy_file(std::filesystem::path(ZUMBEL_RESOURCES) / file, folder / file);
  }
  platform::testing::Boot(folder.string());

  // Two days: longer than the run, so the alarm never rings.
  Form1->se0->SetValue(2);
  Form1->Start->Click();
  long first = 0;
  std::printf("ticks\theap bytes\n");
  for (int tick = 1; tick <= ticks; ++tick) {
    Form1->Timer1->OnTimer(Form1->Timer1);
    if (tick % 100 == 0) {
      // Switch the language now and then, so that both files are loaded.
      Form3->cb->SetText(Form3->cb->Items().at((tick / 100) % 2));
      Form3->Save->Click();
      platform::testing::ProcessEvents();
    }
    if (tick == 1000 || tick % 10000 == 0) {
      const long now = HeapInUse();
      if (tick == 1000) first = now;
      std::printf("%d\t%ld\n", tick, now);
    }
  }
  const long growth = HeapInUse() - first;
  std::printf("growth after the first 1000 ticks: %ld bytes\n", growth);
  platform::testing::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
