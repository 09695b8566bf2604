// The sound output over SDL2_mixer. The audio device opens with the first sound; the decoder
// is chosen by the file's extension.
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/forms/Classes.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

class SdlMedia : public Media {
 public:
  ~SdlMedia() override {
    Close();
    if (audioOpen_) {
      Mix_CloseAudio();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  void Open(const std::string& file) override {
    Close();
    OpenAudio();
    music_ = Mix_LoadMUS(file.c_str());
    if (!music_) throw EMCIDeviceError(Mix_GetError());
  }

  // A failure to start is not reported, as with the multimedia system's notify mode.
  void Play() override {
    if (music_) Mix_PlayMusic(music_, 0);
  }

  void Close() override {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }

 private:
  void OpenAudio() {
    if (audioOpen_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw EMCIDeviceError(SDL_GetError());
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
      const std::string message = Mix_GetError();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      throw EMCIDeviceError(message);
    }
    audioOpen_ = true;
  }

  Mix_Music* music_ = nullptr;
  bool audioOpen_ = false;
};

}  // namespace

std::unique_ptr<Media> MakeSdlMedia() {
  return std::make_unique<SdlMedia>();
}

}  // namespace platform
