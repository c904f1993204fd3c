#!/usr/bin/env bash
# The DGN export and import in the running program, on the embedded default or on korvi-server:
# real key presses and mouse clicks on a virtual screen with a window manager. Two trees, a lawn
# (an area) and an avenue (a line) are made and selected, a third tree is made beside them;
# "Nástroje" > "Aktivní soubor" > "Exportovat" > "do souboru DGN ..." exports the selected ones with
# their records and their labels as texts (first quadrant on the embedded default, third on the
# server), the levels given their DGN numbers by the level menu's ascending numbering; GDAL's
# ogrinfo reads the file (the trees' symbol, the shape, the line string and the two texts, counted
# by element type, on three levels), and the catalogue names the three levels' tables, whose rows
# hold the trees' heights and each object's level. "Importovat" > "grafiku ze souboru formátu
# DGN ..." brings the file into a new application file made in "Nástroje" > "Aplikační soubory
# ..." and made the active one, onto its auxiliary drawing level, once (its point definitions come
# in) and again, when the collision question about those definitions is answered "Přeskočit vše";
# Ctrl+Z takes the second import back whole (the menu "Úpravy" then offers it to redo). The files'
# report, saved from that table, gives the new file's count of objects, kinds and levels after each
# import and after Ctrl+Z.
# Each step's screenshot is kept.
#
# Usage: dgn_exchange_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or ogrinfo is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert ogrinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=dgn-exchange
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"
# shellcheck source=appfiles_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/appfiles_kit.sh"

# Pixels of the last screenshot in a box (x, y, width, height) that pass a colour test (an awk
# condition on the red $3, green $4 and blue $5 of a pixel).
pixels_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { if ($5) n++ } END { print n + 0 }"
}
dark='$3 < 80 && $4 < 80 && $5 < 80'
black='$3 < 40 && $4 < 40 && $5 < 40'
highlight='$5 > 150 && $5 - $3 > 80'

# The imported objects on the auxiliary drawing level are drawn black: the lawn's area (its
# upper left part, away from its label), the two exported trees' marks; the third tree, which
# stayed out of the export, keeps its own green. $1 says whether they are there.
expect_imported_on_map() {
  local lawn first second third
  lawn=$(pixels_in 1010 428 40 24 "$black")
  first=$(pixels_in $((tree_x - 8)) $((tree_y - 8)) 16 16 "$black")
  second=$(pixels_in $((other_x - 8)) $((other_y - 8)) 16 16 "$black")
  third=$(pixels_in $((third_x - 8)) $((third_y - 8)) 16 16 "$black")
  echo "black pixels on the map ($1): lawn $lawn, trees $first $second, third tree $third"
  [ "$third" -lt 4 ] || fail "$1: the third tree, not exported, is drawn as imported ($third black pixels)"
  if [ "$1" = before ]; then
    [ "$lawn" -eq 0 ] && [ "$first" -lt 4 ] && [ "$second" -lt 4 ] ||
      fail "the map shows black objects before the import (lawn $lawn, trees $first $second)"
  else
    [ "$lawn" -ge 800 ] || fail "$1: the imported lawn is not on the map ($lawn black pixels)"
    [ "$first" -ge 40 ] && [ "$second" -ge 40 ] ||
      fail "$1: the imported trees are not on the map ($first, $second black pixels)"
  fi
}

# The level page of the import wizard with its rows linked (offsets from the wizard's geometry):
# the two kinds and the three levels checked, no fourth row, the third row focused, and the count
# column in view right of the names.
expect_level_page() {
  local n dy
  for dy in 41 55; do
    n=$(pixels_in $((ix + 21)) $((iy + dy - 5)) 10 10 "$dark")
    [ "$n" -ge 8 ] || fail "$1: the kind's row at $dy is not checked ($n dark pixels)"
  done
  for dy in 41 55 69; do
    n=$(pixels_in $((ix + 197)) $((iy + dy - 5)) 10 10 "$dark")
    [ "$n" -ge 8 ] || fail "$1: the level's row at $dy is not checked ($n dark pixels)"
  done
  n=$(pixels_in $((ix + 197)) $((iy + 78)) 10 10 "$dark")
  [ "$n" -lt 3 ] || fail "$1: the level tree has a fourth row ($n dark pixels)"
  n=$(pixels_in $((ix + 240)) $((iy + 64)) 200 10 "$highlight")
  [ "$n" -ge 1000 ] || fail "$1: the third level's row is not focused ($n highlighted pixels)"
  n=$(pixels_in $((ix + 680)) $((iy + 35)) 20 40 "$dark")
  [ "$n" -ge 10 ] || fail "$1: the level tree's counts are not in view ($n dark pixels)"
}

# "Nástroje" > "Aktivní soubor" and an item of its submenu by its height.
active_file_item() {
  click_menu_at 460 31 1.4
  click_at 502 74
  sleep 1
  step "$1-menu"
  click_at 723 "$2"
  sleep 1
}

start_program
step login
open_level_at_town_scale
step level

tree_x=700
tree_y=560
make_tree "$tree_x" "$tree_y" "12,5"
other_x=700
other_y=660
make_tree "$other_x" "$other_y" "4"
xdotool mousemove 300 800
sleep 1
step trees

# A lawn (level 80 "Trávník", an area: four corners, Enter, the mask's OK) and an avenue (level
# 140 "Aleje", a line: three vertices, Enter, the mask's OK), both beside the trees.
click_at 437 133
start_creation
for p in "1000 420" "1150 420" "1150 520" "1000 520"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
wait_mask_past_warning '^Trávník - zakládání'
keys_to "$win" Return
wait_gone '^Trávník - zakládání'
sleep 1
click_at 505 133
start_creation
for p in "1000 620" "1100 700" "1200 640"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
wait_mask_past_warning '^Aleje - zakládání'
keys_to "$win" Return
wait_gone '^Aleje - zakládání'
sleep 1
click_at 173 133
xdotool mousemove 300 800
sleep 1
step lawn-avenue

# "Výběr" > "Zakladní výběr ...": every level and every kind, as the dialog opens; "Ok" and the
# confirmation select both trees, the lawn and the avenue.
menu_item 120
wait_window '^Základní výběr uživatelských objektů$' 20
basic=$win
sleep 1
step basic-selection
click_rel "$basic" 425 418
wait_window 'Potvrzení$' 20
keys_to "$win" Return
wait_gone '^Základní výběr uživatelských objektů$'
# A third tree, made after the selection: it stays out of the export.
third_x=900
third_y=560
make_tree "$third_x" "$third_y" "7"
xdotool mousemove 300 800
sleep 1.5
step selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -ge 3 ] ||
  fail "the basic selection does not show both trees selected"

# --- the export ---------------------------------------------------------------------------
active_file_item export 142
step export-menu
# "do souboru DGN ...", the second item under "do souboru v interním formátu ...".
click_at 1033 164
wait_window '^Export do souboru formátu DGN$' 30
wizard=$win
xdotool windowmove "$wizard" 300 150
sleep 1
step export-source
eval "$(xdotool getwindowgeometry --shell "$wizard")"
wx=$X
wy=$Y
echo "export wizard at $wx,$wy"
keys_to "$wizard" Return
sleep 1
step export-levels
# The level's row selected, the level menu (the context-menu key) and its ascending numbering
# from 5.
click_at $((wx + 120)) $((wy + 52))
keys_to "$wizard" ctrl+a Menu
sleep 1
step export-level-menu
xdotool key --delay 150 Down Down Down Down Down Down Return
wait_window '^Vzestupně očíslovat vybrané vrstvy$' 20
numbering=$win
sleep 0.5
# The focus stands in the number, selected: it is typed over.
keys_to "$numbering" ctrl+a 5
sleep 0.5
step export-numbering-from
keys_to "$numbering" Return
wait_gone '^Vzestupně očíslovat vybrané vrstvy$'
sleep 1
step export-levels-numbered
keys_to "$wizard" Return
sleep 1
step export-parameters
if [ "$route" = server ]; then
  click_at $((wx + 215)) $((wy + 49))
  sleep 0.5
  step export-third-quadrant
fi
# "Textové popisky": "exportovat", so the lawn's and the avenue's labels go as texts.
click_at $((wx + 215)) $((wy + 215))
sleep 0.5
step export-labels
keys_to "$wizard" Return
sleep 1
step export-databases
keys_to "$wizard" Return
sleep 1
step export-destination
mkdir -p "$root/export"
click_at $((wx + 200)) $((wy + 56))
xdotool key ctrl+a
xdotool type --delay 30 "$root/export/stromy.dgn"
keys_to "$wizard" Return
wait_window 'Informace$' 60
step export-done
keys_to "$win" Return
sleep 1

# The trees are instances of their symbol's shared cell, which GDAL does not list; it reads the
# symbol's elements (ellipses), the lawn as a shape, the avenue as a line string and the labels as
# texts, on three levels. Every linked element names its row (MSLink) and its table's number.
out=$(ogrinfo -ro -al "$root/export/stromy.dgn" 2>&1)
printf '%s\n' "$out" >"$artifacts/$route-ogrinfo.txt"
grep -q 'Feature Count: [1-9]' <<<"$out" || fail "ogrinfo does not read the design file: $out"
type_count() { grep -c "^  Type (Integer) = $1\$" <<<"$out"; }
echo "element types: $(grep -o '^  Type (Integer) = [0-9]*' <<<"$out" | sort | uniq -c | tr -s ' \n' ' ')"
[ "$(type_count 6)" -ge 1 ] || fail "the file holds no shape (the lawn)"
[ "$(type_count 4)" -ge 1 ] || fail "the file holds no line string (the avenue)"
[ "$(type_count 17)" -ge 2 ] || fail "the file holds fewer than two texts (the labels)"
[ "$(type_count 15)" -ge 1 ] || fail "the file holds no ellipse (the trees' symbol)"
grep -q '^  Text (String) = 250,34$' <<<"$out" && grep -q '^  Text (String) = 0/0$' <<<"$out" ||
  fail "the texts are not the lawn's and the avenue's labels"
levels=$(grep -o '^  Level (Integer) = [0-9]*' <<<"$out" | sort -u | wc -l)
[ "$levels" -ge 3 ] || fail "the elements stand on $levels levels, not three"
[ "$(grep -c '^  MSLink (Integer) = [1-9]' <<<"$out")" -ge 2 ] || fail "the lawn and the avenue have no link"
catalog=$(ogrinfo -ro -al "$root/export/MSCATLOG.dbf" 2>&1)
printf '%s\n' "$catalog" >"$artifacts/$route-mscatlog.txt"
# The catalogue names a table for each of the three levels; each table holds its objects' rows.
table_rows() {
  local table
  table=$(grep -o 'TABLENAME (String) = KORVI_[A-Z]*' <<<"$catalog" | sed 's/.* = //' | grep -x "$1")
  [ -n "$table" ] || fail "the catalogue names no table $1: $catalog"
  rows=$(ogrinfo -ro -al "$root/export/$table.dbf" 2>&1)
  printf '%s\n' "$rows" >"$artifacts/$route-$table.txt"
  grep -q "Feature Count: $2\$" <<<"$rows" || fail "the table $table does not hold $2 rows: $rows"
}
table_rows KORVI_STR 2
grep -q 'VYSKA (Real) = 12.5' <<<"$rows" && grep -q 'VYSKA (Real) = 4.0' <<<"$rows" ||
  fail "the trees' rows do not hold their heights: $rows"
[ "$(grep -c 'LEVELID (Integer) = 30' <<<"$rows")" -eq 2 ] || fail "the rows do not name level 30: $rows"
# Its columns are the tree's fields the application links (its height, area and record stamps),
# not those it keeps back (the tree's perspective, a field of the same record).
grep -q '^VYSKA: Real' <<<"$rows" && grep -q '^OBLAST: ' <<<"$rows" && grep -q '^UPDATETIME: ' <<<"$rows" ||
  fail "the trees' table lacks fields the application links: $rows"
! grep -q '^PERSPEKT' <<<"$rows" || fail "the trees' table holds the perspective, which the application keeps back: $rows"
table_rows KORVI_TRV 1
[ "$(grep -c 'LEVELID (Integer) = 80' <<<"$rows")" -eq 1 ] || fail "the lawn's row does not name level 80: $rows"
table_rows KORVI_ALE 1
[ "$(grep -c 'LEVELID (Integer) = 140' <<<"$rows")" -eq 1 ] || fail "the avenue's row does not name level 140: $rows"

# --- a new application file, made the active one -------------------------------------------
# A new application file "Prevzato", made the active one (its point definitions the first import
# brings).
make_active_app_file Prevzato
expect_imported_on_map before

# --- the import, twice --------------------------------------------------------------------
import_file() {
  active_file_item "$1" 120
  # "grafiku ze souboru formátu DGN ...", below the complete import, its separator and the graphic
  # import of an application file.
  click_at 1068 166
  wait_window '^Import z DGN do aktivního souboru$' 30
  imp=$win
  xdotool windowmove "$imp" 300 150
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$imp")"
  ix=$X
  iy=$Y
  echo "import wizard at $ix,$iy ($WIDTH x $HEIGHT)"
  step "$1-source"
  click_at $((ix + 250)) $((iy + 26))
  xdotool key ctrl+a
  xdotool type --delay 30 "$root/export/stromy.dgn"
  keys_to "$imp" Return
  sleep 1.5
  step "$1-levels"
  # Each row's destination (the trees', the lawn's and the avenue's DGN level): the auxiliary
  # drawing level 160, where the application lets design files in, typed into its editor (F2).
  for dy in 41 55 69; do
    click_at $((ix + 400)) $((iy + dy))
    keys_to "$imp" F2
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 60 "160"
    xdotool key Return
    sleep 0.5
  done
  step "$1-levels-linked"
  expect_level_page "$1"
  keys_to "$imp" Return
  sleep 1
  step "$1-parameters"
  keys_to "$imp" Return
  sleep 1
  step "$1-collisions"
  keys_to "$imp" Return
}

# The run's progress stays open with its lines: the summary, read and closed.
import_done() {
  wait_window 'stromy\.dgn$' 60
  sleep 2
  step "$1"
  grep -q . <<<"$(xdotool getwindowname "$win")" || true
  close_by_keys "$win" 'stromy\.dgn$' Escape
}

import_file import-first
import_done import-first-done
sleep 1
xdotool mousemove 300 800
sleep 1.5
step map-after-first-import
expect_imported_on_map "after the first import"
# The new file holds the four objects (the trees as points, the lawn and the avenue with their
# labels as groups), all on level 160.
files_report after-first-import
[ "$new_file_row" = "4 BS 160" ] || fail "the new file does not hold the four imported objects: $new_file_row"

import_file import-second
wait_window '^Import z DGN$' 60
collision=$win
sleep 1
step collision
# The question names the symbol's definition that the first import wrote into the file; its
# "Přeskočit vše" (the middle button of the second row) keeps the file's definition for the run.
grep -q . <<<"$(xdotool getwindowname "$collision")" || fail "the collision question has no title"
eval "$(xdotool getwindowgeometry --shell "$collision")"
echo "collision question at $X,$Y ($WIDTH x $HEIGHT)"
click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 53))
wait_gone '^Import z DGN$'
import_done import-second-done
# The second import adds the four objects again beside the first ones.
files_report after-second-import
[ "$new_file_row" = "8 BS 160" ] || fail "the new file does not hold both imports' objects: $new_file_row"

# "Úpravy" shows the import as the step to undo; Ctrl+Z takes it back whole.
undo_last_import
xdotool mousemove 300 800
sleep 1.5
step map-after-undo
expect_marks "$third_x" "$third_y" "the third tree after Ctrl+Z"
# The first import's objects stay.
expect_imported_on_map "after Ctrl+Z"
# The files' report after Ctrl+Z and "Přenačíst": the new file holds the first import's four
# objects again, the undone import's are neither in it nor counted.
files_report after-undo reload
[ "$new_file_row" = "4 BS 160" ] || fail "Ctrl+Z did not take the second import's objects out of the new file: $new_file_row"

quit_program
echo "PASSED ($route)"
