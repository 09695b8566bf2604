// Playing the alarm sound once: MP3 and WAV through the main window's media player, every other
// kind (and every kind when the user asks for it) through the desktop's associated application.
#include "core/Unit1.h"
#include "settings/Unit3.h"

namespace {

void HandOver(const std::string& file) {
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
      return;
  }
}
