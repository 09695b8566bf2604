/*
 * Presents the shared media service as a control with an empty widget. open_ records whether this
 * player opened a file, so Play, Close and the destructor reach the service only then.
 */
#include "platform/forms/MPlayer.h"

#include <QWidget>

#include "platform/win/Services.h"

TMediaPlayer::TMediaPlayer(TComponent* owner) : TWinControl(owner) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  AttachWidget(new QWidget(parent ? parent->ClientWidget() : nullptr));
}

TMediaPlayer::~TMediaPlayer() {
  if (open_) platform::Services().media->Close();
}

void TMediaPlayer::Open() {
  Close();
  platform::Services().media->Open(fileName_);
  open_ = true;
}

void TMediaPlayer::Play() {
  if (open_) platform::Services().media->Play();
}

void TMediaPlayer::Close() {
  if (!open_) return;
  open_ = false;
  platform::Services().media->Close();
}
