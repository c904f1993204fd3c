#!/usr/bin/env bash
# The parcel layer in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: twelve parcels of a cadastre exchange file, assembled by
# ogr2ogr from their boundary lines and written into the application's database before the first
# start with the register's parcels and cadastral areas; the map zoomed to a town's scale, where
# the parcels are drawn filled by their land types with their boundaries (the map's pixels); the
# layer's row "Parcely" in the tool window "Zobrazení a identifikace" switched identifiable; a
# parcel identified by a click in the identification mode, shown on the parcel page; a parcel
# found by its area and number ("Vyhledat" > "Parcelu podle čísla ...") and brought into view, a
# tree made in it, the parcel added to the parcel selection and drawn hatched, the selection
# stored as "park" and loaded back ("Výběr" > "Výběr parcel"), saved into a new local graphic
# file (read back apart from the program: the parcel's area, the palette and the level table),
# and the tree selected by the
# selected parcels ("Výběr" > "Výběr podle vybraných parcel ..."); a greenery area drawn over
# parcels, and the greenery summary's card of it ("Nástroje" > "Sumační sestava ...", "Vyhledat a
# vypsat zasažené parcely") listing its parcels with their owners from the register of a second
# exchange file (title deeds, ownership, subjects, land types); the layer's settings pages of the
# buildings' attributes and of the land types' styles, display switches and selected parcels
# shown in the settings dialog; two lawns drawn, one across a parcel boundary, both selected, and
# the parcels they hit listed with their hit areas ("Objekt" > "Hledání zasažených parcel") and
# the lawns by hit parcels ("Objekt" > "Seznam objektů rozpadlých podle zasažených parcel"), a
# lawn's record opened from its row there; the program quit through its menu.
#
#   parcel_layer_session.sh <korvi> <korvi-server> <korvi_seed_parcels> <exchange file>
#                           <folder for screenshots> embedded|server <korvi_seed_cadastre>
#                           <exchange file of the owners> <korvi_grf_count>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
vfk=${4:?exchange file}
artifacts=${5:?folder for screenshots}
route=${6:-embedded}
seed_register=${7:?register seed tool}
owners_vfk=${8:?exchange file of the owners}
grf_count=${9:?graphic file counter}

for tool in Xvfb openbox xdotool import convert ogr2ogr; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# GDAL keeps its working database beside the exchange file: it reads a copy.
prepare_data() {
  cp "$vfk" "$root/parcels.vfk" || fail "the exchange file was not copied"
  # The owners' register first: the parcels' seed then writes the register's parcels linked to
  # their drawing over the ones it brings.
  cp "$owners_vfk" "$root/owners.vfk" || fail "the owners' exchange file was not copied"
  ogr2ogr -f SQLite "$root/owners.sqlite" "$root/owners.vfk" >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the owners"
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed_register" "$1" "$root/owners.sqlite" ||
    fail "the owners' register was not written"
  ogr2ogr -f CSV -lco GEOMETRY=AS_WKT "$root/par.csv" "$root/parcels.vfk" PAR >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the parcels"
  ogr2ogr -f CSV "$root/katuze.csv" "$root/parcels.vfk" KATUZE >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the cadastral areas"
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed" "$1" "$root/par.csv" "$root/katuze.csv" ||
    fail "the parcel layer's tables were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=parcel_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

start_program
if try_window '^Zobrazení a identifikace$' 5; then
  tree=$win
else
  fail "the tool window \"Zobrazení a identifikace\" is not shown"
fi
zoom_to_town_scale
xdotool mousemove 300 900
sleep 2
step drawn
cp "$last_shot" "$artifacts/$route-parcels.png"

# The map window's part left of the tool windows: the parcels' fills tint it (the map's background
# and the boundaries are grey); the numbers are green (palette colour 2) in the parcels' middles.
map_crop=1100x640+20+170
tinted_pixels() { pixel_count "$last_shot" "$map_crop" '(r - b > 20 || b - r > 20 || g - r > 20 || g - b > 20)'; }
number_pixels() { pixel_count "$last_shot" "$map_crop" 'g > 90 && g - r > 50 && g - b > 50'; }
tinted=$(tinted_pixels)
numbers=$(number_pixels)
echo "tinted pixels: $tinted, number pixels: $numbers"
# At 1:500 two parcels and parts of their neighbours fill the whole view.
[ "$tinted" -gt 300000 ] || fail "the parcels' land types are not drawn ($tinted tinted pixels)"
[ "$numbers" -gt 40 ] || fail "the parcel numbers are not drawn ($numbers green pixels)"

# The tool window "Zobrazení a identifikace" with the parcels: raster images, WMS, the map base,
# ZUDU, then "Parcely" (the fifth row) with its drawing and identification boxes.
click_in "$tree" 58 101
sleep 2
step display-off
off=$(tinted_pixels)
echo "tinted pixels with the parcels switched off: $off"
[ "$off" -lt 1000 ] || fail "the parcels are still drawn once switched off ($off tinted pixels)"
click_in "$tree" 58 101
sleep 2
step display-on
on=$(tinted_pixels)
[ "$on" -gt 300000 ] || fail "the parcels are not drawn again once switched on ($on tinted pixels)"
# The layer is not identifiable until its box says so.
click_in "$tree" 74 101
sleep 1
step ident-on

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}
keys_to "$main" ctrl+i
sleep 1
# The middle of the parcel left of the view's centre, above its number.
click_at 396 420
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
xdotool windowsize "$ident" 900 400
sleep 1.5
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels on the parcel: $found"
[ "$found" -lt 5 ] || fail "the parcel under the click was not identified ($found)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# --- the search by number and the parcel selection ---
# "Vyhledat" and its last entry, "Parcelu podle čísla ...": the only cadastral area of the parcel
# list is offered; 205 typed and found (Enter: "Vyhledat").
click_menu_at 107 31 1.4
step find-menu
xdotool key --clearmodifiers Up
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Vyhledat parcelu podle čísla$' 20
finddlg=$win
xdotool windowmove "$finddlg" 200 200
sleep 1
step find-dialog
keys_to "$finddlg" Tab
type_text 205
keys_to "$finddlg" Return
sleep 2
step found
cp "$last_shot" "$artifacts/$route-found.png"
# The found parcel is brought into view and flashed blue over the whole view.
found_blue=$(pixel_count "$last_shot" "$map_crop" 'b - r > 40 && b - g > 40')
echo "blue pixels of the found parcel: $found_blue"
[ "$found_blue" -gt 200000 ] || fail "the found parcel is not shown ($found_blue blue pixels)"
close_by_keys "$finddlg" '^Vyhledat parcelu podle čísla$' Escape
# A tree inside the found parcel, which now fills the view, on the application's level (opened
# as the selection sessions open it, without their zoom).
click_menu_at 645 31 0.9
click_at 685 272
sleep 0.5
click_at 173 133
sleep 1
tree_x=700
tree_y=460
make_tree "$tree_x" "$tree_y" "8"
xdotool mousemove 300 900
sleep 1
step tree
expect_marks "$tree_x" "$tree_y" "the tree in the parcel"
# The dialog again (its area kept): 205 added to the parcel selection.
click_menu_at 107 31 1.4
xdotool key --clearmodifiers Up
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Vyhledat parcelu podle čísla$' 20
finddlg=$win
xdotool windowmove "$finddlg" 200 200
sleep 1
keys_to "$finddlg" Tab
type_text 205
sleep 0.5
# "Přidat do výběru"
eval "$(xdotool getwindowgeometry --shell "$finddlg")"
echo "find dialog: $X $Y $WIDTH $HEIGHT"
click_in "$finddlg" $((WIDTH - 150)) $((HEIGHT - 20))
sleep 1
step added
close_by_keys "$finddlg" '^Vyhledat parcelu podle čísla$' Escape
sleep 2
step selected
cp "$last_shot" "$artifacts/$route-selected.png"
# The selected parcel is drawn hatched and outlined in red; the tree in it is not selected yet.
sele_red=$(pixel_count "$last_shot" "$map_crop" 'r - g > 30 && r - b > 30')
tree_red=$(red_at "$tree_x" "$tree_y")
echo "red pixels of the selected parcel: $sele_red, at the tree: $tree_red"
[ "$sele_red" -gt 20000 ] || fail "the selected parcel is not drawn ($sele_red red pixels)"

# "Výběr" > "Výběr parcel" (the entry above the street network's) > "Uložit výběr parcel ...":
# kept as "park".
click_menu_at 166 31 1.4
xdotool key --clearmodifiers Up Up
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
step parcel-select-menu
xdotool key --clearmodifiers Down
sleep 0.3
xdotool key --clearmodifiers Return
wait_window '^Uložit výběr pod jménem$' 20
savedlg=$win
xdotool windowactivate --sync "$savedlg" 2>/dev/null
sleep 0.5
type_text park
sleep 0.5
step save-dialog
keys_to "$savedlg" Return
wait_gone '^Uložit výběr pod jménem$' 20

# "Výběr" > "Výběr parcel" > "Nahrání uloženého výběru parcel ...": "park" with its one parcel.
click_menu_at 166 31 1.4
xdotool key --clearmodifiers Up Up
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Nahrání uložených výběrů  parcel$' 20
loaddlg=$win
sleep 1
step load-dialog
cp "$last_shot" "$artifacts/$route-load.png"
keys_to "$loaddlg" Return
wait_window 'Informace$' 20
info=$win
sleep 1
step loaded
cp "$last_shot" "$artifacts/$route-loaded.png"
close_by_keys "$info" 'Informace$' Return
wait_gone '^Nahrání uložených výběrů  parcel$' 20

# "Výběr" > "Výběr parcel" > "Uložit výběr parcel do grafického souboru ..." (the third entry):
# the selected parcel into a new file of this computer, typed into the dialog.
out_file="$root/vybrane-parcely.nx3"
rm -f "$out_file"
click_menu_at 166 31 1.4
xdotool key --clearmodifiers Up Up
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
xdotool key --clearmodifiers Down Down
sleep 0.5
step save-grf-menu
cp "$last_shot" "$artifacts/$route-save-grf-menu.png"
xdotool key --clearmodifiers Return
wait_window '^Uložení selektivních parcel$' 20
grfdlg=$win
xdotool windowactivate --sync "$grfdlg" 2>/dev/null
sleep 0.5
type_text "$out_file"
sleep 0.5
step save-grf-dialog
cp "$last_shot" "$artifacts/$route-save-grf-dialog.png"
keys_to "$grfdlg" Return
wait_gone '^Uložení selektivních parcel$' 20
for _ in $(seq 50); do
  [ -s "$out_file" ] && break
  alive "saving the parcels as a graphic file"
  sleep 0.2
done
sleep 1
step saved-grf
counted=$("$grf_count" "$root" vybrane-parcely 2>&1)
printf '%s\n' "$counted" >"$artifacts/$route-saved-grf.txt"
echo "$counted"
# One area (kind 3), the drawing's palette (130) and the level table (128).
for line in "objects 1" "kind 3 1" "kind 128 1" "kind 130 1"; do
  grep -q "^$line\$" <<<"$counted" || fail "the saved graphic file lacks \"$line\": $counted"
done

# "Výběr" > "Výběr podle vybraných parcel ...".
click_menu_at 166 31 1.4
click_at 225 208
wait_window '^Výběr dle průniku s vybranými parcelami$' 20
byplot=$win
sleep 1
step by-plot
cp "$last_shot" "$artifacts/$route-by-plot.png"
# Ok: the tree in the selected parcel is found; made the new selection, it is drawn red.
keys_to "$byplot" Return
wait_window 'Potvrzení|Dotaz|Korvi' 30
question=$win
sleep 1
step by-plot-question
keys_to "$question" Return
wait_gone '^Výběr dle průniku s vybranými parcelami$' 30
xdotool mousemove 300 900
sleep 2
step by-plot-selected
cp "$last_shot" "$artifacts/$route-by-plot-selected.png"
n=$(red_at "$tree_x" "$tree_y")
echo "red pixels at the tree: $n"
[ "$n" -ge $((tree_red + 30)) ] || fail "the tree in the selected parcel is not selected ($n red pixels, $tree_red before)"

# --- the greenery summary's area card with its parcels and owners ---
# Two steps out, so that an area drawn about the view's middle lies over several parcels; the
# area (level 10 of the active level's toolbar, Ctrl+O, four corners, Enter) named "Park u řeky".
xdotool key --clearmodifiers ctrl+minus
sleep 1.5
xdotool key --clearmodifiers ctrl+minus
sleep 2
click_at 29 133
sleep 0.5
start_creation
for corner in "560 330" "860 330" "860 630" "560 630"; do
  # shellcheck disable=SC2086
  click_map $corner
done
xdotool key Return
wait_mask_past_warning '^Oblast - zakládání' 20
area_mask=$win
sleep 1
click_rel "$area_mask" 366 33
type_text "Park u řeky"
sleep 0.5
step area-mask
click_rel "$area_mask" 460 578
wait_gone '^Oblast - zakládání'
xdotool mousemove 300 900
sleep 2
step area-created
cp "$last_shot" "$artifacts/$route-area.png"
# "Nástroje" > "Sumační sestava ...".
click_menu_at 460 31 1.4
step tools-menu
cp "$last_shot" "$artifacts/$route-tools-menu.png"
click_at 517 188
wait_window '^Sumační sestavy$' 20
summary_dlg=$win
sleep 1
# Its page "Charakteristika oblasti".
click_rel "$summary_dlg" 84 3
sleep 1
# "Vyhledat a vypsat zasažené parcely" checked, OK: the report "Pasport zeleně".
click_rel "$summary_dlg" 137 126
sleep 0.5
step summary-dialog
cp "$last_shot" "$artifacts/$route-summary-dialog.png"
click_rel "$summary_dlg" 529 345
wait_window '^Pasport zeleně$' 60
report=$win
sleep 1.5
step area-card
cp "$last_shot" "$artifacts/$route-area-card.png"
# The report's text, saved as a file ("Uložit jako soubor").
card_file="$root/area-card.html"
rm -f "$card_file"
click_rel "$report" 133 516
wait_window '^Uložit jako$' 20
save_win=$win
xdotool type --delay 30 "$card_file"
sleep 0.5
for _ in 1 2 3; do
  keys_to "$save_win" Return
  for _ in $(seq 50); do
    [ -s "$card_file" ] && break 2
    alive "saving the area card"
    sleep 0.2
  done
done
[ -s "$card_file" ] || fail "the area card was not saved"
close_by_keys "$report" '^Pasport zeleně$' Escape
card=$(iconv -f CP1250 -t UTF-8 "$card_file" 2>/dev/null || cat "$card_file")
# The area lies over parcel 205 (found above) and its neighbours, among them 206, whose title
# deed has two owners (two rows); every parcel is named by its cadastral area.
for text in "Oblast: Park u řeky" "4.3. Vlastník" ">205<" ">Lipová Jana<" ">Habr Karel<" "Zelená Hora" "Výměra parcel"; do
  [[ $card == *"$text"* ]] || fail "the area card lacks \"$text\": $card"
done
[[ $card != *"Nenalezena žádná parcela"* && $card != *">??<"* ]] || fail "the area card lists no parcel or an owner unknown: $card"
# The find toolbar: "Zel 206" (the area's name begins so) finds parcel 206, listed on the
# parcel page of "Informace k identifikaci".
click_at 887 65
sleep 0.5
type_text "Zel 206"
xdotool key --clearmodifiers Return
wait_window '^Informace k identifikaci$' 20
sleep 1.5
step find-text
cp "$last_shot" "$artifacts/$route-find-text.png"
found=$(nothing_text "$win")
echo "\"nothing identified\" pixels of the find: $found"
[ "$found" -lt 5 ] || fail "the find toolbar did not find parcel 206 ($found)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
sleep 1

# --- the parcels hit by two lawns ---
# Two lawns (level 80 "Trávník") below the tree, over the parcels in view; both selected in
# "Režimy" > "Výběr grafických objektů" (the second with Shift), then "Objekt" > "Hledání
# zasažených parcel": the hit parcels listed with the area each lawn covers of them.
click_at 437 133
sleep 1
step lawn-level
for lawn in "250 600 420 700" "620 600 760 700"; do
  read -r l t r b <<<"$lawn"
  start_creation
  for p in "$l $t" "$r $t" "$r $b" "$l $b"; do
    # shellcheck disable=SC2086
    click_map $p
  done
  xdotool key Return
  wait_mask_past_warning '^Trávník - zakládání'
  keys_to "$win" Return
  wait_gone '^Trávník - zakládání'
  sleep 1.5
done
xdotool mousemove 300 900
sleep 1
step lawns
click_menu_at 330 31 1.1
xdotool key Down Return
sleep 1
click_map 335 650
sleep 1
xdotool keydown shift
click_map 690 650
xdotool keyup shift
sleep 1.5
xdotool mousemove 300 900
sleep 1
step lawns-selected
cp "$last_shot" "$artifacts/$route-lawns-selected.png"
click_menu_at 274 31 1.4
step object-menu
cp "$last_shot" "$artifacts/$route-object-menu.png"
click_at 358 338
wait_window '^Parcely zasažené vybranými objekty' 30
hits=$win
xdotool windowmove "$hits" 20 150
xdotool windowsize "$hits" 1560 500
sleep 1.5
step hit-parcels
cp "$last_shot" "$artifacts/$route-hit-parcels.png"
# The lawn across a boundary hits two parcels at least: the second row (not focused) with its hit
# area in dark figures in the last column.
area=$(pixel_count "$last_shot" 80x14+1275+225 'r < 100 && g < 100 && b < 100')
echo "dark pixels of the second parcel's hit area: $area"
[ "$area" -gt 20 ] || fail "the hit-parcel list shows no hit area of the second parcel ($area)"
close_by_keys "$hits" '^Parcely zasažené vybranými objekty' Escape
# "Objekt" > "Seznam objektů rozpadlých podle zasažených parcel": a row per lawn and parcel.
click_menu_at 274 31 1.4
click_at 358 360
wait_window '^Vybrané objekty včetně zasažených parcel' 30
pairs=$win
xdotool windowmove "$pairs" 100 150
xdotool windowsize "$pairs" 1300 500
sleep 1.5
step hit-pairs
cp "$last_shot" "$artifacts/$route-hit-pairs.png"
# Three rows at least: the lawn across the boundary in two parcels, the other in one; the third
# row's area in dark figures (not the focused row's white).
third=$(pixel_count "$last_shot" 140x14+115+242 'r < 100 && g < 100 && b < 100')
echo "dark pixels of the third row's area: $third"
[ "$third" -gt 20 ] || fail "the list of lawns by hit parcels shows no third row ($third)"
# A double click on the third row (the second lawn) shows that lawn's record in its mask.
xdotool mousemove 300 249 click --repeat 2 --delay 120 1
if try_window '^Trávník - prohlížení' 30; then
  viewer=$win
  sleep 1.5
  step hit-pair-record
  cp "$last_shot" "$artifacts/$route-hit-pair-record.png"
  keys_to "$viewer" Escape
  sleep 1
else
  step hit-pair-no-record
  fail "a double click on a row of the lawns by hit parcels shows no record"
fi
close_by_keys "$pairs" '^Vybrané objekty včetně zasažených parcel' Escape

# --- the layer's settings pages ---
# "Nastavení" > "Konfigurace ..." (F10): "Mapové vrstvy\Parcely" through the tree's keys (a typed
# name goes to the visible row it begins).
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
keys_to "$main" F10
wait_window '^Nastavení uživatele$' 30
cfg=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$cfg")"
echo "settings at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 100)) $((Y + 300))
xdotool key --delay 200 Home Down Right
sleep 0.8
xdotool type --delay 60 "Parcely"
sleep 1
xdotool key --delay 200 Right
sleep 0.8
xdotool type --delay 60 "Budovy"
sleep 1
xdotool key --delay 200 Right Down
sleep 1.5
step settings-building
cp "$last_shot" "$artifacts/$route-settings-building.png"
# The page's right part: each page shows rows of its own.
page_sum() { screen_crop_sum 540x420+$((X + 300))+$((Y + 30)); }
pages=("$(page_sum)")
xdotool type --delay 60 "Plo"
sleep 1
xdotool key --delay 200 Right
for n in 1 2 3; do
  xdotool key Down
  sleep 1.5
  step "settings-area-$n"
  cp "$last_shot" "$artifacts/$route-settings-area-$n.png"
  now=$(page_sum)
  for seen in "${pages[@]}"; do
    [ "$now" != "$seen" ] || fail "the settings page $n under \"Plošné hranice\" shows what another showed"
  done
  pages+=("$now")
done
close_by_keys "$cfg" '^Nastavení uživatele$' Escape
quit_program
echo "PASSED ($route)"
