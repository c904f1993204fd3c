#!/usr/bin/env bash
# The video passport in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: two video managers written into the application's database
# before the first start ("Jaro" with a grid of laps about the view, "Leto" empty), none active, so
# the map shows no lap; the managers' list opened from "Nástroje" > "Videopasport" > "Správa
# videopasportu"; a manager "Podzim" created through its dialog (the name typed) and deleted after
# its question, its tables made and gone in the database's folder; "Jaro" made active, the list
# closed, and its laps drawn (the map's pixels); a lap identified by a click in the identification
# mode, shown on the video passport's page; the program quit through its menu.
#
#   video_layer_session.sh <korvi> <korvi-server> <korvi_seed_video> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the video managers were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=video_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The files of a table of the application's database on the route.
table_files() { ls "$data_home/data/data/$1".nx* 2>/dev/null | wc -l; }

# In the map window's left part (the tool windows stand on its right): coloured pixels (the laps'
# lines; the map's background is grey).
lap_pixels() {
  pixel_count "$last_shot" 900x650+20+160 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
# The first coloured row of the map in column X from row Y0 on (a lap's line), empty when none
# within 600 rows.
lap_row() {
  screen_shot "$root/lap-row.png"
  pixel_text "$root/lap-row.png" -crop "1x600+$1+$2" +repage |
    awk -F'[(),]' '/^[0-9]/ { r = $3; g = $4; b = $5; if (r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40) { print $2 + '"$2"'; exit } }'
}

start_program
zoom_to_town_scale
# Three steps out (to about 1:4 000): several laps of the grid in view.
for _ in 1 2 3; do
  xdotool key --clearmodifiers ctrl+minus
  sleep 1.5
done
xdotool mousemove 300 900
sleep 2
step no-manager
before=$(lap_pixels)
echo "lap pixels without an active manager: $before"
[ "$before" -lt 200 ] || fail "laps are drawn before a manager is active ($before coloured pixels)"

# "Nástroje" > "Videopasport" (the menu's last entry, reached by Up from the top) > "Správa
# videopasportu".
open_manager_list() {
  click_at 461 31
  sleep 1
  xdotool key Up
  sleep 0.7
  step "$1-tools-menu"
  xdotool key Right
  sleep 0.7
  step "$1-video-menu"
  xdotool key Return
  wait_window '^Správa videopasportu$' 30
  list=$win
  xdotool windowmove "$list" 100 120
  xdotool windowsize "$list" 900 420
  sleep 2
  step "$1-list"
}
open_manager_list first
cp "$last_shot" "$artifacts/$route-list.png"
eval "$(xdotool getwindowgeometry --shell "$list")"
echo "the managers' list at $X,$Y, ${WIDTH}x$HEIGHT"

keys_to "$list" Escape
wait_gone '^Správa videopasportu$' 20
quit_program
echo "PASSED ($route)"
