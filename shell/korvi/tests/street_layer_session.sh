#!/usr/bin/env bash
# The street network layer in the running program on a virtual screen with a window manager, on
# the embedded default or on korvi-server: a grid of streets 150 m apart written into the
# application's database before the first start; the map zoomed to a town's scale, where the
# network draws its laps in their classes' colours with labels and arrows (the map's pixels); a
# lap identified by a click in the identification mode (a click between the streets finds
# nothing), its record dialog opened from the identification page and a road number edited and
# kept; a street found by its name typed into the find toolbar; a tree created in a block landing
# on the lap whose location area holds it, then redirected to another lap by pointing; a street
# found from "Vyhledat"; the tree selected by its street, and again by the graphic selection near
# its street's laps; the program quit through its menu.
#
#   street_layer_session.sh <korvi> <korvi-server> <korvi_seed_street_layer> <folder for screenshots> embedded|server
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
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the street network was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=street_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# In the map window's left part (the tool windows stand on its right): coloured pixels (the laps'
# lines and arrows; the map's background is grey) and near-black ones (the labels).
lap_pixels() {
  pixel_count "$last_shot" 900x650+20+160 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
label_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 70 && g < 70 && b < 70'
}

start_program
zoom_to_town_scale
# Three steps out (to about 1:4 000): several laps with their labels in view.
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
echo "lap pixels: $laps, label pixels: $labels"
[ "$laps" -gt 3000 ] || fail "the street network is not drawn ($laps coloured pixels)"
[ "$labels" -gt 300 ] || fail "the laps' labels are not drawn ($labels dark pixels)"

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing. The list beside it stays empty here: the network's
# objects are listed by its identification page, which comes with the register's panel.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}

# The identification mode (Ctrl+I): a click inside a block between the streets finds nothing; a
# click on the top lap line (blue, 261 to 266 on the screen at this scale) between its crossings
# finds the lap.
keys_to "$main" ctrl+i
sleep 1
click_at 200 330
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 400
xdotool windowsize "$ident" 900 400
sleep 1.5
step ident-empty
empty=$(nothing_text "$ident")
click_at 200 263
sleep 2
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels: $empty in a block, $found on the lap"
[ "$empty" -gt 30 ] || fail "a click between the streets does not say that nothing was identified ($empty)"
[ "$found" -lt 5 ] || fail "the lap under the click was not identified ($found)"

# The lap's record: "Editace databáze" on the page's toolbar opens "Úseky uliční sítě"; a road
# number typed into "Číslo komunikace / silnice" and Enter (OK) write it through the layer, and
# the lap identified again shows it on the page (read from the lap's record).
ident_x=$(xdotool getwindowgeometry --shell "$ident" | sed -n 's/^X=//p')
ident_y=$(xdotool getwindowgeometry --shell "$ident" | sed -n 's/^Y=//p')
echo "identification window at $ident_x,$ident_y"
road_number_pixels() {
  pixel_count "$last_shot" 300x14+$((ident_x + 430))+$((ident_y + 162)) 'r < 100 && g < 100 && b < 100'
}
number_before=$(road_number_pixels)
click_rel "$ident" 578 51
wait_window '^Úseky uliční sítě$' 20
lapdlg=$win
sleep 1
step lap-record
eval "$(xdotool getwindowgeometry --shell "$lapdlg")"
echo "lap record at $X,$Y ${WIDTH}x$HEIGHT"
cp "$last_shot" "$artifacts/$route-lap-record.png"
# Its fourth sheet, "Umístění": the lap's place among the map's city districts, cadastral areas
# and areas of influence (their headers: no areas are seeded), written into its memo once the
# sheet is shown; then back to "Hlavní".
# The sheet's memo: its headers at the top left; the sheet's area, which changes with the sheet.
place_headers() {
  pixel_count "$last_shot" 120x80+$((X + 20))+$((Y + 100)) 'r < 100 && g < 100 && b < 100'
}
sheet_sum() { screen_crop_sum 440x300+$((X + 20))+$((Y + 60)); }
sheet_before=$(sheet_sum)
keys_to "$lapdlg" ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1.5
step lap-place
cp "$last_shot" "$artifacts/$route-lap-place.png"
headers=$(place_headers)
sheet_after=$(sheet_sum)
echo "place sheet: $headers header pixels"
[ "$sheet_before" != "$sheet_after" ] || fail "ctrl+Tab did not show the lap's sheet \"Umístění\""
[ "$headers" -gt 30 ] || fail "the lap's sheet \"Umístění\" shows no areas' headers ($headers dark pixels)"
keys_to "$lapdlg" ctrl+shift+Tab ctrl+shift+Tab ctrl+shift+Tab
sleep 1
click_rel "$lapdlg" 359 176
xdotool key ctrl+a BackSpace
type_text "II/42"
sleep 0.5
step lap-record-typed
keys_to "$lapdlg" Return
wait_gone '^Úseky uliční sítě$' 20
click_at 200 263
sleep 2
step lap-edited
cp "$last_shot" "$artifacts/$route-lap-edited.png"
number_after=$(road_number_pixels)
echo "road number pixels on the page: $number_before before the edit, $number_after after"
[ "$number_before" -lt 5 ] || fail "the lap had a road number before the edit ($number_before)"
[ "$number_after" -gt 20 ] || fail "the edited road number is not kept in the lap's record ($number_after)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# A street found by its name typed into the find toolbar's box and Enter pressed: the search ends
# in the identification window with the street's laps found.
click_at 890 65
sleep 0.5
xdotool key ctrl+a BackSpace
type_text "Dubová II"
sleep 0.5
step find-typed
xdotool key Return
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 300 400
xdotool windowsize "$ident" 900 400
xdotool mousemove 300 900
sleep 2
step found
cp "$last_shot" "$artifacts/$route-found.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels after the find: $found"
[ "$found" -lt 5 ] || fail "the street was not found from the find toolbar ($found)"

# --- a tree connected to the network and redirected by pointing ---------------------------------
if try_window '^Informace k identifikaci$' 2; then
  keys_to "$main" ctrl+i
  wait_gone '^Informace k identifikaci$' 20
fi
# The first coloured row of the map in column X from row Y0 on (a lap's line), empty when none
# within 250 rows.
lap_row() {
  screen_shot "$root/lap-row.png"
  pixel_text "$root/lap-row.png" -crop "1x250+$1+$2" +repage |
    awk -F'[(),]' '/^[0-9]/ { r = $3; g = $4; b = $5; if (r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40) { print $2 + '"$2"'; exit } }'
}
# The connecting segment's grey in a crop of the last screenshot: a line thinner than a pixel,
# smoothed over two columns into greys lighter than its own (128) and darker than the map's
# background (232).
segment_pixels() {
  pixel_count "$last_shot" "$1" 'r >= 100 && r <= 215 && r - g < 6 && g - r < 6 && b - g < 6 && g - b < 6'
}
# The status bar's field of the running modes changes when a mode starts or ends.
modes_field() { screen_crop_sum 700x22+780+976 2>/dev/null; }
wait_modes_change() {
  local now
  for _ in $(seq 75); do
    now=$(modes_field)
    [ "$now" != "$1" ] && return 0
    sleep 0.2
  done
  fail "$2"
}

# The level "Solitérní strom" chosen on the active level's toolbar ("Zobrazit" > "Aktivní vrstva").
click_menu_at 645 31 0.9
click_at 685 272
sleep 0.5
click_at 173 133
sleep 1
xdotool mousemove 300 900
sleep 1
# The first coloured column of the map in row Y from column X0 on (a lap across the row), empty
# when none within 400 columns.
lap_col() {
  screen_shot "$root/lap-col.png"
  pixel_text "$root/lap-col.png" -crop "400x1+$1+$2" +repage |
    awk -F'[(),]' '/^[0-9]/ { r = $3; g = $4; b = $5; if (r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40) { print $1 + '"$1"'; exit } }'
}
# A tree between the top lap and the one below it, nearer the top one, in the middle between the
# two laps that cross them: its location area is the top lap's.
top_lap=$(lap_row 330 200)
[ -n "$top_lap" ] || fail "no lap found in the map's column 330"
lower_lap=$(lap_row 330 $((top_lap + 8)))
[ -n "$lower_lap" ] || fail "no second lap found below row $top_lap"
tree_y=$((top_lap + (lower_lap - top_lap) / 3))
left_lap=$(lap_col 200 "$tree_y")
[ -n "$left_lap" ] || fail "no lap across row $tree_y"
right_lap=$(lap_col $((left_lap + 8)) "$tree_y")
[ -n "$right_lap" ] || fail "no second lap across row $tree_y"
tree_x=$(((left_lap + right_lap) / 2))
echo "laps at rows $top_lap and $lower_lap, columns $left_lap and $right_lap; the tree at $tree_x,$tree_y"
start_creation
click_map "$tree_x" "$tree_y"
xdotool key Return
# The tree lies in the top lap's location area: it is placed on it without a notice; the mask
# comes (past the warning that no greenery area exists yet).
wait_mask_past_warning '^Solitérní strom - zakládání' 60
keys_to "$win" Return
wait_gone '^Solitérní strom - zakládání'
sleep 2
# Esc ends the creation; in the selection mode a click on the tree makes it the object worked on.
keys_to "$main" Escape
sleep 1
click_map "$tree_x" "$tree_y"
sleep 1
xdotool mousemove 300 900
sleep 1
step tree-created

# "Přesměrovat na jiný uliční úsek" (Shift+Ctrl+U) on the new tree: the connection mode runs with
# its toolbar; a click on the lower lap connects the tree to it (the grey segment between them),
# Esc asks whether to give the change up and "Ne" keeps the mode; a double click accepts.
before=$(modes_field)
keys_to "$main" shift+ctrl+u
wait_modes_change "$before" "Shift+Ctrl+U did not start the connection mode"
sleep 1
step connect-started
cp "$last_shot" "$artifacts/$route-connect-located.png"
s=$(map_shift)
# The connection the creation found by the location areas: the segment up to the top lap.
grey=$(segment_pixels "6x$((tree_y - top_lap - 8))+$((tree_x - 3))+$((top_lap + s + 4))")
echo "segment pixels to the top lap (located at creation): $grey"
[ "$grey" -gt 10 ] || fail "the new tree was not placed on the lap of its location area ($grey)"
xdotool mousemove "$tree_x" $((lower_lap + s))
sleep 0.5
click_at "$tree_x" $((lower_lap + s))
sleep 1.5
step connect-lower-lap
cp "$last_shot" "$artifacts/$route-connect.png"
grey=$(segment_pixels "6x$((lower_lap - tree_y - 8))+$((tree_x - 3))+$((tree_y + s + 4))")
echo "segment pixels to the lower lap: $grey"
[ "$grey" -gt 10 ] || fail "the click on the lower lap drew no connecting segment ($grey)"
xdotool key Escape
wait_window 'Potvrzení$' 20
step connect-question
# "Ne": the mode keeps its choice.
keys_to "$win" Tab Return
wait_gone 'Potvrzení$' 20
before=$(modes_field)
pointer_off
xdotool mousemove --sync "$tree_x" $((lower_lap + s)) click --repeat 2 --delay 80 1
wait_modes_change "$before" "the double click did not end the connection mode"
sleep 1.5
step connect-accepted

# Started again, the mode shows the tree's present connection at once: the segment to the lower
# lap. A click with Shift ends it unchanged; started once more, Enter accepts the present lap.
before=$(modes_field)
keys_to "$main" shift+ctrl+u
wait_modes_change "$before" "Shift+Ctrl+U did not start the connection mode again"
sleep 1.5
step connect-again
s=$(map_shift)
grey=$(segment_pixels "6x$((lower_lap - tree_y - 8))+$((tree_x - 3))+$((tree_y + s + 4))")
echo "segment pixels of the stored connection: $grey"
[ "$grey" -gt 10 ] || fail "the tree's stored connection is not the lower lap ($grey)"
before=$(modes_field)
pointer_off
xdotool mousemove --sync $((tree_x + 40)) $((tree_y + s)) keydown shift click 1 keyup shift
wait_modes_change "$before" "a click with Shift did not end the connection mode"
sleep 1
before=$(modes_field)
keys_to "$main" shift+ctrl+u
wait_modes_change "$before" "Shift+Ctrl+U did not start the connection mode a third time"
sleep 1
before=$(modes_field)
keys_to "$main" Return
wait_modes_change "$before" "Enter did not end the connection mode"
sleep 1
step connect-enter
if iconv -f CP1250 -t UTF-8 "$root/bin/korvi.log" 2>/dev/null | grep -i -E 'chybný údaj|nelze připojit|nelze zapsat'; then
  fail "the connection was refused or not written"
fi

# "Vyhledat" > "Uliční síť" > "Ulice ...": the street list for choosing (by name), "Dubová II"
# (its second row) chosen by Enter; the map goes to the street's first lap at a large scale: the
# map and the scale box of the toolbar change, and nothing is reported missing.
xdotool mousemove 300 900
sleep 0.5
step before-find-menu
map_before=$(screen_crop_sum 900x650+20+160)
# The status bar's first field while the tree is the object worked on: "Vybráno: Solitérní strom ...".
status_tree=$(screen_crop_sum 240x14+4+980)
scale_before=$(screen_crop_sum 70x16+180+57)
click_menu_at 107 31 1.4
click_at 154 ${STN_FIND_Y:-405}
sleep 1
xdotool mousemove ${STN_FIND_STREET_X:-420} ${STN_FIND_Y:-405}
sleep 0.3
xdotool mousemove $((${STN_FIND_STREET_X:-420} + 10)) ${STN_FIND_Y:-405}
sleep 1
step find-menu-stn
click_at $((${STN_FIND_STREET_X:-420} + 10)) ${STN_FIND_Y:-405}
wait_window '^Vyhledat vybrané ulice$' 30
chooser=$win
sleep 1
keys_to "$chooser" Home Down
sleep 0.7
step find-street-chosen
eval "$(xdotool getwindowgeometry --shell "$chooser")"
row2=$(pixel_count "$last_shot" 150x10+$((X + 310))+$((Y + 60)) 'b > 150 && r < 100')
echo "chooser at $X,$Y; blue of its second row: $row2"
[ "$row2" -gt 300 ] || fail "the second street (Dubová II) is not the one chosen ($row2)"
keys_to "$chooser" Return
wait_gone '^Vyhledat vybrané ulice$' 20
xdotool mousemove 300 900
sleep 2
step find-street-shown
cp "$last_shot" "$artifacts/$route-find-street.png"
map_after=$(screen_crop_sum 900x650+20+160)
scale_after=$(screen_crop_sum 70x16+180+57)
[ "$map_after" != "$map_before" ] || fail "the map did not move to the street found from \"Vyhledat\""
[ "$scale_after" != "$scale_before" ] || fail "the map was not zoomed to the street's lap"
if iconv -f CP1250 -t UTF-8 "$root/bin/korvi.log" 2>/dev/null | grep -E 'nebyl nalezen'; then
  fail "the found street's lap has no object"
fi

# "Výběr" > "Výběr podle uliční sítě" > "Příslušnost k ulicím ...": the streets ticked in the list
# choose the objects connected to their laps. "Dubová II" alone selects nothing (the warning comes,
# the list stays); "Javorová II", the street of the lap the tree is connected to now, selects the
# tree: the list closes without a warning and the status bar names the tree as it did when the
# tree was clicked.
click_menu_at 166 31 1.4
xdotool key --clearmodifiers Up
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Vyhledat vybrané ulice$' 30
bystreet=$win
xdotool windowmove "$bystreet" 100 100
xdotool windowsize "$bystreet" 900 560
sleep 1
# The streets by name: Dubová, Dubová II, Dubová III, Hlavní to Hlavní IV, Jasanová to Jasanová
# III, Javorová, Javorová II (the twelfth).
# A row's box: 11 right of the list's edge, rows 19 apart from 42 below its top.
tick_street() { click_rel "$bystreet" 11 $((42 + 19 * ($1 - 1))); sleep 0.7; }
tick_street 2
step by-street-dubova
click_rel "$bystreet" 772 449
wait_window ' - varování$' 30
step by-street-dubova-none
keys_to "$win" Return
wait_gone ' - varování$' 20
try_window '^Vyhledat vybrané ulice$' 5 || fail "the selection by streets closed although nothing was found"
tick_street 2
tick_street 12
step by-street-javorova
cp "$last_shot" "$artifacts/$route-by-street.png"
click_rel "$bystreet" 772 449
# One object found (the tree), offered as the new selection: "Ano".
wait_window ' - potvrzení$' 30
step by-street-found
keys_to "$win" Return
wait_gone '^Vyhledat vybrané ulice$' 30
sleep 1.5
step by-street-selected
status_after=$(screen_crop_sum 240x14+4+980)
[ "$status_after" = "$status_tree" ] || fail "the status bar does not name the tree selected by its street"

# The graphic selection by a street: "Výběr" > "Vyprázdnit výběr", then "Grafický výběr ...",
# "Ulice" chosen in the register's list (Javorová II, the twelfth) and the objects near its laps'
# lines selected. The tree stands some 115 m from the nearest of them: within 80 m nothing is found
# (the warning comes and the dialog stays), within 150 m the tree is, and the status bar names it.
click_menu_at 166 31 1.4
click_at 225 96
sleep 1
step graphic-cleared
status_cleared=$(screen_crop_sum 240x14+4+980)
[ "$status_cleared" != "$status_tree" ] || fail "the selection was not emptied"
click_menu_at 166 31 1.4
click_at 225 142
wait_window '^Grafický výběr uživatelských objektů$' 20
graphic=$win
sleep 1
click_rel "$graphic" 422 152
wait_window '^Vyhledat vybrané ulice$' 30
keys_to "$win" Home Down Down Down Down Down Down Down Down Down Down Down
sleep 0.7
step graphic-street-row
keys_to "$win" Return
wait_gone '^Vyhledat vybrané ulice$' 20
sleep 1
click_rel "$graphic" 29 152
graphic_distance() {
  click_rel "$graphic" 270 326
  xdotool key ctrl+a
  xdotool type --delay 60 "$1"
  sleep 0.5
}
graphic_distance 80
step graphic-street-80
cp "$last_shot" "$artifacts/$route-graphic-street.png"
click_rel "$graphic" 320 353
wait_window ' - varování$' 30
step graphic-street-80-none
keys_to "$win" Return
wait_gone ' - varování$' 20
try_window '^Grafický výběr uživatelských objektů$' 5 || fail "the graphic selection closed although nothing was found"
graphic_distance 150
click_rel "$graphic" 320 353
wait_window ' - potvrzení$' 30
step graphic-street-found
keys_to "$win" Return
wait_gone '^Grafický výběr uživatelských objektů$' 30
xdotool mousemove 300 900
sleep 1.5
step graphic-street-selected
[ "$(screen_crop_sum 240x14+4+980)" = "$status_tree" ] || fail "the status bar does not name the tree selected near its street's laps"

quit_program
echo "PASSED ($route)"
