// Whether the alarm keeps its moment when the window is held busy: a real span counts down with
// the program's own timer, the GUI thread is blocked for three seconds in the middle (as a long
// ringing sequence or a slow disk would), and the moment the alarm rings is compared with the
// moment it is due (the tick after the one that shows nothing left).
//
//   bench_busy SECONDS BUSY_SECONDS
// prints: SECONDS  BUSY_SECONDS  RING_OFFSET_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int busy = argc > 2 ? std::atoi(argv[2]) : 3;
  // A program folder of its own: no file left in the temporary folder changes the run.
  const TempDir folder("zumbel-bench");
  platform::testing::Boot(folder.Path());
  platform::testing::UseRealClock();

  using Clock = std::chrono::steady_clock;
  int ticks = 0;
  Clock::time_point rang{};
  const TNotifyEvent tick = Form1->Timer1->OnTimer;
  Form1->Timer1->OnTimer = [&](TObject* sender) {
    if (++ticks == seconds / 2) std::this_thread::sleep_for(std::chrono::seconds(busy));
    tick(sender);
    if (!Form1->Timer1->Enabled()) {
      rang = Clock::now();
      Application->Terminate();
    }
  };
  Form1->se3->SetValue(seconds);
  const auto start = Clock::now();
  Form1->Start->Click();
  Application->Run();

  const auto due = start + std::chrono::seconds(seconds + 1);
  const double offset = std::chrono::duration<double, std::milli>(rang - due).count();
  std::printf("%d\t%d\t%.2f\n", seconds, busy, offset);
  platform::testing::Shutdown();
  return 0;
}
