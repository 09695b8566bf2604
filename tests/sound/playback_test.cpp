// The real sound output over SDL2_mixer, captured with SDL's disk audio driver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/forms/Classes.h"
#include "platform/win/Services.h"
#include "tests/support/TempDir.h"

namespace {

class Playback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must be set before the audio device opens for the first time in this process.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    media_ = std::move(platform::RealServices().media);
  }
  static void TearDownTestSuite() { media_.reset(); }

  static const std::string& Output() {
    static const std::string path = Folder().File("audio.raw");
    return path;
  }
  static TempDir& Folder() {
    static TempDir dir;
    return dir;
  }

  // Plays the file and reports whether sound (not only silence) reached the output.
  static bool SoundReachesTheOutput(const std::string& file) {
    const auto before =
        std::filesystem::exists(Output()) ? std::filesystem::file_size(Output()) : 0;
    media_->Open(file);
    media_->Play();
    // The audio thread writes as fast as it can; wait until a second of 16-bit stereo is out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           std::filesystem::file_size(Output()) < before + 44100 * 4) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    media_->Close();
    const std::string written = ReadFile(Output()).substr(before);
    return written.find_first_not_of('\0') != std::string::npos;
  }

  static std::unique_ptr<platform::Media> media_;
};

std::unique_ptr<platform::Media> Playback::media_;

TEST_F(Playback, ShippedAlertWavIsPlayed) {
  EXPECT_TRUE(SoundReachesTheOutput(std::string(ZUMBEL_RESOURCES) + "/alert.wav"));
}

TEST_F(Playback, Mp3IsPlayed) {
  const std::string mp3 = Folder().File("tone.mp3");
  const std::string command = "sox -q -n -r 44100 -c 2 " + mp3 + " synth 1 sine 660";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(SoundReachesTheOutput(mp3));
}

TEST_F(Playback, FilesThatCannotBeOpenedGiveTheAudioLibrarysMessage) {
  try {
    media_->Open(Folder().File("missing.wav"));
    FAIL() << "no error";
  } catch (const EMCIDeviceError& error) {
    EXPECT_NE(error.Message().find("missing.wav"), std::string::npos) << error.Message();
  }
  EXPECT_THROW(media_->Open(Folder().Path() + "/"), EMCIDeviceError);
  WriteFile(Folder().File("noise.wav"), "RIFF1234WAVEjunkjunkjunk");
  EXPECT_THROW(media_->Open(Folder().File("noise.wav")), EMCIDeviceError);
  media_->Close();
}

}  // namespace
