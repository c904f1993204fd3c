#!/usr/bin/env bash
# Selecting by documents and by document links in the running program, on the embedded default
# or on korvi-server: real key presses and mouse clicks on a virtual screen with a window manager.
# Two trees are made; they have no documents, so the selection by documents finds none (the
# warning comes and the dialog stays) and the selection by document links "Bez dokumentace"
# selects both. The selection is kept as a new drawing mask from the main menu ("Nástroje" >
# "Styly" > "Aktivní maska zobrazení" > "Nová maska"), the toolbar "Aktivní maska kresby" is shown
# with the mask ticked, a third tree made afterwards stays outside the mask (drawn without its
# colours) and comes back when the toolbar's "vypnuto" switches the mask off. Each step is judged
# by the windows that come and the pixels where the trees stand, and its screenshot is kept.
#
# Usage: select_docs_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=select-docs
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
xdotool mousemove 300 800
sleep 1
step trees
expect_marks "$tree_x" "$tree_y" "the first tree"
expect_marks "$other_x" "$other_y" "the second tree"

# The menu "Výběr" with its commands.
click_menu_at 166 31 1.4
step select-menu
xdotool key Escape
sleep 0.5

# "Výběr" > "Výběr podle dokumentů ...": everything at its start. The trees have no documents:
# nothing is found, the warning comes and the dialog stays open with its choices.
menu_item 252
wait_window '^Výběr podle dokumentů$' 20
docs=$win
sleep 1
step docs
eval "$(xdotool getwindowgeometry --shell "$docs")"
echo "documents at $X,$Y ${WIDTH}x$HEIGHT"
keys_to "$docs" Return
wait_window 'varování$' 30
step docs-none
close_by_keys "$win" 'varování$' Return
sleep 1
try_window '^Výběr podle dokumentů$' 5 || fail "the selection by documents closed although nothing was found"
step docs-open
close_by_keys "$docs" '^Výběr podle dokumentů$' Escape
sleep 1

# "Výběr" > "Výběr podle vazeb na dokumentaci ...": "Bez dokumentace" selects both trees.
menu_item 274
wait_window '^Základní výběr podle vazeb na dokumentaci$' 20
links=$win
sleep 1
step links
eval "$(xdotool getwindowgeometry --shell "$links")"
echo "links at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 29)) $((Y + 340))
sleep 0.5
step links-without
keys_to "$links" Return
wait_window 'potvrzení$' 30
step links-found
keys_to "$win" Return
wait_gone '^Základní výběr podle vazeb na dokumentaci$'
xdotool mousemove 300 800
sleep 1.5
step links-selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -ge 3 ] ||
  fail "the selection by document links does not show both trees selected"

# "Nástroje" > "Styly" > "Aktivní maska zobrazení" > "Nová maska": the selection kept as "bezdok".
click_menu_at 460 31 1.4
step tools-menu
click_at 475 96
sleep 1
step styles-menu
click_at 764 140
sleep 1
step mask-menu
click_at 937 140
wait_window '^Uložit výběr pod jménem$' 20
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$win")"
click_at $((X + 124)) $((Y - 2))
xdotool key ctrl+a
xdotool type --delay 60 "bezdok"
step mask-name
close_by_keys "$win" '^Uložit výběr pod jménem$' Return
sleep 1.5
step mask-made

# "Zobrazit" with its toolbars.
click_menu_at 645 31 1.4
step view-menu
click_at 706 580
sleep 1.5
step mask-toolbar
# The toolbar's row moves the map down: the trees stand lower in the shorter window.
tree_y=574
other_y=574
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -ge 3 ] ||
  fail "the selected trees, members of the new mask, are not drawn as selected"
# A third tree, made after the mask was kept: it is no member of the mask.
third_x=800
third_y=700
make_tree "$third_x" "$third_y" "7"
xdotool mousemove 300 800
sleep 1.5
step third
expect_no_marks "$third_x" "$third_y" "the tree outside the mask"
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] || fail "the first tree, inside the mask, is not drawn"
# The toolbar's "vypnuto": no mask, the third tree comes back in its colours.
click_at 46 167
xdotool mousemove 300 800
# Until the mark is there, for twenty seconds at most (the coloured pixels as marks_at counts them).
wait_for_pixels "24x24+$((third_x - 12))+$((third_y - 12))" marks-wait.png \
  '$3 - $4 > 40 || $4 - $3 > 40 || $4 - $5 > 40 || $5 - $4 > 40' >/dev/null
step unmasked
expect_marks "$third_x" "$third_y" "the file without its mask"
quit_program
echo "PASSED ($route)"
