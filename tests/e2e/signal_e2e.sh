#!/usr/bin/env bash
# The session's end ends the program at once, also while the alarm rings: SIGTERM (as at logout or
# shutdown) and SIGINT (Ctrl+C in a terminal) each end a ringing program within a second. The
# program rings 99 times into SDL's disk output and gets the signal once sound has been played.
#   signal_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$1

program=$(install_program "$build")
printf '[Einstellungen]\n#03=99\n' >"$program/Einstellungen.ini"
start_desktop
# SDL writes the output at the pace of real playback.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$e2e_dir/audio.raw"

# Sound, not only silence, in the first megabyte of the output (the file keeps growing while the
# audio device is open, so it is never read whole).
sound_played() {
  [ "$(head -c 1048576 "$SDL_DISKAUDIOFILE" 2>/dev/null | tr -d '\000' | head -c 1 | wc -c)" -eq 1 ]
}

for signal in TERM INT; do
  rm -f "$SDL_DISKAUDIOFILE"
  start_program "$program"
  click_in_main 218 180                       # the seconds field of the span
  xdotool key ctrl+a type 1
  click_in_main 88 114                        # Start
  wait_for "the alarm sound in the output" sound_played
  kill -"$signal" "$program_pid"
  for _ in $(seq 20); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid"
    fail "SIG$signal did not end the ringing program within a second"
  fi
  status=0
  wait "$program_pid" || status=$?
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || fail "SIG$signal: exit status $status, not $expected"
done

echo "PASS"
