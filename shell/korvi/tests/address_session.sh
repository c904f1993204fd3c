#!/usr/bin/env bash
# The address points and the lamps in the running program on a virtual screen with a window
# manager, on the embedded default or on korvi-server: two streets of numbered houses and a row of
# lamps between them written into the application's database before the first start; the map
# zoomed to them, where the points, the lamps and their numbers are drawn, judged by the map's
# pixels; a lamp's inventory number typed into the find toolbar and the lamp listed by the
# identification with its page; the lamp list of the find menu (F6) opened and filtered by a
# device type chosen in the types' code list; an address typed into the find toolbar
# ("Hlavní 12") and found, listed by the identification with its page; the address list of the
# find menu ("Vyhledat", its key F5) opened over the addresses and its first address chosen; the
# list opened again, an address found by its search dialog and chosen; the program quit through
# its menu.
#
#   address_session.sh <korvi> <korvi-server> <korvi_seed_addresses> <folder for screenshots>
#                      embedded|server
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
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed" "$1" ||
    fail "the address tables were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=addresses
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
zoom_in_steps 8
step town

# The map below its title bar and left of the tool windows: the points' symbols (filled in a light
# shade of their blue) and their numbers are its only coloured pixels.
map_crop=1200x700+20+200
dark_pixels() { pixel_count "$last_shot" "$map_crop" 'b - r > 25'; }
# The identification window's list widened by its splitter.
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
drawn=$(dark_pixels)
echo "address pixels: $drawn"
[ "$drawn" -gt 1500 ] || fail "the address points are not drawn ($drawn pixels)"
# The lamps and their inventory numbers in the lighting layer's dark red, in the column between
# the two streets.
lamps=$(pixel_count "$last_shot" "$map_crop" 'r - b > 60 && r - g > 60')
echo "lamp pixels: $lamps"
[ "$lamps" -gt 300 ] || fail "the lamps are not drawn ($lamps pixels)"

# An address typed into the find toolbar's box and Enter pressed: the identification lists it
# ("Hlavní 12/3": the address whose descriptive number is 12) with its page.
click_at 926 65
sleep 0.5
xdotool key ctrl+a BackSpace
type_text "Hlavní 12"
sleep 0.5
step find-typed
xdotool key Return
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 700 130
xdotool windowsize "$ident" 890 300
sleep 1
widen_list "$ident"
click_in "$ident" 75 48
sleep 1
xdotool mousemove 300 900
sleep 2
step found
# The list's row and the page's texts (the window's left part, then its right part).
listed=$(pixel_count "$last_shot" 280x40+705+150 'r < 90 && g < 90 && b < 90')
page=$(pixel_count "$last_shot" 560x240+990+150 'r < 90 && g < 90 && b < 90')
echo "identification: $listed pixels in the list, $page on the page"
[ "$listed" -gt 40 ] || fail "the found address is not listed ($listed pixels)"
[ "$page" -gt 1000 ] || fail "the found address's page is empty ($page pixels)"
keys_to "$main" ctrl+i
sleep 1
try_window '^Informace k identifikaci$' 2 && { keys_to "$main" ctrl+i; wait_gone '^Informace k identifikaci$' 20; }

# A lamp's inventory number typed into the find toolbar: the identification lists the lamp with
# its page ("Světelné zařízení", its inventory number and the names of its types).
click_at 926 65
sleep 0.5
xdotool key ctrl+a BackSpace
type_text "VO-104"
sleep 0.5
xdotool key Return
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 700 130
xdotool windowsize "$ident" 890 300
sleep 1
widen_list "$ident"
click_in "$ident" 75 48
sleep 1
xdotool mousemove 300 900
sleep 2
step lamp-found
listed=$(pixel_count "$last_shot" 280x40+705+150 'r < 90 && g < 90 && b < 90')
page=$(pixel_count "$last_shot" 560x240+990+150 'r < 90 && g < 90 && b < 90')
echo "lamp identification: $listed pixels in the list, $page on the page"
[ "$listed" -gt 40 ] || fail "the found lamp is not listed ($listed pixels)"
[ "$page" -gt 1000 ] || fail "the found lamp's page is empty ($page pixels)"
keys_to "$main" ctrl+i
sleep 1
try_window '^Informace k identifikaci$' 2 && { keys_to "$main" ctrl+i; wait_gone '^Informace k identifikaci$' 20; }

# The find menu's lamp list (its key F6): the lamps with the names of their types; closed by Esc.
keys_to "$main" F6
wait_window '^Světelná zařízení$' 30
lgt_list=$win
sleep 1
step lamp-list
rows=$(pixel_count "$last_shot" "$(xdotool getwindowgeometry --shell "$lgt_list" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}END{print "600x160+" x+10 "+" y+80}')" 'r < 90 && g < 90 && b < 90')
echo "lamp list: $rows dark pixels in its rows"
[ "$rows" -gt 300 ] || fail "the lamp list shows no lamps ($rows pixels)"
# Its filter ("Filtr" > "Vytvořit nový filtr ..."): the column "Typ zařízení" offers the device
# types' code list ("DeviceType"), several at once; "Uliční svítidlo" marked there names the
# condition, and OK leaves the three street lamps of the seven in the list.
lamp_rows() {
  pixel_count "$last_shot" "$(xdotool getwindowgeometry --shell "$lgt_list" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}END{print "600x160+" x+10 "+" y+80}')" 'r < 90 && g < 90 && b < 90'
}
click_rel "$lgt_list" 20 -7
sleep 0.7
step lamp-filter-menu
xdotool key --clearmodifiers Up
sleep 0.3
xdotool key --clearmodifiers Return
wait_window '^Vytváření nového filtru$' 20
wizard=$win
sleep 1
step lamp-filter-wizard
eval "$(xdotool getwindowgeometry --shell "$wizard")"
echo "wizard at $X,$Y size $WIDTH x $HEIGHT"
# The column "Typ zařízení", the last but one of the tree (its columns in name order).
click_at $((X + 200)) $((Y + 90))
sleep 0.3
xdotool key End
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key Down
sleep 0.3
step lamp-filter-column
# Its condition "=" checked by a click on its box, which opens the device types' list.
click_at $((X + 53)) $((Y + 140))
wait_window '^DeviceType$' 20
codes=$win
sleep 1
step lamp-filter-codes
cp "$last_shot" "$artifacts/$route-lamp-filter-codes.png"
keys_to "$codes" Home Down space
sleep 0.5
step lamp-filter-marked
keys_to "$codes" Return
wait_gone '^DeviceType$' 20
sleep 1
step lamp-filter-chosen
cp "$last_shot" "$artifacts/$route-lamp-filter-chosen.png"
click_at $((X + WIDTH - 131)) $((Y + 303))
wait_gone '^Vytváření nového filtru$' 20
sleep 1.5
step lamp-filtered
cp "$last_shot" "$artifacts/$route-lamp-filtered.png"
filtered=$(lamp_rows)
echo "lamp list: $rows dark pixels in its rows, $filtered with the street lamps alone"
[ "$filtered" -gt 50 ] && [ $((filtered * 10)) -lt $((rows * 6)) ] ||
  fail "the lamp list is not filtered to the street lamps ($rows pixels before, $filtered after)"
keys_to "$lgt_list" Escape
wait_gone '^Světelná zařízení$' 20

# The find menu's address list (its key F5) over the address table; the first address chosen with
# Enter: the list closes and the map is centred on the chosen address.
keys_to "$main" F5
wait_window '^Adresní body$' 30
brw=$win
sleep 1
step address-list
rows=$(pixel_count "$last_shot" "$(xdotool getwindowgeometry --shell "$brw" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}END{print "400x200+" x+10 "+" y+80}')" 'r < 90 && g < 90 && b < 90')
echo "address list: $rows dark pixels in its rows"
[ "$rows" -gt 200 ] || fail "the address list shows no addresses ($rows pixels)"
keys_to "$brw" Return
wait_gone '^Adresní body$' 20
sleep 2
step chosen
# The map is centred on the chosen address at the find's scale: its symbol and number fill the
# middle of the map.
centre=$(pixel_count "$last_shot" 160x120+626+493 'b - r > 25')
echo "chosen address pixels in the map's middle: $centre"
[ "$centre" -gt 500 ] || fail "the map is not moved to the chosen address ($centre pixels)"

chosen_map=$(screen_crop_sum 1200x700+20+200)

# The address list again, its command "Hledání adresy" (the list's toolbar, right of "Exportovat
# sestavu"): the search dialog, focus in the street, a street's prefix in lower case and an
# orientation number; its OK (Enter) closes it and the list stands on the found address, which
# Enter chooses: the map moves from the first address to it ("Krátká" 27/8, 400 m up the other
# street).
keys_to "$main" F5
wait_window '^Adresní body$' 30
brw=$win
sleep 1
click_rel "$brw" 372 -7
wait_window '^Hledání adresy$' 30
find_dlg=$win
sleep 0.5
xdotool key ctrl+a BackSpace
type_text "krát"
xdotool key Tab
sleep 0.2
xdotool key ctrl+a BackSpace
type_text "8"
sleep 0.5
step search-dialog
keys_to "$find_dlg" Return
wait_gone '^Hledání adresy$' 20
sleep 1
step search-found
# The found address's row (the list's last, 27 of "Krátká") is the focused one, in the selection's
# blue; the first row no longer is.
row_band() { xdotool getwindowgeometry --shell "$brw" | awk -F= -v dy="$1" '/^X=/{x=$2}/^Y=/{y=$2}END{print "560x10+" x+20 "+" y+dy}'; }
last_row=$(pixel_count "$last_shot" "$(row_band 359)" 'b > 150 && r < 100')
first_row=$(pixel_count "$last_shot" "$(row_band 36)" 'b > 150 && r < 100')
echo "search: $last_row selection pixels in the last row, $first_row in the first"
[ "$last_row" -gt 2000 ] && [ "$first_row" -lt 200 ] || fail "the list does not stand on the found address"
keys_to "$brw" Return
wait_gone '^Adresní body$' 20
sleep 2
step search-chosen
centre=$(pixel_count "$last_shot" 160x120+626+493 'b - r > 25')
echo "found address pixels in the map's middle: $centre"
[ "$centre" -gt 500 ] || fail "the map is not moved to the found address ($centre pixels)"
[ "$(screen_crop_sum 1200x700+20+200)" != "$chosen_map" ] || fail "the map still shows the first address"

quit_program
echo "PASSED ($route)"
