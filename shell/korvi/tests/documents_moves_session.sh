#!/usr/bin/env bash
# The moves of documents between stores in the running program, on the embedded default or on
# korvi-server: real key presses and mouse clicks on a virtual screen with a window manager. Before
# the first start a documentation archive is written as its own administration does (an empty
# store "Archiv_Doc" offered to the application in "PelmoInfo", korvi_seed_archive). A tree gets a
# picture in the browser of its documents; the attached-files dialog's "Editovat" > "Úložiště
# dokumentů ..." makes a link site "Sdilene" of a new store. Then in the store browser from
# "Seznamy" the picture goes into the archive ("MoveToPelmo"), back ("MoveFromPelmo", chosen in
# the archive's browser) and into the linked store ("Přesun do připojeného úložište"): each time
# the store's list shows whether it is there, and the tree's browser still previews it through its
# link. Each step's screenshot is kept.
#
# Usage: documents_moves_session.sh <program korvi> <program korvi-server> <program korvi_seed_archive>
#        <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed program}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" Archiv_Doc KORVI || fail "the documentation archive was not written"
  chmod 700 "$1/data/nastaveni"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/nastaveni/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=documents-moves
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"

picture="$root/strom.png"
convert -size 320x240 xc:'rgb(0,150,0)' -fill 'rgb(220,0,0)' -draw 'rectangle 110,70 210,170' "$picture"

# The tree's browser of documents opened, its first row previewed (the picture's red square), its
# store's cell ("Úložiště") read: empty for the own store ($2 "own"), a site's name otherwise (its
# pixels kept in site_cell); closed again.
expect_tree_previews() {
  open_selected_documents
  eval "$(xdotool getwindowgeometry --shell "$links")"
  click_at $((X + 300)) $((Y + 40))
  sleep 2
  step "$1"
  n=$(red_in $((X + 800)) $((Y + 60)) 480 640)
  [ "$n" -ge 500 ] || fail "$1: the tree's link does not show its picture ($n red pixels)"
  # The selected row's white text in the store's cell.
  n=$(pixel_count "$last_shot" 70x12+$((X + 65))+$((Y + 34)) 'r > 200 && g > 200 && b > 200')
  if [ "$2" = own ]; then
    [ "$n" -lt 5 ] || fail "$1: the tree's link names another store ($n pixels of text)"
  else
    [ "$n" -ge 15 ] || fail "$1: the tree's link names no other store ($n pixels of text)"
  fi
  site_cell=$(convert "$last_shot" -crop 70x12+$((X + 65))+$((Y + 34)) +repage rgb:- 2>/dev/null | md5sum)
  close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
  sleep 1
  click_at 700 164
  sleep 1
}

# "Seznamy" > "Dokumentace ...": the store browser of the active file, moved and sized as the
# documents session has it, its first row focused.
open_store() {
  click_menu_at 394 31 1.4
  click_at 440 74
  wait_window 'úložiště dokumentace' 30
  store=$win
  xdotool windowmove "$store" 20 40
  xdotool windowsize "$store" 1300 760
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$store")"
  click_at $((X + 300)) $((Y + 40))
  sleep 2
  step "$1"
}
# The store's preview: the picture's red pixels.
store_red() { red_in $((X + 880)) $((Y + 60)) 440 640; }

start_program
step login
open_level_at_town_scale
step level
make_first_tree
select_all_trees
xdotool mousemove 300 800
sleep 1.5
step selected
open_selected_documents
attach_file "$links" "$picture"
expect_first_previewed "$links" attached "the attached picture is not previewed"
close_by_keys "$links" '^Dokumentace vybraných objektů' Escape
sleep 1
click_at 700 164
sleep 1

open_store store
eval "$(xdotool getwindowgeometry --shell "$store")"
echo "store at $X,$Y ${WIDTH}x$HEIGHT"
n=$(store_red)
[ "$n" -ge 500 ] || fail "the store does not preview the picture ($n red pixels)"
# The toolbar's overflow ("»") begins with the archive's two submenus, each listing the archive's
# store: "MoveToPelmo" > "Archiv_Doc", the question confirmed.
click_at $((X + 1290)) $((Y - 6))
sleep 1
step store-more
xdotool key Down Right
sleep 0.8
step to-archive-menu
xdotool key Return
wait_window 'Potvrzení$' 20
step to-archive-question
keys_to "$win" Return
sleep 2
click_at $((X + 300)) $((Y + 40))
sleep 2
step in-archive
n=$(store_red)
[ "$n" -lt 50 ] || fail "the picture moved into the archive is still in the store ($n red pixels)"
close_by_keys "$store" 'úložiště dokumentace' Escape
sleep 1
click_at 700 164
sleep 1
expect_tree_previews tree-from-archive other
archive_cell=$site_cell

# "MoveFromPelmo" > "Archiv_Doc": the archive's browser chooses its document (the focused row),
# the question confirmed; the picture is in the store again.
open_store store-again
# With no document in the list "MoveToPelmo" is disabled: the first item the keys reach is
# "MoveFromPelmo".
click_at $((X + 1290)) $((Y - 6))
sleep 1
xdotool key Down Right
sleep 0.8
step from-archive-menu
xdotool key Return
wait_window '^Výběr dokumentů' 30
chooser=$win
sleep 1.5
step archive-chooser
keys_to "$chooser" Return
wait_gone '^Výběr dokumentů'
wait_window 'Potvrzení$' 20
step from-archive-question
keys_to "$win" Return
sleep 2
click_at $((X + 300)) $((Y + 40))
sleep 2
step back-from-archive
n=$(store_red)
[ "$n" -ge 500 ] || fail "the picture did not come back from the archive ($n red pixels)"
close_by_keys "$store" 'úložiště dokumentace' Escape
sleep 1
click_at 700 164
sleep 1
expect_tree_previews tree-back-home own

# "Nástroje" > "Aplikační soubory ...": the active file's row, "Editovat" > "Úložiště dokumentů
# ...": "Nový" names the link site and makes its store in the table choice.
click_menu_at 460 31 1.4
click_at 518 52
wait_window '^Tabulka připojených aplikačních souborů$' 30
files=$win
sleep 1
step app-files
eval "$(xdotool getwindowgeometry --shell "$files")"
echo "files at $X,$Y ${WIDTH}x$HEIGHT"
click_rel "$files" 150 35
sleep 0.5
click_rel "$files" 141 -12
sleep 1
step edit-menu
# The last items of "Editovat": "Úložiště dokumentů ...", "Editor definic ...", "Rychle odstranit
# objekty ...".
xdotool key Up Up Up
sleep 0.5
step site-item
xdotool key Return
wait_window '^Tabulka ' 30
sites=$win
sleep 1
step sites
eval "$(xdotool getwindowgeometry --shell "$sites")"
echo "sites at $X,$Y ${WIDTH}x$HEIGHT"
click_rel "$sites" 35 5
wait_window '^Nové připojení' 20
ask=$win
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$ask")"
echo "ask at $X,$Y ${WIDTH}x$HEIGHT"
click_rel "$ask" 156 -2
sleep 0.3
type_text Sdilene
step site-name
keys_to "$ask" Return
wait_gone '^Nové připojení'
wait_window '^Výběr tabulky$' 30
table=$win
sleep 1
step site-table
eval "$(xdotool getwindowgeometry --shell "$table")"
echo "table at $X,$Y ${WIDTH}x$HEIGHT"
# "Název tabulky": a new store of the application database, then OK.
click_rel "$table" 250 295
sleep 0.3
type_text Sdilene_Doc
step site-table-named
click_rel "$table" 281 350
wait_gone '^Výběr tabulky$' 20
sleep 1
step site-added
# The new row, selected: white text on blue in the list's second row, below the archive's site
# that the move into the archive added ("Archiv_Doc", sorted first).
eval "$(xdotool getwindowgeometry --shell "$sites")"
n=$(pixel_count "$last_shot" 400x14+$((X + 20))+$((Y + 61)) 'b > 150 && r < 120')
[ "$n" -ge 2000 ] || fail "the link site is not listed in the store editor ($n)"
click_rel "$sites" 501 378
wait_gone '^Tabulka úložišť' 20
sleep 1
step sites-kept
click_rel "$files" 947 154
wait_gone '^Tabulka připojených aplikačních souborů$' 20
sleep 1

# "Export" > "Přesun do připojeného úložište" > "Sdilene": both questions confirmed (the step
# kept in the change archive); the store no longer holds the picture, the tree's link follows it.
open_store store-third
click_at $((X + 1207)) $((Y - 6))
sleep 1
# The sites by name: the archive's (added by the move into the archive), then "Sdilene".
xdotool key Down Down Down Down Down Right Down
sleep 0.8
step to-site-menu
xdotool key Return
wait_window 'Potvrzení$' 20
step to-site-question
keys_to "$win" Return
wait_window 'Potvrzení$' 20
step to-site-archived
keys_to "$win" Return
sleep 2
click_at $((X + 300)) $((Y + 40))
sleep 2
step in-site
n=$(store_red)
[ "$n" -lt 50 ] || fail "the picture moved into the linked store is still in the store ($n red pixels)"
close_by_keys "$store" 'úložiště dokumentace' Escape
sleep 1
click_at 700 164
sleep 1
expect_tree_previews tree-from-site other
[ "$site_cell" != "$archive_cell" ] || fail "the tree's link names the archive, not the linked store"
quit_program
echo "PASSED ($route)"
