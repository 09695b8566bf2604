// TTrayIcon is the form library's tray component: include platform/forms/TrayIcon.h.
#include "platform/forms/TrayIcon.h"
