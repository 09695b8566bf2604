# Shared by the end-to-end tests: a private X server with a tray host, the program installed in
# a folder of its own, and helpers that wait for what a person would see.
# Needs: Xvfb, trayer, xdotool, xwininfo and xprop (x11-utils), dbus-daemon, compare
# (ImageMagick).

set -euo pipefail

e2e_dir=$(mktemp -d)
pids=()
# The programs under test read and write no settings of the user's own.
export XDG_CONFIG_HOME="$e2e_dir/config"

# The script's own error output, for helpers whose output wait_for hides.
exec {e2e_stderr}>&2

# Ends the test with the message, wherever it is called from.
fail() {
  echo "FAIL: $*" >&"$e2e_stderr"
  exit 1
}

e2e_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$e2e_dir"
}
trap e2e_cleanup EXIT

# Repeats a command until it succeeds; fails the test after about thirty seconds.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 600); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  echo "FAIL: $what" >&2
  for log in "$e2e_dir"/*.log; do
    [ -s "$log" ] && { echo "--- ${log##*/}" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Starts Xvfb on a free display and a tray host docked at the top right corner.
start_desktop() {
  start_x_server
  start_tray_host
}

# Xvfb on a free display. The server must not reset when its last client leaves: a client
# connecting during the reset is turned away.
start_x_server() {
  exec 3<> "$e2e_dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$e2e_dir/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for "X server" test -s "$e2e_dir/display"
  export DISPLAY=":$(head -1 "$e2e_dir/display")"
  wait_for "X server answers" xwininfo -root
}

# An XEmbed tray host docked at the top right corner.
start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 64 --heighttype pixel --height 24 \
    >"$e2e_dir/trayer.log" 2>&1 &
  trayer_pid=$!
  pids+=("$trayer_pid")
  wait_for "tray host" xdotool search --class trayer
}

# Starts a private session bus and exports its address, so that the program and the test's own
# services meet there and nowhere else.
start_session_bus() {
  need dbus-daemon
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$e2e_dir/bus" \
    --print-address=1 >"$e2e_dir/bus.address" 2>"$e2e_dir/dbus.log" &
  pids+=($!)
  wait_for "session bus" test -s "$e2e_dir/bus.address"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$e2e_dir/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Fails the test, saying so, when a tool it needs is missing.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup)" >&2; exit 1; }
  done
}

# Runs desktop_bus (BUILD/tests/desktop_bus) as a service with its output in NAME.log; waits
# until it serves.
start_bus_service() {
  local name=$1
  shift
  "$desktop_bus" "$@" >"$e2e_dir/$name.log" 2>&1 &
  pids+=($!)
  eval "${name}_pid=$!"
  wait_for "$name on the session bus" grep -q '^ready$' "$e2e_dir/$name.log"
}

# The last NAME that the service wrote as "WORD NAME" into its log.
reported() { awk -v word="$2" '$1 == word { name = $2 } END { if (name) print name; else exit 1 }' "$e2e_dir/$1.log"; }

# Waits until the command prints exactly the expected text; fails after about thirty seconds.
wait_for_output() {
  local what=$1 expected=$2 last=""
  shift 2
  for _ in $(seq 600); do
    last=$("$@" 2>&1 | head -c 300) || true
    [ "$last" = "$expected" ] && return 0
    sleep 0.05
  done
  echo "FAIL: $what: expected \"$expected\", last \"$last\"" >&2
  exit 1
}

# Copies the program with its files into a folder of its own; prints the folder.
install_program() {
  local build=$1
  local folder="$e2e_dir/program"
  mkdir -p "$folder"
  cp "$build/zumbel" "$build/zumbel-network.so" "$build/deu.lng" "$build/engl.lng" \
    "$build/alert.wav" "$folder/"
  echo "$folder"
}

# Starts the program as a desktop does, with every signal at its default action (a script's
# background job would ignore SIGINT); waits for its main window.
start_program() {
  local folder=$1
  XDG_RUNTIME_DIR="$e2e_dir" QT_QPA_PLATFORM=xcb env --default-signal "$folder/zumbel" \
    >"$e2e_dir/zumbel.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  wait_for "main window" xdotool search --onlyvisible --name '^Zumbel - ver'
  main_window=$(xdotool search --onlyvisible --name '^Zumbel - ver' | head -1)
}

is_mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
is_unmapped() { ! is_mapped "$1"; }

# A window's place on the screen and size as X, Y, WIDTH, HEIGHT (the window itself, inside any
# frame a window manager gives it).
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "X=" $4 } /Absolute upper-left Y/ {
    print "Y=" $4 } /^  Width/ { print "WIDTH=" $2 } /^  Height/ { print "HEIGHT=" $2 }'
}

# The window's geometry once it stays put for a tenth of a second: a window manager may map a
# window at one place and move it right after.
settled_geometry() {
  local last="" now
  for _ in $(seq 100); do
    now=$(window_geometry "$1")
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
    sleep 0.1
  done
  echo "$now"
}

# Clicks at a point of the main window's client area (below its menu bar).
click_in_main() {
  local x=$1 y=$2 button=${3:-1}
  eval "$(settled_geometry "$main_window")"
  xdotool mousemove $((X + x)) $((Y + HEIGHT - 322 + y)) click "$button"
}

# Starts openbox, a window manager with frames, minimize and the EWMH window properties.
start_window_manager() {
  need openbox
  openbox --sm-disable >"$e2e_dir/openbox.log" 2>&1 &
  pids+=($!)
  wait_for "window manager" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
}

# The centre of the program's icon in the tray host, as "x y". The whole tree is read: awk
# leaving early would cut xwininfo off, and the pipe would fail.
tray_icon_centre() {
  xwininfo -root -tree | awk '/"zumbel": \("zumbel" "zumbel"\)/ && /22x22/ && !found {
    split($NF, at, "+"); print at[2] + 11, at[3] + 11; found = 1 }
    END { exit !found }'
}

click_tray_icon() {
  local button=${1:-1}
  wait_for "tray icon" tray_icon_centre
  read -r tx ty < <(tray_icon_centre)
  xdotool mousemove "$tx" "$ty" click "$button"
}

# The open menu of the program: a mapped top-level window of its own that is announced as a
# popup or drop-down menu. (A tooltip is an override-redirect window of the program too, and the
# tray icon one until the tray host embeds it.)
open_popup() {
  local id
  for id in $(xwininfo -root -children | awk '/\("zumbel" "zumbel"\)/ {print $1}'); do
    is_mapped "$id" || continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -Eq '_NET_WM_WINDOW_TYPE_(POPUP|DROPDOWN)_MENU' ||
      continue
    echo "$id"
    return 0
  done
  return 1
}
popup_open() { open_popup >/dev/null; }

# Whether two pictures differ: true when they do, false when they are the same. A comparison
# that fails (a picture missing or unreadable) ends the test: it tells nothing about the pictures.
images_differ() {
  local status=0
  compare -metric AE "$1" "$2" null: 2>"$e2e_dir/compare.out" || status=$?
  case $status in
    0) return 1 ;;
    1) return 0 ;;
    *) fail "compare $1 $2: $(cat "$e2e_dir/compare.out")" ;;
  esac
}

# Chooses the last item of the open popup menu.
click_last_popup_item() {
  wait_for "popup menu" popup_open
  local menu
  menu=$(open_popup) || fail "the popup menu closed before its item could be chosen"
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 10)) click 1
}
