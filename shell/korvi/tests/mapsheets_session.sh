#!/usr/bin/env bash
# The map-sheet grid in the running program on a virtual screen with a window manager: a table of
# base sheets written into the local data folder before the first start, the grid drawn over the
# country's view, switched off and on again in the tool window "Zobrazení a identifikace" with
# real clicks and the layer's branch opened there, a sheet identified by a click; the grid's steps
# judged by the map's pixels (its lines are blue), the program quit through its menu.
#
#   mapsheets_session.sh <korvi> <korvi_seed_mapsheets> <folder for screenshots>
set -uo pipefail

program=${1:?program}
seed=${2:?seed tool}
artifacts=${3:?folder for screenshots}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
root=$(mktemp -d /tmp/korvi-mapsheets-XXXXXX)
mkdir -p "$root/bin" "$root/data/korvi" "$root/config" "$root/run" "$root/state" "$artifacts"
chmod 700 "$root/run" "$root/data/korvi"
rm -f "$artifacts"/mapsheets-*.png
ln "$program" "$root/bin/korvi" 2>/dev/null || cp "$program" "$root/bin/korvi"
cp "$(dirname "$program")/korvi.asc" "$root/bin/korvi.asc"
stderr_file="$root/stderr.txt"
run_env=(HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run"
         XDG_STATE_HOME="$root/state")

xvfb_pid=""
wm_pid=""
korvi_pid=""
step_no=0
failed=""

cleanup() {
  [ -n "$korvi_pid" ] && kill -KILL "$korvi_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -z "$failed" ]; then
    rm -rf "$root"
  else
    rm -f "$root/bin/korvi"
    echo "The session's folder is kept: $root"
  fi
}
trap cleanup EXIT

shot_file=""
shot() {
  step_no=$((step_no + 1))
  shot_file=$(printf '%s/mapsheets-%02d-%s.png' "$artifacts" "$step_no" "$1")
  echo "[${SECONDS} s] $1"
  import -window root "$shot_file" 2>/dev/null
}

fail() {
  failed=1
  echo "FAILED: $*"
  shot failure
  echo "--- program's error output"
  cat "$stderr_file"
  echo "--- program's log (last lines)"
  tail -n 40 "$root/bin/korvi.log" 2>/dev/null | iconv -f CP1250 -t UTF-8 2>/dev/null
  exit 1
}

# The grid's pixels in the map window's left part (the tool windows stand on its right): blue
# clearly above red.
grid_pixels() {
  convert "$shot_file" -crop 900x650+20+160 +repage -fx '(b-r>0.35)?1:0' -format '%[fx:round(mean*w*h)]' info:
}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=window_kit.sh
. "$here/window_kit.sh"

# 20 by 16 base sheets over the country's view.
env "${run_env[@]}" "$seed" "$root/data/korvi" 425 920 20 16 || fail "the table of base sheets was not written"

start_screen 1600x1000x24
(
  cd "$root/bin" || exit 1
  exec env "${run_env[@]}" QT_QPA_PLATFORM=xcb ./korvi
) >"$root/stdout.txt" 2>"$stderr_file" &
korvi_pid=$!

wait_window '^Korvi$' 120
main=$win
wait_window 'Potvrzení$' 60
while [ -n "$win" ]; do
  keys_to "$win" Return
  sleep 1
  try_window 'Potvrzení$' 5 || win=""
done
wait_window '^Novinky$' 60
keys_to "$win" Escape
wait_gone '^Novinky$'
wait_window '^Zobrazení a identifikace$' 30
tree=$win
xdotool windowmove "$tree" 1250 600
sleep 2

shot grid
drawn=$(grid_pixels)
echo "grid pixels: $drawn"
[ "$drawn" -gt 5000 ] || fail "the grid is not drawn ($drawn pixels)"

# The identification mode (Ctrl+I) and a click inside a sheet: the window lists the sheets of the
# identifiable kinds under "Mapové listy", with the base sheet's page. (Before the switches below:
# the tree takes the identification off with the drawing.)
keys_to "$main" ctrl+i
sleep 1
click_at 500 500
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 700 400
sleep 1
click_in "$ident" 40 60
sleep 1
shot identified
# The mode ends and its window goes: its blue selection would count as grid below.
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# The layer's drawing switch: the first box of its row.
click_in "$tree" 55 44
sleep 2
shot grid-off
off=$(grid_pixels)
[ "$off" -eq 0 ] || fail "the grid is still drawn when switched off ($off pixels)"
click_in "$tree" 55 44
sleep 2
shot grid-on
on=$(grid_pixels)
[ "$on" -eq "$drawn" ] || fail "the grid switched on again differs ($on pixels, $drawn before)"

# The layer's branch: its six kinds and the base sheets' label.
click_in "$tree" 35 44
sleep 1
shot branch

keys_to "$main" alt+s Up Return
if ! try_window 'Potvrzení' 10; then
  keys_to "$main" Escape Escape alt+s Up Return
  wait_window 'Potvrzení'
fi
keys_to "$win" Return
rc=""
for _ in $(seq 120); do
  if ! kill -0 "$korvi_pid" 2>/dev/null; then
    wait "$korvi_pid"
    rc=$?
    break
  fi
  sleep 0.5
done
[ -n "$rc" ] || fail "the program did not end within a minute of \"Konec\""
[ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
korvi_pid=""
echo "PASSED"
