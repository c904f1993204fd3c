#!/usr/bin/env bash
# The thematic area layers in the running program on a virtual screen with a window manager, on
# the embedded default or on korvi-server: a small fixture town (a pond and a brook, a wood and a
# park, the territory's outline, three cadastral areas with names, two city districts and an area
# of influence) turned by ogr2ogr into WKT CSV and written into the application's database before the first start;
# the map zoomed to the town, where the water and the green areas are drawn filled and labelled and the cadastral
# borders and two city districts' borders drawn, judged by the map's pixels; the cadastral areas'
# names switched on in the tool window "Zobrazení a identifikace" (the labels' pixels appear) and
# their borders switched off and on there; a cadastral area and then a city district identified
# by a click, each with its page and its highlight; an area of influence drawn as its border,
# identified with its page and listed by "Nástroje" > "Oblasti vlivu" > "Seznam oblastí...", and
# renamed there with typed keys; a new area made by "Nová oblast" (its number and name typed) and
# drawn in the map, taken back by Ctrl+Z (gone from the map and the list) and brought back by
# Ctrl+Y, then renamed from its identification page; two trees made, one inside the new
# area, and "Výběr" > "Grafický výběr ..." by the source "Oblast" finding nothing in the first area
# and the one tree in the second; no change of the areas' objects logged as outside an archive
# step; the overview's pop-up menu offering "Městské části" and "Katastry", the latter chosen
# there; the trees' filter of the internal databases with its condition on "Katastr" chosen in
# the cadastral areas' multiple-selection list, named by the chosen area and finding the one tree
# in it; the bulk update of that tree's record setting its cadastral area, chosen by the row's
# button in the cadastral areas' list; the program quit through its menu.
#
#   area_layers_session.sh <korvi> <korvi-server> <korvi_seed_areas> <folder of the town's GeoJSON>
#                          <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
town=${4:?folder of the town}
artifacts=${5:?folder for screenshots}
route=${6:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# The town's layers as ogr2ogr writes them ("Water.csv", "Green.csv", "Contour.csv",
# "Cadaster.csv", "District.csv", "Sector.csv"), then their tables.
prepare_data() {
  mkdir -p "$root/csv"
  for layer in Water Green Contour Cadaster District Sector; do
    ogr2ogr -f CSV "$root/csv/$layer.csv" "$town/$layer.geojson" -lco GEOMETRY=AS_WKT >>"$root/ogr.txt" 2>&1 ||
      fail "ogr2ogr did not convert $layer.geojson"
  done
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed" "$1" "$root/csv" ||
    fail "the area layers' tables were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=area-layers
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Steps of zoom in (Ctrl++) one at a time, each waited for on the status bar, as the register's
# sessions zoom to a town's scale; then until the status bar stands still.
zoom_in_steps() {
  local want=$1 before now last same=0 steps=0 tries=0
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null
  sleep 0.3
  while [ "$steps" -lt "$want" ] && [ "$tries" -lt 30 ]; do
    tries=$((tries + 1))
    before=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
    xdotool key --clearmodifiers ctrl+plus
    for _ in $(seq 80); do
      sleep 0.25
      now=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
      [ "$now" != "$before" ] && break
    done
    [ "$now" != "$before" ] && steps=$((steps + 1))
  done
  [ "$steps" -eq "$want" ] || fail "the map took only $steps of the $want steps of zoom"
  last=$now
  for _ in $(seq 60); do
    sleep 0.5
    now=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && break
    else
      same=0
    fi
    last=$now
  done
  sleep 0.5
}

start_program
if try_window '^Zobrazení a identifikace$' 5; then
  tree=$win
else
  fail "the tool window \"Zobrazení a identifikace\" is not shown"
fi
# Eight steps: the whole town (1.2 by 0.7 km) in the map window's part left of the tool windows.
zoom_in_steps 8
step town

# The town's part of the map: the territory's outline stands 120 to 1290 pixels right and 210 to
# 900 pixels down (the pond and the park on the right, the wood on the left, the brook below).
town_crop=1180x700+115+205
water_pixels() { pixel_count "$last_shot" "$town_crop" 'b > 200 && r < 150 && g > 150 && g < 210'; }
green_pixels() { pixel_count "$last_shot" "$town_crop" 'g - r > 30 && g > 140 && b < 180 && r < 190'; }
black_pixels() { pixel_count "$last_shot" "$1" 'r < 50 && g < 50 && b < 50'; }
outline_pixels() { pixel_count "$last_shot" "$town_crop" 'r > 200 && g < 60 && b < 60'; }
# The middle cadastral area's inside, where its name stands once switched on (no border there).
name_crop=300x110+556+500
water=$(water_pixels)
green=$(green_pixels)
borders=$(black_pixels "$town_crop")
outline=$(outline_pixels)
names_off=$(black_pixels "$name_crop")
echo "water $water, green $green, cadastral borders $borders, outline $outline, names $names_off pixels"
# The pond 194 by 145 pixels and the brook 1160 by 28, the wood and the park each about 194 by 190:
# filled whole but for their labels.
[ "$water" -gt 50000 ] || fail "the water is not drawn ($water pixels)"
[ "$green" -gt 50000 ] || fail "the green areas are not drawn ($green pixels)"
# Two inner borders about 690 pixels long; the outline of the territory round all.
[ "$borders" -gt 4000 ] || fail "the cadastral borders are not drawn ($borders pixels)"
[ "$outline" -gt 10000 ] || fail "the territory's outline is not drawn ($outline pixels)"
[ "$names_off" -eq 0 ] || fail "the cadastral names are drawn before they are switched on ($names_off pixels)"
# The water's and the green areas' labels: their texts inside the fills, in the fills' darker
# shades (the pond's name in the middle of the pond).
pond_text=$(pixel_count "$last_shot" 150x30+1085+322 'b > 150 && r < 60 && g < 160')
echo "pond label pixels: $pond_text"
[ "$pond_text" -gt 40 ] || fail "the pond's name is not drawn ($pond_text pixels)"
# The city districts' border (palette purple) between their two districts in the right column,
# 300 pixels of it about 6 pixels wide.
dst_border=$(pixel_count "$last_shot" 300x30+950+540 'r > 100 && r < 160 && g < 40 && b > 100 && b < 160')
echo "city district border pixels: $dst_border"
[ "$dst_border" -gt 1000 ] || fail "the city districts' border is not drawn ($dst_border pixels)"

# The rows of "Zobrazení a identifikace" with the town's tables: the raster images, WMS, the water,
# the green areas, the map base, the construction actions, the cadastral areas (the seventh row),
# the territory, the application files and the map sheets. The cadastral areas' branch opened
# (its arrow), its rows "hranice" and "popiska": the names switched on by the latter's box.
click_in "$tree" 35 134
sleep 1
step cad-branch
click_in "$tree" 75 170
sleep 2
step cad-names
names_on=$(black_pixels "$name_crop")
echo "cadastral name pixels: $names_on"
[ "$names_on" -gt 40 ] || fail "the cadastral names are not drawn once switched on ($names_on pixels)"
# The borders switched off by the box of "hranice": the black of the inner borders goes, the
# names stay.
click_in "$tree" 75 152
sleep 2
step cad-borders-off
left=$(black_pixels 40x600+490+250)
echo "border pixels left of the middle area: $left"
[ "$left" -eq 0 ] || fail "the cadastral borders are still drawn when switched off ($left pixels)"
click_in "$tree" 75 152
sleep 2

# The identification mode (Ctrl+I) and a click inside the middle cadastral area, away from the
# water and the green areas: the window lists the area ("Katastry"), with its page.
keys_to "$main" ctrl+i
sleep 1
click_at 706 400
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 200 250
xdotool windowsize "$ident" 900 400
sleep 1
click_in "$ident" 40 60
sleep 1.5
step identified
# The area found is drawn in the identification's highlight (its light fill) below the window,
# the areas beside it are not.
lit=$(pixel_count "$last_shot" 300x150+560+680 'r > 220 && b > 210 && g > 140 && g < 205')
beside=$(pixel_count "$last_shot" 200x150+200+680 'r > 220 && b > 210 && g > 140 && g < 205')
echo "highlight pixels: $lit in the middle area, $beside beside it"
[ "$lit" -gt 30000 ] && [ "$beside" -eq 0 ] || fail "the identified cadastral area is not highlighted ($lit, $beside pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# A city district identified in the right column, below the pond and above the border between
# its two districts.
keys_to "$main" ctrl+i
sleep 1
click_at 1000 480
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 200 250
xdotool windowsize "$ident" 900 400
sleep 1
step dst-identified
# The district found comes first in the window, with its page: its ward's name from the wards'
# code list in the field "Obvod". It is drawn in the highlight beside the window, the district
# below it is not.
ward_text=$(pixel_count "$last_shot" 300x16+425+327 'r < 100 && g < 100 && b < 100')
lit=$(pixel_count "$last_shot" 150x100+1110+420 'r > 220 && b > 210 && g > 140 && g < 205')
beside=$(pixel_count "$last_shot" 150x50+1110+770 'r > 220 && b > 210 && g > 140 && g < 205')
echo "ward name pixels: $ward_text; highlight pixels: $lit in the district, $beside in the one below"
[ "$ward_text" -gt 30 ] || fail "the city district's page does not name its ward ($ward_text pixels)"
[ "$lit" -gt 10000 ] && [ "$beside" -eq 0 ] || fail "the identified city district is not highlighted ($lit, $beside pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# The area of influence "Oblast Sever" in the left column, below the wood: its border drawn.
step sector-drawn
# Its border in the palette's blue, about 200 by 110 pixels.
sec_border=$(pixel_count "$last_shot" 240x140+250+560 'b > 200 && r < 50 && g < 50')
echo "area of influence border pixels: $sec_border"
[ "$sec_border" -gt 1000 ] || fail "the area of influence is not drawn ($sec_border pixels)"
# A click inside it identifies it (with the cadastral area beneath).
keys_to "$main" ctrl+i
sleep 1
click_at 363 625
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 600 250
xdotool windowsize "$ident" 900 400
sleep 1
step sector-identified
# The window lists it first, with its page: the head "Oblasti vlivu" and its name in "Název".
sec_name=$(pixel_count "$last_shot" 200x16+820+300 'r < 100 && g < 100 && b < 100')
echo "area of influence name pixels: $sec_name"
[ "$sec_name" -gt 30 ] || fail "the area of influence's page does not show its name ($sec_name pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
# "Nástroje" > "Oblasti vlivu" (below "Správa sdílených souborů ...") >
# "Seznam oblastí...": the list of the areas.
click_menu_at 461 31 1.4
step sector-tools-menu
click_at 516 348
sleep 1
step sector-submenu
click_at 742 348
wait_window '^Oblasti vlivu$' 20
brw=$win
xdotool windowmove "$brw" 300 250
sleep 1
step sector-list
# Its one row, "1", "Oblast Sever" and its size, chosen: the name's cell is drawn in the
# selection's blue with white text.
name_cell=140x20+395+318
row=$(pixel_count "$last_shot" "$name_cell" 'b > 150 && r < 100')
echo "selected row pixels: $row"
[ "$row" -gt 1500 ] || fail "the list of the areas of influence shows no chosen row ($row pixels)"
# The row renamed from the list's "Přejmenovat": its dialog comes over the list with the focus in
# the name, which the typed keys replace; Návrat confirms, and the row shows the longer name (more
# of the selection's white letters in the name's cell).
letters() { pixel_count "$last_shot" 150x20+393+318 'r > 230 && g > 230 && b > 230'; }
before=$(letters)
click_in "$brw" 100 20
wait_window '^Přejmenovat oblast č. 1$' 20
dlg=$win
step sector-rename
type_text "Oblast Sever a Háj"
sleep 0.5
step sector-rename-typed
keys_to "$dlg" Return
wait_gone '^Přejmenovat oblast č. 1$' 20
sleep 1
step sector-renamed
after=$(letters)
echo "name letters: $before before, $after after the renaming"
[ "$after" -gt $((before + 20)) ] || fail "the list does not show the area's new name ($before, $after pixels)"
keys_to "$brw" Escape
wait_gone '^Oblasti vlivu$' 20

# "Nástroje" > "Oblasti vlivu" > "Nová oblast": the dialog proposes the number 2 with the focus in
# it; Tab goes to the name. Once confirmed, the area is drawn in the map as four corners in the
# middle cadastral area, below its name, and Návrat accepts the drawing: its border is drawn.
map_top0=$(map_top)
click_menu_at 461 31 1.4
click_at 516 348
sleep 1
click_at 725 370
wait_window '^Vytvořit novou oblast\?$' 20
dlg=$win
step sector-new
keys_to "$dlg" Tab
type_text "Jih"
sleep 0.5
step sector-new-typed
keys_to "$dlg" Return
wait_gone '^Vytvořit novou oblast\?$' 20
last=""
for _ in $(seq 20); do
  sleep 0.3
  top=$(map_top)
  [ -n "$top" ] && [ "$top" = "$last" ] && break
  last=$top
done
for corner in "580 625" "820 625" "820 755" "580 755"; do
  # shellcheck disable=SC2086
  click_map $corner
  sleep 0.3
done
step sector-drawing
keys_to "$main" Return
sleep 2
step sector-created
new_border=$(pixel_count "$last_shot" 280x170+570+610 'b > 200 && r < 50 && g < 50')
echo "new area of influence border pixels: $new_border"
[ "$new_border" -gt 1000 ] || fail "the new area of influence is not drawn ($new_border pixels)"

# Ctrl+Z takes the creation back whole: the border goes from the map and "Seznam oblastí..."
# lists area 1 alone (no letters in the second row's name); Ctrl+Y brings the area back, drawn and
# listed as "Jih".
sector_list() {
  click_menu_at 461 31 1.4
  click_at 516 348
  sleep 1
  click_at 742 348
  wait_window '^Oblasti vlivu$' 20
  brw=$win
  xdotool windowmove "$brw" 300 250
  sleep 1
  step "$1"
  second_row=$(pixel_count "$last_shot" 150x20+395+348 'r < 100 && g < 100 && b < 100')
  keys_to "$brw" Escape
  wait_gone '^Oblasti vlivu$' 20
}
keys_to "$main" ctrl+z
sleep 2
step sector-undone
undone_border=$(pixel_count "$last_shot" 280x170+570+610 'b > 200 && r < 50 && g < 50')
echo "border pixels of the new area once undone: $undone_border"
[ "$undone_border" -lt 50 ] || fail "the undone area of influence is still drawn ($undone_border pixels)"
sector_list sector-list-undone
echo "second row letters once undone: $second_row"
[ "$second_row" -eq 0 ] || fail "the list still shows the undone area ($second_row pixels)"
keys_to "$main" ctrl+y
sleep 2
step sector-redone
redone_border=$(pixel_count "$last_shot" 280x170+570+610 'b > 200 && r < 50 && g < 50')
echo "border pixels of the new area once redone: $redone_border"
[ "$redone_border" -gt 1000 ] || fail "the redone area of influence is not drawn ($redone_border pixels)"
sector_list sector-list-redone
echo "second row letters once redone: $second_row"
[ "$second_row" -gt 15 ] || fail "the list does not show the redone area ($second_row pixels)"

# The new area identified by a click inside it: its page's "Přejmenovat" asks for the new name
# over the page, the focus in the name; the page then shows the name typed.
keys_to "$main" ctrl+i
sleep 1
click_at 700 700
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 600 250
xdotool windowsize "$ident" 900 400
sleep 1
step new-sector-identified
click_in "$ident" 212 117
wait_window '^Přejmenovat oblast č. 2$' 20
dlg=$win
type_text "Jižní oblast"
sleep 0.5
step new-sector-rename-typed
keys_to "$dlg" Return
wait_gone '^Přejmenovat oblast č. 2$' 20
sleep 1
step new-sector-renamed
# "Jižní oblast" is longer than "Jih": more of the name field's letters.
page_name=$(pixel_count "$last_shot" 200x16+820+300 'r < 100 && g < 100 && b < 100')
echo "renamed area's name pixels: $page_name"
[ "$page_name" -gt 90 ] || fail "the page does not show the area's new name ($page_name pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
# The selection of objects by an area of influence: a tree made inside the new area and one
# outside every area (the active level "Solitérní strom" opened from "Zobrazit" > "Aktivní
# vrstva"); "Výběr" > "Grafický výběr ...", its source "Oblast" chosen in the areas' list, selects
# the first tree alone.
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"
click_menu_at 645 31 0.9
click_at 685 272
sleep 0.5
click_at 173 133
sleep 1
map_top0=$(map_top)
make_tree 700 700 "5"
make_tree 1000 700 "4"
xdotool mousemove 300 900
sleep 1
step trees
menu_item 142
wait_window '^Grafický výběr uživatelských objektů$' 20
dialog=$win
sleep 1
step graphic
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "graphic selection at $X,$Y size $WIDTH x $HEIGHT"
# The button of the source "Oblast" opens the areas' list to choose from; Návrat takes its chosen
# row, the first area (with no tree in it); Ok then finds nothing and says so.
choose_area() {
  click_rel "$dialog" 422 124
  wait_window '^Oblasti vlivu$' 20
  brw=$win
  sleep 1
  step "$1"
  shift
  keys_to "$brw" "$@"
  wait_gone '^Oblasti vlivu$' 20
  sleep 0.5
}
choose_area graphic-areas Return
step graphic-first-area
click_rel "$dialog" 292 352
wait_window 'varování$' 20
step graphic-nothing-found
keys_to "$win" Return
wait_gone 'varování$' 20
# The second area holds the first tree alone: one object found, set as the selection.
choose_area graphic-areas-again Down Return
step graphic-second-area
click_rel "$dialog" 292 352
wait_window 'potvrzení$' 20
step graphic-found
keys_to "$win" Return
wait_gone '^Grafický výběr uživatelských objektů$' 20
sleep 1
step graphic-selected

# The changes of the areas' objects are steps of the change archive, none refused as outside one.
if iconv -f CP1250 -t UTF-8 "$root/bin/korvi.log" 2>/dev/null | grep -q 'mimo akci archivu'; then
  fail "the areas' objects were changed outside an archive step"
fi

# The overview's pop-up menu (a click of the right button in it): its own selection, the city
# districts and the cadastral areas, which the overview shows by default; the cadastral areas
# chosen.
pointer_off
xdotool mousemove --sync 1510 300 click 3
sleep 1
step overview-menu
# The radio mark of the group (dark) stands at "Vlastní výběr" (402 pixels down), "Městské části"
# is the row below it and "Katastry" the next.
menu_mark() { pixel_count "$last_shot" "12x12+1441+$1" 'r < 80 && g < 80 && b < 80'; }
own_mark=$(menu_mark 396)
dst_mark=$(menu_mark 418)
cad_mark=$(menu_mark 440)
echo "menu marks: $own_mark at the own selection, $dst_mark at the city districts, $cad_mark at the cadastral areas"
[ "$own_mark" -gt 10 ] && [ "$dst_mark" -eq 0 ] && [ "$cad_mark" -eq 0 ] ||
  fail "the overview's menu does not offer the city districts and the cadastral areas below its own selection"
click_at 1498 446
sleep 1
pointer_off
xdotool mousemove --sync 1510 300 click 3
sleep 1
step overview-chosen
own_mark=$(menu_mark 396)
dst_mark=$(menu_mark 418)
cad_mark=$(menu_mark 440)
echo "menu marks once chosen: $own_mark at the own selection, $dst_mark at the city districts, $cad_mark at the cadastral areas"
[ "$cad_mark" -gt 10 ] && [ "$own_mark" -eq 0 ] && [ "$dst_mark" -eq 0 ] ||
  fail "the cadastral areas were not chosen in the overview's menu"
xdotool key Escape
sleep 0.5

# The trees' column "Katastr" in the filter of the internal databases ("Výběr" > "Výběr podle
# interních databází ..."): typed to in the column tree, its condition checked with the space bar,
# which opens the cadastral areas' list ("Katastry", in name order: Dolní Lhota, Horní Lhota,
# Zahrádky); the second marked there and confirmed, the condition names it, and OK selects the tree
# that stands in Horní Lhota alone.
menu_item 230
wait_window 'filtru pro výběr objektů$' 20
filter=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$filter")"
echo "filter at $X,$Y size $WIDTH x $HEIGHT"
click_at $((X + 200)) $((Y + 90))
xdotool type --delay 80 "Katastr"
sleep 0.5
xdotool key Right
sleep 0.3
xdotool key Down
sleep 0.3
step cad-filter
xdotool key space
wait_window '^Katastry$' 20
cad_list=$win
sleep 1
step cad-filter-list
keys_to "$cad_list" Home Down space
sleep 0.5
step cad-filter-marked
keys_to "$cad_list" Return
wait_gone '^Katastry$' 20
sleep 1
step cad-filter-chosen
if ! xdotool search --all --onlyvisible --pid "$korvi_pid" --name 'filtru pro výběr objektů$' >/dev/null 2>&1; then
  fail "the filter closed with the cadastral areas' choice"
fi
click_at $((X + WIDTH - 133)) $((Y + 303))
wait_window 'Korvi - potvrzení$' 30
step cad-filter-found
keys_to "$win" Return
wait_gone 'filtru pro výběr objektů$' 20
xdotool mousemove 300 900
sleep 1.5
step cad-filter-selected

# The bulk update of the selected tree's record ("Nástroje" > "Aktivní soubor" > "Editace
# interních databází ...", the selected record read): its cadastral area shows by name (Horní
# Lhota); the row's button opens the cadastral areas' list, where End and Enter choose Zahrádky;
# "Provést" writes it, and the update opened again shows the area chosen: the name's pixels are
# those shown after the choice, not those read before.
open_update() {
  click_menu_at 460 31 1.4
  click_at 502 74
  sleep 1
  click_at 775 188
  wait_window 'potvrzení$' 30
  keys_to "$win" Return
  wait_window '^Nastavení databázových položek - výběr$' 30
  update=$win
  sleep 1
  xdotool windowmove "$update" 20 40
  xdotool windowsize "$update" 900 950
  sleep 1.5
  step "$1"
}
cad_name_sum() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$update")"
  # The name's first letters, short of the caret a focused edit shows after it.
  screen_crop_sum "36x14+$((X + 370))+$((Y + 26))"
}
open_update cad-update
read_name=$(cad_name_sum)
click_rel "$update" 844 32
wait_window '^Katastry$' 20
cad_list=$win
sleep 1
step cad-update-list
keys_to "$cad_list" End Return
wait_gone '^Katastry$' 20
sleep 1
step cad-update-chosen
chosen_name=$(cad_name_sum)
[ "$chosen_name" != "$read_name" ] || fail "the cadastral area chosen in the bulk update does not show"
click_rel "$update" 761 908
wait_gone '^Nastavení databázových položek'
if try_window 'Chyba$' 3; then
  step cad-update-error
  fail "the bulk update of the cadastral area reported a failure"
fi
open_update cad-update-again
[ "$(cad_name_sum)" = "$chosen_name" ] || fail "the record does not hold the cadastral area chosen in the bulk update"
keys_to "$update" Escape
wait_gone '^Nastavení databázových položek'

quit_program
echo "PASSED ($route)"
