#!/bin/bash
# The map on paper as a greenery officer prints it, on the embedded default or on a korvi-server
# the script starts: real key presses and mouse clicks on a virtual screen with a window manager.
# A tree and a lawn are drawn, "Režimy" > "Tisk" shows the print area's frame, the toolbar sets
# 1:500 on A4 landscape, a drag moves the frame over both, and Enter prints through the print
# dialog into a PDF file, whose page is turned into a picture (pdftoppm -r 150) and judged by its
# pixels and texts. Then the tree list is printed by its factory template through the preview's
# export into a PDF, the list's template is opened in the report designer ("Otevřít ..."), its
# title changed and saved as a private template ("Uložit"), opened again, and the list printed by
# it shows the changed title. The screenshots and the page stay in the artifacts' folder.
#
# Usage: print_session.sh <korvi> <korvi-server> <artifacts folder> [embedded|server]
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or poppler is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert pdftoppm pdftotext pdfinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=print
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# --- the session ---------------------------------------------------------------------------
start_program
shot login

open_level_at_town_scale

# The tree: Ctrl+O, a click, Enter, the mask's OK.
tree_x=700
tree_y=560
start_creation
click_map "$tree_x" "$tree_y"
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
keys_to "$win" Return
wait_gone '^Solitérní strom - zakládání'
sleep 1
# The lawn (level 80 "Trávník"): four corners, Enter, the mask's OK.
click_at 437 133
start_creation
for p in "800 450" "1000 450" "1000 620" "800 620"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
wait_mask_past_warning '^Trávník - zakládání'
keys_to "$win" Return
wait_gone '^Trávník - zakládání'
sleep 1.5
shot drawn
expect_tree "after drawing"

# "Režimy" > "Tisk": the frame of the print area on the view, the mode's toolbar above the map.
click_at 330 31
click_at 345 140
sleep 1.5
shot print-mode
frame_blue() {
  pixel_text "$last_shot" -crop "$1" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 40 && $4 < 40 && $5 > 200) n++ } END { print n + 0 }'
}
n=$(frame_blue "1400x760+0+180")
[ "$n" -ge 400 ] || fail "the print area's frame is not on the map ($n blue pixels)"
# The toolbar's scale box: 1:500 typed, A4 landscape as the mode starts.
click_at 100 100
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 60 "1:500"
xdotool key Return
sleep 0.5
# Enter in the box took the scale: no print dialog came.
if try_window '^Tisk mapy$' 2; then fail "Enter in the scale box started the print"; fi
sleep 1
shot scale-500
# The frame dragged 60 pixels to the right and 30 down: the tree and the lawn lie inside.
pointer_off 700 500
xdotool mousemove --sync 700 500 sleep 0.3 mousedown 1 sleep 0.3 mousemove 730 515 sleep 0.3 mousemove 760 530 sleep 0.3 mouseup 1
sleep 1
shot frame-moved

# Enter prints through the print dialog ("Tisk mapy"): its own Czech dialog with the PDF file.
keys_to "$main" Return
wait_window '^Tisk mapy$'
dialog=$win
shot print-dialog
pdf="$root/bin/print.pdf"
rm -f "$pdf"
for _ in 1 2 3; do
  keys_to "$dialog" Return
  for _ in $(seq 50); do
    [ -s "$pdf" ] && break 2
    alive "printing the map"
    sleep 0.2
  done
done
[ -s "$pdf" ] || fail "the print wrote no PDF"
sleep 1
info=$(pdfinfo "$pdf")
[[ $info == *"Pages:           1"* && $info == *"842 x 595 pts (A4)"* ]] || fail "the PDF is not one A4 landscape page: $info"
pdftoppm -r 150 -png -singlefile "$pdf" "$artifacts/$route-page" || fail "pdftoppm read no page"
page="$artifacts/$route-page.png"
# The page at 150 dpi: 1754 × 1240 pixels; the lawn and the tree in their styles' colours, the
# frame of the map in black, the title and the scale bar's texts as texts.
size=$(identify -format '%wx%h' "$page")
[ "$size" = 1754x1240 ] || [ "$size" = 1755x1240 ] || fail "the page is $size pixels"
red=$(pixel_text "$page" | awk -F'[(),]' '/^[0-9]/ { if (($3 > 170 && $3 - $4 > 80 && $3 - $5 > 80) || ($4 > 80 && $4 - $3 > 40 && $4 - $5 > 40)) n++ } END { print n + 0 }')
[ "$red" -ge 400 ] || fail "the tree and the lawn are not on the page ($red pixels of their colours)"
text=$(pdftotext "$pdf" - 2>/dev/null)
[[ $text == *"KORVI"* && $text == *"1 : 500"* && $text == *"20 m"* ]] || fail "the page's texts are not there: $text"

# --- the tree list on paper, and its template designed, saved and opened again -------------
# The preview's "Export" into a PDF file (the file dialog's completion list may take the first
# Return: it is sent again until the file is written); the preview is closed afterwards.
export_preview() {
  local file=$1 preview_win
  wait_window '^Náhled sestavy'
  preview_win=$win
  sleep 1
  shot "$2"
  eval "$(xdotool getwindowgeometry --shell "$preview_win")"
  click_at $((X + 404)) $((Y + 5))
  wait_window '^Export sestavy$'
  local export_win=$win
  xdotool type --delay 30 "$file"
  sleep 0.5
  for _ in 1 2 3; do
    keys_to "$export_win" Return
    for _ in $(seq 50); do
      [ -s "$file" ] && break 2
      alive "exporting the list"
      sleep 0.2
    done
  done
  [ -s "$file" ] || fail "the export of the list wrote no PDF"
  wait_gone '^Export sestavy$'
  sleep 1
  close_by_keys "$preview_win" '^Náhled sestavy' Escape
}
# The list's menu "Tisk" opened with a click; Up moves from its end ("Pouze vybraný záznam").
list_print_menu() {
  eval "$(xdotool getwindowgeometry --shell "$list")"
  click_at $((X + 174)) $((Y - 1))
  sleep 0.5
}

# "Seznamy" > "Biologické" > "Solitérní strom ...": the list of the one tree, printed by its
# factory template "standardní výpis A4" (the menu's first entry).
keys_to "$main" Escape
click_at 393 31
click_at 420 186
click_at 660 186
wait_window '^Solitérní strom - KORVI$'
list=$win
sleep 1
shot tree-list
list_print_menu
eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 242)) $((Y + 19))
export_preview "$root/seznam.pdf" list-preview
text=$(pdftotext -layout "$root/seznam.pdf" - 2>/dev/null)
[[ $text == *"Solitérní strom"* && $text == *"Počet záznamů: 1"* && $text == *"Číslo objektu"* ]] ||
  fail "the printed list is not the tree list: $text"

# "Tisk" > "Editor tiskových sestav ...": "Otevřít ..." takes the factory template (the first of
# the list), its title's text is changed, "Uložit" asks a name for a private copy ("moje sestava").
list_print_menu
xdotool key Up Up Return
wait_window '^Editor tiskových sestav'
designer=$win
sleep 1
shot designer
eval "$(xdotool getwindowgeometry --shell "$designer")"
# The buttons at the designer's bottom: "Otevřít ..." at the left, "Uložit" in the middle (the
# geometry's Y lies some 22 pixels below the window's top under this window manager, as the
# list's menu shows).
designer_button() { click_at $((X + $1)) $((Y + HEIGHT - 43)); }
open_template() {
  designer_button 49
  wait_window '^Otevřít šablonu$'
  keys_to "$win" "$1" Return
  wait_gone '^Otevřít šablonu$'
  sleep 1
}
open_template Home
wait_window '^Editor tiskových sestav - standardní výpis A4$'
shot designer-opened
# The title's text, the first object of the title band at the page's top left, and its text.
click_at $((X + 31)) $((Y + 47))
sleep 0.5
shot designer-title-chosen
click_at $((X + WIDTH - 124)) $((Y + 37))
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "Stromy parku"
xdotool key Tab
sleep 0.5
shot designer-title-changed
designer_button 655
wait_window '^Uložit šablonu$'
keys_to "$win" ctrl+a
xdotool type --delay 40 "moje sestava"
keys_to "$win" Return
wait_window '^Editor tiskových sestav - moje sestava$'
# Opened again after the factory one: the private copy, the last of the list, as it was saved.
open_template Home
wait_window '^Editor tiskových sestav - standardní výpis A4$'
open_template End
wait_window '^Editor tiskových sestav - moje sestava$'
shot designer-reopened
close_by_keys "$designer" '^Editor tiskových sestav' Escape

# The list printed by the saved template: the menu's private entry, the third from its end.
list_print_menu
xdotool key Up Up Up Return
export_preview "$root/moje.pdf" own-preview
text=$(pdftotext -layout "$root/moje.pdf" - 2>/dev/null)
[[ $text == *"Stromy parku"* && $text == *"Počet záznamů: 1"* && $text == *"Číslo objektu"* ]] ||
  fail "the list printed by the saved template does not show what was saved: $text"
close_by_keys "$list" '^Solitérní strom - KORVI$' Escape
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The print session ($route) ended cleanly."
