#!/usr/bin/env bash
# A construction action ("akce ZUDU") in the running program on a virtual screen with a window
# manager, on the embedded default or on korvi-server: a design file made by GDAL's ogr2ogr (a
# square with its diagonals about the program's first view) lies in a folder; "Nástroje" > "ZUDU"
# > "Seznam akcí ..." opens the list, "Nová akce" the wizard, where the folder is typed, the file
# ticked, the evidence number typed, and the run finished on the parameters page. The list shows
# the new action, its record opens for viewing, and the map draws it (its grey lines counted);
# "Nástroje" > "ZUDU" > "Paleta ..." shows the palette editor of the actions' table, "Správa
# číselníku ..." the kinds of survey and "Dokumentace ..." the actions' document store; the display
# tree's row "Vrcholy" of the branch "ZUDU" marks the vertices of the drawing; "Nástroje" > "ZUDU"
# > "Vrstvy ..." renames the action's level, which the table shows again after OK; the
# identification of one of its lines shows the action's page; "Vyhledat" > "Akce ZUDU ..."
# picks the action in the list's select mode and the map shows it marked; the list's "Smazání
# akce" takes it, and the map is empty again. On the server route a second client of the same
# server, on a screen of its own, draws the action once it is imported, shows the renamed level in
# its display tree and drops the action once it is deleted, from the messages the server passes on.
#
#   zudu_session.sh <korvi> <korvi-server> <korvi_seed_zudu> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# The layer draws only the levels its code table names: level 5, written before the first start.
prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" 5 "Stavební objekty" || fail "the action level was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=zudu
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The design file: a 300 m square about the town's view (where the program's view stands after
# the zoom), its two axes and its diagonals, on DGN level 5.
dgn="$root/dgn"
mkdir -p "$dgn"
{
  echo 'id,Level,WKT'
  echo '1,5,"LINESTRING (667840 1081350,668140 1081350,668140 1081650,667840 1081650,667840 1081350)"'
  echo '2,5,"LINESTRING (667840 1081350,668140 1081650)"'
  echo '3,5,"LINESTRING (667840 1081650,668140 1081350)"'
  echo '4,5,"LINESTRING (667840 1081500,668140 1081500)"'
  echo '5,5,"LINESTRING (667990 1081350,667990 1081650)"'
} >"$dgn/park.csv"
ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 -dsco ORIGIN=0,0,0 \
  "$dgn/park.dgn" "$dgn/park.csv" >"$root/ogr2ogr.txt" 2>&1 || fail "ogr2ogr did not write the design file"
rm -f "$dgn/park.csv"

# Where a window stands (the offsets of click_rel are measured from it).
geometry() {
  echo "$1: $(xdotool getwindowgeometry "$2" | tr '\n' ' ')"
}
# The action's lines in the map window's left part (the tool windows stand on its right): the
# level's thin grey, darker than the map's background (232) and lighter than anything black.
line_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r > 150 && r < 226 && g > 150 && g < 226 && b > 150 && b < 226'
}

# The end of the level's name in the second client's display tree, under "ZUDU" > "Vrstvy": the
# dark text pixels where "objekty" of the old name stands, past the end of a shorter name.
second_level_tail() {
  pixel_count "$last_shot" 40x14+1490+781 'r < 100 && g < 100 && b < 100'
}

start_program
zoom_to_town_scale
step start
before=$(line_pixels)
echo "line pixels before: $before"
[ "$before" -lt 100 ] || fail "the map shows grey lines before the import ($before)"
# On the server route a second client of the same server, at the same scale, draws no action yet.
if [ "$route" = server ]; then
  start_second_program
  as_second zoom_to_town_scale
  as_second step second-start
  before2=$(line_pixels)
  echo "the second client's line pixels before: $before2"
  [ "$before2" -lt 100 ] || fail "the second client shows grey lines before the import ($before2)"
fi

# "Nástroje", its submenu "ZUDU" (after "WMS ...") and the submenu's first item "Seznam akcí ...".
open_list() {
  click_menu_at 461 31 1.4
  click_at 477 280
  sleep 1
  step "$1"
  click_at 700 280
  wait_window '^Seznam akcí ZUDU$' 30
  brw=$win
  xdotool windowmove "$brw" 200 200
  sleep 1
  geometry list "$brw"
}
open_list zudu-menu
step list
# "Nová akce": the wizard.
click_rel "$brw" 179 1
wait_window '^Nová akce ZUDU$' 30
wiz=$win
xdotool windowmove "$wiz" 300 150
sleep 1
geometry wizard "$wiz"
step wizard
# The folder typed: the list shows its one design file, ticked by a click and the space bar,
# which names the action after it; then the evidence number.
click_rel "$wiz" 298 111
type_text "$dgn"
sleep 1
click_rel "$wiz" 91 139
keys_to "$wiz" space
click_rel "$wiz" 379 7
type_text "Z-113"
sleep 0.5
step first-page
# "Další": the DGN parameters with the levels read from the file; "Dokončit" runs the import and
# "Import další akce ?" is answered "Ne".
click_rel "$wiz" 492 439
sleep 2
step parameters
click_rel "$wiz" 492 439
wait_window 'Potvrzení' 60
ask=$win
geometry question "$ask"
sleep 0.5
step next-action
click_rel "$ask" 279 34
wait_gone '^Nová akce ZUDU$' 60
sleep 1
step imported
# The new action's row: ticked for drawing (the check box's dark tick) with its five elements.
tick=$(pixel_count "$last_shot" 14x14+215+293 'r < 80 && g < 80 && b < 80')
[ "$tick" -gt 5 ] || fail "the new action's row is not in the list ($tick)"
# "Prohlížení záznamu": the action's record, read-only, closed by Escape.
click_rel "$brw" 71 1
wait_window '^Akce ZUDU$' 20
rec=$win
geometry record "$rec"
sleep 0.5
step record
close_by_keys "$rec" '^Akce ZUDU$' Escape
# "Zavřít": the map draws the action at once.
click_rel "$brw" 847 1
wait_gone '^Seznam akcí ZUDU$' 20
sleep 2
step drawn
drawn=$(line_pixels)
echo "line pixels drawn: $drawn"
[ "$drawn" -gt 2000 ] || fail "the imported action is not drawn ($drawn pixels)"
# The second client reloads the actions when the server passes the import on: the same drawing.
if [ "$route" = server ]; then
  wait_second_pixels drawn 900x650+20+160 'r > 150 && r < 226 && g > 150 && g < 226 && b > 150 && b < 226' '[ "$n" -gt 2000 ]'
  echo "the second client's line pixels drawn: $n"
  [ "$n" -gt 2000 ] || fail "the second client does not draw the imported action ($n pixels)"
  # Its display tree's branch "ZUDU" and in it "Vrstvy" opened: the action's level by its name, whose
  # text "5 Stavební objekty" reaches past where a shorter name ends.
  tree2=$(as_second xdotool search --all --onlyvisible --pid "$korvi2_pid" --name '^Zobrazení a identifikace$' | tail -n1)
  [ -n "$tree2" ] || fail "the second client's display tree's window is missing"
  as_second click_rel "$tree2" 34 83
  sleep 1
  as_second click_rel "$tree2" 56 119
  as_second xdotool mousemove 300 900
  sleep 1
  as_second step second-levels
  old_name2=$(second_level_tail)
  echo "the second client's text pixels of the level's old name: $old_name2"
  [ "$old_name2" -gt 20 ] || fail "the second client's display tree does not show the action's level ($old_name2)"
fi

# "Nástroje" > "ZUDU" > "Paleta ..." (the submenu's third item): the palette editor of the actions'
# table, its matrix of colour cells (the standard palette's pure blue and red among them); left
# by Escape, so nothing is written.
click_menu_at 461 31 1.4
click_at 477 280
sleep 1
step palette-menu
click_at 700 324
wait_window '^Editor palety' 30
pal=$win
xdotool windowmove "$pal" 300 150
sleep 1
geometry palette "$pal"
step palette
eval "$(xdotool getwindowgeometry --shell "$pal")"
cells=$(pixel_count "$last_shot" "${WIDTH}x${HEIGHT}+${X}+${Y}" '(r < 30 && g < 30 && b > 220) || (r > 220 && g < 30 && b < 30)')
echo "palette cell pixels: $cells"
[ "$cells" -ge 200 ] || fail "the palette editor shows no colour cells ($cells pixels)"
close_by_keys "$pal" '^Editor palety' Escape
# "Správa číselníku ..." and "Dokumentace ...", the submenu's last two items: the kinds of survey
# of the layer's code table, and the actions' document store (editable by the administrator).
open_tool() {
  click_menu_at 461 31 1.4
  click_at 477 280
  sleep 1
  click_at 700 "$1"
  wait_window "$2" 30
  xdotool windowmove "$win" 250 150
  sleep 1
  geometry "$3" "$win"
  step "$3"
  close_by_keys "$win" "$2" Escape
}
open_tool 346 '^Druh zaměření$' code-list
open_tool 368 '^Editace úložiště dokumentace' documents

# The display tree's branch "ZUDU" opened: its first row "Vrcholy" switches the vertex marks on,
# drawn in the palette's white (index 15) at the vertices of the action's lines in the view (the
# scale is within the marks' range, up to 1 : 500); switched off again and the branch closed,
# the rows below "ZUDU" are where the later steps expect them.
vertex_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r > 250 && g > 250 && b > 250'
}
tree=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Zobrazení a identifikace$' | tail -n1)
[ -n "$tree" ] || fail "the display tree's window is missing"
geometry tree "$tree"
click_rel "$tree" 34 83
sleep 1
step zudu-branch
unmarked=$(vertex_pixels)
click_rel "$tree" 73 101
xdotool mousemove 300 900
sleep 2
step vertices-on
marks=$(vertex_pixels)
echo "vertex mark pixels: before $unmarked, switched on $marks"
[ "$marks" -ge $((unmarked + 8)) ] || fail "the vertices are not marked ($unmarked, $marks)"
click_rel "$tree" 73 101
xdotool mousemove 300 900
sleep 2
step vertices-off
left=$(vertex_pixels)
echo "vertex mark pixels switched off: $left"
[ "$left" -le $((unmarked + 2)) ] || fail "the vertex marks stay after the switch-off ($left)"
click_rel "$tree" 34 83
sleep 1

# "Nástroje" > "ZUDU" > "Vrstvy ...": the layer's level table with level 5 from its code table.
open_levels() {
  click_menu_at 461 31 1.4
  click_at 477 280
  sleep 1
  click_at 700 302
  wait_window '^Vrstvy ZUDU$' 30
  lvl=$win
  xdotool windowmove "$lvl" 300 150
  sleep 1
  geometry levels "$lvl"
}
# The text of the level's name in the table's first row: dark, or white while the row is selected.
level_name_pixels() {
  pixel_count "$last_shot" 200x13+410+206 'r < 100 && g < 100 && b < 100'
}
selected_name_pixels() {
  pixel_count "$last_shot" 200x13+410+206 'r > 220 && g > 220 && b > 220'
}
open_levels
step levels
named=$(level_name_pixels)
[ "$named" -gt 40 ] || fail "the level table does not show level 5 ($named pixels)"
# The row selected, "Editovat ", the new name typed over the old one in "Změnit název vrstvy č. 5".
click_rel "$lvl" 154 42
click_rel "$lvl" 49 1
wait_window '^Změnit název vrstvy č. 5$' 20
ren=$win
keys_to "$ren" ctrl+a
type_text "Zeleň"
keys_to "$ren" Return
wait_gone '^Změnit název vrstvy č. 5$' 20
sleep 0.5
step level-renamed
renamed=$(selected_name_pixels)
echo "level name pixels: $named, renamed $renamed"
[ "$renamed" -gt 10 ] && [ "$renamed" -lt $((named - 20)) ] || fail "the level was not renamed ($named, $renamed)"
# OK writes the table; opened again it shows the new name, read back from the code table.
click_rel "$lvl" 417 438
wait_gone '^Vrstvy ZUDU$' 20
open_levels
step levels-again
again=$(level_name_pixels)
echo "level name pixels after OK: $again"
[ "$again" -gt 10 ] && [ "$again" -lt $((named - 40)) ] || fail "the new name was not stored ($again)"
close_by_keys "$lvl" '^Vrstvy ZUDU$' Escape
# The second client reads the level lists again: its display tree names the level "Zeleň", which
# ends before the old name did.
if [ "$route" = server ]; then
  wait_second_pixels level-renamed 40x14+1490+781 'r < 100 && g < 100 && b < 100' '[ "$n" -lt $((old_name2 / 4)) ]'
  echo "the second client's text pixels of the level's name after the rename: $n (before $old_name2)"
  [ "$n" -lt $((old_name2 / 4)) ] || fail "the second client does not show the renamed level ($n, before $old_name2)"
  # Not the branch gone: the level's row still has its number and name.
  named2=$(pixel_count "$last_shot" 60x14+1402+780 'r < 100 && g < 100 && b < 100')
  [ "$named2" -gt 20 ] || fail "the second client's level row is gone ($named2)"
fi

# The layer's identification switched on in the display tree (the second box of the row "ZUDU"),
# the identification mode (Ctrl+I) and a click on the action's line through the view (north to
# south): the window shows the action's page.
tree=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Zobrazení a identifikace$' | tail -n1)
[ -n "$tree" ] || fail "the display tree's window is missing"
geometry tree "$tree"
click_rel "$tree" 73 83
sleep 1
step ident-on
keys_to "$main" ctrl+i
sleep 1
click_at 783 300
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 450
sleep 1
step identified
# The action's page: its header's grey band over the window's right part.
page=$(pixel_count "$last_shot" 300x12+760+322 'r > 140 && r < 175 && g > 140 && g < 175 && b > 140 && b < 175')
[ "$page" -gt 1000 ] || fail "the action's page is not shown ($page pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# "Vyhledat" > "Akce ZUDU ..." (the third from the end, before the shared applications' and the
# road network's submenus):
# the list picks an action, a double click on its row
# confirms, and the map shows the action's drawing marked.
click_menu_at 107 31 1.4
step find-menu
unmarked=$(pixel_count "$last_shot" 900x650+20+160 '(r > 200 && g < 60 && b < 60) || (r < 60 && g < 60 && b > 200)')
# The item taken by the keyboard from the menu's end (Up from the menu's top goes to the last
# item), so items that other layers add above it do not move the step.
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.5
xdotool key Return
wait_window '^Vyhledat akci ZUDU$' 30
pick=$win
xdotool windowmove "$pick" 200 200
sleep 1
geometry pick "$pick"
step pick
eval "$(xdotool getwindowgeometry --shell "$pick")"
pointer_off
xdotool mousemove --sync $((X + 99)) $((Y + 80)) click --repeat 2 --delay 80 1
wait_gone '^Vyhledat akci ZUDU$' 20
# The found drawing is marked over the map, which now shows the action's extent; the mark flashes
# red and blue.
marked=$(wait_for_pixels 900x650+20+160 found.png '($3 > 200 && $4 < 60 && $5 < 60) || ($3 < 60 && $4 < 60 && $5 > 200)')
step found
marked=$(pixel_count "$last_shot" 900x650+20+160 '(r > 200 && g < 60 && b < 60) || (r < 60 && g < 60 && b > 200)')
echo "marked pixels before the find: $unmarked, after: $marked"
[ "$unmarked" -lt 50 ] && [ "$marked" -gt 3000 ] || fail "the found action is not marked ($unmarked, $marked)"

# The list again: "Smazání akce" on the action's row and its question answered "Ano"; the list is
# empty and the map draws nothing of the action after "Zavřít".
open_list zudu-menu-again
click_rel "$brw" 389 1
wait_window 'Potvrzení' 20
keys_to "$win" Return
sleep 1
step deleted
tick=$(pixel_count "$last_shot" 14x14+215+293 'r < 80 && g < 80 && b < 80')
[ "$tick" -lt 3 ] || fail "the deleted action is still in the list ($tick)"
click_rel "$brw" 847 1
wait_gone '^Seznam akcí ZUDU$' 20
sleep 2
step gone
left=$(line_pixels)
echo "line pixels after the delete: $left"
[ "$left" -lt 100 ] || fail "the deleted action is still drawn ($left pixels)"
# The second client drops the deleted action too.
if [ "$route" = server ]; then
  wait_second_pixels gone 900x650+20+160 'r > 150 && r < 226 && g > 150 && g < 226 && b > 150 && b < 226' '[ "$n" -lt 100 ]'
  echo "the second client's line pixels after the delete: $n"
  [ "$n" -lt 100 ] || fail "the second client still draws the deleted action ($n pixels)"
fi
quit_program
if [ "$route" = server ]; then quit_second_program; fi
echo "PASSED ($route)"
