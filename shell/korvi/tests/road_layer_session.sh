#!/usr/bin/env bash
# The road network layer in the running program on a virtual screen with a window manager, on
# the embedded default or on korvi-server: a grid of roads 600 m apart and two city districts
# across its first lap written into the application's database before the first start; the map
# zoomed to a town's scale, where the network draws its road laps in their classes' colours with
# their labels (the map's pixels); a road lap identified by a click in the identification mode,
# shown on the road network's page; the list of road laps opened from "Nástroje" > "Silniční
# síť", a lap's comment edited in its record dialog (double click on its row) and seen again when
# the row is opened anew, with the lap's place among the city districts on the sheet before; the
# network's document store opened from the same menu; a junction's city district on its sheet; the road connection's toolbar listed in
# "Zobrazit" but not offered (no level of the greenery permits the connection); the program quit
# through its menu.
#
#   road_layer_session.sh <korvi> <korvi-server> <korvi_seed_road_layer> <folder for screenshots> embedded|server <korvi_seed_areas>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}
area_seed=${6:?area seed tool}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the road network was not written"
  # Two city districts across the road 35's first lap (from Y 666 500 to 667 100 at X 1 080 000):
  # "Jih" holds its first 200 m, "Sever" the other 400 m; written as ogr2ogr writes WKT.
  mkdir -p "$root/csv"
  cat >"$root/csv/District.csv" <<'CSV'
WKT,number,name
"POLYGON ((1079900 666400,1080100 666400,1080100 666700,1079900 666700,1079900 666400))",1,Jih
"POLYGON ((1079900 666700,1080100 666700,1080100 667200,1079900 667200,1079900 666700))",2,Sever
CSV
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$area_seed" "$1" "$root/csv" >"$root/areas.txt" 2>&1 ||
    fail "the city districts were not written: $(cat "$root/areas.txt")"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=road_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# In the map window's left part (the tool windows stand on its right): coloured pixels (the road
# laps' lines; the map's background is grey) and near-black ones (their labels).
lap_pixels() {
  pixel_count "$last_shot" 900x650+20+160 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
label_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 70 && g < 70 && b < 70'
}
# The first coloured row of the map in column X from row Y0 on (a road lap's line), empty when
# none within 600 rows.
lap_row() {
  screen_shot "$root/lap-row.png"
  pixel_text "$root/lap-row.png" -crop "1x600+$1+$2" +repage |
    awk -F'[(),]' '/^[0-9]/ { r = $3; g = $4; b = $5; if (r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40) { print $2 + '"$2"'; exit } }'
}

# A double click at a point of a dialog given from its geometry, as click_rel clicks.
double_click_rel() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pointer_off $((X + $2)) $((Y + $3))
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat 2 --delay 80 1
  sleep 0.5
}

start_program
zoom_to_town_scale
# Three steps out (to about 1:4 000): a road of each direction with its labels in view.
for _ in 1 2 3; do
  xdotool key --clearmodifiers ctrl+minus
  sleep 1.5
done
xdotool mousemove 300 900
sleep 2
step drawn
cp "$last_shot" "$artifacts/$route-network.png"
laps=$(lap_pixels)
labels=$(label_pixels)
echo "road lap pixels: $laps, label pixels: $labels"
[ "$laps" -gt 1000 ] || fail "the road network is not drawn ($laps coloured pixels)"
[ "$labels" -gt 50 ] || fail "the road laps' labels are not drawn ($labels dark pixels)"

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}

# The identification mode (Ctrl+I): a click far from every road finds nothing; a click on a road
# lap's line (the first coloured row of a column of the map) finds the lap and its road.
column=250
row=$(lap_row "$column" 160)
[ -n "$row" ] || fail "no road lap found in the map's column $column"
echo "a road lap at row $row of column $column"
keys_to "$main" ctrl+i
sleep 1
empty_row=$((row > 400 ? row - 120 : row + 120))
click_at "$column" "$empty_row"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
xdotool windowsize "$ident" 900 400
sleep 1.5
step ident-empty
empty=$(nothing_text "$ident")
click_at "$column" "$row"
sleep 2
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels: $empty away from the roads, $found on the lap"
[ "$empty" -gt 30 ] || fail "a click away from the roads does not say that nothing was identified ($empty)"
[ "$found" -lt 5 ] || fail "the road lap under the click was not identified ($found)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# "Nástroje" > "Silniční síť" (the menu's third entry from the end, above "Videopasport" and
# "Majetková evidence", reached by Up three times from the top) > "Úseky ...": the list of the
# road laps.
click_menu_at 461 31 1.4
xdotool key Up Up Up
sleep 0.7
step tools-menu
xdotool key Right
sleep 0.7
xdotool key Down
sleep 0.5
step road-menu
cp "$last_shot" "$artifacts/$route-road-menu.png"
xdotool key Return
wait_window '^Seznam úseků silniční sítě$' 30
lap_list=$win
xdotool windowmove "$lap_list" 100 120
xdotool windowsize "$lap_list" 1000 600
sleep 2
eval "$(xdotool getwindowgeometry --shell "$lap_list")"
echo "the lap list at $X,$Y, ${WIDTH}x$HEIGHT"
step lap-list
cp "$last_shot" "$artifacts/$route-lap-list.png"

# A double click on the first row (the road 35 from its first junction) opens its record for
# editing; its sheet "Poznámky" (the fifth) takes a comment, and OK writes it.
double_click_rel "$lap_list" 72 51
wait_window '^Úseky silniční sítě$' 30
lap_dlg=$win
sleep 1
keys_to "$lap_dlg" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1
eval "$(xdotool getwindowgeometry --shell "$lap_dlg")"
echo "the lap's dialog at $X,$Y, ${WIDTH}x$HEIGHT"
step lap-comment-sheet
# Dark pixels (the comment's text) in the comment field of the lap's dialog, from its geometry.
comment_text() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 420x60+$((X + 20))+$((Y + 22)) 'r < 100 && g < 100 && b < 100'
}
before=$(comment_text "$lap_dlg")
click_rel "$lap_dlg" 238 145
type_text "opraveno v relaci"
sleep 1
step lap-comment-typed
typed=$(comment_text "$lap_dlg")
echo "comment pixels: $before before, $typed typed"
[ "$typed" -gt 30 ] || fail "the comment was not typed into the lap's dialog ($typed dark pixels)"
click_rel "$lap_dlg" 341 297
wait_gone '^Úseky silniční sítě$' 20

# The same row opened again shows the comment as the table keeps it.
sleep 1
double_click_rel "$lap_list" 72 51
wait_window '^Úseky silniční sítě$' 30
lap_dlg=$win
sleep 1
keys_to "$lap_dlg" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1
step lap-comment-kept
cp "$last_shot" "$artifacts/$route-lap-comment-kept.png"
kept=$(comment_text "$lap_dlg")
echo "comment pixels after reopening: $kept"
[ "$before" -lt 5 ] || fail "the lap had a comment before the edit ($before dark pixels)"
[ "$kept" -gt 30 ] || fail "the lap's comment was not kept ($kept dark pixels)"
# The sheet before it, "Umístění": the lap's place among the map's city districts, cadastral
# areas and areas of influence, written once the sheet is shown: under "Městské části:" its
# second line names the district holding the longer part ("Sever - 400 m").
keys_to "$lap_dlg" ctrl+shift+Tab
sleep 1.5
step lap-place
cp "$last_shot" "$artifacts/$route-lap-place.png"
place=$(comment_text "$lap_dlg")
district_line() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 130x12+$((X + 22))+$((Y + 39)) 'r < 100 && g < 100 && b < 100'
}
district=$(district_line "$lap_dlg")
echo "place sheet pixels: $place, on its second line (the first district): $district"
[ "$place" -gt 30 ] || fail "the lap's sheet \"Umístění\" shows nothing ($place dark pixels)"
[ "$district" -gt 20 ] || fail "the lap's sheet \"Umístění\" names no city district ($district dark pixels)"
keys_to "$lap_dlg" Escape
wait_gone '^Úseky silniční sítě$' 20
keys_to "$lap_list" Escape
wait_gone '^Seznam úseků silniční sítě$' 20

# "Nástroje" > "Silniční síť" (Up three times) > "Dokumentace ..." (its fourth
# command): the network's document store, editable (module 29 is on).
click_menu_at 461 31 1.4
xdotool key Up Up Up
sleep 0.7
xdotool key Right
sleep 0.7
xdotool key Down Down Down
sleep 0.5
step documents-menu
cp "$last_shot" "$artifacts/$route-documents-menu.png"
xdotool key Return
wait_window '^Editace úložiště dokumentace' 30
store=$win
sleep 2
step documents-store
cp "$last_shot" "$artifacts/$route-documents-store.png"
keys_to "$store" Escape
wait_gone '^Editace úložiště dokumentace' 20

# "Nástroje" > "Silniční síť" (Up three times) > "Uzly ...": the first junction (at the first lap's
# start, in "Jih") opened by a double click; its third sheet "Umístění" names the district the
# point lies in.
click_menu_at 461 31 1.4
xdotool key Up Up Up
sleep 0.7
xdotool key Right
sleep 0.7
xdotool key Down Down
sleep 0.5
xdotool key Return
wait_window '^Uzly silniční sítě$' 30
junction_list=$win
xdotool windowmove "$junction_list" 100 120
xdotool windowsize "$junction_list" 1000 600
sleep 2
step junction-list
double_click_rel "$junction_list" 72 51
wait_window '^Uzel silniční sítě$' 30
junction_dlg=$win
sleep 1
keys_to "$junction_dlg" ctrl+Tab ctrl+Tab
sleep 1.5
step junction-place
cp "$last_shot" "$artifacts/$route-junction-place.png"
district=$(district_line "$junction_dlg")
echo "the junction's district line: $district dark pixels"
[ "$district" -gt 10 ] || fail "the junction's sheet \"Umístění\" names no city district ($district dark pixels)"
keys_to "$junction_dlg" Escape
wait_gone '^Uzel silniční sítě$' 20
keys_to "$junction_list" Escape
wait_gone '^Uzly silniční sítě$' 20

# "Zobrazit" lists the toolbars: the road connection's toolbar is there, but no level of the
# greenery permits connecting an object to a road lap, so its entry is not offered (grey), while
# the street connection's entry just above it is (the mode the objects' command starts).
click_menu_at 645 31 1.4
step view-menu
cp "$last_shot" "$artifacts/$route-view-menu.png"
street_entry=$(pixel_count "$last_shot" 170x16+642+660 'r < 90 && g < 90 && b < 90')
road_entry=$(pixel_count "$last_shot" 170x16+642+682 'r < 90 && g < 90 && b < 90')
road_grey=$(pixel_count "$last_shot" 170x16+642+682 'r > 120 && r < 200 && g > 120 && g < 200 && b > 120 && b < 200')
echo "toolbar entries: street connection $street_entry dark pixels, road connection $road_entry dark and $road_grey grey"
[ "$street_entry" -gt 40 ] || fail "the street connection's toolbar is not offered in \"Zobrazit\" ($street_entry)"
[ "$road_entry" -lt 5 ] || fail "the road connection's toolbar is offered though no level permits it ($road_entry)"
[ "$road_grey" -gt 40 ] || fail "the road connection's toolbar is not listed in \"Zobrazit\" ($road_grey)"
xdotool key Escape
sleep 0.5

quit_program
echo "PASSED ($route)"
