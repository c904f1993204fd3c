#!/usr/bin/env bash
# The bulk update of records in the running program, on the embedded default or on korvi-server:
# real key presses and mouse clicks on a virtual screen with a window manager. Two trees of
# different heights are made and both selected by the basic selection; the bulk update
# ("Hromadná editace databáze") gives every selected record one height, and Ctrl+Z takes the whole
# update back. The heights are read back by opening the bulk update again: its indicator beside
# "Výška" shows whether the records read agree (two blue strokes) or differ (orange, crossed).
# One tree's record history, opened after the update and again after its undoing, shows each
# change as a step of its own beside the creation, the values it changed in red. Each step's
# screenshot is kept.
#
# Usage: select_update_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=select-update
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

# Pixels of the indicator's colours in a box of 16 × 16 round a place of the last screenshot:
# blue (0, 0, 160: equal values), orange (192, 96, 0: different values), green (0, 128, 0: changed).
state_pixels() {
  pixel_text "$last_shot" -crop "16x16+$(($1 - 8))+$(($2 - 8))" +repage 2>/dev/null |
    awk -F'[(),]' -v want="$3" '/^[0-9]/ {
      r = $3; g = $4; b = $5
      if (want == "blue" && r < 70 && g < 70 && b > 120) n++
      if (want == "orange" && r > 150 && g > 50 && g < 140 && b < 60) n++
      if (want == "green" && r < 70 && g > 90 && b < 70) n++ } END { print n + 0 }'
}
expect_state() {
  local n
  n=$(state_pixels "$1" "$2" "$3")
  [ "$n" -ge 4 ] || fail "$4: the indicator at $1,$2 is not $3 ($n pixels)"
}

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

# "Výběr" > "Zakladní výběr ...": both trees.
select_all_trees
xdotool mousemove 300 800
sleep 1.5
step selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -ge 3 ] ||
  fail "the basic selection does not show both trees selected"

# "Nástroje" > "Aktivní soubor" > "Editace interních databází ...": the question whether the
# selected records are to be read answered yes, the dialog moved and made tall enough to show the
# tree's "Výška" row, whose indicator and editor stand where the dialog's geometry puts them (the
# window manager may not put it exactly where it was moved to).
open_update() {
  click_menu_at 460 31 1.4
  click_at 502 74
  sleep 1
  step "$1-menu"
  click_at 775 188
  wait_window 'potvrzení$' 30
  step "$1-question"
  keys_to "$win" Return
  wait_window '^Nastavení databázových položek - výběr$' 30
  update=$win
  sleep 1
  xdotool windowmove "$update" 20 40
  xdotool windowsize "$update" 900 950
  sleep 1.5
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$update")"
  state_x=$((X + 229))
  state_y=$((Y + 753))
  step "$1"
}

# The taller tree alone selected by a click on it (the history takes one object), and its record
# history (Shift+Ctrl+H) made tall enough for every field; its screenshot named by the argument.
open_history() {
  click_at "$tree_x" "$tree_y"
  xdotool mousemove 300 800
  sleep 1.5
  step "$1-tree"
  [ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] && [ "$(red_at "$other_x" "$other_y")" -lt 3 ] ||
    fail "the click does not leave the taller tree alone selected"
  keys_to "$main" shift+ctrl+h
  wait_window '^Historie databáze' 30
  history=$win
  sleep 1
  xdotool windowmove "$history" 20 40
  xdotool windowsize "$history" 1100 950
  sleep 1.5
  step "$1"
  xdotool getwindowname "$history"
}
# Red text pixels in the column c (1 the newest state, each 150 wide) of the history's list.
history_red() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$history")"
  pixel_text "$last_shot" -crop "140x$((HEIGHT - 120))+$((X + 62 + 150 * $1 + 5))+$((Y + 50))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 170 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }'
}
# The history shows n states, the newest first; the columns listed (a blank-separated list) show
# the values their step changed in bold red, the others none: the present state equals its step's,
# and the oldest has no older state to differ from.
expect_history() {
  local c n reds=""
  for c in $(seq "$1"); do
    n=$(history_red "$c")
    reds="$reds $n"
    if [[ " $2 " == *" $c "* ]]; then
      [ "$n" -ge 20 ] || fail "$3: column $c shows no changed value in red ($n pixels)"
    else
      [ "$n" -lt 5 ] || fail "$3: column $c shows red values without a change ($n pixels)"
    fi
  done
  # No column past the last state.
  n=$(history_red $(($1 + 1)))
  [ "$n" -lt 5 ] || fail "$3: more states than $1 ($n red pixels past them)"
  echo "red pixels of the history's columns:$reds"
}

open_update update
expect_state "$state_x" "$state_y" orange "the heights read (12,5 and 4)"
# The height typed for both records: the row is marked changed.
click_rel "$update" 413 752
xdotool key ctrl+a
xdotool type --delay 80 "25"
xdotool key Tab
sleep 0.7
step update-typed
expect_state "$state_x" "$state_y" green "the typed height"
# "Provést": the dialog closes once both records are written.
click_rel "$update" 761 908
wait_gone '^Nastavení databázových položek'
# A failed run would say so in an error box.
if try_window 'Chyba$' 3; then
  step update-error
  fail "the bulk update reported a failure"
fi
xdotool mousemove 300 800
sleep 1
step updated

# The history after the update: present, the update's step, the creation.
open_history history
expect_history 3 "2" "the history after the update"
close_by_keys "$history" '^Historie databáze' Escape
# Both trees selected again for the update's read-back.
select_all_trees
xdotool mousemove 300 800
sleep 1.5

# Read again, both records hold the same height now.
open_update check
expect_state "$state_x" "$state_y" blue "the heights after the update"
keys_to "$update" Escape
wait_gone '^Nastavení databázových položek'
sleep 1

# Ctrl+Z: the change archive takes the whole update back.
keys_to "$main" ctrl+z
if try_window 'potvrzení$' 5; then
  step undo-question
  keys_to "$win" Return
fi
xdotool mousemove 300 800
sleep 2
step undone

open_update back
expect_state "$state_x" "$state_y" orange "the heights after Ctrl+Z"
keys_to "$update" Escape
wait_gone '^Nastavení databázových položek'
sleep 1

# The record changed twice: its undoing is a step of its own ("Zpět: ..."), newest after the
# present state, and both steps show the heights they changed in red.
open_history history-undone
expect_history 4 "2 3" "the history after Ctrl+Z"
close_by_keys "$history" '^Historie databáze' Escape

quit_program
echo "PASSED ($route)"
