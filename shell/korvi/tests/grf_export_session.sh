#!/usr/bin/env bash
# The export of selected objects into an application file in the running program, on the
# embedded default or on korvi-server: real key presses and mouse clicks on a virtual screen with a
# window manager. Two trees are made with their heights and selected; "Nástroje" > "Aktivní soubor"
# > "Exportovat" > "do souboru v interním formátu ..." exports the selected objects through the
# wizard into a new file of a folder on this computer, and korvi_grf_count reads it back apart
# from the program: two objects and the two trees' records; a second export into the same file
# renumbers them beside the first ones (four). A new application file "Prevzato", made in
# "Nástroje" > "Aplikační soubory ..." and made the active one (the greenery file's drawing turned
# off, so that the map shows the new file alone), takes that file in whole through
# "Importovat" > "kompletní import ze souboru aplikace ..." (four trees with their records, on the
# map as soon as the wizard closes), and
# again, when the collision question for the first tree is answered "Přečíslovat vše" (eight);
# Ctrl+Z takes the second import back whole (the menu "Úpravy" then offers it to redo).
# "Importovat" > "grafiku ze souboru v interním formátu ..." then brings the file's trees in again
# as new objects (eight), with "Přepsat vše" for definitions the file holds, and Ctrl+Z takes them
# back whole. Both imports' first page is set to a local source. The files' report, saved from
# that table, gives the new file's count, kinds and levels after each import; on the embedded
# default korvi_grf_count also reads the file's rows after each import and after each Ctrl+Z
# (four). The level's check box on the wizards' second page is checked by its pixels.
# Each step's screenshot is kept.
#
# Usage: grf_export_session.sh <program korvi> <program korvi-server> <program korvi_grf_count>
#        <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
count_program=${3:?counting program}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=grf-export
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"
# shellcheck source=select_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/select_kit.sh"
# shellcheck source=appfiles_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/appfiles_kit.sh"

# Whether the progress window's bar is full: its right end in the bar's blue. The bar stands 6 to
# 356 pixels right of the window's place and from 14 above to 6 below it, as xdotool gives the
# place and a passing run's screenshot shows the bar. Every fifth of a second, at most the seconds
# given; status 1 when it did not fill.
progress_full() {
  local id=$1 seconds=$2 X="" Y="" WIDTH HEIGHT SCREEN WINDOW n
  for _ in $(seq $((seconds * 5))); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || true
    if [ -n "$X" ]; then
      screen_shot "$root/progress.png" 2>/dev/null
      n=$(pixel_count "$root/progress.png" "6x10+$((X + 348))+$((Y - 10))" '$5 > 150 && $3 < 150 && $5 - $3 > 60')
      [ "$n" -ge 40 ] && return 0
    fi
    alive "waiting for the export's progress to fill"
    sleep 0.2
  done
  return 1
}

# The end of a run: a progress that keeps lines (the trees' own point definition is in no file of
# this data: one warning line a tree) is read and closed once its bar is full (within the eight
# seconds that were once waited for the message alone), then the final message comes.
export_done() {
  wait_any_window 68 'Informace$' '^Export$'
  if [ "$win_pattern" = '^Export$' ]; then
    progress_full "$win" 8 || true
    sleep 1
    step "$1-log"
    close_by_keys "$win" '^Export$' Escape
    wait_window 'Informace$' 60
  fi
  step "$1"
  keys_to "$win" Return
  sleep 1
}

start_program
step login
open_level_at_town_scale
step level

make_first_tree
make_tree 840 560 "8"
xdotool mousemove 300 800
sleep 1
step second-tree
select_all_trees
xdotool mousemove 300 800
sleep 1
step selected
[ "$(red_at "$tree_x" "$tree_y")" -ge 3 ] || fail "the first tree is not selected"

# "Nástroje" > "Aktivní soubor" > "Exportovat" > "do souboru v interním formátu ..."
click_menu_at 460 31 1.4
click_menu_at 502 74 1.4
step tools-menu
click_menu_at 723 142 1.4
step export-menu
click_at 1033 142
wait_window '^Export do souboru interního formátu$' 30
wizard=$win
sleep 1
step wizard-source
# The selected trees (the default), then the parameters as they are: records and documents travel.
keys_to "$wizard" Return
sleep 1
step wizard-parameters
keys_to "$wizard" Return
sleep 1
step wizard-dest
# A new file in a folder of this computer: typed, "Dokončit"; the run ends with its message.
mkdir -p "$root/export"
click_at 772 346
xdotool type --delay 30 "$root/export/Cil.nx3"
sleep 0.5
step wizard-dest-typed
click_at 884 619
export_done done-message
xdotool mousemove 300 800
sleep 1
step map-after
expect_marks "$tree_x" "$tree_y" "the map after the export"

# The file read back apart from the program: two trees and their two records.
count_file() {
  out=$("$count_program" "$root/export" Cil 2>&1)
  printf '%s\n' "$out" >"$artifacts/$route-$1.txt"
  grep -q "^objects $2\$" <<<"$out" || fail "$1: the file does not hold $2 objects: $out"
  # The trees' records: the one table of the trees' level beside the file.
  grep -Eq "^table Cil_[A-Za-z0-9]+ $2\$" <<<"$out" || fail "$1: the file's records are not $2: $out"
}
count_file first-export 2

# Again into the same file, not emptied, existing objects renumbered: the trees come in under new
# numbers with their records, the file then holds four of each.
click_menu_at 460 31 1.4
click_menu_at 502 74 1.4
click_menu_at 723 142 1.4
click_at 1033 142
wait_window '^Export do souboru interního formátu$' 30
wizard=$win
sleep 1
keys_to "$wizard" Return
sleep 1
keys_to "$wizard" Return
sleep 1
step again-dest
# The file is known now: emptying it is offered (checked as the last run left it).
click_at 575 372
sleep 0.5
click_at 575 441
sleep 0.5
step again-renumber
click_at 884 619
export_done again-done
count_file second-export 4

# --- the complete import of that file into a new application file -------------------------
# A new application file "Prevzato", made the active one.
make_active_app_file Prevzato
# The greenery file's own drawing off (its mark in the display column of "Zobrazení a
# identifikace"): the map then shows the new file's objects alone, and what an import brings
# shows as soon as its wizard closes.
wait_window '^Zobrazení a identifikace$' 10
click_rel "$win" 78 137
sleep 2
xdotool mousemove 300 800
sleep 1
step greenery-hidden
expect_no_marks "$tree_x" "$tree_y" "the map with the greenery file hidden"

# On the embedded default the new file lies in the application's database folder on this
# computer: korvi_grf_count reads its rows apart from the program (drawing objects and the trees'
# records), also after Ctrl+Z, which the files' report does not follow (its counts come from the
# file's summary, which a deletion leaves as it was). The server keeps its tables in its own form.
count_new_file() {
  [ "$route" = embedded ] || return 0
  local folder
  folder=$(dirname "$(find "$root/data" -name 'Prevzato.nx3' -print -quit)")
  [ -n "$folder" ] && [ "$folder" != . ] || fail "$1: the new file is nowhere under $root/data"
  # The program holds the file's folder while any of its tables or its database is in use, and
  # for ten seconds after (longer on a loaded machine, whose timers come late).
  for _ in $(seq 90); do
    out=$("$count_program" "$folder" Prevzato 2>&1)
    grep -q '^objects ' <<<"$out" && break
    sleep 1
  done
  printf '%s\n' "$out" >"$artifacts/$route-$1.txt"
  grep -q "^objects $2\$" <<<"$out" || fail "$1: the new file does not hold $2 objects: $out"
  grep -Eq "^table Prevzato_[A-Za-z0-9]+ $2\$" <<<"$out" || fail "$1: the new file's records are not $2: $out"
}

# Dark pixels of the check box of the wizard's level row "30 Solitérní strom" (the first level
# under its section) in the last screenshot.
level_checked() {
  pixel_text "$last_shot" -crop "8x8+$((ix + 262))+$((iy + 51))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 100 && $4 < 100 && $5 < 100) n++ } END { print n + 0 }'
}

# The source page of both imports from an application file: "Typ připojení" set to "Lokální" (the
# first of its two items: the list opened, Up, Return), the exported file typed, "Další".
local_source() {
  click_at $((ix + 140)) $((iy + 26))
  sleep 0.7
  xdotool key Up Return
  sleep 0.5
  step "$2-local"
  click_at $((ix + 250)) $((iy + 54))
  xdotool key ctrl+a
  xdotool type --delay 30 "$root/export/Cil.nx3"
  keys_to "$1" Return
  sleep 1.5
}

# "Nástroje" > "Aktivní soubor" > "Importovat" > "kompletní import ze souboru aplikace ...":
# the exported file typed as the source; the first time its level, unchecked, is chosen from the
# levels' menu ("Vybrat vše", the one item it offers then), later the wizard shows it checked as
# the last run left it; the collision answers as they stand ("Dotázat se při výskytu").
import_file() {
  click_menu_at 460 31 1.4
  click_menu_at 502 74 1.4
  click_menu_at 723 120 1.4
  step "$1-menu"
  click_at 1068 120
  wait_window '^Import \(kompletní\) z aplikačního do aktivního souboru$' 30
  imp=$win
  xdotool windowmove "$imp" 300 150
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$imp")"
  ix=$X
  iy=$Y
  echo "import wizard at $ix,$iy ($WIDTH x $HEIGHT)"
  step "$1-source"
  local_source "$imp" "$1"
  step "$1-kinds-levels"
  if [ "$2" = choose ]; then
    [ "$(level_checked)" -lt 3 ] || fail "$1: the level is checked before it is chosen ($(level_checked) dark pixels)"
    pointer_off
    xdotool mousemove --sync $((ix + 420)) $((iy + 150)) click 3
    sleep 1
    step "$1-levels-menu"
    xdotool key --delay 150 Down Return
    sleep 1
    step "$1-levels-chosen"
  fi
  [ "$(level_checked)" -ge 10 ] || fail "$1: the wizard does not show the level checked ($(level_checked) dark pixels)"
  keys_to "$imp" Return
  sleep 1
  step "$1-collisions"
  keys_to "$imp" Return
}

# The end of an import: its message (or the progress with its lines, then the message) read and
# closed.
import_done() {
  for _ in $(seq 300); do
    if try_window 'Informace$' 1; then
      step "$1"
      keys_to "$win" Return
      sleep 1
      return 0
    fi
    if try_window '^Importuji$' 1; then
      sleep 1
      step "$1-log"
      close_by_keys "$win" '^Importuji$' Escape
    fi
  done
  fail "$1: the import did not end"
}

import_file import-first choose
import_done import-first-done
xdotool mousemove 300 800
sleep 1
step map-after-first-import
expect_marks "$tree_x" "$tree_y" "the first tree after the complete import"
expect_marks 840 560 "the second tree after the complete import"
# The four trees on their level 30, as points.
files_report after-first-import
[ "$new_file_row" = "4 B 30" ] || fail "the new file does not hold the four imported trees: $new_file_row"
count_new_file after-first-import 4

# Again: every tree is there now, the collision question comes for the first, and its
# "Přečíslovat vše" brings the four again under new numbers.
import_file import-second kept
wait_window '^Import grafických objektů$' 60
collision=$win
sleep 1
step collision
eval "$(xdotool getwindowgeometry --shell "$collision")"
echo "collision question at $X,$Y ($WIDTH x $HEIGHT)"
# "Přečíslovat vše": the right column of the second row of buttons ("Přerušit" alone below it),
# as measured from a passing run's geometry.
click_at $((X + 312)) $((Y + HEIGHT - 63))
wait_gone '^Import grafických objektů$'
import_done import-second-done
files_report after-second-import
[ "$new_file_row" = "8 B 30" ] || fail "the new file does not hold both imports' trees: $new_file_row"
count_new_file after-second-import 8

# Ctrl+Z takes the second import back whole: "Úpravy" then offers it to redo.
undo_last_import
xdotool mousemove 300 800
sleep 1
step map-after-undo
count_new_file after-undo 4

# --- the graphic import of that file into the same file --------------------------------------
# "Nástroje" > "Aktivní soubor" > "Importovat" > "grafiku ze souboru v interním formátu ..." (the
# first item below the complete import and its separator): the exported file as the source, its
# level chosen from the levels' menu ("Vybrat vše"), going to the level of its own number; on the
# last page the answer to definitions the file holds, "Přepsat vše". The four trees come in as new
# objects beside the four there (eight), and Ctrl+Z takes them back whole (four).
click_menu_at 460 31 1.4
click_menu_at 502 74 1.4
click_menu_at 723 120 1.4
step grf-import-menu
click_at 1068 144
wait_window '^Import z interního formátu do aktivního souboru$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
eval "$(xdotool getwindowgeometry --shell "$imp")"
ix=$X
iy=$Y
echo "graphic import wizard at $ix,$iy ($WIDTH x $HEIGHT)"
step grf-import-source
local_source "$imp" grf-import
step grf-import-levels
pointer_off
xdotool mousemove --sync $((ix + 420)) $((iy + 200)) click 3
sleep 1
step grf-import-levels-menu
xdotool key --delay 150 Down Return
sleep 1
step grf-import-levels-chosen
grf_level_checked=$(pixel_text "$last_shot" -crop "8x8+$((ix + 238))+$((iy + 50))" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 100 && $4 < 100 && $5 < 100) n++ } END { print n + 0 }')
[ "$grf_level_checked" -ge 10 ] || fail "the graphic import does not show the level checked ($grf_level_checked dark pixels)"
keys_to "$imp" Return
sleep 1
step grf-import-collisions
click_at $((ix + 80)) $((iy + 211))
sleep 0.5
step grf-import-overwrite
keys_to "$imp" Return
import_done grf-import-done
files_report after-grf-import
[ "$new_file_row" = "8 B 30" ] || fail "the new file does not hold the graphic import's trees beside its own: $new_file_row"
count_new_objects() {
  [ "$route" = embedded ] || return 0
  local folder
  folder=$(dirname "$(find "$root/data" -name 'Prevzato.nx3' -print -quit)")
  for _ in $(seq 90); do
    out=$("$count_program" "$folder" Prevzato 2>&1)
    grep -q '^objects ' <<<"$out" && break
    sleep 1
  done
  printf '%s\n' "$out" >"$artifacts/$route-$1.txt"
  grep -q "^objects $2\$" <<<"$out" || fail "$1: the new file does not hold $2 objects: $out"
}
count_new_objects after-grf-import 8
undo_last_import
xdotool mousemove 300 800
sleep 1
step map-after-grf-undo
count_new_objects after-grf-undo 4

quit_program
echo "PASSED ($route)"
