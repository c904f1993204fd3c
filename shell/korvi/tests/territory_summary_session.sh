#!/usr/bin/env bash
# The greenery summary of a territory in the running program on a virtual screen with a window
# manager, on the embedded default or on korvi-server: the twelve parcels of the parcel layer's
# exchange file (with the owners' register) and a city district over the western four of them,
# turned by ogr2ogr into WKT CSV, written into the application's database before the first start;
# "Nástroje" > "Sumační sestava ...", its page "Parcely", the city district chosen in the city
# districts' list by the button beside "Městská část", and the report "Pasport zeleně" saved as a
# file: one summary for each parcel the district covers, none for the others, and a tree made in
# one of them counted under it (found by its number, "Vyhledat" > "Parcelu podle čísla ..."). Its screenshots
# stay in territory_summary/.
#
#   territory_summary_session.sh <korvi> <korvi-server> <korvi_seed_parcels> <exchange file>
#                                <folder for screenshots> embedded|server <korvi_seed_cadastre>
#                                <exchange file of the owners> <korvi_seed_areas> <folder of the district's GeoJSON>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
vfk=${4:?exchange file}
artifacts=${5:?folder for screenshots}
route=${6:-embedded}
seed_register=${7:?register seed tool}
owners_vfk=${8:?exchange file of the owners}
seed_areas=${9:?area seed tool}
territory=${10:?folder of the district}

for tool in Xvfb openbox xdotool import convert ogr2ogr iconv; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# GDAL keeps its working database beside the exchange file: it reads a copy.
prepare_data() {
  cp "$vfk" "$root/parcels.vfk" || fail "the exchange file was not copied"
  cp "$owners_vfk" "$root/owners.vfk" || fail "the owners' exchange file was not copied"
  ogr2ogr -f SQLite "$root/owners.sqlite" "$root/owners.vfk" >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the owners"
  local run=(env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run"
             XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen)
  "${run[@]}" "$seed_register" "$1" "$root/owners.sqlite" || fail "the owners' register was not written"
  ogr2ogr -f CSV -lco GEOMETRY=AS_WKT "$root/par.csv" "$root/parcels.vfk" PAR >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the parcels"
  ogr2ogr -f CSV "$root/katuze.csv" "$root/parcels.vfk" KATUZE >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the cadastral areas"
  "${run[@]}" "$seed" "$1" "$root/par.csv" "$root/katuze.csv" || fail "the parcel layer's tables were not written"
  mkdir -p "$root/csv"
  ogr2ogr -f CSV "$root/csv/District.csv" "$territory/District.geojson" -lco GEOMETRY=AS_WKT >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not convert District.geojson"
  "${run[@]}" "$seed_areas" "$1" "$root/csv" || fail "the city district's tables were not written"
  chmod 700 "$1/data/data"
  # The seeds write through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=territory_summary
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

start_program
zoom_to_town_scale
# Parcel 201 found by its number ("Vyhledat" > "Parcelu podle čísla ...") and brought into view,
# and a tree made in it: its parcel's summary counts it.
click_menu_at 107 31 1.4
xdotool key --clearmodifiers Up
sleep 0.5
xdotool key --clearmodifiers Return
wait_window '^Vyhledat parcelu podle čísla$' 20
finddlg=$win
xdotool windowmove "$finddlg" 200 200
sleep 1
keys_to "$finddlg" Tab
type_text 201
keys_to "$finddlg" Return
sleep 2
close_by_keys "$finddlg" '^Vyhledat parcelu podle čísla$' Escape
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
cp "$last_shot" "$artifacts/$route-tree.png"
expect_marks "$tree_x" "$tree_y" "the tree in parcel 201"

# "Nástroje" > "Sumační sestava ..." (the map window's tools of the active level come first).
click_menu_at 460 31 1.4
step tools-menu
click_at 517 188
wait_window '^Sumační sestavy$' 20
summary_dlg=$win
xdotool windowmove "$summary_dlg" 200 150
sleep 1
step summary-dialog
cp "$last_shot" "$artifacts/$route-summary-dialog.png"
# Its page "Parcely".
click_at 457 173
sleep 1
step parcel-page
cp "$last_shot" "$artifacts/$route-parcel-page.png"
# Only the city districts have a list here: the cadastral areas' and the areas of influence's
# layers have no tables, so their rows stay disabled; OK waits for a territory.
# The button beside "Městská část": the city districts' list, where Return takes the district.
click_at 821 233
wait_window '^Městské části$' 20
list=$win
sleep 1.5
step district-list
cp "$last_shot" "$artifacts/$route-district-list.png"
keys_to "$list" Return
wait_gone '^Městské části$' 20
sleep 1
step district-chosen
cp "$last_shot" "$artifacts/$route-district-chosen.png"
click_at 730 516
wait_window '^Pasport zeleně$' 60
report=$win
sleep 1.5
step report
cp "$last_shot" "$artifacts/$route-report.png"
# The report's text, saved as a file ("Uložit jako soubor").
report_file="$root/territory.html"
rm -f "$report_file"
click_rel "$report" 133 516
wait_window '^Uložit jako$' 20
save_win=$win
xdotool type --delay 30 "$report_file"
sleep 0.5
for _ in 1 2 3; do
  keys_to "$save_win" Return
  for _ in $(seq 50); do
    [ -s "$report_file" ] && break 2
    alive "saving the report"
    sleep 0.2
  done
done
[ -s "$report_file" ] || fail "the report was not saved"
close_by_keys "$report" '^Pasport zeleně$' Escape
cp "$report_file" "$artifacts/$route-report.html"
text=$(iconv -f CP1250 -t UTF-8 "$report_file" 2>/dev/null || cat "$report_file")
# The district lies over the western column of parcels (201 to 204) and stops 2 m short of the
# next one: each of the four has its summary, named by its cadastral area, and no other parcel.
[[ $text == *"Pasport zeleně - parcely"* ]] || fail "the report is not the parcels' summary: $text"
for parcel in 201 202 203 204; do
  [[ $text == *"Sumarizace za parcelu: Zelená Hora - $parcel<"* ]] || fail "the report lacks parcel $parcel: $text"
done
# The tree is counted under its parcel and under no other.
first=${text#*"- 201<"}
first=${first%%"- 202<"*}
[[ $first == *"Solitérní strom"* ]] || fail "the summary of parcel 201 does not count its tree: $first"
rest=${text#*"- 202<"}
[[ $rest != *"Solitérní strom"* ]] || fail "the tree is counted under another parcel: $rest"
for parcel in 205 206 207 208 209 210 211 212; do
  [[ $text != *" - $parcel<"* ]] || fail "the report names parcel $parcel outside the district: $text"
done
quit_program
echo "PASSED ($route)"
