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

# "Nástroje" > "Videopasport" (the menu's last entry but the asset register's, reached by Up twice
# from the top) > "Správa videopasportu".
open_manager_list() {
  click_at 461 31
  sleep 1
  xdotool key Up Up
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

# The list stands where it was moved: its toolbar's row at 134, its first row at 180 of the screen.
# The toolbar's "Založit" (after the browser's own menus and export): the manager dialog, the name
# and the description typed, OK.
click_at 442 134
wait_window '^Správce videopasportu$' 30
dlg=$win
sleep 1
step manager-dialog
cp "$last_shot" "$artifacts/$route-manager-dialog.png"
type_text "Podzim"
keys_to "$dlg" Tab
type_text "podzimní jízdy"
sleep 0.5
step manager-typed
keys_to "$dlg" Return
wait_gone '^Správce videopasportu$' 20
sleep 1.5
step manager-created
cp "$last_shot" "$artifacts/$route-created.png"
[ "$(table_files Podzim)" -ge 1 ] || fail "the new manager's video table is not in the database"
[ "$(table_files Podzim_OBJ)" -ge 1 ] || fail "the new manager's graphic file is not in the database"

# The new manager is the focused row: "Zrušit" asks "Zrušit správce: Podzim ?", Return confirms.
click_at 550 134
wait_window 'Potvrzení' 20
question=$win
sleep 0.5
step delete-question
cp "$last_shot" "$artifacts/$route-delete-question.png"
keys_to "$question" Return
sleep 1.5
step manager-deleted
[ "$(table_files Podzim)" -eq 0 ] || fail "the deleted manager's video table is still in the database"
[ "$(table_files Podzim_OBJ)" -eq 0 ] || fail "the deleted manager's graphic file is still in the database"

# "Jaro" (the first row) made the active manager with "Aktivní": its row gets the marker.
click_at 185 180
sleep 0.5
click_at 602 134
sleep 1.5
step manager-active
cp "$last_shot" "$artifacts/$route-active.png"
keys_to "$list" Escape
wait_gone '^Správa videopasportu$' 20
sleep 3
xdotool mousemove 300 900
sleep 1
step laps-drawn
cp "$last_shot" "$artifacts/$route-laps.png"
laps=$(lap_pixels)
echo "lap pixels with \"Jaro\" active: $laps"
[ "$laps" -gt 1000 ] || fail "the active manager's laps are not drawn ($laps coloured pixels)"

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}
# The identification mode (Ctrl+I): a click on a lap's line (the first coloured row of a column of
# the map) finds the lap with its films.
column=250
row=$(lap_row "$column" 160)
[ -n "$row" ] || fail "no lap found in the map's column $column"
echo "a lap at row $row of column $column"
keys_to "$main" ctrl+i
sleep 1
click_at "$column" "$row"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
xdotool windowsize "$ident" 900 400
sleep 1.5
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels on the lap: $found"
[ "$found" -lt 5 ] || fail "the lap under the click was not identified ($found)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

quit_program
echo "PASSED ($route)"
