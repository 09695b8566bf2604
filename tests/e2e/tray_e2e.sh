#!/usr/bin/env bash
# The program in a real X session with a real tray host: it starts without the network and
# signature libraries, the icon appears, the Tray button hides the window, a left click on the
# icon brings it back, and a right click opens the tray menu, with the window shown or hidden.
#   tray_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"

start_desktop
program=$(install_program "$1")
start_program "$program"
# Qt Network and libcrypto are loaded with the first update command, not at start.
if grep -qE 'libQt6Network|libcrypto' "/proc/$program_pid/maps"; then
  fail "the network or signature libraries were loaded at start"
fi

wait_for "icon in the tray host" tray_icon_centre

click_tray_icon 3
wait_for "tray menu open after a right click with the window shown" popup_open
xdotool key Escape
popup_closed() { ! popup_open; }
wait_for "tray menu closed by Escape" popup_closed

click_in_main 233 289                       # the Tray button
wait_for "window hidden by Tray" is_unmapped "$main_window"

click_tray_icon 1
wait_for "window back after a left click" is_mapped "$main_window"

click_in_main 233 289
wait_for "window hidden again" is_unmapped "$main_window"
click_tray_icon 3
wait_for "tray menu open after a right click" popup_open

echo "PASS"
