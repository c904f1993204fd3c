#!/usr/bin/env bash
# The SQL wizard, the result browser and a record's history in the running program, on the
# embedded default or on korvi-server: real key presses and mouse clicks on a virtual screen with
# a window manager. Two trees are made; the wizard joins the application file's table with the
# trees' internal database through the join editor (the identity linked field by field), the
# query's rows open in the result browser, one row is ticked and its tree becomes the new
# selection; the tree's record history opens with its present state. Each step's screenshot is
# kept and the selection judged by the pixels where the trees stand.
#
# Usage: select_sql_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}
stop_at=${STOP_AT:-}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=selectsql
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

# "Seznamy" > "SQL dotazování" > "Nový dotaz ...".
click_menu_at 394 31 1.4
step lists-menu
xdotool mousemove 440 119
sleep 1.5
step sql-menu
xdotool mousemove 660 119
sleep 0.5
click_at 660 119
wait_window '^Vytváření nové šablony SQL dotazu$' 30
wizard=$win
sleep 1
step wizard
eval "$(xdotool getwindowgeometry --shell "$wizard")"
echo "wizard at $X,$Y ${WIDTH}x$HEIGHT"
wx=$X
wy=$Y
# The database's node, opened: its tables.
click_at $((wx + 12)) $((wy + 26))
sleep 1
step wizard-tables
# The application file's table checked: the first table of the query.
click_at $((wx + 53)) $((wy + 68))
sleep 1
step wizard-first
# The trees' internal database checked: the join editor asks how it joins the first.
click_at $((wx + 53)) $((wy + 82))
wait_window '^Propojení tabulek$' 30
join=$win
sleep 1
step join
eval "$(xdotool getwindowgeometry --shell "$join")"
echo "join at $X,$Y ${WIDTH}x$HEIGHT"
jx=$X
jy=$Y
# The level and the number of the trees' records linked to those of the file's objects, typed as
# the editor lists them.
click_at $((jx + 290)) $((jy + 42))
xdotool type --delay 60 "KORVI.Vrstva"
click_at $((jx + 290)) $((jy + 86))
type_text "KORVI.Číslo"
sleep 0.5
step join-linked
click_at $((jx + 421)) $((jy + 338))
wait_gone '^Propojení tabulek$'
sleep 1
step wizard-joined
click_at $((wx + 688)) $((wy + 483))
wait_gone '^Vytváření nové šablony SQL dotazu$'
wait_window '^Sql sestava$' 60
browser=$win
sleep 2
step browser
# The list widened over the screen and scrolled to its start (it opens scrolled to its last
# column): the tick of each row, then the row's object.
xdotool windowmove "$browser" 20 120 windowsize "$browser" 1560 700
sleep 1.5
# Its points from where its geometry places it: the window manager may not put it where it was
# moved to (its frame's extents not yet known on a loaded machine).
eval "$(xdotool getwindowgeometry --shell "$browser")"
bx=$X
by=$Y
pointer_off
xdotool mousemove --sync $((bx + 4)) $((by + 617)) click --repeat 80 --delay 20 1
sleep 1
step browser-start
# Pixels of a colour in a box of the last screenshot (x, y, width, height, awk condition on r g b).
count_pixels() {
  pixel_text "$last_shot" -crop "$3x$4+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' -v cond="$5" '/^[0-9]/ { r = $3; g = $4; b = $5; if ((cond == "row" && r < 80 && g > 120 && g < 160 && b > 180) || (cond == "tick" && r < 40 && g < 40 && b < 40)) n++ } END { print n + 0 }'
}
# The focused first row across the list, its tick box empty.
rows=$(count_pixels $((bx + 9)) $((by + 88)) 1500 10 row)
[ "$rows" -ge 5000 ] || fail "the result browser shows no focused row ($rows pixels)"
[ "$(count_pixels $((bx + 4)) $((by + 87)) 12 12 tick)" -lt 3 ] || fail "the first row is ticked before the click"
# The first tree's row ticked, the browser confirmed: "Vybráno 1 objektů. Ustavit je jako nový výběr?"
click_rel "$browser" 10 93
sleep 1
step browser-ticked
[ "$(count_pixels $((bx + 4)) $((by + 87)) 12 12 tick)" -ge 4 ] || fail "the first row's tick does not show"
click_rel "$browser" 1432 641
wait_window 'potvrzení$' 30
step selection-question
keys_to "$win" Return
wait_gone '^Sql sestava$'
xdotool mousemove 300 800
sleep 1.5
step selected
n_tall=$(red_at "$tree_x" "$tree_y")
n_other=$(red_at "$other_x" "$other_y")
echo "red pixels: first tree $n_tall, second tree $n_other"
[ "$n_tall" -ge 3 ] && [ "$n_other" -lt 3 ] || fail "the ticked row's tree alone is not selected"

# The selected tree's record history (Shift+Ctrl+H): its creation and its present state.
keys_to "$main" shift+ctrl+h
wait_window '^Historie databáze' 30
history=$win
sleep 1
step history
xdotool getwindowname "$history"
# Its users and times in bold navy above the record's fields.
eval "$(xdotool getwindowgeometry --shell "$history")"
navy=$(pixel_text "$last_shot" -crop "$((WIDTH))x60+$X+$Y" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 40 && $4 < 40 && $5 > 90) n++ } END { print n + 0 }')
echo "navy pixels of the history's head: $navy"
[ "$navy" -ge 20 ] || fail "the record history shows no users and times ($navy navy pixels)"
close_by_keys "$history" '^Historie databáze' Escape

quit_program
echo "PASSED ($route)"
