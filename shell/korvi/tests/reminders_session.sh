#!/usr/bin/env bash
# The reminders and the camera photos in the running program, on the embedded default or on
# korvi-server: real key presses and mouse clicks on a virtual screen with a window manager. A tree
# is made and selected, and the toolbars "Připomínání" and "Připojování fotek k objektu" are shown
# from "Zobrazit".
# The reminders: "Zadání připomínky k vybraným objektům" > "Zadání nové připomínky" opens the
# reminder's dialog, its content is typed and confirmed; the question of further users is answered
# "Ano" and the choice of users shows the accounts (left with "Návrat"); the question of documents is answered
# "Ano" and a picture is attached in the reminder's document list through its file dialog. The
# toolbar's label counts the reminder in red, "Seznamy" > "Připomínky" > "Správa všech připomínek
# ..." lists it, and its "Prohlížení dokumentace" opens the reminder's documents with the picture
# previewed; its "Zobrazení objektů" > "Aktuálního" joins the reminder's tree to the selection (asked),
# centres the map on it and closes the list after "Uzavřít seznam ?".
# The camera: the settings dialog (F10) "Mapové vrstvy\Aplikační soubory\Připojování fotek k
# objektu" gets the photo program (a script that writes a JPEG into the photo folder, chosen in
# the page's file dialog), the folder (typed) and no processing delay; "Fotky" > "Nová" runs the
# script, the count of attached photos is announced, and the browser of the selected tree's
# documents (Shift+Ctrl+O) lists the photo and previews it. Each step's screenshot is kept.
#
# Usage: reminders_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=reminders
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

# Pixels of a box of the last screenshot (x, y, width, height) that pass the colour test (an awk
# condition on the red $3, green $4 and blue $5 of a pixel).
pixels_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { if ($5) n++ } END { print n + 0 }"
}

# The picture of the reminder and the camera's photo: a red square on green.
picture="$root/strom.png"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(220,0,0)' -draw 'rectangle 110,70 210,170' "$picture"
photos="$root/Fotky"
mkdir -p "$photos"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(220,0,0)' -draw 'rectangle 110,70 210,170' "$root/zdroj.jpg"
# The camera program: it "takes" a photo a while after its start and ends.
camera="$root/kamera.sh"
printf '#!/bin/sh\nsleep 1.5\ncp "%s" "%s/foto_1.jpg"\n' "$root/zdroj.jpg" "$photos" >"$camera"
chmod 700 "$camera"

start_program
step login
open_level_at_town_scale
step level

make_first_tree

# "Výběr" > "Zakladní výběr ...": the tree.
select_all_trees
xdotool mousemove 300 800
sleep 1.5
step selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] || fail "the basic selection does not show the tree selected"

# "Zobrazit": the toolbars of the camera photos (into the view row, where it fits) and of the
# reminders (too wide for the level row: a row of its own under it).
click_menu_at 645 31 1.1
step view-menu
click_at 700 624
sleep 1
click_menu_at 645 31 1.1
click_at 700 646
sleep 1
xdotool mousemove 300 800
sleep 1
step toolbars

# --- the reminders ---------------------------------------------------------------------------
# "Zadání připomínky k vybraným objektům" > "Zadání nové připomínky".
click_at 147 167
sleep 0.8
step reminder-menu
click_at 114 189
wait_window '^Založení nové připomínky$' 20
dialog=$win
sleep 1
step reminder-dialog
eval "$(xdotool getwindowgeometry --shell "$dialog")"
echo "reminder dialog at $X,$Y ${WIDTH}x$HEIGHT"
# "Obsah": the content, with Czech letters.
click_at $((X + 237)) $((Y + 66))
type_text "Kontrola vazby koruny u školy"
sleep 0.5
step reminder-typed
keys_to "$dialog" Return
# "Požadujete přidat připomínku dalším uživatelům?" (the user manages all users' reminders): yes,
# the choice of users lists the application's accounts, the active user's not choosable; it is
# left with "Návrat" (the town has no other user), and the documents are asked about next.
wait_window 'Potvrzení$' 20
step users-question
keys_to "$win" Return
wait_window '^Výběr uživatelů$' 20
users=$win
sleep 1
step users-choice
eval "$(xdotool getwindowgeometry --shell "$users")"
echo "users choice at $X,$Y ${WIDTH}x$HEIGHT"
keys_to "$users" Escape
wait_gone '^Výběr uživatelů$'
wait_window 'Potvrzení$' 20
step documents-question
# "Požadujete nyní přidat k připomínce dokumenty?": yes, the reminder's document list opens.
keys_to "$win" Return
wait_window '^Dokumentace$' 30
remdocs=$win
xdotool windowmove "$remdocs" 20 40
xdotool windowsize "$remdocs" 1300 760
sleep 1.5
step reminder-documents
# "Nový dokument" (Insert): the picture's path typed into the file dialog.
attach_file "$remdocs" "$picture"
expect_first_previewed "$remdocs" reminder-picture "the reminder's document list does not preview the attached picture"
close_by_keys "$remdocs" '^Dokumentace$' Escape
sleep 1.5
xdotool mousemove 300 800
sleep 0.5
step reminder-counted
# The label "Dnes připomínek: 1" in red beside "Seznam připomínek".
n=$(red_in 625 158 140 20)
[ "$n" -ge 40 ] || fail "the reminder toolbar does not count today's reminder in red ($n red pixels)"

# "Seznamy" > "Připomínky" (the last entry but one, above the asset register's) > "Správa všech
# připomínek ...".
click_menu_at 394 31 1.1
xdotool key Up Up Right
sleep 0.8
step lists-menu
xdotool key Return
wait_window '^Seznam připomínek$' 30
list=$win
xdotool windowmove "$list" 20 40
xdotool windowsize "$list" 1500 700
sleep 1.5
step reminder-list
eval "$(xdotool getwindowgeometry --shell "$list")"
echo "list at $X,$Y ${WIDTH}x$HEIGHT"
# The reminder's row is the focused one (the list's highlight under the headers).
blue=$(pixels_in $((X + 20)) $((Y + 35)) 600 12 '$5 > 150 && $3 < 120')
[ "$blue" -ge 2000 ] || fail "the list of reminders shows no focused row ($blue pixels)"
# "Prohlížení dokumentace" (its documents, not editable): the picture is previewed.
click_at $((X + 776)) $((Y - 6))
wait_window '^Dokumentace$' 30
remdocs=$win
xdotool windowmove "$remdocs" 40 60
xdotool windowsize "$remdocs" 1300 760
sleep 1.5
expect_first_previewed "$remdocs" reminder-list-documents "the reminder's documents from the list do not show the picture"
close_by_keys "$remdocs" '^Dokumentace$' Escape
sleep 1
# "Zobrazení objektů" > "Aktuálního": the reminder's tree joins the selection (asked, the tree is
# selected already), the map shows it, and "Uzavřít seznam ?" answered closes the list.
map_before=$(convert "$last_shot" -crop 600x300+800+400 +repage rgb:- 2>/dev/null | md5sum)
eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 1036)) $((Y - 6))
sleep 1
step objects-menu
xdotool key Down Return
wait_window 'Potvrzení$' 20
step objects-join-question
keys_to "$win" Return
wait_window 'Potvrzení$' 20
sleep 1
step objects-close-question
keys_to "$win" Return
wait_gone '^Seznam připomínek$'
sleep 2
step objects-shown
map_after=$(convert "$last_shot" -crop 600x300+800+400 +repage rgb:- 2>/dev/null | md5sum)
[ "$map_before" != "$map_after" ] || fail "the map did not move to the reminder's objects"
# The selected tree (red) stands in the middle of the map window now.
n=$(red_in 687 567 40 40)
[ "$n" -ge 3 ] || fail "the reminder's tree is not in the middle of the map ($n red pixels)"

# --- the camera ------------------------------------------------------------------------------
# "Nastavení" > "Konfigurace ..." (F10): "Mapové vrstvy\Aplikační soubory\Připojování fotek k
# objektu" through the tree's keys.
keys_to "$main" F10
wait_window '^Nastavení uživatele$' 30
cfg=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$cfg")"
echo "settings at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 100)) $((Y + 300))
xdotool key --delay 200 Home Down Right Down Right Down Down
sleep 1
step camera-page
# Row 0 "Fotografický program": its button opens the file dialog; the script's path is typed.
click_at $((X + 724)) $((Y + 25))
wait_window '^(Open|Otevřít)' 20
open=$win
sleep 1
step program-dialog
xdotool type --delay 40 "$camera"
sleep 0.5
keys_to "$open" Return
wait_gone '^(Open|Otevřít)'
sleep 0.5
# Row 2 "Umístění nových fotografií" typed; row 4 "Zpoždění pro zpracování fotek" 0.
click_at $((X + 582)) $((Y + 77))
xdotool type --delay 40 "$photos"
click_at $((X + 482)) $((Y + 129))
xdotool key ctrl+a
xdotool type --delay 60 0
sleep 0.5
step camera-settings
click_at $((X + 719)) $((Y + 501))
wait_gone '^Nastavení uživatele$'
sleep 1

# "Fotky" > "Nová": the script runs and writes its photo; the count is announced. ("Fotky" stands
# right of the maintenance toolbar's filter button.)
click_at 1356 65
sleep 0.8
step photos-menu
click_at 1376 87
wait_window 'oznámení$' 60
step photo-announced
keys_to "$win" Return
wait_gone 'oznámení$'
sleep 1
[ ! -e "$photos/foto_1.jpg" ] || fail "the stored photo stayed in the photo folder"

# The browser of the selected tree's documents: the photo is listed and previewed.
open_selected_documents
expect_first_previewed "$links" photo-linked "the tree's documents do not preview the camera's photo"
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
# A click on the map window's title first: after the preview's clicks the menu bar took no Alt
# keys until the next click in the main window.
sleep 1
click_at 700 164
sleep 1
quit_program
echo "PASSED ($route)"
