// The sound output over SDL2_mixer. The library is loaded with the first sound, not at program
// start: with SDL and the forty-odd libraries they pull in (decoders, a synthesizer, sound
// servers) it would double the libraries loaded at start-up. The audio device opens then too;
// the decoder is chosen by the file's extension. SDL installs no signal handlers: SIGTERM and
// SIGINT end the program at any moment, as they did before the first sound.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <QApplication>

#include <string>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Exceptions.h"
#include "platform/win/Services.h"

namespace platform {

namespace {

constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

// The functions of SDL and SDL2_mixer in use, from the library loaded at run time.
struct MixerLibrary {
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&Mix_Init) Init = nullptr;
  decltype(&Mix_Quit) Quit = nullptr;
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&Mix_PlayMusic) PlayMusic = nullptr;
  decltype(&Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&Mix_FreeMusic) FreeMusic = nullptr;
};

template <class Function>
void Find(void* library, const char* name, Function& function) {
  if (!FindFunction(library, name, function)) {
    throw EMCIDeviceError(std::string(name) + " missing in " + kMixerLibrary);
  }
}

MixerLibrary LoadMixer() {
  // Stays loaded for the rest of the run. SDL's own functions are found through the mixer,
  // which depends on it.
  void* library = ::dlopen(kMixerLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw EMCIDeviceError(::dlerror());
  MixerLibrary mixer;
  Find(library, "SDL_InitSubSystem", mixer.InitSubSystem);
  Find(library, "SDL_QuitSubSystem", mixer.QuitSubSystem);
  Find(library, "SDL_GetError", mixer.GetError);
  Find(library, "SDL_SetHint", mixer.SetHint);
  Find(library, "Mix_Init", mixer.Init);
  Find(library, "Mix_Quit", mixer.Quit);
  Find(library, "Mix_OpenAudio", mixer.OpenAudio);
  Find(library, "Mix_CloseAudio", mixer.CloseAudio);
  Find(library, "Mix_LoadMUS", mixer.LoadMUS);
  Find(library, "Mix_PlayMusic", mixer.PlayMusic);
  Find(library, "Mix_HaltMusic", mixer.HaltMusic);
  Find(library, "Mix_FreeMusic", mixer.FreeMusic);
  return mixer;
}

// The library, loaded on the first call; throws when it cannot be loaded.
const MixerLibrary& Mixer() {
  static const MixerLibrary mixer = LoadMixer();
  return mixer;
}

class SdlMedia : public Media {
 public:
  ~SdlMedia() override {
    Close();
    if (audioOpen_) {
      Mixer().CloseAudio();
      Mixer().Quit();
      Mixer().QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  void Open(const std::string& file) override {
    Close();
    // The library would wait on a FIFO and read a device without end: only regular files (or
    // what it reports missing itself) reach it.
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      throw EMCIDeviceError("Couldn't open '" + file + "': not a regular file");
    }
    OpenAudio();
    music_ = Mixer().LoadMUS(file.c_str());
    if (!music_) throw EMCIDeviceError(Mixer().GetError());
  }

  // A failure to start is not reported, as with the multimedia system's notify mode.
  void Play() override {
    if (music_) Mixer().PlayMusic(music_, 0);
  }

  void Beep() override { QApplication::beep(); }

  void Close() override {
    if (!music_) return;
    Mixer().HaltMusic();
    Mixer().FreeMusic(music_);
    music_ = nullptr;
  }

 private:
  void OpenAudio() {
    if (audioOpen_) return;
    const MixerLibrary& mixer = Mixer();
    // Audio brings up SDL's events, which would otherwise catch SIGINT and SIGTERM and turn them
    // into a quit event that nobody reads: the program could then no longer be ended that way.
    mixer.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (mixer.InitSubSystem(SDL_INIT_AUDIO) != 0) throw EMCIDeviceError(mixer.GetError());
    mixer.Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (mixer.OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
      const std::string message = mixer.GetError();
      mixer.Quit();
      mixer.QuitSubSystem(SDL_INIT_AUDIO);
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
