#!/usr/bin/env bash
# The special shapefile import of the Lomnov passport in the running program, on the embedded
# default or on korvi-server: real key presses and mouse clicks on a virtual screen with a window
# manager. A tree is made and exported to a shapefile in the national grid, which gives the map's
# place of a screen point; ogr2ogr writes a folder of the customer's files near it (trees and a
# hedge with Windows-1250 texts, and a file of no supported level). "Nástroje" > "Aktivní soubor" >
# "Importovat" > "Speciální import objektů z formátu "shapefile"" opens the dialog; the folder is
# chosen through the folder dialog, every file marked, the code page chosen and the import run;
# its log and the map with the imported objects are checked. Each step's screenshot is kept.
#
# Usage: sp_import_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or GDAL's tools are missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert ogrinfo ogr2ogr pdftotext; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=sp-import
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

# Dark pixels (the drawn objects, darker than the light grey map) in a box round a place of the
# last screenshot.
dark_at() {
  pixel_text "$last_shot" -crop "30x14+$(($1 - 15))+$(($2 - 7))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 180 && $4 < 180 && $5 < 180) n++ } END { print n + 0 }'
}
until_drawn() {
  for _ in $(seq 40); do
    "$@" && return 0
    sleep 0.5
    screen_shot "$last_shot" 2>/dev/null
  done
  return 1
}
drawn_at() { [ "$(dark_at "$1" "$2")" -ge 3 ]; }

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
click_rel "$wizard" 333 300
wait_window 'Informace$' 60
keys_to "$win" Return
sleep 1
out=$(ogrinfo -ro -al "$root/export/strom_point.shp" 2>&1)
pt=$(grep -o 'POINT (-[0-9.]* -[0-9.]*)' <<<"$out" | head -n1)
[ -n "$pt" ] || fail "the exported tree has no place in the grid: $out"
read -r tree_y_m tree_x_m < <(awk -v p="$pt" 'BEGIN { gsub(/[POINT()]/, "", p); split(p, c, " "); printf "%.3f %.3f\n", -c[1], -c[2] }')
echo "tree at Y $tree_y_m, X $tree_x_m"

# --- the customer's folder -----------------------------------------------------------------
# Two trees 12 m west and east of ours and a hedge 10 m south of it (file easting and northing are
# minus the map's Y and X), the texts in Windows-1250; a file of no supported level beside them.
src="$root/pasport"
mkdir -p "$src/keře"
awk -v y="$tree_y_m" -v x="$tree_x_m" 'BEGIN {
  printf "{\"type\":\"FeatureCollection\",\"features\":[";
  printf "{\"type\":\"Feature\",\"properties\":{\"GID\":101,\"TAXON\":\"Tilia\",\"PRŮMĚR\":\"20\",\"VÝŠKA\":\"9.5\",\"ŠÍŘKA\":\"4\",\"ČÍSLO V MA\":\"Lípa č.1\",\"VĚK\":\"3\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.3f,%.3f]}},", -(y + 12), -x;
  printf "{\"type\":\"Feature\",\"properties\":{\"GID\":102,\"TAXON\":\"Quercus žlutá\",\"PRŮMĚR\":\"12,5\",\"ČÍSLO V MA\":\"Dub č.2\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.3f,%.3f]}}", -(y - 12), -x;
  printf "]}\n" }' >"$root/export/stromy.geojson"
awk -v y="$tree_y_m" -v x="$tree_x_m" 'BEGIN {
  printf "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"GID\":201,\"ZKRATKAVP\":\"ŽPS\",\"TAXON\":\"Ligustrum\",\"VÝŠKA\":\"1.5\",\"ŠÍŘKA\":\"1\"},";
  printf "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[%.3f,%.3f],[%.3f,%.3f],[%.3f,%.3f],[%.3f,%.3f],[%.3f,%.3f]]]}}]}\n",
    -(y + 10), -(x + 9), -(y - 10), -(x + 9), -(y - 10), -(x + 11), -(y + 10), -(x + 11), -(y + 10), -(x + 9) }' \
  >"$root/export/ploty.geojson"
ogr2ogr -f "ESRI Shapefile" "$src/STROMY.shp" "$root/export/stromy.geojson" -lco ENCODING=CP1250 >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the trees"
ogr2ogr -f "ESRI Shapefile" "$src/keře/SKUPINY KEŘŮ A ŽIVÉ PLOTY.shp" "$root/export/ploty.geojson" -lco ENCODING=CP1250 \
  >/dev/null 2>&1 || fail "ogr2ogr does not write the hedge"
ogr2ogr -f "ESRI Shapefile" "$src/OSTATNÍ.shp" "$root/export/stromy.geojson" -lco ENCODING=CP1250 >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the other file"
ogrinfo -ro -al "$src/STROMY.shp" >"$artifacts/$route-stromy.txt" 2>&1

# --- the dialog ----------------------------------------------------------------------------
click_menu_at 460 31 1.4
click_at 502 74
sleep 1
click_at 723 120
sleep 1
step import-menu
# The special import is the last item of "Importovat" (Up from none chosen reaches it on either
# route, whichever imports stand above it).
xdotool key Up
sleep 0.5
step import-item
xdotool key Return
wait_window '^Speciální import objektů z SHP \(Lomnov\)$' 30
dlg=$win
xdotool windowmove "$dlg" 300 150
sleep 1
xdotool getwindowgeometry "$dlg"
step dialog
# The folder only through the folder dialog: its path typed there.
click_rel "$dlg" 453 36
wait_window '^Zdrojový adresář$' 30
folder=$win
sleep 1
step folder-dialog
xdotool key ctrl+a
xdotool type --delay 30 "$src"
sleep 0.5
keys_to "$folder" Return
wait_gone '^Zdrojový adresář$'
sleep 1
# Every file found, in the folder and its subfolder, marked; Windows-1250 chosen by its letter.
click_rel "$dlg" 424 116
sleep 0.5
click_rel "$dlg" 261 272
sleep 0.7
xdotool key Escape
sleep 0.3
xdotool type --delay 100 "W"
sleep 0.5
step dialog-filled
[ "$(xdotool getwindowname "$dlg")" = "Speciální import objektů z SHP (Lomnov)" ] || fail "the folder dialog took the import's dialog along"

# --- the run ------------------------------------------------------------------------------
click_rel "$dlg" 341 349
wait_window 'Potvrzení$' 30
step question
keys_to "$win" Return
# The progress keeps its log open when the run ends: the file of no supported level, the files
# read and the counts.
wait_window '^Import objektů$|^Průběh operace$|^Průběh akce$' 60
progress=$win
sleep 3
step import-done
# The log saved ("Uložit jako", a PDF), so that its lines can be read.
click_rel "$progress" 205 263
wait_window '^Uložit$' 20
save_win=$win
xdotool type --delay 30 "$root/import-log.pdf"
sleep 0.5
for _ in 1 2 3; do
  keys_to "$save_win" Return
  for _ in $(seq 50); do
    [ -s "$root/import-log.pdf" ] && break 2
    alive "saving the import's log"
    sleep 0.2
  done
done
sleep 1
[ -s "$root/import-log.pdf" ] || fail "the import's log was not saved"
pdftotext -layout "$root/import-log.pdf" "$artifacts/$route-import-log.txt" || fail "the import's log is no PDF"
log_text=$(tr -s ' \n' ' ' <"$artifacts/$route-import-log.txt")
for line in "Zpracování souboru: $src/OSTATNÍ.shp" "Soubor neobsahuje data podporované vrstvy: $src/OSTATNÍ.shp" \
  "Zpracováno SHP objektů: 2" "Zpracováno SHP objektů: 0" "hodnota \"12,5\" pole PRŮMĚR není číslo, zapsána 0" \
  "Zpracování ukončeno" "Zapsáno objektů: 3"; do
  grep -qF -- "$line" <<<"$log_text" || fail "the import's log lacks \"$line\""
done
close_by_keys "$progress" '^Import objektů$' Escape
sleep 0.5
step dialog-after
# The dialog stays open with its list and marks for another run.
[ "$(xdotool getwindowname "$dlg")" = "Speciální import objektů z SHP (Lomnov)" ] || fail "the dialog closed after the run"
click_rel "$dlg" 429 349
wait_gone '^Speciální import objektů z SHP \(Lomnov\)$'
xdotool mousemove 300 800
sleep 2
step map
# The trees 12 m (92 pixels) to either side of ours, the hedge 10 m (77 pixels) below it.
until_drawn drawn_at $((tree_x - 92)) "$tree_y" || fail "no imported tree west of ours"
drawn_at $((tree_x + 92)) "$tree_y" || fail "no imported tree east of ours"
until_drawn drawn_at "$tree_x" $((tree_y + 77)) || fail "no imported hedge below the tree"
expect_marks "$tree_x" "$tree_y" "our tree after the import"

quit_program
echo "PASSED ($route)"
