#!/usr/bin/env bash
# The export of selected objects into an application file in the running program, on the
# embedded default or on korvi-server: real key presses and mouse clicks on a virtual screen with a
# window manager. Two trees are made with their heights and selected; "Nástroje" > "Aktivní soubor"
# > "Exportovat" > "do souboru v interním formátu ..." exports the selected objects through the
# wizard into a new file of a folder on this computer, and korvi_grf_count reads it back apart
# from the program: two objects and the two trees' records. Each step's screenshot is kept.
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

# The end of a run: a progress that keeps lines (the trees' own point definition is in no file of
# this data: one warning line a tree) is read and closed, then the final message comes.
export_done() {
  if ! try_window 'Informace$' 8; then
    wait_window '^Export$' 60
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
click_at 460 31
sleep 1
click_at 502 74
sleep 1
step tools-menu
click_at 723 142
sleep 1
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
click_at 460 31
sleep 1
click_at 502 74
sleep 1
click_at 723 142
sleep 1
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

quit_program
echo "PASSED ($route)"
