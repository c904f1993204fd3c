#!/usr/bin/env bash
# The asset register in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a kind of title deed added to its code book from
# "Seznamy \ Majetková evidence \ Číselníky", seen in the list; the installation's values of the
# register typed in "Nástroje \ Majetková evidence \ Nastavení majetkové evidence ..." and found
# kept when it opens again; a tree selected and the batch receipt opened from "Nástroje \
# Majetková evidence" with those values in its header (no level of the greenery permits the asset
# register, so its list of objects stays empty and it cannot run); the history overview opened
# from the lists; the program quit through its menu.
#
#   asset_register_session.sh <korvi> <korvi-server> <folder for screenshots> embedded|server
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

session_name=asset
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step start

# "Seznamy": its last entry "Majetková evidence", in it "Číselníky", and there "Nabývací tituly"
# (the second last); the menu opened by a click, its entries reached by keys.
click_menu_at 393 31 1.4
step lists-menu
xdotool key --clearmodifiers Up Right
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
step code-lists
xdotool key --clearmodifiers Up Up
sleep 0.5
step title-deeds-item
xdotool key --clearmodifiers Return
wait_window '^Druh nabývacího titulu$' 30
book=$win
xdotool windowmove "$book" 100 100
xdotool windowsize "$book" 700 420
sleep 1
step code-book

# "Přidat" in the code book's toolbar: the new code's number is offered, its name typed, OK.
click_at 586 114
wait_window '^Založení záznamu číselníku$' 30
record=$win
xdotool key --clearmodifiers Tab
type_text "Kupní smlouva"
step code-typed
keys_to "$record" Return
wait_gone '^Založení záznamu číselníku$' 20
sleep 1
step code-added
# The new code's row, selected, in the list's first row.
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -gt 1000 ] || fail "the added code is not in the list (blue pixels $row_blue)"
keys_to "$book" Escape
wait_gone '^Druh nabývacího titulu$' 20

# "Nástroje": its last entry "Majetková evidence", below its batch sub-menu "Nastavení majetkové
# evidence ...": the standard economic parameters, the preset of "Nový majetek", the request
# prefix and the import's title deed typed, OK; opened again, they are there.
open_deployment() {
  click_menu_at 461 31 1.4
  xdotool key --clearmodifiers Up Right
  sleep 0.5
  xdotool key --clearmodifiers Down
  sleep 0.5
  step "$1"
  xdotool key --clearmodifiers Return
  wait_window '^Nastavení majetkové evidence$' 30
  settings=$win
  xdotool windowmove "$settings" 100 100
  sleep 1
}
# The dark pixels of the text in an edit, the edit given by its offset in the dialog.
edit_text() {
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  pixel_count "$last_shot" "120x14+$((X + $1))+$((Y + $2))" 'r < 100 && g < 100 && b < 100'
}
open_deployment deployment-item
step deployment
ic_text=$(edit_text ${PE_IC_X:-160} ${PE_IC_Y:-30})
[ "${ic_text:-0}" -lt 10 ] || fail "the register's IČ is not empty at first ($ic_text)"
type_text "00123456"
xdotool key --clearmodifiers Tab
type_text "NS-7"
xdotool key --clearmodifiers Tab
type_text "úsek-1"
xdotool key --clearmodifiers Tab
type_text "102"
xdotool key --clearmodifiers Tab
type_text "77"
xdotool key --clearmodifiers Tab Tab Tab Tab Tab
type_text "GZ-"
xdotool key --clearmodifiers Tab
type_text "SML-2024/17"
sleep 0.5
step deployment-typed
keys_to "$settings" Return
wait_gone '^Nastavení majetkové evidence$' 20
open_deployment deployment-again
step deployment-kept
ic_text=$(edit_text ${PE_IC_X:-160} ${PE_IC_Y:-30})
deed_text=$(edit_text ${PE_DEED_X:-160} ${PE_DEED_Y:-277})
echo "kept IČ pixels: $ic_text, title deed pixels: $deed_text"
[ "${ic_text:-0}" -gt 40 ] || fail "the register's IČ was not kept"
[ "${deed_text:-0}" -gt 40 ] || fail "the import's title deed was not kept"
keys_to "$settings" Escape
wait_gone '^Nastavení majetkové evidence$' 20

# A tree made and selected: the batch receipt wants a selection.
open_level_at_town_scale
tree_x=700
tree_y=560
start_creation
click_map "$tree_x" "$tree_y"
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
keys_to "$win" Return
wait_gone '^Solitérní strom - zakládání'
sleep 2
# The tree's check takes its pictures into the last step's screenshot: a step of its own.
step tree-created
expect_tree "after the creation"
xdotool key Escape
sleep 1
click_at "$tree_x" "$tree_y"
sleep 1
step tree-selected

# "Nástroje": its last entry "Majetková evidence", "Dávkové nastavení majetkové evidence", its
# first command "Nový majetek (příjem)".
click_menu_at 461 31 1.4
xdotool key --clearmodifiers Up Right
sleep 0.5
xdotool key --clearmodifiers Right
sleep 0.5
step batch-menu
xdotool key --clearmodifiers Return
wait_window '^Dávkové nastavení majetkové evidence$' 30
batch=$win
xdotool windowmove "$batch" 100 100
sleep 1
step batch
# The header holds the installation's IČ; "BELVIK" shows with the import's title deed set and
# puts it in.
settings=$batch
batch_ic=$(edit_text ${PE_BATCH_IC_X:-140} ${PE_BATCH_IC_Y:-30})
echo "batch IČ pixels: $batch_ic"
[ "${batch_ic:-0}" -gt 40 ] || fail "the batch's header lacks the register's IČ"
eval "$(xdotool getwindowgeometry --shell "$batch")"
click_at $((X + ${PE_BELVIK_X:-623})) $((Y + ${PE_BELVIK_Y:-92}))
sleep 0.5
step batch-import
batch_deed=$(edit_text ${PE_BATCH_DEED_X:-140} ${PE_BATCH_DEED_Y:-84})
echo "batch title deed pixels: $batch_deed"
[ "${batch_deed:-0}" -gt 40 ] || fail "the import did not put the title deed in"
keys_to "$batch" Escape
wait_gone '^Dávkové nastavení majetkové evidence$' 20

# "Seznamy \ Majetková evidence \ Přehled historie majetkové evidence ...".
click_menu_at 393 31 1.4
xdotool key --clearmodifiers Up Right Down Return
wait_window '^Přehled historie majetkové evidence$' 30
overview=$win
xdotool windowmove "$overview" 100 100
# Wide enough for the whole toolbar.
xdotool windowsize "$overview" 1000 480
sleep 1
step overview
keys_to "$overview" Escape
wait_gone '^Přehled historie majetkové evidence$' 20

quit_program
echo "PASSED ($route)"
