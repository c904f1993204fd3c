#!/usr/bin/env bash
# The map base in the running program on a virtual screen with a window manager, on the embedded
# default or on korvi-server: two pile tables of lines and the level code lists (levels in groups
# nested two deep) written into the application's database before the first start; the map zoomed
# to a town's scale, where the map base draws; "Nástroje" > "Mapový podklad" > "Tabulka souborů
# ..." opened by clicks, the table rebuilt from the files present with "Přenačíst", both files
# ticked and taken with OK, and the map's pixels checked: the lines are drawn only once attached.
# A level group is switched off in the tool window "Zobrazení a identifikace" (its lines go), a
# level renamed in "Vrstvy ...", and the palette's colour of the lines changed in "Paleta ..."
# (the lines are drawn in the new colour); a line identified by a click; the program quit through
# its menu. On the server route a second client of the same server, on a screen of its own, follows
# each shared change from the messages the server passes on: it draws the attached files, its tool
# window shows the renamed level, and it draws the lines in the palette's new colour.
#
#   mapbase_session.sh <korvi> <korvi-server> <korvi_seed_mapbase> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the map base was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=mapbase
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The lines' pixels in the map window's left part (the tool windows stand on its right): the
# default level style draws thin lines in the palette's light grey, a little darker than the
# map's background (232).
line_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r == g && g == b && r > 200 && r < 228'
}

start_program
if try_window '^Zobrazení a identifikace$' 5; then
  tree=$win
else
  fail "the tool window \"Zobrazení a identifikace\" is not shown"
fi
zoom_to_town_scale
step start
before=$(line_pixels)
echo "line pixels before: $before"
# On the server route a second client of the same server, at the same scale, draws nothing yet.
if [ "$route" = server ]; then
  start_second_program
  as_second zoom_to_town_scale
  as_second step second-start
  before2=$(line_pixels)
  echo "the second client's line pixels before: $before2"
  [ "$before2" -lt 100 ] || fail "the second client shows lines before the files are attached ($before2)"
fi

click_menu_at 461 31 1.4
step tools-menu
# "Mapový podklad ▸" after "Sumační sestava ...", and its "Tabulka souborů ...".
click_at 508 212
sleep 1
step mapbase-menu
click_at 746 212
wait_window '^Tabulka připojených souborů s mapovým podkladem$' 30
dlg=$win
xdotool windowmove "$dlg" 100 150
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dlg")"
echo "the file table at $X,$Y size $WIDTH x $HEIGHT"
step files-dialog
# "Přenačíst": the table rebuilt from the pile tables of the map-base database, both new (blue).
click_rel "$dlg" 49 378
sleep 2
step rebuilt
# The rows in the database's order: "DigPalette", "Podklad_A", "Podklad_B", "ZUDU"; the two
# files ticked by their boxes.
click_rel "$dlg" 21 30
sleep 0.5
click_rel "$dlg" 21 44
sleep 0.5
step ticked
# OK: the list written, the map drawn with both files.
click_rel "$dlg" 761 378
wait_gone '^Tabulka připojených souborů s mapovým podkladem$' 20
xdotool mousemove 300 900
sleep 2
step attached
# The map drawn again at once, without a redraw asked for: both files' grids.
both=$(line_pixels)
echo "line pixels with both files: $both"
[ "$before" -lt 100 ] || fail "the map shows lines before the files are attached ($before)"
[ "$both" -gt $((before + 5000)) ] || fail "the attached files are not drawn ($both line pixels)"
# The second client reloads the file list when the server passes the change on: the same files drawn.
if [ "$route" = server ]; then
  wait_second_pixels attached 900x650+20+160 'r == g && g == b && r > 200 && r < 228' '[ "$n" -gt $((before2 + 5000)) ]'
  echo "the second client's line pixels with both files: $n"
  [ "$n" -gt $((before2 + 5000)) ] || fail "the second client did not draw the attached files ($n line pixels)"
  both2=$n
fi

# The tool window made taller, the map base's branch opened, and in it "Vrstvy".
xdotool windowmove "$tree" 1300 420
xdotool windowsize "$tree" 300 480
sleep 1
click_in "$tree" 35 62
sleep 1
click_in "$tree" 55 116
sleep 1
step levels-branch
# The group "Sítě" (with "Voda" inside it) switched off by its drawing box: levels 1 to 3 go,
# only the west-east lines of "Podklad_B" (level 4, "Hranice", outside the groups) stay.
click_in "$tree" 96 134
xdotool mousemove 300 900
sleep 2
step group-off
rest=$(line_pixels)
echo "line pixels without the group: $rest"
[ "$rest" -gt 1000 ] && [ "$rest" -lt $((both / 3)) ] || fail "the level group was not switched off ($rest of $both)"
# Its branch opened: the nested group "Voda" under it.
click_in "$tree" 75 134
sleep 1
step group-branch
click_in "$tree" 96 134
xdotool mousemove 300 900
sleep 2
step group-on
again=$(line_pixels)
echo "line pixels with the group again: $again"
[ "$again" -eq "$both" ] || fail "the level group switched on again draws otherwise ($again, $both before)"
# The second client's tool window laid out and opened as the first's, down to the nested group:
# its row of the level "Hranice" stands where the first's does.
if [ "$route" = server ]; then
  tree2=$(as_second xdotool search --all --onlyvisible --pid "$korvi2_pid" --name '^Zobrazení a identifikace$' | tail -n1)
  [ -n "$tree2" ] || fail "the second client's tool window \"Zobrazení a identifikace\" is not shown"
  as_second xdotool windowmove "$tree2" 1300 420
  as_second xdotool windowsize "$tree2" 300 480
  sleep 1
  as_second click_in "$tree2" 35 62
  sleep 1
  as_second click_in "$tree2" 55 116
  sleep 1
  as_second click_in "$tree2" 75 134
  as_second xdotool mousemove 300 900
  sleep 1
  as_second step second-levels-branch
  old_name2=$(pixel_count "$last_shot" 60x12+1482+606 'r < 100 && g < 100 && b < 100')
  echo "the second client's text pixels beyond the old name: $old_name2"
fi

# "Nástroje" > "Mapový podklad" > "Vrstvy ...": the level table.
click_menu_at 461 31 1.4
click_at 508 212
sleep 1
click_at 716 256
wait_window '^Vrstvy mapového podkladu$' 30
lvl=$win
xdotool windowmove "$lvl" 100 150
sleep 1
eval "$(xdotool getwindowgeometry --shell "$lvl")"
echo "the level table at $X,$Y size $WIDTH x $HEIGHT"
step levels-dialog
# The level "4 Hranice" (outside the groups) renamed: a double click on its row, the new name
# typed into the edit's box, OK there and OK in the table; every client reloads the levels.
eval "$(xdotool getwindowgeometry --shell "$lvl")"
pointer_off
xdotool mousemove --sync $((X + 124)) $((Y + 107)) click --repeat 2 --delay 80 1
wait_window '^Změnit název vrstvy č. 4$' 20
input=$win
sleep 0.5
xdotool key --clearmodifiers ctrl+a
type_text 'Hranice pozemků'
sleep 0.5
step level-typed
keys_to "$input" Return
wait_gone '^Změnit název vrstvy č. 4$' 20
sleep 0.5
step level-renamed
click_rel "$lvl" 416 438
wait_gone '^Vrstvy mapového podkladu$' 20
sleep 2
step levels-saved
# The display tool window shows the level's new name: the text of "pozemků" beyond the old name.
renamed=$(pixel_count "$last_shot" 60x12+1482+606 'r < 100 && g < 100 && b < 100')
echo "text pixels of the new name: $renamed"
[ "$renamed" -gt 20 ] || fail "the display tool window does not show the renamed level ($renamed)"
# The second client reloads the levels: its tool window shows the new name too.
if [ "$route" = server ]; then
  wait_second_pixels level-renamed 60x12+1482+606 'r < 100 && g < 100 && b < 100' '[ "$n" -gt $((old_name2 + 20)) ]'
  echo "the second client's text pixels of the new name: $n (before $old_name2)"
  [ "$n" -gt $((old_name2 + 20)) ] || fail "the second client does not show the renamed level ($n, before $old_name2)"
fi

# "Nástroje" > "Mapový podklad" > "Paleta ...": the palette editor over "DigPalette".
click_menu_at 461 31 1.4
click_at 508 212
sleep 1
click_at 716 234
wait_window '^Editor palety' 30
editor=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$editor")"
echo "the palette editor at $X,$Y size $WIDTH x $HEIGHT"
step palette-editor
# The colour of the lines (the palette's 8th, the first of the second row) selected with the
# arrows; the editor's "Nástroje" > "Změnit ..." opens the colour dialog, magenta typed into its
# "HTML:" field; OK there and in the editor writes the palette, which the layer reloads.
keys_to "$editor" Left
xdotool key --delay 80 Right Right Right Right Right Right Right Right
sleep 0.5
step palette-selected
click_rel "$editor" 30 -12
sleep 0.7
click_rel "$editor" 60 10
wait_window '^Vybrat barvu$' 20
dialog=$win
sleep 1
step colour-dialog
click_rel "$dialog" 463 326
xdotool key ctrl+a
xdotool type --delay 40 '#e01090'
sleep 0.5
step colour-typed
keys_to "$dialog" Return
wait_gone '^Vybrat barvu$'
sleep 1
step palette-changed
keys_to "$editor" Return
wait_gone '^Editor palety'
xdotool mousemove 300 900
sleep 2
step recoloured
# The thin lines blend the new colour into the background: red and blue clearly above green.
pink=$(pixel_count "$last_shot" 900x650+20+160 'r - g > 12 && b - g > 6')
grey=$(line_pixels)
echo "after the recolouring: $pink pixels of the new colour, $grey grey ones"
[ "$pink" -gt $((both / 2)) ] || fail "the lines are not drawn in the palette's new colour ($pink pixels)"
[ "$grey" -lt $((both / 10)) ] || fail "the lines are still drawn in the old grey ($grey pixels)"
# The second client reads the written palette again: its lines in the new colour.
if [ "$route" = server ]; then
  wait_second_pixels recoloured 900x650+20+160 'r - g > 12 && b - g > 6' '[ "$n" -gt $((both2 / 2)) ]'
  grey2=$(line_pixels)
  echo "the second client after the recolouring: $n pixels of the new colour, $grey2 grey ones"
  [ "$n" -gt $((both2 / 2)) ] || fail "the second client does not draw the palette's new colour ($n pixels)"
  [ "$grey2" -lt $((both2 / 10)) ] || fail "the second client still draws the old grey ($grey2 pixels)"
fi

# The map base's identification switched on in the tool window (the second box of its row and of
# the group "Sítě", which starts without it), the identification mode (Ctrl+I) and a click on a
# vertical line of the grid: the window lists the map base's element.
click_in "$tree" 72 62
sleep 1
click_in "$tree" 112 134
sleep 1
keys_to "$main" ctrl+i
sleep 1
click_at 358 610
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 200 250
xdotool windowsize "$ident" 900 400
sleep 1
click_in "$ident" 40 60
sleep 1.5
step identified
# The list on the window's left holds the element (its caption's dark pixels); with nothing found
# it is empty and the page says "Nic neidentifikováno".
listed=$(pixel_count "$last_shot" 140x300+205+290 'r < 100 && g < 100 && b < 100')
echo "dark pixels in the identification's list: $listed"
[ "$listed" -gt 20 ] || fail "a click on a line of the map base identified nothing ($listed dark pixels in the list)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

quit_program
if [ "$route" = server ]; then quit_second_program; fi
echo "PASSED ($route)"
