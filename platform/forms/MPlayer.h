// The media player.
#pragma once

#include <string>

#include "platform/forms/Controls.h"

// Plays one sound file at a time through the system's audio.
// - Open loads FileName synchronously and closes what was open before (which cuts a sound that
//   plays); a file that cannot be opened throws EMCIDeviceError with the audio system's message.
// - Play starts from the beginning and returns at once.
// - Close stops the sound and frees it at once; nothing happens when nothing is open.
class TMediaPlayer : public TWinControl {
 public:
  explicit TMediaPlayer(TComponent* owner);
  ~TMediaPlayer() override;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  void Open();
  void Play();
  void Close();

 private:
  std::string fileName_;
  bool open_ = false;
};
