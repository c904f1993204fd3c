#!/usr/bin/env bash
# The register as a greenery officer meets it, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. The officer logs in,
# creates a solitary tree in its mask, finds it from the find toolbar, moves it, undoes the move
# and the creation with Ctrl+Z and redoes them with Ctrl+Y, quits, starts the program again,
# undoes once more, pans the map away, prints the register list to PDF and finds the tree from the
# list. Each step is judged by the pixels of the map where the tree stands (its mark is drawn in
# red, blue while selected), and its screenshot is kept.
#
# Usage: register_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=register
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# --- the session ---------------------------------------------------------------------------
start_program
shot login

open_level_at_town_scale
shot level

# Ctrl+O starts the creation, a click places the tree, Enter ends the placing: the region is
# not known (the embedded default has no areas), then the mask opens creating.
tree_x=700
tree_y=560
start_creation
click_map "$tree_x" "$tree_y"
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
mask=$win
shot mask
# OK (the default button).
keys_to "$mask" Return
wait_gone '^Solitérní strom - zakládání'
sleep 2
shot created
expect_tree "after the creation"

# The tree found by its number from the find toolbar: the identification lists it in its window
# and highlights it on the map (magenta over its red mark).
click_at 890 64
xdotool type --delay 80 "1"
xdotool key Return
wait_window '^Informace k identifikaci$' 20
ident=$win
# The window floats where the window manager puts it: below the map's part where the tree stands.
xdotool windowmove "$ident" 10 690
# The found object flashes for a while, then stays highlighted: looked at until the highlight
# shows, for some seconds.
magenta=$(wait_for_pixels "40x40+$((tree_x - 20))+$((tree_y - 20))" found.png '$3 > 200 && $4 < 80 && $5 > 200')
shot found
[ "$magenta" -ge 8 ] || fail "the found tree is not highlighted on the map ($magenta magenta pixels)"
# The identification ends with Escape in the map: the selection mode is back.
xdotool windowunmap "$ident" 2>/dev/null
click_at 300 800
xdotool key Escape
sleep 1

# The tree moved: selected by a click, "Objekt" > "Grafická editace", its point dragged, Enter.
click_at "$tree_x" "$tree_y"
sleep 0.5
click_menu_at 283 31 1.4
click_at 330 118
sleep 1.5
moved_x=800
moved_y=600
# The editing's toolbars came with it: the map stands lower by their half.
s=$(map_shift)
pointer_off "$tree_x" $((tree_y + s))
xdotool mousemove --sync "$tree_x" $((tree_y + s)) sleep 0.3 mousedown 1 sleep 0.3 mousemove 740 $((580 + s)) sleep 0.3 \
  mousemove "$moved_x" $((moved_y + s)) sleep 0.3 mouseup 1
sleep 1
xdotool key Return
sleep 2
click_at 300 800
sleep 1
shot moved
at_old() { tree_x=700; tree_y=560; }
at_new() { tree_x=$moved_x; tree_y=$moved_y; }
at_new; expect_tree "after the move"
at_old; expect_no_tree "after the move (its old place)"

# Undo the move and the creation with Ctrl+Z, redo them with Ctrl+Y: the map follows each.
keys_to "$main" ctrl+z
sleep 2
shot move-undone
at_old; expect_tree "after undoing the move"
at_new; expect_no_tree "after undoing the move (the place it was moved to)"
keys_to "$main" ctrl+z
sleep 2
shot creation-undone
at_old; expect_no_tree "after undoing the creation"
keys_to "$main" ctrl+y
sleep 2
shot creation-redone
at_old; expect_tree "after redoing the creation"
keys_to "$main" ctrl+y
sleep 2
shot move-redone
at_new; expect_tree "after redoing the move"
at_old; expect_no_tree "after redoing the move (its old place)"

# Quit and start again: the last step is still there to undo.
quit_program
start_program
sleep 2
shot restarted
# The second start lays out its toolbars as the user left them: the map may lie lower, so the
# tree is looked for around its place in a taller square.
at_new; expect_tree "after the new start"
click_at 300 800
keys_to "$main" ctrl+z
sleep 2
shot undone-after-restart
at_new; expect_no_tree "after Ctrl+Z following the new start"
at_old; expect_tree "after Ctrl+Z following the new start (the move undone)"

# The map panned away from the tree ("Posun doleva", Ctrl+Left, twice).
click_at 300 400
keys_to "$main" ctrl+Left ctrl+Left
sleep 1.5
shot panned
at_old; expect_no_tree "after panning the map away"

# The register list printed to PDF: "Seznamy" > "Biologické" (below "SQL dotazování") > "Solitérní strom ...", its menu
# "Tisk" > "standardní výpis A4", the preview's "Export" into a PDF file.
click_at 393 31
click_at 420 186
click_at 660 186
wait_window '^Solitérní strom - KORVI$'
list=$win
sleep 1
shot list

eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 174)) $((Y - 1))
click_at $((X + 242)) $((Y + 19))
wait_window '^Náhled sestavy'
preview=$win
sleep 1
shot preview
eval "$(xdotool getwindowgeometry --shell "$preview")"
click_at $((X + 404)) $((Y + 5))
wait_window '^Export sestavy$'
export_win=$win
xdotool type --delay 30 "$root/seznam.pdf"
sleep 0.5
# The file dialog's completion list may take the first Return: it is sent again until the file
# is written.
for _ in 1 2 3; do
  keys_to "$export_win" Return
  for _ in $(seq 50); do
    [ -s "$root/seznam.pdf" ] && break 2
    alive "exporting the list"
    sleep 0.2
  done
done
[ -s "$root/seznam.pdf" ] || fail "the export of the list wrote no PDF"
wait_gone '^Export sestavy$'
sleep 1
if command -v pdftotext >/dev/null 2>&1; then
  text=$(pdftotext "$root/seznam.pdf" - 2>/dev/null)
  [[ $text == *"Solitérní strom"* && $text == *"Počet záznamů: 1"* ]] ||
    fail "the printed list is not the register's list of one tree: $text"
fi
close_by_keys "$preview" '^Náhled sestavy' Escape
# The tree found from its list: the row's "Vyhledání objektu v mapě" closes the list and brings
# the map, panned away before the list opened, back over the tree at its centre, selected (blue).
eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 481)) $((Y - 1))
wait_gone '^Solitérní strom - KORVI$'
blue=$(wait_for_pixels "120x120+646+500" found-from-list.png '$3 < 60 && $4 < 60 && $5 > 200')
shot found-from-list
[ "$blue" -ge 8 ] || fail "the tree found from its list is not selected at the map's centre ($blue blue pixels)"
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The register session ($route) ended cleanly."
