#!/usr/bin/env bash
# The notification area of KDE, GNOME with the AppIndicator extension, XFCE and Sway bars: a
# StatusNotifierItem host on a private session bus, under X11. The test reads the program's
# controls through its accessibility interface.
#  1. No tray host and no watcher: the Tray button is disabled.
#  2. A watcher with a host appears: the button comes alive and the program's item registers;
#     its ToolTip, IconPixmap and Status hold; Activate shows the hidden window; the countdown
#     shows in the tooltip; the exported menu (com.canonical.dbusmenu) holds the four commands,
#     and Stop, Maximieren and Exit work from it; ContextMenu opens the program's own popup.
#  3. The watcher ends: the button is disabled again. An XEmbed tray appears: it comes alive;
#     the tray ends: it is disabled again.
#   dbus_tray_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1
desktop_bus="$build/tests/desktop_bus"
need dbus-daemon Xvfb xdotool xwininfo trayer

start_session_bus
start_x_server
start_bus_service a11y a11y
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
program=$(install_program "$build")
start_program "$program"
wait_for "the program on the accessibility bus" reported a11y app
app=$(reported a11y app)
title="Zumbel - ver. 1.08 beta"
tray_state() { "$desktop_bus" state "$app" "$title" "push button" Tray; }
shown() { "$desktop_bus" windows "$app"; }

# 1. Nowhere to hide.
wait_for_output "Tray disabled without a notification area" disabled tray_state

# 2. A StatusNotifierItem host appears.
start_bus_service watcher watcher
wait_for_output "Tray enabled once a watcher appears" enabled tray_state
wait_for "the item registers with the watcher" reported watcher item
item=$(reported watcher item)
wait_for_output "ToolTip" "$title" "$desktop_bus" tooltip "$item"
wait_for_output "Status" Active "$desktop_bus" status "$item"
icons=$("$desktop_bus" icon "$item")
[[ " $icons " == *" 32x32 "* ]] || { echo "FAIL: IconPixmap has no 32x32 picture: $icons" >&2; exit 1; }

"$desktop_bus" press "$app" "$title" "push button" Tray
wait_for "window hidden by Tray" is_unmapped "$main_window"
"$desktop_bus" call "$item" Activate
wait_for "window back after Activate (a left click)" is_mapped "$main_window"

"$desktop_bus" text "$app" "$title" "spin box" "#4" 30
"$desktop_bus" press "$app" "$title" "push button" Start
tooltip() { "$desktop_bus" tooltip "$item"; }
counting() { [[ "$(tooltip)" == "0 : 00 : 00 : 2"? ]]; }
wait_for "the countdown in the tooltip" counting
# The menu's Start reads as the button does while counting.
wait_for_output "the menu" "$(printf 'Maximieren\nPause\nStop\nExit')" "$desktop_bus" menu "$item"
"$desktop_bus" state "$app" "$title" "push button" Pause >/dev/null
"$desktop_bus" click "$item" Stop
wait_for "Stop from the menu: the button reads Start again" \
  "$desktop_bus" state "$app" "$title" "push button" Start

"$desktop_bus" press "$app" "$title" "push button" Tray
wait_for "window hidden again" is_unmapped "$main_window"
"$desktop_bus" call "$item" ContextMenu
wait_for "the popup after ContextMenu" popup_open
xdotool key Escape
"$desktop_bus" click "$item" Maximieren
wait_for "window back after Maximieren" is_mapped "$main_window"

# 3. The watcher ends, then an XEmbed tray starts.
kill "$watcher_pid"
wait_for_output "Tray disabled when the watcher ends" disabled tray_state
start_tray_host
wait_for_output "Tray enabled once an XEmbed tray appears" enabled tray_state
kill "$trayer_pid"
wait_for_output "Tray disabled when the XEmbed tray ends" disabled tray_state

"$desktop_bus" click "$item" Exit
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for "the program ends after Exit" program_ended
wait "$program_pid" || { echo "FAIL: the program ended with status $?" >&2; tail -30 "$e2e_dir/zumbel.log" >&2; exit 1; }
echo "PASS"
