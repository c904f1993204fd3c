#!/usr/bin/env bash
# A WMS service in the running program on a virtual screen with a window manager, on the embedded
# default or on korvi-server: MapServer behind lighttpd on the loopback (the WMS tests' server,
# its data spread over the country's view), over the raster session's orthophoto (a tile pyramid
# of known colours written into the application's database before the first start). The image
# attached in the raster files dialog; the WMS dialog opened from "Nástroje" by clicks, the
# service connected with "Připojit ..." by its typed address and kept with "OK", both layers
# switched on in the tool window "Zobrazení a identifikace", the service's lawn drawn over the
# orthophoto (judged by the pixels of both), the lawn identified by a click and its answer shown
# on the WMS page of the identification window (judged by the answer's file and the page's
# pixels); the dialog opened again, the service's information format picked from the list of its
# cell by a double click, kept with "OK" and found in the cell when the dialog opens once more;
# the program quit through its menu.
#
#   wms_session.sh <korvi> <korvi-server> <korvi_seed_raster> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr lighttpd gdal_translate gdalwarp; do
  if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

wms_script="$(cd "$(dirname "$0")/../../../layers/external/wms/tests/data" && pwd)/wms_test_server.sh"

# The orthophoto's pyramid, as the raster session writes it (a blue field with a red square).
prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" "$root/pyramid" Orto || fail "the raster pyramid was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=wms
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The WMS server, ended with the session (after the kit's own clean-up).
wms_dir="$root/wms"
mkdir -p "$wms_dir"
read -r wms_port _ < <(bash "$wms_script" start "$wms_dir" country) || fail "the WMS server did not start"
[ -n "${wms_port:-}" ] || fail "the WMS server did not start"
trap 'bash "$wms_script" stop "$wms_dir"; cleanup' EXIT
echo "WMS server on port $wms_port"

# Pixels of the map window's left part (the tool windows stand on its right) near a colour:
# count_colour R G B (each channel within 12 of it).
count_colour() {
  pixel_count "$last_shot" "${4:-900x650+20+160}" "r - $1 < 12 && $1 - r < 12 && g - $2 < 12 && $2 - g < 12 && b - $3 < 12 && $3 - b < 12"
}
# The same over the whole map window left of the display tool window (the orthophoto reaches
# further south-east than the lawn).
count_map_colour() { count_colour "$1" "$2" "$3" 1290x830+0+135; }
# A double click at a point of a dialog given from where its geometry places it (as click_rel).
double_click_rel() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pointer_off $((X + $2)) $((Y + $3))
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat 2 --delay 80 1
  sleep 0.5
}

start_program
step start
# The orthophoto: "Nástroje", "Rastrové snímky ...", "Připojit", the pyramid "Orto" under the
# database in the table choice, OK, "Zavřít" (the raster session's clicks).
click_menu_at 461 31 1.4
click_at 516 236
wait_window '^Tabulka připojených souborů rastrových snímků$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
click_rel "$dlg" 907 46
wait_window '^Výběr tabulky$' 30
table=$win
sleep 1
click_rel "$table" 65 11
sleep 0.5
click_rel "$table" 282 350
wait_gone '^Výběr tabulky$' 20
sleep 1
step raster-attached
n=$(pixel_count "$last_shot" 900x30+210+245 'b > 0.6 * 255 && r < 0.4 * 255')
[ "$n" -gt 1000 ] || fail "the attached image's row is not in the list"
click_rel "$dlg" 907 153
wait_gone '^Tabulka připojených souborů rastrových snímků$' 20
sleep 1

# "Nástroje" and its command "WMS ..." (the last, under "Rastrové snímky ...").
click_menu_at 461 31 1.4
step tools-menu
click_at 516 258
wait_window '^WMS$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
step wms-dialog
eval "$(xdotool getwindowgeometry --shell "$dlg")"
echo "WMS dialog at $X,$Y, $WIDTH x $HEIGHT"
# "Připojit ...": the address typed into the focused URL field, then OK (Return).
click_rel "$dlg" 724 1
wait_window '^Nová WMS$' 20
input=$win
sleep 0.5
step new-service
type_text "http://127.0.0.1:$wms_port/wms.cgi?version=1.3.0"
sleep 0.5
step address-typed
keys_to "$input" Return
wait_gone '^Nová WMS$' 30
sleep 2
step connected
# The service's row, selected: the list's first row in the selection's blue.
n=$(pixel_count "$last_shot" "560x14+$((X + 10))+$((Y + 10))" 'b > 0.6 * 255 && r < 0.4 * 255')
[ "$n" -gt 3000 ] || fail "the connected service is not listed ($n pixels of its selected row)"
# "OK": the services are stored and the display tree shows them.
click_rel "$dlg" 724 366
wait_gone '^WMS$' 20
sleep 1
wait_window '^Zobrazení a identifikace$' 10
tool=$win
step display-tree
# The raster layer's drawing switch (the first row), then the WMS layer's row (the second): its
# drawing switch and, now that a queryable layer is connected, its identification switch.
click_rel "$tool" 57 30
sleep 0.5
click_rel "$tool" 57 48
sleep 0.5
click_rel "$tool" 72 48
sleep 3
step orthophoto-with-wms
lawn=$(count_colour 120 200 80)
blue=$(count_map_colour 40 120 200)
red=$(count_map_colour 200 60 40)
echo "lawn pixels: $lawn; orthophoto pixels: $blue blue, $red red"
[ "$lawn" -gt 20000 ] || fail "the service's lawn is not drawn ($lawn pixels)"
[ "$blue" -gt 100000 ] && [ "$red" -gt 8000 ] || fail "the orthophoto is not drawn under the service ($blue blue, $red red)"
# The lawn's box on the screen (from its pixels) and a known pixel in its middle.
read -r lw lh lx ly < <(convert "$last_shot" -crop 1400x700+0+130 +repage -fill black -fuzz 4% +opaque "rgb(120,200,80)" \
  -trim -format '%w %h %X %Y' info:)
cx=$((lx + lw / 2)) cy=$((130 + ly + lh / 2))
echo "lawn: ${lw}x${lh} at $lx,$((130 + ly)); its middle $cx,$cy"
[ "$lw" -gt 300 ] && [ "$lh" -gt 200 ] || fail "the lawn's box is too small (${lw}x${lh})"
# One pixel of the screenshot as "r,g b".
pixel_at() {
  pixel_text "$last_shot" -crop "1x1+$1+$2" +repage | awk -F'[(),]' '/^[0-9]/ { print $3 "," $4 "," $5 }'
}
px=$(pixel_at "$cx" "$cy")
[ "$px" = "120,200,80" ] || fail "the lawn's middle is $px, not the lawn's colour"
# The service's background is transparent: below the lawn's left part the orthophoto's blue field
# shows (the lawn covers its northern part; the red square lies right of the lawn's middle).
bx=$((lx + lw / 4)) by=$((130 + ly + lh + 15))
px=$(pixel_at "$bx" "$by")
echo "below the lawn ($bx,$by): $px"
[ "$px" = "40,120,200" ] || fail "the orthophoto does not show beside the service's lawn ($px at $bx,$by)"

# The identification mode (Ctrl+I) and a click in the lawn: the service's answer on the page.
keys_to "$main" ctrl+i
sleep 1
click_at "$cx" "$cy"
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 250 250
xdotool windowsize "$ident" 900 450
sleep 1
click_in "$ident" 40 40
sleep 0.5
click_in "$ident" 60 58
sleep 1
step identified
answer=$(find "$root/run" -name 'WmsFeatureInfo.html' 2>/dev/null | head -n1)
[ -n "$answer" ] || fail "the answer was not written to the program's temporary folder"
grep -q 'Trávník 10: Park u skoly' "$answer" || fail "the answer is not the lawn's: $(cat "$answer")"
eval "$(xdotool getwindowgeometry --shell "$ident")"
echo "identification window at $X,$Y, $WIDTH x $HEIGHT"
# The answer's line on the page: dark text on the page's white, right under the heading "WMS".
n=$(pixel_count "$last_shot" "300x16+$((X + 160))+$((Y + 41))" 'r < 0.4 * 255 && g < 0.4 * 255 && b < 0.4 * 255')
white=$(pixel_count "$last_shot" "300x16+$((X + 160))+$((Y + 41))" 'r > 0.95 * 255 && g > 0.95 * 255 && b > 0.95 * 255')
echo "answer's line: $n dark, $white white pixels"
[ "$n" -gt 80 ] && [ "$white" -gt 2500 ] || fail "the answer is not shown on the WMS page ($n dark, $white white pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# The dialog again, wide enough for the services' grid up to its column 8.
open_wms_dialog() {
  click_menu_at 461 31 1.4
  click_at 516 258
  wait_window '^WMS$' 30
  dlg=$win
  xdotool windowmove "$dlg" 60 200
  xdotool windowsize "$dlg" 1480 435
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$dlg")"
  echo "WMS dialog at $X,$Y, $WIDTH x $HEIGHT"
}
# The light pixels of the text in the service's cell of column 7 ("Formát informace"; the row
# is selected, its text white on the selection's blue, whose shade differs while the grid has the
# focus: the text's edges count a little differently then).
info_cell_text() {
  pixel_count "$last_shot" "110x14+$((X + 1133))+$((Y + 9))" 'r > 120'
}
open_wms_dialog
step wms-dialog-again
html_text=$(info_cell_text)
# The cell double-clicked: the list of the service's information formats opens over it, drawn by
# their names ("Webová stránka", "Prostý text"); the second is picked.
double_click_rel "$dlg" 1170 16
sleep 1
step info-formats
n=$(pixel_count "$last_shot" "100x16+$((X + 1140))+$((Y + 33))" 'r < 0.4 * 255 && g < 0.4 * 255 && b < 0.4 * 255')
[ "$n" -gt 30 ] || fail "the list of the information formats did not open under the cell ($n dark pixels)"
click_rel "$dlg" 1170 41
sleep 1
step info-format-picked
plain_text=$(info_cell_text)
echo "the cell's text: $html_text light pixels before, $plain_text after the pick"
# "Prostý text" is much shorter than "Webová stránka".
[ "$plain_text" -gt 60 ] && [ $((html_text - plain_text)) -gt 60 ] ||
  fail "the picked information format is not in the cell ($html_text before, $plain_text after)"
# "OK" (as far from the right edge as in the narrow dialog); opened again, the cell keeps it.
click_rel "$dlg" $((WIDTH - 52)) 366
wait_gone '^WMS$' 20
sleep 1
open_wms_dialog
step info-format-kept
kept_text=$(info_cell_text)
echo "the cell's text after opening again: $kept_text light pixels"
[ $(((kept_text - plain_text) * 100)) -lt $((15 * plain_text)) ] &&
  [ $(((plain_text - kept_text) * 100)) -lt $((15 * plain_text)) ] ||
  fail "the information format picked is not kept ($kept_text light pixels, $plain_text when picked)"
close_by_keys "$dlg" '^WMS$' Escape
sleep 1

# The layer asks in the kept format now: the lawn identified again, its answer plain text.
keys_to "$main" ctrl+i
sleep 1
click_at "$cx" "$cy"
wait_window '^Informace k identifikaci$' 30
ident=$win
sleep 1
click_in "$ident" 40 40
sleep 0.5
click_in "$ident" 60 58
sleep 1
step identified-as-text
answer=$(find "$root/run" -name 'WmsFeatureInfo.txt' 2>/dev/null | head -n1)
[ -n "$answer" ] || fail "the answer in the picked format was not written (no WmsFeatureInfo.txt)"
grep -q 'Park u skoly' "$answer" || fail "the plain answer is not the lawn's: $(cat "$answer")"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
quit_program
echo "PASSED ($route)"
