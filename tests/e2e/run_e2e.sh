#!/usr/bin/env bash
# A whole run as a person would make it, with the program installed into a fresh prefix: a
# settings file with the wake message and the sound on; type a 3-second span, click Start, see
# the countdown change, see the wake message, find the alarm in the sound output; hide the
# program with the Tray button, bring it back with a click on the icon; end it with Exit.
#   run_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1

prefix="$e2e_dir/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/lib/zumbel"
for file in zumbel deu.lng engl.lng alert.wav; do
  test -f "$program/$file" || { echo "FAIL: $file not installed beside the program" >&2; exit 1; }
done
test -x "$prefix/bin/zumbel"
grep -q "^Exec=$program/zumbel$" "$prefix/share/applications/zumbel.desktop"
for size in 16 32 48 256; do test -f "$prefix/share/icons/hicolor/${size}x${size}/apps/zumbel.png"; done

printf '[Einstellungen]\n#01=1\n#11=1\n#12=Aufstehen!\n' > "$program/Einstellungen.ini"

start_desktop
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
  ! compare -metric AE "$e2e_dir/before.png" "$e2e_dir/now.png" null: 2>/dev/null
}
sound_played() { [ -s "$SDL_DISKAUDIOFILE" ] && [ "$(tr -d '\000' < "$SDL_DISKAUDIOFILE" | head -c 1 | wc -c)" -eq 1 ]; }

click_in_main 218 180                       # the seconds field of the span
xdotool key ctrl+a type 3
click_in_main 88 114                        # Start
snapshot_display "$e2e_dir/before.png"
wait_for "the countdown changes" display_changed
wait_for "the wake message" xdotool search --onlyvisible --name '^Nachricht$'
wait_for "the alarm sound in the output" sound_played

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
