#!/usr/bin/env bash
# An armed alarm outlives the program: armed for 8 s in the real program, which is then killed
# (SIGKILL, as a crash ends it), it comes back when the program starts again and rings at its
# moment, not before. While it is armed an autostart entry would start the program with the next
# session; once it has rung, none is left.
#   restart_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1

program=$(install_program "$build")
start_desktop
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$e2e_dir/audio.raw"
entry="$XDG_CONFIG_HOME/autostart/zumbel.desktop"

sound_played() {
  [ "$(head -c 1048576 "$SDL_DISKAUDIOFILE" 2>/dev/null | tr -d '\000' | head -c 1 | wc -c)" -eq 1 ]
}

start_program "$program"
click_in_main 218 180 # the seconds field of the span
xdotool key ctrl+a type 8
click_in_main 88 114 # Start
wait_for "the alarm's state file" grep -q 'Zustand=laeuft' "$program/Wecker.ini"
due_ms=$(sed -n 's/^Ende=//p' "$program/Wecker.ini")
[ -f "$entry" ] || fail "no autostart entry while the alarm is armed"
grep -q "^Exec=\"$program/zumbel\"$" "$entry" || fail "the autostart entry starts another program: $(cat "$entry")"
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true

start_program "$program"
wait_for "the alarm sound in the output" sound_played
heard_ms=$(date +%s%3N)
# Heard after it was due: it did not ring before its moment (9 s after Start, the display's last
# second included), as the file kept it.
[ "$heard_ms" -ge "$due_ms" ] || fail "the alarm rang $((due_ms - heard_ms)) ms before its moment"
wait_for "the alarm's state file to say nothing is armed" grep -q 'Zustand=aus' "$program/Wecker.ini"
[ ! -e "$entry" ] || fail "the autostart entry outlived the alarm"

echo "PASS"
