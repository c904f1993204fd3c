#!/usr/bin/env bash
# The palette editor in the running program, on the embedded default or on korvi-server: real key
# presses and mouse clicks on a virtual screen with a window manager. A tree is made; "Nástroje" >
# "Aktivní soubor" > "Paleta barev ..." opens the editor on the active file's palette; the cell of
# the tree's colour is found in the colour matrix, "Změnit ..." gives it magenta in the colour
# dialog, OK saves the palette (the objects keep their colour numbers: no recolouring), and the
# tree on the map is drawn in magenta. Each step's screenshot is kept, the editor's among them.
#
# Usage: palette_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=palette
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

start_program
step login
open_level_at_town_scale
step level

make_first_tree

# The middle of the pixels of a colour (red, green, blue exactly) in a box of the last
# screenshot (x, y, width, height), as "x y" on the screen; nothing when none is there.
colour_place() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),: ]+' -v r="$5" -v g="$6" -v b="$7" -v ox="$1" -v oy="$2" \
      '/^[0-9]/ { if ($3 == r && $4 == g && $5 == b) { n++; sx += $1; sy += $2 } }
       END { if (n >= 20) printf "%d %d\n", ox + sx / n, oy + sy / n }'
}
# Pixels of a colour (red, green and blue within 30 of it) in a box round a place of the last
# screenshot.
colour_at() {
  pixel_text "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage 2>/dev/null |
    awk -F'[(),]' -v r="$3" -v g="$4" -v b="$5" '/^[0-9]/ {
      dr = $3 - r; dg = $4 - g; db = $5 - b
      if (dr < 0) dr = -dr; if (dg < 0) dg = -dg; if (db < 0) db = -db
      if (dr < 30 && dg < 30 && db < 30) n++ } END { print n + 0 }'
}

# The palette editor of a menu's "Paleta barev ...": the menu path clicked, a new palette made
# when the file has none, the editor's window in editor and its place in X, Y.
open_editor() {
  click_menu_at 460 31 1.4
  click_at "$1" "$2"
  sleep 1
  step "$4-menu"
  click_at "$3" "$5"
  if try_window 'Potvrzení$' 5; then
    step "$4-question"
    keys_to "$win" Return
  fi
  wait_window '^Editor palety' 30
  editor=$win
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  echo "the palette editor at $X,$Y size $WIDTH x $HEIGHT"
  step "$4-editor"
}

# The tree's mark in its style's dark green.
[ "$(colour_at "$tree_x" "$tree_y" 30 107 30)" -ge 4 ] || fail "the tree is not drawn in its dark green"

# "Nástroje" > "Aktivní soubor" > "Paleta barev ...", after "Grafické vrstvy ...".
open_editor 502 74 735 active 322
# The left arrow selects the first colour; the editor's "Nástroje" > "Změnit ..." opens the
# colour dialog.
keys_to "$editor" Left
sleep 0.5
step active-selected
click_rel "$editor" 30 -12
sleep 0.7
step editor-tools
click_rel "$editor" 60 10
wait_window '^Vybrat barvu$' 20
dialog=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "the colour dialog at $X,$Y size $WIDTH x $HEIGHT"
step colour-dialog

# The colour typed into the dialog's "HTML:" field, taken with Return.
click_rel "$dialog" 463 326
xdotool key ctrl+a
xdotool type --delay 40 '#e01090'
sleep 0.5
step colour-typed
keys_to "$dialog" Return
wait_gone '^Vybrat barvu$'
sleep 1
step active-changed
eval "$(xdotool getwindowgeometry --shell "$editor")"
[ -n "$(colour_place "$X" "$((Y - 20))" 170 340 224 16 144)" ] || fail "the editor does not show the changed colour"
# OK (Return): the palette is written; the question whether to recolour the objects follows.
keys_to "$editor" Return
wait_window 'Potvrzení$' 20
question=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$question")"
echo "the question at $X,$Y size $WIDTH x $HEIGHT"
step active-recolour-question

# "Ne": the objects keep their colour numbers.
click_rel "$question" 279 35
wait_gone 'Potvrzení$'
wait_gone '^Editor palety'
sleep 1
step active-saved

# "Nástroje" > "Styly" > "Paleta barev ...", after "Definice stylů ...": the style file's palette,
# whose colours the tree's symbol is drawn in.
open_editor 475 96 735 styles 230
# The register's colours follow the standard ones: the arrows go down to them (the matrix scrolls)
# and the tree's dark green is looked for among the cells.
keys_to "$editor" Left
xdotool key --delay 80 Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down
sleep 1
step styles-scrolled
eval "$(xdotool getwindowgeometry --shell "$editor")"
place=$(colour_place "$X" "$((Y - 20))" 170 340 30 107 30)
[ -n "$place" ] || fail "the style file's palette shows no cell of the tree's dark green"
echo "the dark green cell at $place"
# shellcheck disable=SC2086
set -- $place
xdotool mousemove --sync "$1" "$2" click 1
sleep 0.5
xdotool click --repeat 2 --delay 80 1
wait_window '^Vybrat barvu$' 20
dialog=$win
sleep 1
step styles-colour-dialog
click_rel "$dialog" 463 326
xdotool key ctrl+a
xdotool type --delay 40 '#e01090'
keys_to "$dialog" Return
wait_gone '^Vybrat barvu$'
sleep 1
step styles-changed
keys_to "$editor" Return
wait_window 'Potvrzení$' 20
question=$win
sleep 1
step styles-recolour-question
click_rel "$question" 279 35
wait_gone 'Potvrzení$'
wait_gone '^Editor palety'
# The map drawn again (Ctrl+R): the tree's symbol in the new colour.
keys_to "$main" ctrl+r
xdotool mousemove 300 800
sleep 2
step map-after
n=$(colour_at "$tree_x" "$tree_y" 224 16 144)
echo "the tree in the new colour: $n pixels"
[ "$n" -ge 4 ] || fail "the tree is not drawn in the palette's new colour ($n pixels)"
[ "$(colour_at "$tree_x" "$tree_y" 30 107 30)" -lt 4 ] || fail "the tree is still drawn in its old dark green"

quit_program
echo "PASSED ($route)"
