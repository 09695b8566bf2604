// Icon handles: the images behind the HICON values that windows and the notification area show.
// Internal to the platform.
#pragma once

#include <QIcon>

#include "platform/win/Windows.h"

namespace platform {

// A new handle for the image, with one user.
HICON NewIcon(const QIcon& image);
// One more user of the handle; nothing for a null or unknown handle.
void AddIconUser(HICON handle);
// One user fewer; the image goes with the last one. Nothing for a null or unknown handle.
void ReleaseIcon(HICON handle);
// The image behind an icon handle; a null icon for an unknown handle.
QIcon IconImage(HICON handle);

}  // namespace platform
