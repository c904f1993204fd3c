#!/usr/bin/env bash
# The shapefile and point-field imports into the active file in the running program, on the
# embedded default or on korvi-server: real key presses and mouse clicks on a virtual screen with
# a window manager. A tree is made and exported to a shapefile in the national grid, which gives
# the map's place of a screen point; GDAL's ogr2ogr writes a shapefile of a line below the tree,
# and a text file holds three points of a line above it. "Nástroje" > "Aktivní soubor" >
# "Importovat" > "grafiku ze souboru formátu Shapefile ..." brings the first onto the auxiliary
# drawing level 160, "... > bodové pole ..." joins the points of the second into a line there
# (without the points); Ctrl+Z takes the point-field import back whole and leaves the shapefile's
# line. Each step's screenshot is kept.
#
# Usage: shp_pointfield_import_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or GDAL's tools are missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert ogrinfo ogr2ogr; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=shp-pointfield-import
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

# Dark pixels (the drawing level's lines, darker than the light grey map) in a box round a place of the
# last screenshot.
dark_at() {
  pixel_text "$last_shot" -crop "30x14+$(($1 - 15))+$(($2 - 7))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 180 && $4 < 180 && $5 < 180) n++ } END { print n + 0 }'
}
# Runs a check until it holds, the screen taken again into the last step's screenshot every half
# second, for twenty seconds at most: a loaded machine draws the map late.
until_drawn() {
  for _ in $(seq 40); do
    "$@" && return 0
    sleep 0.5
    screen_shot "$last_shot" 2>/dev/null
  done
  return 1
}
# Whether the row at height $2 is dark ($1 = ge) or light ($1 = lt) beside the tree and 50 px to
# either side.
row_dark() {
  local x
  for x in $((tree_x - 50)) "$tree_x" $((tree_x + 50)); do
    [ "$(dark_at "$x" "$2")" "-$1" 3 ] || return 1
  done
}

# "Nástroje" > "Aktivní soubor" > a submenu by its height, and an item of it by its height.
active_file_item() {
  click_menu_at 460 31 1.4
  click_at 502 74
  sleep 1
  click_at 723 "$2"
  sleep 1
  step "$1-menu"
  click_at 1068 "$3"
  sleep 1
}

start_program
step login
open_level_at_town_scale
step level

tree_x=700
tree_y=560
make_tree "$tree_x" "$tree_y" "8"
xdotool mousemove 300 800
sleep 1
step tree

# --- the tree's place: exported in the national grid ---------------------------------------
click_menu_at 460 31 1.4
click_at 502 74
sleep 1
click_at 723 142
sleep 1
step export-menu
# "do souboru shapefile ...", the third item (after the application file's and DGN's).
click_at 1033 186
wait_window '^Export do souboru formátu shapefile$' 30
wizard=$win
sleep 1
keys_to "$wizard" Return
sleep 1
mkdir -p "$root/export"
click_rel "$wizard" 221 27
xdotool type --delay 30 "$root/export/strom.shp"
sleep 0.5
step export-dest
click_rel "$wizard" 333 300
wait_window 'Informace$' 60
keys_to "$win" Return
sleep 1
out=$(ogrinfo -ro -al "$root/export/strom_point.shp" 2>&1)
printf '%s\n' "$out" >"$artifacts/$route-tree.txt"
pt=$(grep -o 'POINT (-[0-9.]* -[0-9.]*)' <<<"$out" | head -n1)
[ -n "$pt" ] || fail "the exported tree has no place in the grid: $out"
# The map's Y is minus the file's easting, its X minus the northing; Y grows westwards (to the
# left on the screen) and X southwards (down).
read -r tree_y_m tree_x_m < <(awk -v p="$pt" 'BEGIN { gsub(/[POINT()]/, "", p); split(p, c, " "); printf "%.3f %.3f\n", -c[1], -c[2] }')
echo "tree at Y $tree_y_m, X $tree_x_m"

# A line 6 m south of the tree from 10 m east to 10 m west of it, by ogr2ogr (its file's easting
# and northing are minus the map's Y and X).
{
  echo "id,WKT"
  awk -v y="$tree_y_m" -v x="$tree_x_m" 'BEGIN { printf "1,\"LINESTRING (%.3f %.3f,%.3f %.3f)\"\n", -(y + 10), -(x + 6), -(y - 10), -(x + 6) }'
} >"$root/export/linie.csv"
ogr2ogr -f "ESRI Shapefile" "$root/export/shp" "$root/export/linie.csv" -lco SHPT=ARC >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the line's shapefile"
[ -f "$root/export/shp/linie.shp" ] || fail "ogr2ogr wrote no linie.shp"
# Three points 6 m north of the tree, ";" between the columns and "," as the decimal mark.
awk -v y="$tree_y_m" -v x="$tree_x_m" 'BEGIN {
  for (i = 0; i < 3; i++) { s = sprintf("B%d;%.2f;%.2f", i + 1, y + 10 - 10 * i, x - 6); gsub(/\./, ",", s); print s } }' \
  >"$root/export/body.txt"

# --- the shapefile import ------------------------------------------------------------------
# "grafiku ze souboru formátu Shapefile ...", below the complete import, its separator, the graphic
# import of an application file and the DGN import.
active_file_item shp-import 120 189
wait_window '^Import ze Shapefile do aktivního souboru$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
eval "$(xdotool getwindowgeometry --shell "$imp")"
ix=$X
iy=$Y
step shp-source
click_at $((ix + 250)) $((iy + 26))
xdotool key ctrl+a
xdotool type --delay 30 "$root/export/shp/linie.shp"
keys_to "$imp" Return
sleep 1.5
step shp-parameters
keys_to "$imp" Return
sleep 1
step shp-numbering
keys_to "$imp" Return
# The run's progress stays open with its lines: the summary, read and closed.
wait_window 'Průběh operace$' 60
sleep 2
step shp-done
close_by_keys "$win" 'Průběh operace$' Escape
sleep 1
xdotool mousemove 300 800
# The map draws anew as the wizard closes: what the import wrote shows without Ctrl+R.
sleep 2
step shp-map
# The shapefile's line 6 m (46 pixels at this scale) below the tree.
shp_y=$((tree_y + 46))
until_drawn row_dark ge "$shp_y" || fail "no line of the shapefile at $shp_y"

# --- the point-field import ----------------------------------------------------------------
# The vector layer's command on the embedded default, the greenery's own on the server.
if [ "$route" = server ]; then item_y=234; else item_y=211; fi
active_file_item points-import 120 "$item_y"
wait_window '^Import bodového pole z textového souboru$' 30
dlg=$win
xdotool windowmove "$dlg" 300 150
sleep 1
step points-dialog
# The file, ";" between the columns, level 160 found by typing its number in the open list, the
# points joined into a line without the points themselves.
click_rel "$dlg" 224 2
xdotool type --delay 30 "$root/export/body.txt"
click_rel "$dlg" 204 57
xdotool key ctrl+a
xdotool type --delay 60 ";"
click_rel "$dlg" 234 264
sleep 0.7
xdotool type --delay 150 "160"
xdotool key Return
sleep 0.5
click_rel "$dlg" 17 320
click_rel "$dlg" 17 397
sleep 0.5
step points-options
click_rel "$dlg" 257 450
wait_window 'vstupního souboru' 60
sleep 2
step points-done
close_by_keys "$win" 'vstupního souboru' Escape
sleep 0.5
close_by_keys "$dlg" '^Import bodového pole z textového souboru$' Escape
xdotool mousemove 300 800
# As the dialog closes the map draws anew, without Ctrl+R.
sleep 2
step points-map
# The joined line 6 m above the tree, and the shapefile's line below it.
pts_y=$((tree_y - 46))
until_drawn row_dark ge "$pts_y" || fail "no joined line of the point file at $pts_y"
row_dark ge "$shp_y" || fail "the shapefile's line went at $shp_y"
expect_marks "$tree_x" "$tree_y" "the tree after both imports"

# --- Ctrl+Z takes the point-field import back whole ----------------------------------------
keys_to "$main" ctrl+z
if try_window 'potvrzení$' 5; then
  step undo-question
  keys_to "$win" Return
fi
sleep 2
xdotool mousemove 300 800
keys_to "$main" ctrl+r
sleep 2
step map-after-undo
until_drawn row_dark lt "$pts_y" || fail "the joined line is still there after Ctrl+Z at $pts_y"
row_dark ge "$shp_y" || fail "Ctrl+Z took the shapefile's line too at $shp_y"
expect_marks "$tree_x" "$tree_y" "the tree after Ctrl+Z"

quit_program
echo "PASSED ($route)"
