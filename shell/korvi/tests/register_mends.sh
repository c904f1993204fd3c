#!/usr/bin/env bash
# What the register's masks, tools and keys answer a greenery officer, on the embedded default or
# on korvi-server: real key presses and mouse clicks on a virtual screen with a window manager.
# A tree's mask is left with "Návrat" and with Esc (each asks before it drops what was typed, and
# no tree is made), a negative height is refused with its message and the tree is made once it is
# corrected; the summary runs without an area and, after an area is drawn round the tree, with
# it; the cross test finds that the tree's record names no area and repairs it after its
# question; the tree is found from the level's find and deleted with the Delete key after its
# question. Each step is judged by the pixels of the map where the tree stands and by the
# windows that come, and its screenshot is kept.
#
# Usage: register_mends.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=mends
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# --- the session ---------------------------------------------------------------------------

start_program
step login
open_level_at_town_scale
step level

tree_x=700
tree_y=560
# Ctrl+O, a click, Enter: the region is not known (no area yet), then the mask opens creating.
open_mask() {
  start_creation
  click_map "$tree_x" "$tree_y"
  xdotool key Return
  wait_mask_past_warning '^Solitérní strom - zakládání' 60
  mask=$win
  sleep 1
}
open_mask
step mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
echo "mask at $X,$Y size ${WIDTH}x$HEIGHT"
# Places in the mask, counted from its top left corner: the height ("Výška"), OK and "Návrat".
height_at() { click_at $((X + 194)) $((Y + 399)); }
ok_at() { click_at $((X + 421)) $((Y + 654)); }
navrat_at() { click_at $((X + 507)) $((Y + 654)); }
# The height typed, then "Návrat": the mask asks before it drops it.
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
navrat_at
# "Návrat" drops the mask and says that the tree was not made.
wait_window 'Varování$' 10
step navrat-box
keys_to "$win" Return
wait_gone 'Varování$'
sleep 1
shot navrat-done
expect_no_tree "after \"Návrat\""

# Esc in the mask with a typed value: the question comes first.
open_mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
xdotool key Escape
wait_window 'Potvrzení$' 10
step esc-asked
# "Ne": the typed values are dropped and the tree is not made.
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "question at $X,$Y"
click_at $((X + 202)) $((Y + 34))
wait_gone '^Solitérní strom - zakládání'
if try_window 'Varování$' 5; then
  shot esc-box
  keys_to "$win" Return
  wait_gone 'Varování$'
fi
sleep 1
shot esc-done
expect_no_tree "after Esc and \"Ne\""

# A negative height is refused at OK with its message, the mask stays; corrected, the tree is made.
open_mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
height_at
xdotool key ctrl+a
xdotool type --delay 60 -- "-5"
sleep 0.5
shot negative-typed
ok_at
wait_window 'Varování$' 10
step negative-refused
keys_to "$win" Return
wait_gone 'Varování$'
try_window '^Solitérní strom - zakládání' 5 || fail "the mask closed after the refused height"
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
ok_at
wait_gone '^Solitérní strom - zakládání'
sleep 2
step created
expect_tree "after the creation"

# The summary without an area: "Nástroje" > "Sumační sestava ..." (below "Oblasti údržby").
summary() {
  click_menu_at 460 31 1.4
  click_at 517 188
  wait_window '^Sumační sestavy$' 20
  summary_dlg=$win
  sleep 1
  shot "$1-dialog"
  click_rel "$summary_dlg" 529 345
  wait_window '^Pasport zeleně$' 60
  report=$win
  sleep 1
  shot "$1-report"
  # The report saved as a file ("Uložit jako soubor"), so that its text can be read.
  rm -f "$root/$1.html"
  click_rel "$report" 133 516
  wait_window '^Uložit jako$' 20
  save_win=$win
  xdotool type --delay 30 "$root/$1.html"
  sleep 0.5
  for _ in 1 2 3; do
    keys_to "$save_win" Return
    for _ in $(seq 50); do
      [ -s "$root/$1.html" ] && break 2
      alive "saving the summary"
      sleep 0.2
    done
  done
  [ -s "$root/$1.html" ] || fail "$1: the report was not saved"
  close_by_keys "$report" '^Pasport zeleně$' Escape
  report_text=$(iconv -f CP1250 -t UTF-8 "$root/$1.html" 2>/dev/null || cat "$root/$1.html")
  step "$1-done"
}
summary summary-without-area
[[ $report_text == *"Objekty mimo oblasti zeleně"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary without an area does not name the tree outside every area: $report_text"
[[ $report_text != *"???"* ]] || fail "the summary without an area names an unknown area: $report_text"

# An area drawn round the tree (level 10, Ctrl+O, four corners, Enter): its mask opens.
click_at 29 133
sleep 0.5
start_creation
for corner in "600 460" "800 460" "800 660" "600 660"; do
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
shot area-mask
click_rel "$area_mask" 460 578
wait_gone '^Oblast - zakládání'
sleep 2
step area-created

# The summary with the area: the tree's record, made before the area, names none yet, so the tree
# is still counted outside every area, and nothing is summed for an unknown one.
summary summary-with-area
[[ $report_text == *"Objekty mimo oblasti zeleně"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary with an area does not count the tree outside it: $report_text"
[[ $report_text != *"???"* ]] || fail "the summary with an area names an unknown area: $report_text"

# The cross test: "Nástroje" > "Aktivní soubor" > "Křížový test ...".
click_menu_at 460 31 1.4
click_at 505 74
sleep 1
shot active-file-menu
click_at 733 254
wait_window 'Křížový test' 20
cross=$win
sleep 1
shot crosstest
# The page "Primární databáze" and its test "Oblasti zeleně".
click_rel "$cross" 195 3
sleep 1
click_rel "$cross" 37 172
# "Opravit / smazat", "Testovat": the repair of the tree's area is asked for first.
click_rel "$cross" 160 215
click_rel "$cross" 422 477
wait_window 'Potvrzení$' 30
step crosstest-question
keys_to "$win" Return
wait_gone 'Potvrzení$'
sleep 3
step crosstest-repaired
close_by_keys "$cross" 'Křížový test' Escape
sleep 1

# The summary after the repair, in the same sitting: the tree is counted in its area now.
summary summary-after-repair
[[ $report_text == *"Sumarizace za oblast: Park u řeky"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary after the repair does not count the tree in its area: $report_text"
[[ $report_text != *"Objekty mimo oblasti zeleně"* ]] ||
  fail "the summary after the repair still counts the tree outside the area: $report_text"

# The tree found from its level: "Vyhledat" > the register's levels > "Solitérní strom".
click_at 300 800
keys_to "$main" ctrl+Left ctrl+Left
sleep 1.5
shot panned
expect_no_tree "after panning the map away"
click_menu_at 108 31 1.4
click_at 150 52
sleep 1
click_at 431 164
sleep 1
shot find-menu
click_at 610 164
wait_window '^Solitérní strom' 20
find_list=$win
sleep 1
step find-list
# The first row chosen with Enter: the list closes and the map comes back over the tree.
keys_to "$find_list" Down Return
wait_gone '^Solitérní strom'
# The found tree is marked red while it is also selected, blue (the find's own mark) when it is not,
# which depends on how the earlier steps left the selection on a loaded machine: either is the tree.
marked=$(wait_for_pixels "120x120+646+500" found.png '($3 > 170 && $4 < 100) || ($3 < 60 && $4 < 60 && $5 > 200)')
step found
[ "$marked" -ge 8 ] || fail "the tree found from its level is not at the map's centre ($marked marked pixels)"

# The tree selected by a click (points before the area round them) and deleted with the Delete
# key after its question; the summary then counts no tree.
tree_x=706
tree_y=570
click_at "$tree_x" "$tree_y"
sleep 1
shot selected
xdotool key Delete
wait_window 'Potvrzení$' 20
step delete-asked
keys_to "$win" Return
# The deletion asks whether the tree goes to the felled trees: "Ne".
wait_window 'Vymazat objekty - potvrzení$' 20
shot delete-felled-asked
click_rel "$win" 279 35
wait_gone 'Vymazat objekty - potvrzení$'
sleep 2
if try_window '^Vymazat objekty' 5; then
  shot delete-progress
  close_by_keys "$win" '^Vymazat objekty' Escape
fi
click_at 300 800
sleep 1
step deleted
summary summary-after-delete
[[ $report_text != *"Solitérní strom"* ]] || fail "the deleted tree is still in the summary: $report_text"
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The register's mends ($route) held."
