// The real sound output over SDL2_mixer, captured with SDL's disk audio driver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/forms/Classes.h"
#include "platform/win/Services.h"
#include "tests/support/OddFiles.h"
#include "tests/support/TempDir.h"

namespace {

class Playback : public ::testing::Test {
 protected:
  // About 0.2 s of 16-bit stereo at 44.1 kHz: enough to tell sound from silence.
  static constexpr std::uintmax_t kWanted = 32 * 1024;

  static void SetUpTestSuite() {
    // Read when an audio device opens. SDL writes the output file at the pace of real playback
    // (its default delay), so it cannot outrun the test, and it truncates the file at each open.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY");
  }

  static const std::string& Output() {
    static const std::string path = Folder().File("audio.raw");
    return path;
  }
  static TempDir& Folder() {
    static TempDir dir;
    return dir;
  }

  // Plays the file on a device of its own and reports whether sound (not only silence) reached
  // the output. The device is closed before the output is read, and at most kWanted bytes are.
  static bool SoundReachesTheOutput(const std::string& file) {
    auto media = std::move(platform::RealServices().media);
    media->Open(file);
    media->Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && OutputSize() < kWanted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    media.reset();  // closes the audio device: the output stops growing
    return ReadStart(Output(), kWanted).find_first_not_of('\0') != std::string::npos;
  }

  static std::uintmax_t OutputSize() {
    std::error_code error;
    const auto size = std::filesystem::file_size(Output(), error);
    return error ? 0 : size;
  }

  // The first `limit` bytes of a file, or fewer when it is shorter.
  static std::string ReadStart(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
};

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
  const auto media = std::move(platform::RealServices().media);
  try {
    media->Open(Folder().File("missing.wav"));
    FAIL() << "no error";
  } catch (const EMCIDeviceError& error) {
    EXPECT_NE(error.Message().find("missing.wav"), std::string::npos) << error.Message();
  }
  EXPECT_THROW(media->Open(Folder().Path() + "/"), EMCIDeviceError);
  WriteFile(Folder().File("noise.wav"), "RIFF1234WAVEjunkjunkjunk");
  EXPECT_THROW(media->Open(Folder().File("noise.wav")), EMCIDeviceError);
  media->Close();
}

TEST_F(Playback, FifoOrDeviceIsRefusedWithoutWaiting) {
  const auto media = std::move(platform::RealServices().media);
  for (const OddKind kind : {OddKind::Fifo, OddKind::Device}) {
    const std::string file = Folder().File(std::string(OddKindName(kind)) + ".mp3");
    const OddFile odd(file, kind);
    try {
      media->Open(file);
      ADD_FAILURE() << "no error for the " << OddKindName(kind);
    } catch (const EMCIDeviceError& error) {
      EXPECT_EQ(error.Message(), "Couldn't open '" + file + "': not a regular file");
    }
    EXPECT_FALSE(odd.ReaderReleased());
  }
}

}  // namespace
