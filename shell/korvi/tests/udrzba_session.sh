#!/usr/bin/env bash
# The maintenance areas in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. The maintenance graphic
# file "Udrzba" is made in "Nástroje" > "Aplikační soubory ..." in its section "Údržba" and made
# the active and work file; "Seznamy" > "Oblasti údržby" > "Správa oblastí údržby ..." opens the
# list of its areas, where an area is created in its dialog with a firm picked from the firms'
# list; the list then shows it, and with level 210 active the toolbar "Aktivní oblast údržby"
# makes it the active area. Each step's screenshot is kept.
#
# Not yet a CTest test: the file is made active by a click in the display window, and that
# window's click handler goes on with its tree item after the activation's question has let the
# tree be rebuilt (config/T_ldItem.cpp, TldItem::DoActiveClick), which ends the program in most
# runs. Run by hand until that is mended.
#
# Usage: udrzba_session.sh <program korvi> <program korvi-server> <program seeding a firm> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed program}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# The firm the area is given: the firm register's editor comes with the asset events.
prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" 7 "Zahradnictví Lípa" || fail "the firm was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=udrzba
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step login
# "Nástroje"
click_at 460 31
sleep 1
step tools-menu
click_at 518 52
wait_window '^Tabulka připojených aplikačních souborů$' 30
files=$win
sleep 1
step app-files
# "Soubor"
click_at 374 257
sleep 1
step file-menu
# "Založit"
click_at 400 277
sleep 2
step new-file
wait_window '^Vytvořit nový aplikační soubor' 10
newfile=$win
click_at 1025 421
type_text "Udrzba"
sleep 0.5
step file-name
click_at 1048 627
sleep 2
step file-made
# "Zavřít"
click_at 1238 423
wait_gone '^Tabulka připojených aplikačních souborů$' 10
# "Zobrazit"
click_at 645 31
sleep 1
step view-menu
# "Aktivní vrstva"
click_at 685 228
sleep 1
step level-toolbar
# The files of the display window (the second row, under the raster images).
click_at 1336 698
sleep 1
step display-files
# The maintenance file becomes the active one: the mark left of its name.
click_at 1309 734
sleep 2
step udrzba-active
# The maintenance file gets its prescribed levels (the surfaces' level 210).
wait_window 'Potvrzení$' 10
keys_to "$win" Return
sleep 2
step levels-prescribed
# "Seznamy"
click_at 394 31
sleep 1
step lists-menu
# "Oblasti údržby"
click_at 434 278
sleep 1
step udrzba-menu
# "Správa oblastí údržby ..."
click_at 625 278
wait_window '^Seznam oblastí údržby' 30
list=$win
sleep 1
step area-list
# "Nový záznam": the dialog of a new area with its proposed number.
click_at 965 243
wait_window '^Záznam oblasti údržby - zakládání$' 30
dlg=$win
sleep 1
step area-dialog
click_at 838 413
type_text "Park u řeky"
# "Výběr firmy": the firms' list.
click_at 797 441
wait_window '^Volba firmy PKU' 30
firms=$win
sleep 1
step firm-list
# The firm's row is focused; "OK" takes it.
click_at 992 689
wait_gone '^Volba firmy PKU' 10
sleep 1
step firm-chosen
# "OK" of the area's dialog: the list writes the new area and shows it.
click_at 826 591
wait_gone '^Záznam oblasti údržby - zakládání$' 10
sleep 1
step area-listed
# The new area's row, focused: the highlight over its number, name and firm.
rows=$(convert "$last_shot" -crop 580x16+475+282 +repage txt:- 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the list does not show the new area's row ($rows highlighted pixels)"
# Its texts in the row: light pixels of the letters over the highlight, where the name and the
# firm's name stand.
for crop in 130x14+668+283 150x14+912+283; do
  text=$(convert "$last_shot" -crop "$crop" +repage txt:- 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 > 200 && $5 > 200) n++ } END { print n + 0 }')
  [ "$text" -ge 40 ] || fail "the new area's row has no text at $crop ($text light pixels)"
done
# "Zavřít"
click_at 1069 669
wait_gone '^Seznam oblastí údržby' 10
# Level 210 active: the maintenance toolbar's choice of the active area is offered.
click_at 191 104
sleep 1
click_at 280 138
wait_window '^Volba oblasti údržby' 30
sleep 1
step area-choice
before=$(convert "$last_shot" -crop 160x18+10+129 +repage txt:- 2>/dev/null | md5sum)
keys_to "$win" Return
wait_gone '^Volba oblasti údržby' 10
sleep 1
step area-active
# The toolbar's label names the active area now (" 1 - Park u řeky" in place of "Oblast údržby
# není zadána"), in dark letters.
after=$(convert "$last_shot" -crop 160x18+10+129 +repage txt:- 2>/dev/null | md5sum)
[ "$before" != "$after" ] || fail "the toolbar's label did not change with the active area"
dark=$(convert "$last_shot" -crop 130x18+10+129 +repage txt:- 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }')
[ "$dark" -ge 60 ] || fail "the toolbar's label is not shown enabled ($dark dark pixels)"

quit_program
echo "PASSED ($route)"
