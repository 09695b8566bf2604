# Shared by bench/run and bench/ab: a fresh home and session bus for every program start, medians,
# and the CPU time of programs that take turns. Needs tests/e2e/desktop.sh sourced first.

# Sets `session` to the env assignments of a new home with a session bus of its own.
new_session() {
  local home
  home=$(mktemp -d -p "$e2e_dir" home.XXXXXX)
  mkdir -m 700 "$home/run"
  session=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run")
  env "${session[@]}" dbus-daemon --session --nofork --print-address >"$home/bus" 2>/dev/null &
  bus_pid=$!
  pids+=("$bus_pid")
  wait_for "session bus" test -s "$home/bus"
  session+=(DBUS_SESSION_BUS_ADDRESS="$(head -1 "$home/bus")")
}
end_session() {
  kill "$bus_pid" 2>/dev/null || true
  wait "$bus_pid" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

# utime + stime of a process in nanoseconds, summed over all its threads, from the scheduler's
# exact count rather than the 10 ms clock ticks of /proc/PID/stat. (/proc/PID/schedstat alone is
# the first thread.) A thread that ends within a window takes its time with it; the programs
# measured here keep theirs for their whole run. Printed as a float: an X server's count passes
# 2^31 within minutes.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }

# The programs (process ids) run from the start; they take turns of cpu_window seconds, the others
# stopped (SIGSTOP), until each has had cpu_seconds. Each turn begins with a second that is not
# counted, for the catching up after the stop. Prints, for each program in order, the CPU
# milliseconds per minute of the program and of the X server (xvfb_pid) in its turns.
measure_cpu_in_turns() {
  local turns pid p0 x0 t0 p1 x1 t1
  local -A own=() xs=() secs=()
  turns=$(((cpu_seconds + cpu_window - 1) / cpu_window))
  kill -STOP "$@"
  for ((turn = 0; turn < turns; turn++)); do
    for pid in "$@"; do
      kill -CONT "$pid"
      sleep 1
      p0=$(cpu_ns "$pid") x0=$(cpu_ns "$xvfb_pid") t0=$(date +%s.%N)
      sleep "$cpu_window"
      p1=$(cpu_ns "$pid") x1=$(cpu_ns "$xvfb_pid") t1=$(date +%s.%N)
      kill -STOP "$pid"
      own[$pid]=$((${own[$pid]:-0} + p1 - p0))
      xs[$pid]=$((${xs[$pid]:-0} + x1 - x0))
      secs[$pid]=$(awk -v s="${secs[$pid]:-0}" -v a="$t0" -v b="$t1" 'BEGIN { print s + b - a }')
    done
  done
  kill -CONT "$@"
  for pid in "$@"; do
    awk -v p="${own[$pid]}" -v x="${xs[$pid]}" -v t="${secs[$pid]}" \
      'BEGIN { f = 60 / t / 1e6; printf "%.1f %.1f ", p * f, x * f }'
  done
  echo
}

# Starts the program of folder $1 (with env assignments $2...) in a new session and types a span
# of 2 hours into its window, ready for Start (click_in_main 88 114); sets `zumbel_pid` and
# `main_window`.
start_two_hours() {
  local folder=$1
  shift
  forget_alarm "$folder"
  new_session
  env "${session[@]}" "$@" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$folder/zumbel" \
    >/dev/null 2>&1 &
  zumbel_pid=$!
  pids+=("$zumbel_pid")
  wait_for "Zumbel's window" xdotool search --onlyvisible --pid "$zumbel_pid" --name '^Zumbel - ver'
  main_window=$(xdotool search --onlyvisible --pid "$zumbel_pid" --name '^Zumbel - ver' | head -1)
  click_in_main 122 180 # the hours field of the span
  xdotool key ctrl+a type 2
}

# An alarm that a program killed while counting left in its folder would come back with the next
# start of that folder and count there.
forget_alarm() { rm -f "$1/Wecker.ini"; }

# How often the threads of a process were scheduled to run during the given seconds (the third
# field of each thread's schedstat), summed over the threads that lived through the whole time and
# those started meanwhile. A program that sleeps until something happens scores 0.
wakeups_during() {
  local pid=$1 seconds=$2 before
  before=$(for t in /proc/"$pid"/task/*; do echo "${t##*/} $(awk '{ print $3 }' "$t/schedstat")"; done)
  sleep "$seconds"
  for t in /proc/"$pid"/task/*; do echo "${t##*/} $(awk '{ print $3 }' "$t/schedstat")"; done |
    awk -v before="$before" 'BEGIN { n = split(before, b, "\n"); for (i = 1; i <= n; i++) {
        split(b[i], f, " "); start[f[1]] = f[2] } }
      { s += $2 - ($1 in start ? start[$1] : 0) } END { print s + 0 }'
}
