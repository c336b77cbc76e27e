#!/usr/bin/env bash
# tests/desktop/launcher_link_check.sh PROGRAM DESKTOP_ENTRY
# On an X display (see with_openbox.sh): the desktop program's window carries the WM_CLASS whose
# class the menu entry names as its StartupWMClass, so that docks and task bars put the window
# under the entry's icon. The program is started under another name, as a link or a wrapper
# would, since that must not change the class.
set -euo pipefail
program=$1 entry=$2

wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || { echo "FAIL: $entry has no StartupWMClass"; exit 1; }

dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
ln -s "$program" "$dir/started-as"
BT2MAGNET_NOTICE_HOST= "$dir/started-as" >"$dir/log" 2>&1 &
pid=$!

window=
for _ in $(seq 200); do
  window=$(xdotool search --all --pid "$pid" --name '翎川BT转磁力链接工具' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended"; cat "$dir/log"; exit 1; }
  sleep 0.05
done
[ -n "$window" ] || { echo "FAIL: no window"; exit 1; }

# WM_CLASS(STRING) = "instance", "class"
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class; StartupWMClass=$wanted"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wm_class")
[ "$class" = "$wanted" ] || { echo "FAIL: window class '$class', the menu entry wants '$wanted'"; exit 1; }
echo PASS
