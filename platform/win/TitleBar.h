// The room a window manager's title bar takes. Internal to the platform.
#pragma once

#include <QString>

namespace platform {

// The width a window needs for its title bar to show the title whole: the title in the bold
// application font (title bars commonly use the desktop's font, bold), and room for the window
// icon and four title-bar buttons (close, and minimize, maximize and a menu that some desktops
// draw whatever a window asks for) with the frame's margins, and the padding on either side of
// the title.
int TitleBarWidth(const QString& title);
// The height of such a title bar with the frame's border.
int TitleBarHeight();

}  // namespace platform
