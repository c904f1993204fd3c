#!/usr/bin/env bash
# Selecting, keeping and masking in the running program, on the embedded default or on
# korvi-server: real key presses and mouse clicks on a virtual screen with a window manager. Two
# trees are made; the basic selection by level and kind selects both, the selection by the
# internal database's filter (the tree's height) one of them; that selection is kept under a
# name, the selection cleared and the kept one loaded again; as the drawing mask of the file it
# leaves the other tree in the plain outline style, without its colours. Each step is judged by
# the windows that come and the pixels where the trees stand, and its screenshot is kept.
#
# Usage: select_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=select
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"


start_program
step login
open_level_at_town_scale
step level


tree_x=700
tree_y=560
make_tree "$tree_x" "$tree_y" "12,5"
other_x=900
other_y=560
make_tree "$other_x" "$other_y" "4"
# The pointer away from the trees: its hint would cover them.
xdotool mousemove 300 800
sleep 1
step trees
expect_marks "$tree_x" "$tree_y" "the first tree"
expect_marks "$other_x" "$other_y" "the second tree"

# The menu "Výběr".
click_menu_at 166 31 1.4
step select-menu
xdotool key Escape
sleep 0.5

# "Výběr" > "Zakladní výběr ...".
menu_item 120
wait_window '^Základní výběr uživatelských objektů$' 20
basic=$win
sleep 1
step basic
eval "$(xdotool getwindowgeometry --shell "$basic")"
echo "basic selection at $X,$Y"
# The page "Historie" with the users and the date bounds, then back to "Základní".
click_at $((X + 116)) $((Y + 55))
sleep 0.5
step basic-history
click_at $((X + 46)) $((Y + 55))
sleep 0.5
# "Linie" and the group "Technické" unchecked: the kinds and the levels are mixed.
click_at $((X + 333)) $((Y + 112))
click_at $((X + 72)) $((Y + 323))
sleep 0.5
step basic-mixed
click_at $((X + 425)) $((Y + 418))
wait_window 'Potvrzení$' 20
step basic-found
keys_to "$win" Return
wait_gone '^Základní výběr uživatelských objektů$'
xdotool mousemove 300 800
sleep 1.5
step basic-selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -ge 3 ] ||
  fail "the basic selection does not show both trees selected"

# "Výběr" > "Výběr podle interních databází ...": the height typed as the filter.
menu_item 230
wait_window 'filtru pro výběr objektů$' 20
filter=$win
sleep 1
step filter
eval "$(xdotool getwindowgeometry --shell "$filter")"
echo "filter at $X,$Y"
# The condition's text and OK stand at the dialog's right (it opens as wide as its longest field).
click_at $((X + WIDTH - 164)) $((Y + 190))
xdotool type --delay 60 "Vyska > 10"
sleep 0.5
step filter-typed
click_at $((X + WIDTH - 133)) $((Y + 303))
wait_window 'Korvi - potvrzení$' 30
step filter-found
keys_to "$win" Return
wait_gone 'filtru pro výběr objektů$'
xdotool mousemove 300 800
sleep 1.5
step filter-selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -lt 3 ] ||
  fail "the filter's selection does not show the tall tree alone selected"

# "Výběr" > "Uložení výběru ...": kept as "vysoke".
menu_item 320
wait_window '^Uložit výběr pod jménem$' 20
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "name at $X,$Y"
click_at $((X + 124)) $((Y - 2))
xdotool key ctrl+a
xdotool type --delay 60 "vysoke"
step save-name
close_by_keys "$win" '^Uložit výběr pod jménem$' Return
sleep 1
step saved

# "Výběr" > "Vyprázdnit výběr", then "Nahrání výběru ...": the kept one, first in the list, with Enter.
menu_item 96
xdotool mousemove 300 800
sleep 1.5
step cleared
[ "$(red_at "$tree_x" "$tree_y")" -lt 3 ] || fail "the selection was not cleared"
menu_item 298
wait_window '^Nahrání uložených výběrů  uživatelských objektů$' 20
load=$win
sleep 1
step load
keys_to "$load" Return
wait_window 'Korvi - potvrzení$' 30
step load-found
keys_to "$win" Return
wait_gone '^Nahrání uložených výběrů'
xdotool mousemove 300 800
sleep 1.5
step loaded
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -lt 3 ] ||
  fail "the loaded selection does not show the tall tree alone selected"

# The layer display: the application files (the sixth row, under the raster images, WMS, the map
# base, the construction actions and the street network) opened down to the file's masks (the tool window's rows where its window stands).
wait_window '^Zobrazení a identifikace$' 10
display=$win
# Taller by three rows (and moved up as much), so that the masks' rows stay in sight.
eval "$(xdotool getwindowgeometry --shell "$display")"
xdotool windowsize "$display" "$WIDTH" $((HEIGHT + 54))
xdotool windowmove "$display" 1300 596
sleep 0.5
click_rel "$display" 36 120
sleep 1
step display-files
click_rel "$display" 56 138
sleep 1
step display-file
click_rel "$display" 76 192
sleep 1
step display-masks
# The kept selection made the drawing mask: the tree outside it loses its colours.
click_rel "$display" 10 228
xdotool mousemove 300 800
sleep 2
step masked
expect_marks "$tree_x" "$tree_y" "the masked file"
expect_no_marks "$other_x" "$other_y" "the masked file"
# The mask off again: both trees come back.
click_rel "$display" 10 210
xdotool mousemove 300 800
sleep 2
step unmasked
expect_marks "$other_x" "$other_y" "the file without its mask"

quit_program
echo "PASSED ($route)"
