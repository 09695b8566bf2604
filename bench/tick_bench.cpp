// How far the countdown's one-second ticks drift from the monotonic clock: the program counts
// down a real span with its own timer, and each tick's arrival is compared with the ideal.
//
//   bench_ticks TICKS
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 600;
  // A program folder of its own: no file left in the temporary folder changes the run.
  const TempDir folder("zumbel-bench");
  platform::testing::Boot(folder.Path());
  platform::testing::UseRealClock();

  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> arrivals;
  const TNotifyEvent tick = Form1->Timer1->OnTimer;
  Form1->Timer1->OnTimer = [&](TObject* sender) {
    arrivals.push_back(Clock::now());
    tick(sender);
    if (static_cast<int>(arrivals.size()) >= ticks) Application->Terminate();
  };
  Form1->se0->SetValue(1);
  const auto start = Clock::now();
  Form1->Start->Click();
  Application->Run();

  double worst = 0;
  for (int i = 0; i < ticks; ++i) {
    const double ideal = (i + 1) * 1000.0;
    const double actual = std::chrono::duration<double, std::milli>(arrivals[i] - start).count();
    worst = std::max(worst, std::fabs(actual - ideal));
  }
  const double drift =
      std::chrono::duration<double, std::milli>(arrivals.back() - start).count() - ticks * 1000.0;
  std::printf("%d\t%.2f\t%.2f\n", ticks, drift, worst);
  platform::testing::Shutdown();
  return 0;
}
