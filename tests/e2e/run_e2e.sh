#!/usr/bin/env bash
# A whole run as a person would make it, with the program installed into a fresh prefix: a
# settings file with the wake message and the sound on, the chosen sound file gone; type a
# 3-second span, click Start, see the countdown change, see the wake message and the desktop
# notification, find the built-in alarm in the sound output and the error about the missing file; hide the program with the Tray button, bring it back with a click
# on the icon; end it with Exit. A screen reader's view over AT-SPI (on the private bus) finds
# the countdown named as one time.
#   run_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1

prefix="$e2e_dir/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/lib/zumbel"
for file in zumbel zumbel-network.so deu.lng engl.lng alert.wav; do
  test -f "$program/$file" || { echo "FAIL: $file not installed beside the program" >&2; exit 1; }
done
test -x "$prefix/bin/zumbel"
grep -q "^Exec=$program/zumbel$" "$prefix/share/applications/zumbel.desktop"
for size in 16 32 48 256; do test -f "$prefix/share/icons/hicolor/${size}x${size}/apps/zumbel.png"; done

printf '[Einstellungen]\n#01=1\n#02=%s\n#11=1\n#12=Aufstehen!\n' "$e2e_dir/gone.wav" \
  > "$program/Einstellungen.ini"

start_desktop
start_session_bus
"$build/tests/notification_server" "$e2e_dir/notifications.log" >"$e2e_dir/notify.log" 2>&1 &
pids+=($!)
wait_for "notification service" grep -q ready "$e2e_dir/notify.log"
# The accessibility bus of the session, and the program speaking on it.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$e2e_dir/atspi.log" 2>&1 &
pids+=($!)
wait_for "accessibility bus" dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# SDL writes the output at the pace of real playback; the program ends within seconds.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$e2e_dir/audio.raw"
start_program "$prefix/bin"
wait_for "icon in the tray host" tray_icon_centre

# The display, as shown: client area 27,45, 258 x 49.
snapshot_display() {
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  import -window root -crop "258x49+$((X + 27))+$((Y + HEIGHT - 322 + 45))" "$1"
}
display_changed() {
  snapshot_display "$e2e_dir/now.png"
  images_differ "$e2e_dir/before.png" "$e2e_dir/now.png"
}
# Sound, not only silence, in the first megabyte of the output (the file keeps growing while the
# audio device is open, so it is never read whole).
sound_played() {
  [ "$(head -c 1048576 "$SDL_DISKAUDIOFILE" 2>/dev/null | tr -d '\000' | head -c 1 | wc -c)" -eq 1 ]
}
error_box() { xdotool search --onlyvisible --name '^Zumbel$' | head -1; }

click_in_main 218 180                       # the seconds field of the span
xdotool key ctrl+a type 3
click_in_main 88 114                        # Start
snapshot_display "$e2e_dir/before.png"
wait_for "the countdown changes" display_changed
wait_for "the countdown's name over AT-SPI" /usr/bin/python3 "$(dirname "$0")/atspi_find.py" \
  '^[0-9]+ Tage?, [0-9]+:[0-9]{2}:[0-9]{2}$'
wait_for "the wake message" xdotool search --onlyvisible --name '^Nachricht$'
wait_for "the desktop notification" grep -q $'^Zumbel\tAufstehen!\t2\tstop\t1$' "$e2e_dir/notifications.log"
wait_for "the built-in alarm sound in the output" sound_played
wait_for "the error about the missing sound file" error_box
xdotool keydown --window "$(error_box)" Return   # the box closes on the press
# Let the key go: a key held down repeats, and two repeats of Return in the tray or main menu
# would choose its first item.
xdotool keyup Return
wait_for "the error box closed" bash -c '! xdotool search --onlyvisible --name "^Zumbel$"'
xdotool keyup Return                         # a key left held down repeats into the next window

click_in_main 233 289                       # Tray
wait_for "window hidden by Tray" is_unmapped "$main_window"
click_tray_icon 1
wait_for "window back after a click on the icon" is_mapped "$main_window"

click_in_main 20 -10                        # the menu "Anwendung" ...
click_last_popup_item                       # ... and its last item, "Exit"
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for "the program ends" program_ended
wait_for "the icon leaves the tray" bash -c '! xwininfo -root -tree | grep -q "(\"zumbel\" \"zumbel\")  22x22"'

echo "PASS"
