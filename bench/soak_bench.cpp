// Memory over a long run in one process: 100,000 countdown ticks, with a settings save and a
// language reload every 100 ticks (1,000 of each). Prints the heap in use (malloc's count of
// allocated bytes, mapped blocks included) after the first 1,000 ticks and every 10,000 after, and
// the growth from the first sample to the last. bench/soak runs it under valgrind, which also
// reports what was lost.
//
//   bench_soak [ticks]
#include <malloc.h>
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define HAVE_VALGRIND 1
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "settings/Unit3.h"
#include "tests/support/TempFolder.h"

namespace {

// Bytes in use on the heap. Under valgrind, whose allocator malloc cannot see, its leak check
// counts every block still allocated; otherwise malloc's counts: small blocks from the heap and
// large ones mapped on their own.
long HeapInUse() {
#if defined(HAVE_VALGRIND)
  if (RUNNING_ON_VALGRIND) {
    unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
    VALGRIND_DO_QUICK_LEAK_CHECK;
    VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
    return static_cast<long>(leaked + dubious + reachable + suppressed);
  }
#endif
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 100000;
  // A program folder of its own: no file left in the temporary folder changes the run.
  const TempDir folder("zumbel-bench");
  for (const char* file : {"deu.lng", "engl.lng"}) {
    std::filesystem::copy_file(std::filesystem::path(ZUMBEL_RESOURCES) / file, folder.File(file));
  }
  platform::testing::Boot(folder.Path());
  // The services the program runs with, not the recording ones, whose records would grow.
  platform::testing::RestoreRealServices();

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
  return 0;
}
