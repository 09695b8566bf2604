#!/usr/bin/env bash
# The program on Wayland, through Qt's Wayland platform plugin, under Weston's headless back end
# on a private socket, with a StatusNotifierItem host on a private session bus. Weston has no
# input devices here, so the test works the controls through the program's accessibility
# interface, as a screen reader would: it types a 3-second span and presses Start; the wake
# message window appears and the alarm rings into SDL's disk audio output; the Tray button
# hides the window and the item's Activate shows it again; the menu's Exit ends the program
# with success.
#   wayland_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1
desktop_bus="$build/tests/desktop_bus"
need weston dbus-daemon
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
  { echo "FAIL: Qt's Wayland platform plugin is not installed (qt6-wayland; scripts/setup)" >&2; exit 1; }

export XDG_RUNTIME_DIR="$e2e_dir"
weston --backend=headless-backend.so --socket=zumbel-e2e --idle-time=0 --no-config \
  --log="$e2e_dir/weston.log" >/dev/null 2>&1 &
pids+=($!)
wait_for "Weston's socket" test -S "$e2e_dir/zumbel-e2e"
start_session_bus
start_bus_service a11y a11y
start_bus_service watcher watcher

program=$(install_program "$build")
printf '[Einstellungen]\n#01=1\n#11=1\n#12=Aufstehen!\n' >"$program/Einstellungen.ini"
audio="$e2e_dir/audio.raw"
# Under the sanitizers: Qt's Wayland plugin leaves some of its Wayland objects (libwayland-client
# allocations) at exit, so the leak check stays with the X11 tests and the unit tests here; every
# other check of AddressSanitizer still holds.
sanitizer=()
[ -n "${ASAN_OPTIONS:-}" ] && sanitizer=(ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0")
# The disk output writes a buffer every SDL_DISKAUDIODELAY ms, a bounded stream of silence
# while the device is open.
env "${sanitizer[@]}" WAYLAND_DISPLAY=zumbel-e2e QT_QPA_PLATFORM=wayland \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" SDL_DISKAUDIODELAY=20 \
  "$program/zumbel" >"$e2e_dir/zumbel.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

wait_for "the program on the accessibility bus" reported a11y app
app=$(reported a11y app)
title="Zumbel - ver. 1.08 beta"
# A window list that could not be read proves neither.
shows() { local list; list=$("$desktop_bus" windows "$app") && grep -qx "$1" <<<"$list"; }
hidden() { local list; list=$("$desktop_bus" windows "$app") && ! grep -qx "$1" <<<"$list"; }
wait_for "the main window" shows "$title"
wait_for "the item registers with the watcher" reported watcher item
item=$(reported watcher item)

"$desktop_bus" text "$app" "$title" "spin box" "#4" 3
"$desktop_bus" press "$app" "$title" "push button" Start
wait_for "the wake message window" shows Nachricht
# Reads at most the first 8 MB of the output: the alarm is the first sound in it.
sound_played() { [ "$(head -c 8M "$audio" | tr -d '\000' | head -c 1 | wc -c)" -eq 1 ]; }
wait_for "the alarm sound in the disk output" sound_played

"$desktop_bus" press "$app" "$title" "push button" Tray
wait_for "main window hidden by Tray" hidden "$title"
"$desktop_bus" call "$item" Activate
wait_for "main window back after Activate" shows "$title"

"$desktop_bus" press "$app" "$title" "menu item" Exit
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for "the program ends after Exit" program_ended
wait "$program_pid" || { echo "FAIL: the program ended with status $?" >&2; tail -20 "$e2e_dir/zumbel.log" >&2; exit 1; }
if grep -E 'Segmentation|Aborted|ERROR' "$e2e_dir/zumbel.log" >&2; then
  echo "FAIL: the program reported an error" >&2
  exit 1
fi
echo "PASS"
