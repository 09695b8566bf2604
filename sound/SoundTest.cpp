// Playing the alarm sound once: MP3 and WAV through the main window's media player, every other
// kind (and every kind when the user asks for it) through the desktop's associated application.
// A sound that cannot be played throws EMCIDeviceError, so that the alarm can ring with another.
#include "core/Unit1.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "settings/Unit3.h"

namespace {

// Hands the file to its application, if it is there to read: the desktop reports nothing back,
// so a file that is plainly missing or unreadable is refused here, as the media player refuses it.
void HandOver(const std::string& file) {
  std::string reason;
  if (!platform::OpenRegularFile(file, true, &reason).Valid()) {
    throw EMCIDeviceError("Couldn't open '" + file + "': " + reason);
  }
  ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_HIDE);
}

}  // namespace

void TForm3::TestClick(TObject* /*Sender*/) {
  const std::string file = OpenDialog1->FileName();
  if (extern_->Checked()) {
    HandOver(file);
    return;
  }
  switch (OpenDialog1->FilterIndex()) {
    case 3:  // "*.ogg"
    case 4:  // "*.pls (Playlist)"
      HandOver(file);
      return;
    case 1:  // "*.mp3"
    case 2:  // "*.wav"
      Form1->MediaPlayer1->SetFileName(file);
      Form1->MediaPlayer1->Open();
      Form1->MediaPlayer1->Play();
      return;
    default:
      throw EMCIDeviceError("Couldn't open '" + file + "': unknown kind of sound file (" +
                            IntToStr(OpenDialog1->FilterIndex()) + ")");
  }
}
