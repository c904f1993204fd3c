#!/usr/bin/env bash
# The graphic selection and the bulk change of graphic attributes in the running program, on the
# embedded default or on korvi-server: real key presses and mouse clicks on a virtual screen with a
# window manager. Two trees are made; the graphic selection's area is drawn by hand round the
# first one, and with the threshold of a half only that tree is selected; Ctrl+H recolours the
# selection, and Ctrl+Z takes the whole change back. Each step is judged by the windows that come
# and the pixels where the trees stand, and its screenshot is kept.
#
# Usage: select_graphic_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=select-graphic
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

start_program
step login
open_level_at_town_scale
step level

# Pixels of a colour (red, green and blue within 40 of it) in a box round a place of the last
# screenshot.
colour_at() {
  pixel_text "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage 2>/dev/null |
    awk -F'[(),]' -v r="$3" -v g="$4" -v b="$5" '/^[0-9]/ {
      dr = $3 - r; dg = $4 - g; db = $5 - b
      if (dr < 0) dr = -dr; if (dg < 0) dg = -dg; if (db < 0) db = -db
      if (dr < 40 && dg < 40 && db < 40) n++ } END { print n + 0 }'
}

# Red pixels in a box of 60 × 60 round a place of the last screenshot: the selected tree's size.
red_box() {
  pixel_text "$last_shot" -crop "60x60+$(($1 - 30))+$(($2 - 30))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) n++ } END { print n + 0 }'
}

tree_x=700
tree_y=560
make_tree "$tree_x" "$tree_y" "12,5"
other_x=900
other_y=560
make_tree "$other_x" "$other_y" "4"
xdotool mousemove 300 800
sleep 1
step trees

# "Výběr" > "Grafický výběr ...".
menu_item 142
wait_window '^Grafický výběr uživatelských objektů$' 20
dialog=$win
sleep 1
step graphic
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "graphic selection at $X,$Y size $WIDTH x $HEIGHT"
# "Zadat plochu ...": the dialog closes and the area is drawn on the map, a square round the
# first tree, ended with Enter.
click_rel "$dialog" 231 261
wait_gone '^Grafický výběr uživatelských objektů$'
sleep 1
step area-mode
# The area's toolbars came with its mode: the map stands lower by their half.
for p in "650 510" "750 510" "750 610" "650 610"; do
  # shellcheck disable=SC2086
  click_map $p
  sleep 0.4
done
xdotool mousemove 300 800
sleep 0.5
step area-drawn
xdotool key Return
wait_window '^Grafický výběr uživatelských objektů$' 20
dialog=$win
sleep 1
step graphic-again
# "Zařadit objekt": "když zasaženo alespoň 50% plochy", then Ok and the found set confirmed.
click_rel "$dialog" 283 300
sleep 0.7
xdotool key Down Down Down Return
sleep 0.5
step threshold
click_rel "$dialog" 320 353
wait_window 'potvrzení$' 30
step graphic-found
keys_to "$win" Return
wait_gone '^Grafický výběr uživatelských objektů$'
xdotool mousemove 300 800
sleep 1.5
step graphic-selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -lt 3 ] ||
  fail "the drawn area does not select the first tree alone"
small=$(red_box "$tree_x" "$tree_y")
echo "the selected tree: $small red pixels"

# Ctrl+H: the bulk change of the selection's graphic attributes.
keys_to "$main" ctrl+h
wait_window 'potvrzení$' 30
step bulk-question
keys_to "$win" Return
sleep 2
# A notification of graphic locks, when the level keeps its style.
if try_window 'oznámení$' 3; then
  step bulk-locks
  keys_to "$win" Return
  sleep 1
fi
wait_window '^Nastavení grafických atributů - Selektivní soubor$' 20
bulk=$win
sleep 1
step bulk
# The tree's level keeps its style: of the point's attributes only its form may change. "Šířka"
# of the symbol: Return opens its editor, the new width, Return ends it.
click_rel "$bulk" 88 108
sleep 0.5
step bulk-row
xdotool key Return
sleep 0.7
step bulk-editor
click_rel "$bulk" 294 107
xdotool key ctrl+a
xdotool type --delay 60 "400"
xdotool key Return
sleep 0.5
step bulk-edited
# "Provést": the dialog closes and the tree is drawn four times as wide.
click_rel "$bulk" 322 494
wait_gone '^Nastavení grafických atributů'
xdotool mousemove 300 800
sleep 2
step bulk-done
wide=$(red_box "$tree_x" "$tree_y")
echo "the changed tree: $wide red pixels"
[ "$wide" -ge $((small * 2)) ] || fail "the bulk change did not widen the tree ($small -> $wide red pixels)"
[ "$(red_at "$other_x" "$other_y")" -lt 3 ] || fail "the bulk change reached the tree that is not selected"

# Ctrl+Z: the change archive takes the whole change back.
keys_to "$main" ctrl+z
if try_window 'potvrzení$' 5; then
  step undo-question
  keys_to "$win" Return
fi
xdotool mousemove 300 800
sleep 2
step undone
back=$(red_box "$tree_x" "$tree_y")
echo "the tree after the undo: $back red pixels"
[ "$back" -lt $((wide / 2 + 1)) ] || fail "Ctrl+Z did not take the change back ($wide -> $back red pixels)"

quit_program
echo "PASSED ($route)"
