#!/usr/bin/env bash
# The Debian package as a system-wide install: cpack builds zumbel_1.08_amd64.deb from a built
# folder; lintian, desktop-file-validate and appstreamcli find no error in it; unpacked into a
# folder owned by root, its postinst gives the wake helper its capability (and succeeds without
# setcap all the same), the helper sets and fires a wake alarm for an unprivileged user, and the
# program runs as that user with a home of its own, keeps the settings it saves in that user's
# ~/.config/zumbel, and writes nothing into the package's folders. Needs root, to hand the
# program to another user.
#   package_e2e.sh BUILD_FOLDER
source "$(dirname "$0")/desktop.sh"
build=$(cd "$1" && pwd)
need cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli runuser Xvfb xdotool \
  setcap getcap
[ "$(id -u)" -eq 0 ] || { echo "FAIL: the package test needs root, to run the program as another user" >&2; exit 1; }
user=nobody
id "$user" >/dev/null || { echo "FAIL: no user $user to run the program as" >&2; exit 1; }

# 1. Build and check the package.
(cd "$e2e_dir" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) ||
  { tail -20 "$e2e_dir/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb="$e2e_dir/zumbel_1.08_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no zumbel_1.08_amd64.deb: $(ls "$e2e_dir")" >&2; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$deb" >"$e2e_dir/lintian.log" 2>&1 ||
  { cat "$e2e_dir/lintian.log" >&2; echo "FAIL: lintian reports errors" >&2; exit 1; }
cat "$e2e_dir/lintian.log"
for package in libqt6widgets6 libcap2-bin; do
  dpkg-deb -f "$deb" Depends | grep -q "$package" ||
    { echo "FAIL: Depends lacks $package: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
done

# 2. Unpack it into a folder of root's that every user may read, as dpkg would install it.
root=$(mktemp -d)

trap 'e2e_cleanup; rm -rf "$root"' EXIT
chmod 755 "$root"
dpkg-deb -x "$deb" "$root"
for path in usr/lib/zumbel/zumbel usr/lib/zumbel/zumbel-wake usr/lib/zumbel/deu.lng usr/lib/zumbel/engl.lng \
    usr/lib/zumbel/alert.wav usr/share/applications/zumbel.desktop \
    usr/share/icons/hicolor/48x48/apps/zumbel.png usr/share/doc/zumbel/copyright; do
  [ -f "$root/$path" ] || { echo "FAIL: /$path not in the package" >&2; exit 1; }
done
[ "$(readlink -f "$root/usr/bin/zumbel")" = "$root/usr/lib/zumbel/zumbel" ] ||
  { echo "FAIL: /usr/bin/zumbel does not lead to the program" >&2; exit 1; }
desktop-file-validate "$root/usr/share/applications/zumbel.desktop"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo"
grep -q 'main-counting-en.png' "$metainfo" || { echo "FAIL: no screenshots in $metainfo" >&2; exit 1; }

# 3. The package's own postinst gives the wake helper its capability, as dpkg runs it for an
# install under $DPKG_ROOT. Without setcap it says why and succeeds all the same.
control="$e2e_dir/control"
dpkg-deb -e "$deb" "$control"
helper="$root/usr/lib/zumbel/zumbel-wake"
PATH=/nonexistent DPKG_ROOT="$root" /bin/sh "$control/postinst" configure 2>"$e2e_dir/postinst.log" ||
  { cat "$e2e_dir/postinst.log" >&2; echo "FAIL: postinst failed without setcap" >&2; exit 1; }
grep -q 'waking the computer for an alarm is off' "$e2e_dir/postinst.log" ||
  { echo "FAIL: postinst did not say that waking is off: $(cat "$e2e_dir/postinst.log")" >&2; exit 1; }
[ -z "$(getcap "$helper")" ] || { echo "FAIL: the helper has a capability without setcap" >&2; exit 1; }
DPKG_ROOT="$root" /bin/sh "$control/postinst" configure ||
  { echo "FAIL: postinst failed" >&2; exit 1; }
getcap "$helper" | grep -q 'cap_wake_alarm=ep' ||
  { echo "FAIL: postinst gave the helper no capability: $(getcap "$helper")" >&2; exit 1; }

# 4. The user sets a wake alarm two seconds ahead through the helper, and it fires.
coproc wake { exec runuser -u "$user" -- env -i "$helper"; }
pids+=("$wake_PID")
ask() {
  echo "$1" >&"${wake[1]}"
  local answer
  read -r -t 10 answer <&"${wake[0]}" || answer="(no answer)"
  [ "$answer" = "$2" ] || { echo "FAIL: the helper answered \"$answer\" to \"$1\"" >&2; exit 1; }
}
ask DISARM OK
ask "ARM $(($(date +%s) + 2))" OK
fired=
read -r -t 10 fired <&"${wake[0]}" || true
[ "$fired" = FIRED ] || { echo "FAIL: the wake alarm did not fire: \"$fired\"" >&2; exit 1; }
exec {wake[1]}>&-
wait "$wake_PID" || { echo "FAIL: the helper did not end with its input" >&2; exit 1; }
echo "The wake helper fired for $user"

find "$root" -printf '%p %s %T@ %m %u\n' | sort >"$e2e_dir/package-before"

# 5. The program as an unprivileged user with a fresh home and runtime folder.
home=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$root" "$home"' EXIT
mkdir -m 700 "$home/run"
chown -R "$user" "$home"
chmod 755 "$home"
start_x_server
runuser -u "$user" -- env -i DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  PATH=/usr/bin:/bin QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy LANG=C.UTF-8 \
  "$root/usr/bin/zumbel" >"$e2e_dir/zumbel.log" 2>&1 &
pids+=($!)
program_pid=$!
wait_for "main window" xdotool search --onlyvisible --name '^Zumbel - ver'
main_window=$(xdotool search --onlyvisible --name '^Zumbel - ver' | head -1)

click_in_main 20 -10                        # the menu "Anwendung" ...
wait_for "popup menu" popup_open
eval "$(xdotool getwindowgeometry --shell "$(open_popup)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 12)) click 1   # ... its first item, "Einstellungen"
wait_for "settings window" xdotool search --onlyvisible --name '^Einstellungen$'
settings=$(xdotool search --onlyvisible --name '^Einstellungen$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$settings")"
xdotool mousemove $((X + 135)) $((Y + 232)) click 1       # "Speichern"

saved="$home/.config/zumbel/Einstellungen.ini"
wait_for "the settings in the user's config folder" test -s "$saved"
wait_for "all eleven keys saved" grep -q '^#31=Deutsch' "$saved"
[ "$(stat -c %U "$saved")" = "$user" ] || { echo "FAIL: $saved not the user's" >&2; exit 1; }
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true

find "$root" -printf '%p %s %T@ %m %u\n' | sort >"$e2e_dir/package-after"
diff "$e2e_dir/package-before" "$e2e_dir/package-after" >&2 ||
  { echo "FAIL: the program changed the package's folders" >&2; exit 1; }
echo "PASS"
