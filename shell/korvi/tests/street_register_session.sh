#!/usr/bin/env bash
# The street network's register in the running program on a virtual screen with a window manager,
# on the embedded default or on korvi-server: three streets, five crossings and five laps written
# into the application's database before the first start; "Seznamy" > "Uliční síť" > "Ulice ..."
# opens the street list, where a street is ticked by its box and the rest by "Vybrat vše" of the
# list's menu (the status counts them), the focused street's laps are listed (the lap list's
# screenshot is kept, its check boxes and documents first) and its crossings shown in their order
# along the street with a name typed ahead; the laps of a city district selected in the lap list; the crossing list opened from the
# same menu, a crossing edited and its new name seen in
# the list and filtered by a main street chosen in the street list from the filter wizard, its
# shown crossings selected by "Vybrat vše", the selection inverted over the whole list; the
# network's document store opened from the same menu; the street network's settings
# page opened from the display tool window; the selection
# of objects by the ticked streets opened from "Výběr"; the program quit through its menu.
#
#   street_register_session.sh <korvi> <korvi-server> <korvi_seed_streets> <folder for screenshots> embedded|server
#                              <korvi_seed_areas>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}
seed_areas=${6:?areas seed tool}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the street network was not written"
  # The town's two city districts, numbered as the laps' and crossings' District (1 "Sever", 2
  # "Jih"), in the form ogr2ogr writes them.
  mkdir -p "$root/csv"
  cat >"$root/csv/District.csv" <<'CSV'
WKT,number,name,ward,wardname
"POLYGON ((1081170 667420,1081500 667420,1081500 667780,1081170 667780,1081170 667420))",1,Sever,4,Obvod Lhota
"POLYGON ((1081500 667420,1081830 667420,1081830 667780,1081500 667780,1081500 667420))",2,Jih,4,Obvod Lhota
CSV
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed_areas" "$1" "$root/csv" >>"$root/seed.txt" ||
    fail "the city districts were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=streets
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step start
# "Seznamy" and its last entry "Uliční síť".
click_menu_at 394 31 1.4
step lists-menu
# "Uliční síť" (after "Oblasti údržby" and "Provozní a kapitálové události") and in it the first
# entry, "Ulice ...".
click_at 416 324
sleep 0.7
xdotool key --clearmodifiers Down Return
wait_window '^Seznam ulic$' 30
streets=$win
xdotool windowmove "$streets" 100 100
xdotool windowsize "$streets" 900 500
sleep 1
eval "$(xdotool getwindowgeometry --shell "$streets")"
echo "street list at $X,$Y ${WIDTH}x$HEIGHT"
step street-list
# The selection's count in the status bar is red (" Vybrané: N"), right of the record count.
selected_red() {
  pixel_count "$last_shot" 90x16+$((X + 100))+$((Y + 462)) 'r > 170 && g < 90 && b < 90'
}
# The pixels of a row's street name cell (rows 1 to 3) that are not the white of an empty row:
# its dark text, or the blue of the focused row.
row_text() {
  pixel_count "$last_shot" 150x14+$((X + 310))+$((Y + 35 + 19 * ($1 - 1))) 'r < 150 || g < 150'
}
[ "$(selected_red)" -lt 10 ] || fail "a selection is counted before any street is ticked"
# The box of the first row, "Hlavní" (the list sorts by name).
click_rel "$streets" 11 42
sleep 0.7
step street-ticked
n=$(selected_red)
echo "selection count pixels: $n"
[ "$n" -gt 40 ] || fail "ticking a street shows no selection count ($n)"
# The list's menu by the right button, its first command "Vybrat vše".
xdotool mousemove --window "$streets" 300 150 click 3
sleep 0.7
step select-menu
xdotool key --clearmodifiers Down Return
sleep 1
step all-selected
# "Jen vybrané": the three streets; "Hlavní" unticked there leaves the other two.
click_rel "$streets" 360 -5
sleep 1
step only-selected
for r in 1 2 3; do
  [ "$(row_text $r)" -gt 30 ] || fail "row $r of the selected streets is empty"
done
click_rel "$streets" 11 42
sleep 1
step one-unticked
[ "$(row_text 3)" -lt 5 ] || fail "the unticked street is still listed among the selected ($(row_text 3))"
[ "$(row_text 2)" -gt 30 ] || fail "the second selected street is gone"
# Back to the whole list; "Polní" (the third row) focused.
click_rel "$streets" 360 -5
sleep 1
click_rel "$streets" 400 80
sleep 0.5
step polni-focused
[ "$(row_text 3)" -lt 5 ] && fail "the whole list did not come back"
# "Seznam úseků ulice": the laps of Polní.
click_rel "$streets" 460 -5
wait_window '^Seznam uličních úseků ulice: Polní$' 30
laps=$win
xdotool windowmove "$laps" 150 150
xdotool windowsize "$laps" 1200 420
sleep 1.5
step lap-list
eval "$(xdotool getwindowgeometry --shell "$laps")"
echo "lap list at $X,$Y ${WIDTH}x$HEIGHT"
cp "$last_shot" "$artifacts/$route-lap-list.png"
# The two laps of Polní (10-12 and 12-13) in the list's first two rows, the third row empty.
lap_row() {
  pixel_count "$last_shot" 300x14+$((X + 10))+$((Y + 35 + 19 * ($1 - 1))) 'r < 150 || g < 150'
}
[ "$(lap_row 1)" -gt 30 ] && [ "$(lap_row 2)" -gt 30 ] || fail "the laps of the street are not listed"
[ "$(lap_row 3)" -lt 5 ] || fail "the lap list shows more than the street's laps ($(lap_row 3))"
# The list opens at its left edge with its check boxes ("Výběr") and "Připojené dokumenty" first:
# the second row's left holds only its box (no dark text), its street's name stands right of the
# two columns.
lap_dark() { pixel_count "$last_shot" "$2"x14+$((X + $1))+$((Y + 54)) 'r < 100'; }
left=$(lap_dark 4 52)
street=$(lap_dark 215 60)
echo "lap list's second row: $left dark pixels at its left, $street where its street's name stands"
[ "$left" -lt 5 ] && [ "$street" -gt 20 ] ||
  fail "the lap list does not show its check boxes and documents first ($left at the left, $street at the street)"
close_by_keys "$laps" '^Seznam uličních úseků ulice: Polní$' Escape
sleep 0.5
# "Seznam křižovatek ulice": Polní's crossings 10, 12 and 13 in their order; typing "l" selects
# the first line whose street starts with it, the third (Lesní).
eval "$(xdotool getwindowgeometry --shell "$streets")"
click_rel "$streets" 600 -5
wait_window '^Křižovatky ulice : Polní$' 30
along=$win
xdotool windowmove "$along" 500 300
sleep 1
keys_to "$along" l
sleep 0.7
step crossings-along
eval "$(xdotool getwindowgeometry --shell "$along")"
echo "crossings along at $X,$Y ${WIDTH}x$HEIGHT"
n=$(pixel_count "$last_shot" 300x8+$((X + 100))+$((Y + 24)) 'b > 150 && r < 100')
echo "selected third line pixels: $n"
[ "$n" -gt 500 ] || fail "typing \"l\" did not select the crossing of Lesní ($n)"
close_by_keys "$along" '^Křižovatky ulice : Polní$' Escape
close_by_keys "$streets" '^Seznam ulic$' Escape
# "Seznamy" > "Uliční síť" > "Úseky ...": the list's menu offers "Vybrat podle městské části"
# (after the three selection commands), which lists the city districts; "Jih" chosen selects the
# laps of district 2 (12-13 and 13-14), which "Jen vybrané" lists alone.
click_menu_at 394 31 1.1
click_at 416 324
sleep 0.7
xdotool key --clearmodifiers Down Down Return
wait_window '^Seznam úseků uliční sítě$' 30
lapall=$win
xdotool windowmove "$lapall" 100 100
xdotool windowsize "$lapall" 900 500
sleep 1
xdotool mousemove --window "$lapall" 400 300 click 3
sleep 0.7
step lap-bulk-menu
# "Vyprázdnit výběr" is disabled with nothing selected, so the keys pass over it.
xdotool key --clearmodifiers Down Down Down Return
wait_window '^Městské části' 30
districts=$win
sleep 1
step district-list
# The districts by name: "Jih" first.
keys_to "$districts" Home Return
wait_gone '^Městské části' 20
sleep 1.5
step district-selected
eval "$(xdotool getwindowgeometry --shell "$lapall")"
click_rel "$lapall" 362 -7
sleep 1.5
step district-only-selected
cp "$last_shot" "$artifacts/$route-district-laps.png"
[ "$(lap_row 1)" -gt 30 ] && [ "$(lap_row 2)" -gt 30 ] || fail "the laps of the chosen district are not listed"
[ "$(lap_row 3)" -lt 5 ] || fail "more laps than the district's are selected ($(lap_row 3))"
close_by_keys "$lapall" '^Seznam úseků uliční sítě$' Escape
# "Seznamy" > "Uliční síť" > "Křižovatky ...": the first crossing, focused, opens in the
# editor by "Editace databáze" (module 28 is on and the administrator has the right).
click_menu_at 394 31 1.1
click_at 416 324
sleep 0.7
xdotool key --clearmodifiers Down Down Down Return
wait_window '^Křižovatky uliční sítě$' 30
crossings=$win
xdotool windowmove "$crossings" 100 100
xdotool windowsize "$crossings" 900 500
sleep 1
step crossing-list
click_rel "$crossings" 491 0
wait_window '^Křižovatka uliční sítě$' 30
editor=$win
xdotool windowmove "$editor" 400 300
sleep 1
step crossing-editor
eval "$(xdotool getwindowgeometry --shell "$editor")"
echo "editor at $X,$Y ${WIDTH}x$HEIGHT"
# The name of the first row as the list shows it, before the edit.
cx=$(xdotool getwindowgeometry --shell "$crossings" | sed -n 's/^X=//p')
cy=$(xdotool getwindowgeometry --shell "$crossings" | sed -n 's/^Y=//p')
name_before=$(screen_crop_sum 190x14+$((cx + 350))+$((cy + 46)))
# "Název": the text replaced, then "OK".
click_rel "$editor" 251 37
keys_to "$editor" ctrl+a
type_text "Nova"
sleep 0.5
step name-typed
click_rel "$editor" 322 278
wait_gone '^Křižovatka uliční sítě$' 20
sleep 1
step crossing-edited
name_after=$(screen_crop_sum 190x14+$((cx + 350))+$((cy + 46)))
[ "$name_before" != "$name_after" ] || fail "the edited crossing's name is not shown in the list"
# Its filter ("Filtr" > "Vytvořit nový filtr ..."): the column "Hlavní ulice" (the seventh of
# the tree, its columns in name order), its condition "=" checked by a click on its box, which
# opens the street list with check boxes ("Uliční síť"); "Lesní" (the second street by name)
# focused and confirmed by Enter with nothing ticked (the focused street is chosen) names the
# condition, and OK leaves the list with the crossings whose main street is Lesní.
crossing_rows() {
  pixel_count "$last_shot" 600x100+$((cx + 10))+$((cy + 40)) 'r < 90 && g < 90 && b < 90'
}
rows_before=$(crossing_rows)
click_rel "$crossings" 20 -7
sleep 0.7
step crossing-filter-menu
xdotool key --clearmodifiers Up
sleep 0.3
xdotool key --clearmodifiers Return
wait_window '^Vytváření nového filtru$' 20
wizard=$win
sleep 1
step crossing-filter-wizard
eval "$(xdotool getwindowgeometry --shell "$wizard")"
echo "wizard at $X,$Y size $WIDTH x $HEIGHT"
click_at $((X + 200)) $((Y + 90))
sleep 0.3
xdotool key --clearmodifiers Home Down Down Down Down Down Down
sleep 0.3
xdotool key --clearmodifiers Right
sleep 0.3
xdotool key --clearmodifiers Down
sleep 0.3
step crossing-filter-column
click_at $((X + 53)) $((Y + 99))
wait_window '^Uliční síť$' 20
chooser=$win
sleep 1
step crossing-filter-streets
cp "$last_shot" "$artifacts/$route-filter-streets.png"
keys_to "$chooser" Home Down Return
wait_gone '^Uliční síť$' 20
sleep 1
step crossing-filter-chosen
cp "$last_shot" "$artifacts/$route-filter-chosen.png"
click_at $((X + WIDTH - 131)) $((Y + 303))
wait_gone '^Vytváření nového filtru$' 20
sleep 1.5
step crossing-filtered
cp "$last_shot" "$artifacts/$route-crossing-filtered.png"
rows_after=$(crossing_rows)
echo "crossing list: $rows_before dark pixels in its rows, $rows_after with Lesní's crossings"
[ "$rows_after" -gt 30 ] && [ "$rows_after" -lt "$rows_before" ] ||
  fail "the crossing list is not filtered by the chosen street ($rows_before pixels before, $rows_after after)"
# The bulk commands of the list's menu (right button): under the filter "Vybrat vše" ticks the two
# crossings it shows; with the filter switched off ("Filtr" > "Vypnout filtr ...") "Jen vybrané"
# lists those two alone; "Invertovat výběr" over the whole list then leaves the three others.
# A row's main street cell holds its text (or the focused row's blue); one past the list, nothing.
crossing_row() {
  pixel_count "$last_shot" 80x14+$((cx + 555))+$((cy + 46 + 19 * ($1 - 1))) 'r < 150 || g < 150'
}
listed_rows() {
  local want=$1 what=$2 r
  for r in $(seq 1 "$want"); do
    [ "$(crossing_row "$r")" -gt 20 ] || fail "$what: row $r of $want is empty"
  done
  [ "$(crossing_row $((want + 1)))" -lt 5 ] || fail "$what: more than $want rows are listed"
}
xdotool mousemove --window "$crossings" 400 300 click 3
sleep 0.7
step crossing-bulk-menu
xdotool key --clearmodifiers Down Return
sleep 1
step crossing-all-filtered
click_rel "$crossings" 20 -7
sleep 0.7
xdotool key --clearmodifiers Up Up Return
sleep 1.5
step crossing-filter-off
listed_rows 5 "the whole crossing list"
click_rel "$crossings" 362 -3
sleep 1.5
step crossing-only-selected
listed_rows 2 "the crossings selected under the filter"
click_rel "$crossings" 362 -3
sleep 1.5
step crossing-whole-again
listed_rows 5 "the whole crossing list again"
xdotool mousemove --window "$crossings" 400 300 click 3
sleep 0.7
xdotool key --clearmodifiers Down Down Return
sleep 1.5
step crossing-inverted
click_rel "$crossings" 362 -3
sleep 1.5
step crossing-inverted-only
cp "$last_shot" "$artifacts/$route-crossing-inverted.png"
listed_rows 3 "the crossings of the inverted selection"
close_by_keys "$crossings" '^Křižovatky uliční sítě$' Escape
# "Seznamy" > "Uliční síť" > "Dokumentace ..." (its fourth entry): the network's document store,
# editable with module 28.
click_menu_at 394 31 1.1
click_at 416 324
sleep 0.7
xdotool key --clearmodifiers Down Down Down Down
sleep 0.5
step documents-menu
cp "$last_shot" "$artifacts/$route-documents-menu.png"
xdotool key Return
wait_window '^Editace úložiště dokumentace - StreetNet_Doc$' 30
store=$win
sleep 1.5
step documents-store
cp "$last_shot" "$artifacts/$route-documents-store.png"
close_by_keys "$store" '^Editace úložiště dokumentace' Escape
# The street network's row of the display tool window (the sixth, under the raster images, WMS,
# the map base, the construction actions and the city districts): its pop-up menu, "Vlastnosti Uliční síť", the
# user's settings at the layer's page; "Automatické připojení" ticked and confirmed with "OK",
# then the page opened again shows it kept.
open_stn_settings() {
  wait_window '^Zobrazení a identifikace$' 10
  tool=$win
  eval "$(xdotool getwindowgeometry --shell "$tool")"
  pointer_off
  xdotool mousemove --sync $((X + 140)) $((Y + 120)) click 3
  sleep 1
  step "stn-popup-$1"
  click_rel "$tool" 195 242
  wait_window '^Nastavení uživatele$' 30
  settings=$win
  sleep 1
  step "stn-settings-$1"
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  echo "settings at $X,$Y ${WIDTH}x$HEIGHT"
}
# The dark of the check mark in "Automatické připojení"'s box.
auto_connect_mark() {
  pixel_count "$last_shot" 10x10+$((X + 465))+$((Y + 72)) 'r < 90 && g < 90 && b < 90'
}
open_stn_settings first
cp "$last_shot" "$artifacts/$route-stn-settings.png"
[ "$(auto_connect_mark)" -lt 3 ] || fail "\"Automatické připojení\" is ticked before the user ticks it"
click_rel "$settings" 470 77
sleep 0.5
step stn-auto-connect
n=$(auto_connect_mark)
echo "auto connect mark pixels: $n"
[ "$n" -ge 3 ] || fail "\"Automatické připojení\" did not take the tick ($n)"
click_rel "$settings" 719 502
wait_gone '^Nastavení uživatele$' 20
open_stn_settings again
n=$(auto_connect_mark)
echo "auto connect mark pixels after reopening: $n"
[ "$n" -ge 3 ] || fail "the street network's settings did not keep \"Automatické připojení\" ($n)"
keys_to "$settings" Escape
wait_gone '^Nastavení uživatele$' 20
# "Výběr" and its last entry, "Výběr podle uliční sítě", with "Příslušnost k ulicím ...": the
# street list as a choosing tool over the streets still ticked above; nothing is selected on the
# map, so only "Vytvořit nový výběr" can be chosen.
click_menu_at 166 31 1.4
xdotool key --clearmodifiers Up
sleep 0.5
step select-menu-stn
xdotool key --clearmodifiers Right
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Vyhledat vybrané ulice$' 30
bystreet=$win
xdotool windowmove "$bystreet" 100 100
xdotool windowsize "$bystreet" 900 560
sleep 1
eval "$(xdotool getwindowgeometry --shell "$bystreet")"
echo "selection by streets at $X,$Y ${WIDTH}x$HEIGHT"
step select-by-street
cp "$last_shot" "$artifacts/$route-select-by-street.png"
# "OK": no tree of the seeded town lies in Lesní or Polní, so the warning that nothing was found
# comes and the dialog stays open with its ticks.
click_rel "$bystreet" 772 449
wait_window ' - varování$' 30
step select-by-street-none
keys_to "$win" Return
wait_gone ' - varování$' 20
try_window '^Vyhledat vybrané ulice$' 5 || fail "the selection by streets closed although nothing was found"
close_by_keys "$bystreet" '^Vyhledat vybrané ulice$' Escape
quit_program
echo "PASSED ($route)"
