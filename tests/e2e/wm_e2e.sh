#!/usr/bin/env bash
# The program under a real window manager (openbox), as a person on a desktop would use it: the
# main window is a normal window (taskbar button, no minimize or maximize function asked for, a
# fixed size, the program's icon) and the settings window belongs to it; a tray host that starts
# after the program enables the Tray button; a window the window manager minimized comes back
# with a click on the tray icon; an alarm that rings while the user works in another program marks
# the window as demanding attention.
#   wm_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
need Xvfb openbox trayer xdotool xwininfo xprop xmessage
start_x_server
start_window_manager
program=$(install_program "$1")
export SDL_AUDIODRIVER=dummy
start_program "$program"

props() { xprop -id "$main_window" "$@"; }
wait_for "a managed main window" bash -c "xprop -id $main_window WM_STATE | grep Normal"
props _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_NORMAL$' ||
  { echo "FAIL: the main window is not a normal window: $(props _NET_WM_WINDOW_TYPE)" >&2; exit 1; }
# Motif functions: move, resize and close; neither minimize (8) nor maximize (16).
functions=$(props _MOTIF_WM_HINTS | awk -F'= ' '{ split($2, f, ", "); print f[2] }')
(( (functions & 0x18) == 0 && (functions & 0x20) != 0 )) ||
  { echo "FAIL: Motif functions $functions ask for minimize or maximize" >&2; exit 1; }
if props _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE; then
  echo "FAIL: the window manager offers to maximize: $(props _NET_WM_ALLOWED_ACTIONS)" >&2
  exit 1
fi
props _NET_WM_ICON | grep 'Icon (16 x 16)' >/dev/null || { echo "FAIL: no window icon" >&2; exit 1; }

# No tray host yet: Tray does nothing. Once one starts, Tray hides the window.
click_in_main 233 289
sleep 0.5
is_mapped "$main_window" || { echo "FAIL: Tray hid the window with no tray host" >&2; exit 1; }
start_tray_host
wait_for "icon in the late tray host" tray_icon_centre
click_in_main 233 289
wait_for "window hidden by Tray once a tray host runs" is_unmapped "$main_window"
click_tray_icon 1
wait_for "window back after a click on the icon" is_mapped "$main_window"

# Minimized by the window manager, the window comes back with a click on the tray icon. (The
# click comes well after the last one: two clicks on the icon within the double-click interval,
# 400 ms, are a double click.)
settled_geometry "$main_window" >/dev/null
sleep 0.6
xdotool windowminimize "$main_window"
wait_for "window minimized" bash -c "xprop -id $main_window WM_STATE | grep Iconic"
click_tray_icon 1
wait_for "minimized window back after a click on the icon" is_mapped "$main_window"
wait_for "window state normal again" bash -c "xprop -id $main_window WM_STATE | grep Normal"

# The settings window is transient for the main window and carries the icon.
click_in_main 20 -10                        # "Anwendung" ...
wait_for "menu" popup_open
eval "$(window_geometry "$(open_popup)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) click 1   # ... "Einstellungen"
wait_for "settings window" xdotool search --onlyvisible --name '^Einstellungen$'
settings=$(xdotool search --onlyvisible --name '^Einstellungen$' | head -1)
transient=$(xprop -id "$settings" WM_TRANSIENT_FOR | awk '{ print $NF }')
[ "$((transient))" -eq "$((main_window))" ] ||
  { echo "FAIL: the settings window is transient for $transient, not $main_window" >&2; exit 1; }
xprop -id "$settings" _NET_WM_ICON | grep 'Icon (16 x 16)' >/dev/null ||
  { echo "FAIL: the settings window has no icon" >&2; exit 1; }
xdotool key --window "$settings" Escape
wait_for "Escape closes the settings window" is_unmapped "$settings"

# The user turns to another program; the alarm that rings then marks the window as demanding
# attention.
click_in_main 218 180                       # the seconds field of the span
xdotool key ctrl+a type 3
click_in_main 88 114                        # Start
xmessage -name other -geometry +10+500 "another program" >"$e2e_dir/xmessage.log" 2>&1 &
pids+=($!)
wait_for "the other program's window" xdotool search --onlyvisible --classname other
xdotool windowactivate "$(xdotool search --onlyvisible --classname other | head -1)"
wait_for "the main window demanding attention" \
  bash -c "xprop -id $main_window _NET_WM_STATE | grep -q DEMANDS_ATTENTION"

echo "PASS"
