// How long "Soundtest" takes to return for each file given: the median and the worst of a
// number of runs, through the real audio back end.
//
//   bench_sound RUNS FILE KIND [FILE KIND...]      (KIND: 1 for MP3, 2 for WAV)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "platform/testing/testing.h"
#include "platform/win/Services.h"
#include "settings/Unit3.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: bench_sound RUNS FILE KIND [FILE KIND...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  // A program folder of its own: no file left in the temporary folder changes the run.
  const TempDir folder("zumbel-bench");
  platform::testing::Boot(folder.Path());
  // The recording services stand in for everything but the sound output.
  platform::Services().media = std::move(platform::RealServices().media);

  for (int arg = 2; arg + 1 < argc; arg += 2) {
    Form3->OpenDialog1->SetFileName(argv[arg]);
    Form3->OpenDialog1->SetFilterIndex(std::atoi(argv[arg + 1]));
    Form3->extern_->SetChecked(false);
    Form3->TestClick(Form3->Test);  // opens the audio device once
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Form3->TestClick(Form3->Test);
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\t%.3f\t%.3f\n", argv[arg], times[times.size() / 2], times.back());
  }
  Form1->MediaPlayer1->Close();
  platform::testing::Shutdown();
  return 0;
}
