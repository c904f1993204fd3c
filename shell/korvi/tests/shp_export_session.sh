#!/usr/bin/env bash
# The shapefile export in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. A tree is made with its
# height; "Nástroje" > "Aktivní soubor" > "Exportovat" > "do souboru shapefile ..." exports all
# objects of the active file by levels in WGS84, and GDAL's ogrinfo reads the tree back: one
# point in WGS84 with its identifier and its height from the tree's record. Each step's
# screenshot is kept.
#
# Usage: shp_export_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=shp-export
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

start_program
step login
open_level_at_town_scale
step level

make_first_tree

# "Nástroje" > "Aktivní soubor" > "Exportovat"
click_menu_at 460 31 1.4
click_at 502 74
sleep 1
step tools-menu
click_at 723 142
sleep 1
step export-menu
# "do souboru shapefile ...", the third item (after the application file's and DGN's).
click_at 1033 186
wait_window '^Export do souboru formátu shapefile$' 30
wizard=$win
sleep 1
step wizard-source
keys_to "$wizard" Return
sleep 1
step wizard-dest
# The prefix typed, WGS84 by keys (two Tabs reach the coordinate system), export by levels
# clicked; the edit then shows the prefix's pattern.
mkdir -p "$root/export"
click_rel "$wizard" 221 27
xdotool type --delay 30 "$root/export/stromy.shp"
xdotool key Tab Tab Down
sleep 0.5
click_rel "$wizard" 23 134
sleep 1
step wizard-options
# The check mark of "Exportovat po vrstvách": dark pixels in its box.
dark=$(pixel_text "$last_shot" -crop 12x12+568+447 +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }')
[ "$dark" -ge 6 ] || fail "the wizard does not show export by levels checked ($dark dark pixels)"
# "Dokončit": the run ends with its message.
click_rel "$wizard" 333 300
wait_window 'Informace$' 60
step done-message
keys_to "$win" Return
sleep 1
xdotool mousemove 300 800
sleep 1
step map-after
expect_marks "$tree_x" "$tree_y" "the map after the export"

out=$(ogrinfo -ro -al "$root/export/stromy_point_30.shp" 2>&1)
printf '%s\n' "$out" >"$artifacts/$route-ogrinfo.txt"
grep -q 'Feature Count: 1' <<<"$out" || fail "ogrinfo does not count one tree: $out"
grep -q 'GEOGCRS\|GEOGCS' <<<"$out" || fail "the tree's file is not in WGS84: $out"
grep -q 'Level (Integer) = 30' <<<"$out" || fail "the tree's row has no level 30: $out"
grep -q 'Vyska (Real) = 12.5' <<<"$out" || fail "the tree's height is not in its row: $out"
# The tree lies in the Czech Republic: longitude 12 to 19 degrees, latitude 48 to 51.
pt=$(grep -o 'POINT ([0-9.]* [0-9.]*)' <<<"$out" | head -n1)
awk -v p="$pt" 'BEGIN { gsub(/[POINT()]/, "", p); split(p, c, " "); exit !(c[1] > 12 && c[1] < 19 && c[2] > 48 && c[2] < 51.1) }' ||
  fail "the tree is not where WGS84 puts the Czech Republic: $pt"

quit_program
echo "PASSED ($route)"
