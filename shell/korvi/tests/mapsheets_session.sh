#!/usr/bin/env bash
# The map-sheet grid in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a table of base sheets written into the application's
# database before the first start, the grid drawn over the country's view, switched off and on
# again in the tool window "Zobrazení a identifikace" with real clicks and the layer's branch
# opened there, a sheet identified by a click, and a sheet found by its name typed into the find
# toolbar, then a sheet picked in the sheet browser of the find menu (F7); the grid's steps judged
# by the map's pixels (its lines are blue), the found sheets by the place of the identification's
# highlight and by the localisation's fill over the fitted view; the layer's settings pages opened
# from the tool window, the map sheets ticked on the overview's page, chosen in the overview's
# pop-up menu, a sheet marked there under the mouse and the map fitted to it by a click; the
# program quit through its menu.
#
#   mapsheets_session.sh <korvi> <korvi-server> <korvi_seed_mapsheets> <folder for screenshots> embedded|server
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

# 20 by 16 base sheets over the country's view, named "List <row>-<column>" after their grid cell.
prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" 425 920 20 16 || fail "the table of base sheets was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=mapsheets
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The grid's pixels in the map window's left part (the tool windows stand on its right): blue
# clearly above red.
grid_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'b - r > 0.35 * 255'
}
# The identification's highlight (magenta) in the same part of the map.
highlight_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r > 0.8 * 255 && b > 0.8 * 255 && g < 0.3 * 255'
}

# The identification window's list of what was found is narrow as the window opens, too narrow
# for a sheet's kind and name: its divider dragged 140 pixels to the right.
widen_list() {
  xdotool mousemove --window "$1" --sync 151 200 mousedown 1
  sleep 0.2
  for dx in 40 80 120 140; do
    xdotool mousemove --window "$1" --sync $((151 + dx)) 200
    sleep 0.1
  done
  xdotool mouseup 1
  sleep 0.5
}

start_program
if try_window '^Zobrazení a identifikace$' 5; then
  tree=$win
else
  fail "the tool window \"Zobrazení a identifikace\" is not shown"
fi

step grid
drawn=$(grid_pixels)
echo "grid pixels: $drawn"
[ "$drawn" -gt 5000 ] || fail "the grid is not drawn ($drawn pixels)"
# The identification mode (Ctrl+I) and a click inside a sheet: the window lists the sheets of the
# identifiable kinds under "Mapové listy", with the base sheet's page. (Before the switches below:
# the tree takes the identification off with the drawing.)
keys_to "$main" ctrl+i
sleep 1
click_at 500 500
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 400
sleep 1
widen_list "$ident"
click_in "$ident" 40 60
sleep 1
step identified
# The mode ends and its window goes: its blue selection would count as grid below.
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# The layer's drawing switch: the first box of its row (the seventh: the raster images, WMS, the
# map base, the construction actions, the street network and the vector layer's files stand above it).
click_in "$tree" 55 134
sleep 2
step grid-off
off=$(grid_pixels)
[ "$off" -eq 0 ] || fail "the grid is still drawn when switched off ($off pixels)"
click_in "$tree" 55 134
sleep 2
step grid-on
on=$(grid_pixels)
[ "$on" -eq "$drawn" ] || fail "the grid switched on again differs ($on pixels, $drawn before)"

# The layer's branch: its six kinds and the base sheets' label.
click_in "$tree" 35 134
sleep 1
step branch

# A sheet found by its name: typed into the find toolbar's box and Enter pressed. The search
# runs in the identification, whose window lists the sheet with its page; the map draws the
# sheet in the identification's highlight where it lies (Y 675 to 700 km, X 1080 to 1100 km), and
# nowhere else.
before=$(highlight_pixels)
click_at 926 65
sleep 0.5
xdotool key ctrl+a BackSpace
xdotool type --delay 60 "List 27-54"
sleep 0.5
step find-typed
xdotool key Return
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 700 130
xdotool windowsize "$ident" 890 300
sleep 1
widen_list "$ident"
xdotool mousemove 300 900
sleep 3
step found
lit=$(highlight_pixels)
at_sheet=$(pixel_count "$last_shot" 110x90+600+530 'r > 0.8 * 255 && b > 0.8 * 255 && g < 0.3 * 255')
echo "highlight pixels: $before before the find, $lit after it, $at_sheet of them at the sheet"
[ "$lit" -gt 200 ] && [ "$before" -eq 0 ] || fail "the found sheet is not shown in the highlight ($lit pixels)"
[ "$at_sheet" -eq "$lit" ] || fail "the highlight is not at the sheet named (only $at_sheet of $lit pixels there)"

# The find menu ("Vyhledat") with the map sheets' command; the command's key (F7) opens the sheet
# browser over the base sheets around the working area; the first base sheet listed, a sheet
# number typed above the list, and OK move the map to that sheet.
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
click_menu_at 107 31 1.4
step find-menu
xdotool key Escape
sleep 0.5
keys_to "$main" F7
wait_window '^Mapové listy$' 30
brw=$win
sleep 1
step sheet-browser
# The help of the sheet layout beside the number, closed by Esc.
click_rel "$brw" 621 26
wait_window '^Klad mapových listů$' 20
sleep 0.5
step sheet-help
xdotool key Escape
wait_gone '^Klad mapových listů$' 20
# The first base sheet listed ("List 17-46") with the sheet 1-2 of 1:5000 under it.
click_rel "$brw" 272 26
xdotool type --delay 60 "1-2"
sleep 0.5
step sheet-number
click_rel "$brw" 511 420
wait_gone '^Mapové listy$' 20
xdotool mousemove 300 900
sleep 1
step sheet-found
# The view is fitted to the sheet (2.5 by 2 km), which the localisation's fill covers nearly whole.
filled=$(pixel_count "$last_shot" 900x650+20+160 'b > 0.85 * 255 && r > 0.6 * 255 && r < 0.8 * 255 && g > 0.6 * 255 && g < 0.8 * 255')
echo "sheet fill pixels: $filled"
[ "$filled" -gt 300000 ] || fail "the map did not move to the sheet picked in the browser ($filled pixels of its fill)"

# The user's settings from the map sheets' row of the display tool window (its pop-up menu,
# "Vlastnosti Mapové listy"): the layer's page with its kinds' styles and its label's text below
# it. The pop-up opens at the pointer, so its item stands where the tool window puts the row.
wait_window '^Zobrazení a identifikace$' 10
tree=$win
eval "$(xdotool getwindowgeometry --shell "$tree")"
pointer_off
xdotool mousemove --sync $((X + 140)) $((Y + 134)) click 3
sleep 1
step msh-popup
click_rel "$tree" 195 256
wait_window '^Nastavení uživatele$' 30
settings=$win
sleep 1
step msh-settings
# The branch of the layer's page opened (its arrow; the map base's, the cadastral areas' and the
# regions' pages stand above it), its kinds' styles, then its label's text.
click_rel "$settings" 40 76
sleep 0.5
click_rel "$settings" 120 89
sleep 1
step msh-styles
click_rel "$settings" 140 102
sleep 1
step msh-label
# "Kreslení" opened, and under it the overview's page ("Přehledová mapa"): the layers of the overview.
click_rel "$settings" 20 -2
sleep 1
click_rel "$settings" 102 63
sleep 1
step overview-page
# The map sheets ticked there (their row below the city districts' and the cadastral areas'
# ones; the boxes stand right of the longest name, "Městské části"), and OK.
click_rel "$settings" 389 84
sleep 0.5
step overview-ticked
click_rel "$settings" 719 502
wait_gone '^Nastavení uživatele$' 20
sleep 1
# The overview's pop-up menu (a click of the right button in it) offers the map sheets (below
# "Vlastní výběr", the city districts and the cadastral areas, which the overview shows by
# default).
pointer_off
xdotool mousemove --sync 1510 300 click 3
sleep 1
step overview-menu
click_at 1498 468
sleep 2
# Over the overview's grid the sheet under the mouse is drawn in the identification's highlight.
xdotool mousemove --sync 1495 545
sleep 0.3
xdotool mousemove --sync 1500 550
sleep 1.5
step overview-sheet
overview_lit=$(pixel_count "$last_shot" 180x200+1420+420 'r > 0.8 * 255 && b > 0.8 * 255 && g < 0.3 * 255')
echo "overview highlight pixels: $overview_lit"
[ "$overview_lit" -gt 0 ] || fail "the overview does not mark the map sheet under the mouse"
# A click there fits the map window to that 1:5000 sheet: its dashed borders stand at the view's
# edges, and the sheet found in the browser before (its localisation's fill) is out of the view.
xdotool click 1
sleep 3
xdotool mousemove 300 900
sleep 1
step overview-fitted
fitted_grid=$(grid_pixels)
fitted_fill=$(pixel_count "$last_shot" 900x650+20+160 'b > 0.85 * 255 && r > 0.6 * 255 && r < 0.8 * 255 && g > 0.6 * 255 && g < 0.8 * 255')
echo "after the overview's click: $fitted_grid grid pixels, $fitted_fill of the earlier fill"
[ "$fitted_grid" -gt 300 ] && [ "$fitted_fill" -lt 1000 ] ||
  fail "the map window was not fitted to the sheet picked in the overview ($fitted_grid, $fitted_fill)"

quit_program
echo "PASSED ($route)"
