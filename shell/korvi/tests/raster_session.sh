#!/usr/bin/env bash
# A raster image in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a tile pyramid of a picture of known colours (a blue field
# with a red square, cut by GDAL) written into the application's database before the first start;
# the raster files dialog opened from "Nástroje" by clicks, the list rebuilt from the database and
# the image ticked for use, its brightness raised on the image's page, the layer switched on in the
# tool window "Zobrazení a identifikace" with a click, and the map's pixels checked against the
# colours the brightness gives; the layer's settings page opened from the tool window; the program
# quit through its menu.
#
#   raster_session.sh <korvi> <korvi-server> <korvi_seed_raster> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert gdal_translate gdalwarp; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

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

session_name=raster
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Pixels of the map window's left part (the tool windows stand on its right) near a colour:
# count_colour R G B (each channel within 12 of it).
count_colour() {
  pixel_count "$last_shot" 900x650+20+160 "r - $1 < 12 && $1 - r < 12 && g - $2 < 12 && $2 - g < 12 && b - $3 < 12 && $3 - b < 12"
}

start_program
step start
# "Nástroje" and its command "Rastrové snímky ..." (under "Oblasti údržby", "Sumační sestava ..." and
# the submenu "Mapový podklad").
click_menu_at 461 31 1.4
step tools-menu
click_at 516 236
wait_window '^Tabulka připojených souborů rastrových snímků$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
step files-dialog
# "Připojit": the table choice over the raster database.
click_rel "$dlg" 907 46
wait_window '^Výběr tabulky$' 30
table=$win
sleep 1
step open-table
# The pyramid "Orto" under the database, then OK.
click_rel "$table" 65 11
sleep 0.5
click_rel "$table" 282 350
wait_gone '^Výběr tabulky$' 20
sleep 1
step attached
n=$(pixel_count "$last_shot" 900x30+210+245 'b > 0.6 * 255 && r < 0.4 * 255')
[ "$n" -gt 1000 ] || fail "the attached image's row is not in the list"
# "Zavřít"; the layer's drawing switch in the display tool window (its first row).
click_rel "$dlg" 907 153
wait_gone '^Tabulka připojených souborů rastrových snímků$' 20
sleep 1
wait_window '^Zobrazení a identifikace$' 10
tool=$win
click_rel "$tool" 57 30
sleep 3
step drawn
blue=$(count_colour 40 120 200)
red=$(count_colour 200 60 40)
echo "image pixels: $blue blue, $red red"
[ "$blue" -gt 100000 ] && [ "$red" -gt 10000 ] || fail "the image is not drawn in its colours ($blue blue, $red red)"

# The dialog again, the row selected and "Nastavit": the image's page, its brightness ("Jas") 50 %.
click_menu_at 461 31 1.4
click_at 516 236
wait_window '^Tabulka připojených souborů rastrových snímků$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
click_rel "$dlg" 99 32
sleep 0.5
click_rel "$dlg" 907 127
wait_window '^Nastavení' 30
page=$win
sleep 1
step image-page
# Three clicks select the field's whole text (at a point of the page as click_rel gives it).
triple_click_rel() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pointer_off
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat 3 --delay 80 1
}
triple_click_rel "$page" 448 102
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 80 "50"
sleep 0.5
step brightness-typed
click_rel "$page" 601 321
wait_gone '^Nastavení' 20
click_rel "$dlg" 907 153
wait_gone '^Tabulka připojených souborů rastrových snímků$' 20
sleep 1
keys_to "$main" ctrl+r
sleep 3
step brightened
# Each channel moved up by half the full scale and clamped: the blue field (40, 120, 200) becomes
# (168, 248, 255), the red square (200, 60, 40) becomes (255, 188, 168); the old colours are gone.
light_blue=$(count_colour 168 248 255)
light_red=$(count_colour 255 188 168)
old_blue=$(count_colour 40 120 200)
echo "brightened pixels: $light_blue blue, $light_red red ($old_blue of the old blue)"
[ "$light_blue" -ge $((blue * 9 / 10)) ] && [ "$light_red" -ge $((red * 9 / 10)) ] && [ "$old_blue" -lt 100 ] ||
  fail "the brightness set on the image's page is not drawn ($light_blue, $light_red, $old_blue)"

# The layer's settings pages from the display tool window: its row's pop-up menu, "Vlastnosti
# Rastrové snímky", the user's settings at the layer's page (with the attached image's page below
# it), left with "Návrat".
# The pop-up opens at the pointer, so its item stands where the tool window puts the row.
wait_window '^Zobrazení a identifikace$' 10
tool=$win
eval "$(xdotool getwindowgeometry --shell "$tool")"
pointer_off
xdotool mousemove --sync $((X + 140)) $((Y + 30)) click 3
sleep 1
click_rel "$tool" 195 152
wait_window '^Nastavení uživatele$' 30
settings=$win
sleep 1
step layer-page
click_rel "$settings" 805 502
wait_gone '^Nastavení uživatele$' 20

quit_program
echo "PASSED ($route)"
