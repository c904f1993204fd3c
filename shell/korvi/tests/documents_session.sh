#!/usr/bin/env bash
# The document browsers in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. A tree is made and
# selected; "Editace dokumentace" (Shift+Ctrl+O) opens the browser of its documents, where a
# picture is attached through "Nový dokument" (Insert) and its file dialog; the picture's row shows
# it in the preview (its red square is looked for), a click zooms it and the middle button pans
# it. Then "Seznamy" >
# "Dokumentace ..." opens the browser of the file's store: "Přidat téma" makes a topic, which is
# focused and lists nothing (the preview empties), and the picture dragged from the root's list
# onto the topic moves there after the question; "Výpis připojených objektů" (from the toolbar's
# overflow) reports the tree the picture is linked to; the picture is exported into a store file
# ("Export do lokálního úložiště ..."), deleted from the store (its link kept) and imported back
# from that file ("Z lokálního úložiště ...", chosen in the file's browser, into the topic).
# Then from other programs (korvi_clip_tool, a second process on the screen), in the browser of the
# tree's documents: a blue picture dragged out of the tool's window and dropped on the list, a
# yellow photo (a JPEG) and a web address "https://" put on the clipboard and pasted (Ctrl+V),
# each row previewed; the photo turned by "Dávkové úpravy obrázků" > "Natočit" > "90°" (the
# preview stands upright) and saved into a folder by "Uložení dokumentů", where exiftool finds it
# valid and turned; the red picture's link cut (Ctrl+X), its clip read and offered again by the
# tool, and pasted in the browser of two selected trees, where the photo is shared with both by
# "Sdílení dokumentů", and the address linked to both trees by "Odkaz do místního úložiště", chosen
# in the store's browser. Last, the settings (F10) turn on the new-document dialog, the store's
# browser from "Seznamy" pastes an address through it, and finds the objects of its first
# document on the map ("Vyhledání objektu v mapě") and closes. Each step's screenshot is kept.
#
# Usage: documents_session.sh <program korvi> <program korvi-server> <program korvi_clip_tool>
#        <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
clip_tool=${3:?clip tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert exiftool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=documents
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

picture="$root/strom.png"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(220,0,0)' -draw 'rectangle 110,70 210,170' "$picture"
# For the drop and the paste: a blue square, and a photo of a yellow square with a camera's tags.
blue_picture="$root/strom_modry.png"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(0,0,220)' -draw 'rectangle 110,70 210,170' "$blue_picture"
photo="$root/strom_zluty.jpg"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(230,230,0)' -draw 'rectangle 110,70 210,170' -quality 95 "$photo"
exiftool -q -q -overwrite_original -Make=Canon '-Model=PowerShot A1' '-DateTimeOriginal=2024:05:17 10:20:30' \
  -ExifImageWidth=320 -ExifImageHeight=240 "$photo"
saved="$root/ulozeno"
mkdir -p "$saved"

# Pixels of a box of the last screenshot (x, y, width, height) that pass the colour test (an awk
# condition on the red $3, green $4 and blue $5 of a pixel).
pixels_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { if ($5) n++ } END { print n + 0 }"
}
blue_test='$5 > 170 && $3 < 60 && $4 < 60'
yellow_test='$3 > 170 && $4 > 170 && $5 < 60'
# The bounding box of a colour in a box of the last screenshot: "width height".
extent_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { x = \$1 + 0; y = \$2 + 0; if ($5) { if (n == 0 || x < x0) x0 = x; if (x > x1) x1 = x; if (n == 0 || y < y0) y0 = y; if (y > y1) y1 = y; n++ } } END { if (n) print x1 - x0 + 1, y1 - y0 + 1; else print 0, 0 }"
}

# The top left corner of a colour in a box of the last screenshot: "x y" within the box.
corner_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { x = \$1 + 0; y = \$2 + 0; if ($5) { if (n == 0 || x < x0) x0 = x; if (n == 0 || y < y0) y0 = y; n++ } } END { print x0 + 0, y0 + 0 }"
}

# The clip tool in the background: it prints "ready" once its offer stands; its output goes to
# $root/clip.out. Only its own process is ended.
clip_pid=""
clip_tool_start() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  : >"$root/clip.out"
  "$clip_tool" "$@" >"$root/clip.out" 2>>"$root/clip.err" &
  clip_pid=$!
  for _ in $(seq 50); do
    grep -q ready "$root/clip.out" && return 0
    sleep 0.2
  done
  fail "the clip tool did not offer: $*"
}
trap '[ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null; cleanup' EXIT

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

# "Editace dokumentace": the browser of the selected tree's documents, empty.
open_selected_documents
step links

# "Nový dokument" (Insert): the picture's path typed into the file dialog.
attach_file "$links" "$picture"
step attached

# The picture's row focused: the preview shows it 300 ms later.
expect_first_previewed "$links" preview "the preview does not show the picture's red square"

# A left click on the picture zooms it by half around the point: more red.
click_at $((X + 1040)) $((Y + 380))
sleep 1
step zoomed
m=$(red_in $((X + 800)) $((Y + 60)) 480 640)
[ "$m" -gt "$n" ] || fail "a click on the preview did not zoom the picture ($n, then $m red pixels)"
# The middle button drags the zoomed picture: the red square follows the pointer to the left.
read -r left _ <<<"$(corner_in $((X + 800)) $((Y + 60)) 480 640 '$3 > 170 && $4 < 60 && $5 < 60')"
xdotool mousemove --sync $((X + 1040)) $((Y + 380))
sleep 0.3
xdotool mousedown 2
sleep 0.3
for dx in 20 40 60 80 100; do
  xdotool mousemove --sync $((X + 1040 - dx)) $((Y + 380))
  sleep 0.1
done
xdotool mouseup 2
sleep 1
step panned
read -r moved _ <<<"$(corner_in $((X + 800)) $((Y + 60)) 480 640 '$3 > 170 && $4 < 60 && $5 < 60')"
[ $((left - moved)) -ge 50 ] || fail "the middle button did not pan the zoomed picture (its left edge $left, then $moved)"
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
sleep 1
step links-closed

# "Seznamy" > "Dokumentace ...": the store of the active file, with its topics.
click_menu_at 394 31 1.4
step lists-menu
click_at 440 74
wait_window 'úložiště dokumentace' 30
store=$win
xdotool windowmove "$store" 20 40
xdotool windowsize "$store" 1300 760
sleep 1.5
step store
eval "$(xdotool getwindowgeometry --shell "$store")"
echo "store at $X,$Y ${WIDTH}x$HEIGHT"
# The store's picture is focused and previewed here too.
n=$(red_in $((X + 880)) $((Y + 60)) 440 640)
[ "$n" -ge 500 ] || fail "the store's preview does not show the picture ($n red pixels)"
# "Přidat téma" of the topics' toolbar: the name typed, Enter; the new topic is focused under the root.
click_at $((X + 45)) $((Y + 30))
wait_window '^Nové téma$' 20
topic=$win
sleep 0.5
xdotool windowactivate --sync "$topic" 2>/dev/null || xdotool windowfocus --sync "$topic"
sleep 0.3
step topic-dialog
type_text "Stromy v parku"
step topic-typed
keys_to "$topic" Return
wait_gone '^Nové téma$'
sleep 1.5
step topic
# The focused row of the tree (the new topic, under the root) is highlighted.
blue=$(pixel_text "$last_shot" -crop "120x12+$((X + 30))+$((Y + 72))" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $3 < 120) n++ } END { print n + 0 }')
[ "$blue" -ge 200 ] || fail "the new topic is not focused below the root ($blue pixels)"
# The new topic holds no document yet: the list is empty and so is the preview.
n=$(red_in $((X + 880)) $((Y + 60)) 440 640)
[ "$n" -lt 50 ] || fail "the new topic's list still previews a picture ($n red pixels)"

# The picture dragged from the root's list onto the new topic: the root focused first.
click_at $((X + 70)) $((Y + 57))
sleep 1.5
step root-again
xdotool mousemove --sync $((X + 300)) $((Y + 40))
sleep 0.3
xdotool mousedown 1
sleep 0.3
xdotool mousemove --sync $((X + 320)) $((Y + 50))
sleep 0.3
xdotool mousemove --sync $((X + 200)) $((Y + 70))
sleep 0.3
xdotool mousemove --sync $((X + 90)) $((Y + 71))
sleep 0.5
step dragging
xdotool mouseup 1
wait_window 'Potvrzení$' 20
step drop-question
keys_to "$win" Return
sleep 1.5
# The new topic shows the picture now.
click_at $((X + 90)) $((Y + 71))
sleep 1
click_at $((X + 300)) $((Y + 40))
sleep 2
step topic-holds-picture
n=$(red_in $((X + 880)) $((Y + 60)) 440 640)
[ "$n" -ge 500 ] || fail "the topic does not hold the dragged picture ($n red pixels)"
# "Výpis připojených objektů" of the focused picture, from the toolbar's overflow ("»"): the
# report names the tree the picture is linked to.
click_at $((X + 1290)) $((Y - 6))
sleep 1
step store-more
xdotool key Down Down Return
wait_window '^Objekty připojené k dokumentu$' 20
report=$win
sleep 1.5
step objects-report
eval "$(xdotool getwindowgeometry --shell "$report")"
echo "report at $X,$Y ${WIDTH}x$HEIGHT"
# The report's page: the heading, the document's row and one numbered object below it (dark
# text on three lines at least).
lines=$(pixel_text "$last_shot" -crop "$((WIDTH - 40))x$((HEIGHT - 80))+$((X + 10))+$((Y + 10))" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) dark[$2 + 0] = 1 } END { n = 0; prev = -5; for (y = 0; y < 2000; y++) if (y in dark) { if (y > prev + 3) n++; prev = y } print n }')
[ "$lines" -ge 3 ] || fail "the report of the linked objects shows $lines lines of text"
close_by_keys "$report" '^Objekty připojené k dokumentu$' Escape
sleep 1
eval "$(xdotool getwindowgeometry --shell "$store")"

# "Export" > "Export do lokálního úložiště ...": the picture into a store file.
click_at $((X + 1207)) $((Y - 6))
sleep 1
step export-menu
xdotool key Down Down Down Down Return
wait_window '^Export do lokálního úložiště$' 20
sleep 1
step export-dialog
xdotool type --delay 40 "$root/kopie.nx3"
sleep 0.5
keys_to "$win" Return
wait_gone '^Export do lokálního úložiště$'
sleep 2
step exported
ls "$root"/kopie* >/dev/null 2>&1 || fail "the export wrote no store file ($(ls "$root"))"
# A store file on this computer is no part of the change archive: its writes are not reported as
# changes outside an archive step.
! grep -q "mimo akci archivu" "$root/bin/korvi.log" 2>/dev/null ||
  fail "the export logged changes outside the change archive: $(grep -a "mimo akci archivu" "$root/bin/korvi.log" | head -n 2 | iconv -f CP1250 -t UTF-8)"
# "Odstranění dokumentu": the picture deleted from the store, its link to the tree kept (the
# second question declined); the topic is empty.
click_at $((X + 1110)) $((Y - 6))
wait_window 'Potvrzení$' 20
step delete-question
keys_to "$win" Return
wait_window 'Potvrzení$' 20
step delete-links-question
keys_to "$win" Escape
sleep 2
step deleted
n=$(red_in $((X + 880)) $((Y + 60)) 440 640)
[ "$n" -lt 50 ] || fail "the deleted picture is still previewed ($n red pixels)"
# "Import" > "Z lokálního úložiště ...": the store file chosen, its picture (the focused row of
# its own browser) confirmed, copied into the focused topic; it is previewed again.
click_at $((X + 772)) $((Y - 6))
sleep 1
step import-menu
xdotool key Down Down Down Down Down Return
wait_window '^Import z lokálního úložiště$' 20
sleep 1
step import-dialog
xdotool type --delay 40 "$root/kopie.nx3"
sleep 0.5
keys_to "$win" Return
wait_gone '^Import z lokálního úložiště$'
wait_window '^Výběr dokumentů' 30
chooser=$win
sleep 1.5
step import-choose
keys_to "$chooser" Return
wait_window '^Kopírovat dokumenty \(1\)$' 20
sleep 0.5
step import-how
keys_to "$win" Return
wait_gone '^Kopírovat dokumenty'
sleep 2
click_at $((X + 300)) $((Y + 40))
sleep 2
step imported
n=$(red_in $((X + 880)) $((Y + 60)) 440 640)
[ "$n" -ge 500 ] || fail "the picture did not come back from the store file ($n red pixels)"
close_by_keys "$store" 'úložiště dokumentace' Escape
sleep 1

# --- from other programs ----------------------------------------------------------------------
# The tree's documents again: the red picture alone, in the first row.
open_selected_documents
eval "$(xdotool getwindowgeometry --shell "$links")"
echo "links at $X,$Y ${WIDTH}x$HEIGHT"
row_y() { echo $((Y + 40 + 19 * ($1 - 1))); }
# The row's screenshot after a click on it: its preview shows 300 ms later. The pause stays fixed:
# the preview first empties and then shows the row's picture when the program's timer fires, which
# on a loaded machine came after the emptied preview had stood still for a quarter of a second.
show_row() {
  click_at $((X + 300)) "$(row_y "$1")"
  sleep 2
  step "$2"
}

# A drop: the tool's window (magenta, at the bottom left) dragged onto the list. The press goes
# where the window stands once it is shown and on top: on a loaded machine the window manager
# maps it well after the tool's "ready", and a press before that lands on the main window.
clip_tool_start drag "$blue_picture"
drag_win=""
for _ in $(seq 50); do
  drag_win=$(xdotool search --onlyvisible --name '^korvi-drag$' 2>/dev/null | head -n1)
  [ -n "$drag_win" ] && break
  sleep 0.2
done
[ -n "$drag_win" ] || fail "the clip tool's window did not show"
xdotool windowraise "$drag_win"
sleep 0.5
# As drag_X, drag_Y: X and Y stay the list's.
eval "$(xdotool getwindowgeometry --shell "$drag_win" | sed 's/^/drag_/')"
xdotool mousemove --sync $((drag_X + 100)) $((drag_Y + 40))
sleep 0.3
xdotool mousedown 1
sleep 0.3
xdotool mousemove --sync $((drag_X + 140)) $((drag_Y + 10))
sleep 0.3
xdotool mousemove --sync $((X + 200)) $((Y + 400))
sleep 0.3
xdotool mousemove --sync $((X + 300)) $((Y + 420))
sleep 0.5
step drop-dragging
xdotool mouseup 1
sleep 3
grep -q "dropped 1" "$root/clip.out" || fail "the list did not take the dropped file ($(cat "$root/clip.out"))"
# The rows by their captions: "strom", "strom_modry".
show_row 2 dropped
n=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 "$blue_test")
[ "$n" -ge 500 ] || fail "the dropped picture is not the second row's preview ($n blue pixels)"

# The photo on the clipboard as a file of another program, pasted.
clip_tool_start files "$photo"
show_row 1 before-paste
keys_to "$links" ctrl+v
sleep 3
show_row 3 pasted-file
n=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 "$yellow_test")
[ "$n" -ge 500 ] || fail "the pasted photo is not the third row's preview ($n yellow pixels)"

# A web address on the clipboard as text, pasted: its row comes first ("https://..." before
# "strom"), and its preview shows no picture.
clip_tool_start text "https://zelen.example/park?strom=1"
show_row 2 before-address
keys_to "$links" ctrl+v
sleep 3
show_row 1 pasted-address
n=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 '$3 > 170 && $4 < 60 && $5 < 60')
m=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 "$yellow_test")
[ $((n + m)) -lt 50 ] || fail "the first row is still a picture, not the pasted address ($n red, $m yellow pixels)"
show_row 4 four-rows
n=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 "$yellow_test")
[ "$n" -ge 500 ] || fail "the photo is not the fourth row after the address ($n yellow pixels)"

# Wider, the toolbar shows its picture commands: "Dávkové úpravy obrázků" > "Natočit" > "90°"
# on the focused photo. Its preview stands upright then (the green taller than wide).
green_test='$4 > 120 && $3 < 40 && $5 < 40'
xdotool windowsize "$links" 1580 760
sleep 1.5
step wide
read -r w h <<<"$(extent_in $((X + 1240)) $((Y + 60)) 330 640 "$green_test")"
[ "$w" -gt "$h" ] || fail "the photo's preview is not lying before the turn (${w}x$h)"
click_at $((X + 1290)) $((Y - 6))
sleep 1
step pictures-menu
xdotool key Down Down Right
sleep 0.8
step rotate-menu
xdotool key Return
sleep 3
step rotated
read -r w h <<<"$(extent_in $((X + 1240)) $((Y + 60)) 330 640 "$green_test")"
[ "$h" -gt "$w" ] || fail "the photo's preview did not stand up after the turn (${w}x$h)"

# "Uložení dokumentů": the folder typed into its dialog; the saved photo is valid, turned, and keeps
# its camera's tags.
click_at $((X + 1178)) $((Y - 6))
wait_window '^Uložení dokumentů$' 20
folder=$win
sleep 1
step save-dialog
xdotool type --delay 40 "$saved"
sleep 0.5
keys_to "$folder" Return
sleep 1
if try_window '^Uložení dokumentů$' 2; then keys_to "$win" Return; fi
wait_gone '^Uložení dokumentů$'
sleep 1.5
step saved
[ -s "$saved/strom_zluty.jpg" ] || fail "the photo was not saved into the folder ($(ls "$saved"))"
validation=$(exiftool -validate -warning -a "$saved/strom_zluty.jpg" 2>&1)
case "$validation" in
  *Warning*) fail "exiftool warns about the saved photo: $validation" ;;
  *": OK"*) ;;
  *) fail "exiftool does not find the saved photo valid: $validation" ;;
esac
tags=$(exiftool -s3 -ImageWidth -ImageHeight -ExifImageWidth -ExifImageHeight -Make "$saved/strom_zluty.jpg" | tr '\n' ' ')
[ "$tags" = "240 320 240 320 Canon " ] || fail "the saved photo is not turned with its tags (${tags})"
xdotool windowsize "$links" 1300 760
sleep 1.5

# The red picture's link cut (Ctrl+X, the question answered): the list loses its row, the blue
# picture moves up.
show_row 2 before-cut
keys_to "$links" ctrl+x
wait_window 'Potvrzení$' 20
step cut-question
keys_to "$win" Return
sleep 2
show_row 2 cut
n=$(pixels_in $((X + 800)) $((Y + 60)) 480 640 "$blue_test")
[ "$n" -ge 500 ] || fail "the cut row is still listed (the second row is no blue picture: $n blue pixels)"
# The tool reads the clip of links from the program and offers the same bytes as its own.
clip_tool_start relay "QELD document links 2"
read -r _ size _ <"$root/clip.out"
[ "${size:-0}" -gt 8 ] || fail "the clip of links did not reach the other program ($(cat "$root/clip.out"))"
echo "the clip of links: $size bytes"
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
sleep 1

# A second tree, both selected: their browser gets the cut link pasted from the tool's clipboard.
# (A click on the map window's title first: after the browser the main window took no keys until
# the next click in it.)
click_at 700 164
sleep 1
make_tree 820 560 "8"
select_all_trees
xdotool mousemove 300 800
sleep 1.5
step two-selected
open_selected_documents
eval "$(xdotool getwindowgeometry --shell "$links")"
echo "links of two at $X,$Y ${WIDTH}x$HEIGHT"
step two-links
show_row 3 before-link-paste
keys_to "$links" ctrl+v
# "Vložit odkazy na dokumenty ze schránky (1)?"
wait_window 'Potvrzení$' 20
step link-paste-question
keys_to "$win" Return
sleep 3
# The list is filled anew from the stores after a paste of links: a row clicked first, then the
# picture's.
show_row 1 link-paste-refilled
show_row 2 link-pasted
n=$(red_in $((X + 800)) $((Y + 60)) 480 640)
[ "$n" -ge 500 ] || fail "the pasted link does not show the red picture in the second row ($n red pixels)"

# "Sdílení dokumentů" (shown for two objects and more) for the photo: asked, then linked to both.
show_row 4 photo-of-two
xdotool windowsize "$links" 1580 760
sleep 1.5
step two-wide
click_at $((X + 1300)) $((Y - 6))
wait_window 'Potvrzení$' 20
step share-question
keys_to "$win" Return
sleep 2
step shared
xdotool windowsize "$links" 1300 760
sleep 1
# The column of objects: the photo's cell reads as the red picture's ("všechny objekty") once the
# photo is another row's, and the address of the first tree alone reads otherwise.
show_row 3 shared-cells
objects_cell() { convert "$last_shot" -crop "72x14+$((X + 62))+$(($(row_y "$1") - 7))" +repage rgb:- 2>/dev/null | md5sum; }
[ "$(objects_cell 4)" = "$(objects_cell 2)" ] || fail "the shared photo is not linked to all the objects"
[ "$(objects_cell 1)" != "$(objects_cell 2)" ] || fail "the column of objects tells no object from all of them"
# "Připojení dokumentů" > "Odkaz do místního úložiště": the store's own browser chooses the address
# (the root topic, its first row), which is linked to both trees then.
click_at $((X + 754)) $((Y - 6))
sleep 1
step add-menu
xdotool key Down Down Down
sleep 0.5
step add-link-item
xdotool key Return
wait_window '^Výběr dokumentů' 30
chooser=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$chooser")"
echo "chooser at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 70)) $((Y + 57))
sleep 1.5
click_at $((X + 250)) $((Y + 41))
sleep 1.5
step link-choose
keys_to "$chooser" Return
wait_gone '^Výběr dokumentů'
sleep 2
eval "$(xdotool getwindowgeometry --shell "$links")"
show_row 3 linked-existing
[ "$(objects_cell 1)" = "$(objects_cell 2)" ] || fail "the address chosen in the store is not linked to both trees"
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
# A click on the map window's title: after the browser the menu bar took no Alt keys until the
# next click in the main window.
sleep 1
click_at 700 164
sleep 1
step map-before
map_before=$(convert "$last_shot" -crop 600x300+800+400 +repage rgb:- 2>/dev/null | md5sum)
# "Nastavení" > "Konfigurace ..." (F10): "Prostředí\Dokumentace\Dotazy" found by the tree's keys,
# "Hlavičkový dialog pro nový dokument" checked, kept with OK.
keys_to "$main" F10
wait_window '^Nastavení uživatele$' 30
cfg=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$cfg")"
echo "settings at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 100)) $((Y + 300))
xdotool key --delay 200 Home
xdotool type --delay 40 "Prost"
xdotool key --delay 200 asterisk
sleep 0.5
xdotool type --delay 40 "Dotazy"
sleep 1
click_at $((X + 556)) $((Y + 24))
sleep 0.5
step template-setting
click_at $((X + 719)) $((Y + 501))
wait_gone '^Nastavení uživatele$'
sleep 1
# "Seznamy" > "Dokumentace ..." again: the focused topic's first document (linked to the trees)
# found on the map by "Vyhledání objektu v mapě" (from the toolbar's overflow): the browser
# closes and the map shows the document's objects.
click_menu_at 394 31 1.4
click_at 440 74
wait_window 'úložiště dokumentace' 30
store=$win
xdotool windowmove "$store" 20 40
xdotool windowsize "$store" 1300 760
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$store")"
# An address pasted (Ctrl+V) asks for the template of the new documents first; confirmed, the
# address comes in as a fifth row.
clip_tool_start text "https://zelen.example/sad"
keys_to "$store" ctrl+v
wait_window '^Chcete vložit dokumenty ze schránky\?$' 20
template=$win
sleep 1
step template-dialog
keys_to "$template" Return
wait_gone '^Chcete vložit dokumenty ze schránky'
sleep 2
step template-pasted
click_at $((X + 300)) $((Y + 40))
sleep 1.5
click_at $((X + 1290)) $((Y - 6))
sleep 1
step find-menu
xdotool key Down Down Down Down Down Down
sleep 0.5
step find-item
xdotool key Return
wait_gone 'úložiště dokumentace'
sleep 2
step objects-found
map_after=$(convert "$last_shot" -crop 600x300+800+400 +repage rgb:- 2>/dev/null | md5sum)
[ "$map_before" != "$map_after" ] || fail "the map does not show the objects of the store's document"
quit_program
echo "PASSED ($route)"
