#!/usr/bin/env bash
# The document browsers in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. A tree is made and
# selected; "Editace dokumentace" (Shift+Ctrl+O) opens the browser of its documents, where a
# picture is attached through "Nový dokument" (Insert) and its file dialog; the picture's row shows
# it in the preview (its red square is looked for) and a click zooms it. Then "Seznamy" >
# "Dokumentace ..." opens the browser of the file's store: "Přidat téma" makes a topic, which is
# focused and lists nothing (the preview empties), and the picture dragged from the root's list
# onto the topic moves there after the question. Each step's screenshot is kept.
#
# Usage: documents_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

session_name=documents
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

picture="$root/strom.png"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(220,0,0)' -draw 'rectangle 110,70 210,170' "$picture"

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
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
sleep 1
step links-closed

# "Seznamy" > "Dokumentace ...": the store of the active file, with its topics.
click_at 394 31
sleep 1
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
blue=$(convert "$last_shot" -crop "120x12+$((X + 30))+$((Y + 72))" +repage txt:- 2>/dev/null |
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
close_by_keys "$store" 'úložiště dokumentace' Escape
quit_program
echo "PASSED ($route)"
