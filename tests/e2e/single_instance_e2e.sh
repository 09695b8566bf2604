#!/usr/bin/env bash
# One program per user and display: a second start while Zumbel runs shows the running
# program's hidden main window and ends at once; a socket left by a killed program does not
# stand in the way of the next start; a start lock held elsewhere delays a start by a bounded
# time only; another display gets a program of its own.
#   single_instance_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
need Xvfb xdotool xwininfo trayer
start_desktop
program=$(install_program "$1")
start_program "$program"
first_pid=$program_pid
wait_for "icon in the tray host" tray_icon_centre

click_in_main 233 289                       # Tray
wait_for "window hidden by Tray" is_unmapped "$main_window"

# The second start ends by itself, with success, and the first one shows its window.
XDG_RUNTIME_DIR="$e2e_dir" QT_QPA_PLATFORM=xcb timeout 10 "$program/zumbel" >"$e2e_dir/second.log" 2>&1 ||
  { echo "FAIL: the second start did not end by itself with success" >&2; exit 1; }
wait_for "the running program's window shown by the second start" is_mapped "$main_window"
[ "$(xdotool search --name '^Zumbel - ver' | wc -l)" -eq 1 ] ||
  { echo "FAIL: a second main window exists" >&2; exit 1; }
kill -0 "$first_pid"

# A program killed outright leaves its socket; the next start takes over.
kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null || true
socket=$(find "$e2e_dir" -maxdepth 1 -type s -name 'zumbel-*')
[ -n "$socket" ] || { echo "FAIL: no socket in the runtime folder" >&2; exit 1; }
start_program "$program"
kill -0 "$program_pid"
test -S "$socket"
# A third start reaches the program that took over, and ends.
wait_for "icon of the new program in the tray host" tray_icon_centre
click_in_main 233 289                       # Tray
wait_for "window hidden by Tray" is_unmapped "$main_window"
XDG_RUNTIME_DIR="$e2e_dir" QT_QPA_PLATFORM=xcb timeout 10 "$program/zumbel" >"$e2e_dir/third.log" 2>&1 ||
  { echo "FAIL: the third start did not end by itself with success" >&2; exit 1; }
wait_for "the new program's window shown by the third start" is_mapped "$main_window"
kill -0 "$program_pid"
# A start that finds the start lock held (another start is looking at this moment) waits a
# bounded time, then runs on its own and says why; it does not hang.
exec 5>>"$socket.lock"
flock 5
XDG_RUNTIME_DIR="$e2e_dir" QT_QPA_PLATFORM=xcb "$program/zumbel" >"$e2e_dir/locked.log" 2>&1 &
locked_pid=$!
pids+=("$locked_pid")
wait_for "the start behind a held lock says why it runs alone" grep -q "cannot lock" "$e2e_dir/locked.log"
kill "$locked_pid"
wait "$locked_pid" 2>/dev/null || true
exec 5>&-
# Another display, another program.
exec 4<> "$e2e_dir/display2"
Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp -noreset >"$e2e_dir/xvfb2.log" 2>&1 &
pids+=($!)
wait_for "second X server" test -s "$e2e_dir/display2"
DISPLAY=":$(head -1 "$e2e_dir/display2")" XDG_RUNTIME_DIR="$e2e_dir" QT_QPA_PLATFORM=xcb \
  "$program/zumbel" >"$e2e_dir/other-display.log" 2>&1 &
pids+=($!)
other_pid=$!
wait_for "a program of its own on the other display" \
  env DISPLAY=":$(head -1 "$e2e_dir/display2")" xdotool search --onlyvisible --name '^Zumbel - ver'
kill -0 "$other_pid"
echo "PASS"
