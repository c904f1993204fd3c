#!/usr/bin/env bash
# The maintenance areas in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. The maintenance graphic
# file "Udrzba" is made in "Nástroje" > "Aplikační soubory ..." in its section "Údržba" and made
# the active and work file; "Seznamy" > "Oblasti údržby" > "Správa oblastí údržby ..." opens the
# list of its areas, where an area is created in its dialog with a firm picked from the firms'
# list; the list then shows it, and with level 210 active the toolbar "Aktivní oblast údržby"
# makes it the active area. The area's operations ("Operace oblasti údržby") get a new operation:
# its operation and price picked from the firm's price list ("Volba operace"), a term added by
# clicks on the month and decade buttons, the year chart showing it red; the list then shows the
# operation. Each step's screenshot is kept.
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

# The firm the area is given, with its price of mowing the solitary trees' surroundings (level 30,
# operation 1): the firm register's and the price list's editors come with the asset events.
# The application record with the asset economics' module on (module 7, "WCE"): without it the
# operation dialog offers no level, and an operation cannot be confirmed.
app_modules="Archive,DbHistory,Documents,Locks,REM,ReportGrf,FastReport,AutoCreate,ImportDgn,ExportShp,ExportDGN,Themes,LabelThemes,SQLQuery,Codebook,Pelmo,Template,WCE"
app_record="[application]
modules=$app_modules
layers=GRF,MSH,RAS
grf-database=DATA
cfg-database=NASTAVENI
database.Codebook=NASTAVENI
database.Pelmo=NASTAVENI
database.Template=NASTAVENI
working-area=
"
# korvi-server's settings take the record and name its two databases.
server_application="$app_record
[databases]
DATA=data
NASTAVENI=nastaveni
"
prepare_data() {
  if [ "$route" = server ]; then
    mkdir -p "$1/data/nastaveni" && chmod 700 "$1/data/nastaveni"
  else
    printf '%s' "$app_record" >"$1/korvi-app.ini" && chmod 600 "$1/korvi-app.ini"
  fi
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" 7 "Zahradnictví Lípa" 30 1 125.5 || fail "the firm was not written"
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
# The area's operations: "Operace oblasti údržby" waits behind the list toolbar's chevron.
click_at 1100 243
sleep 1
step list-chevron
click_at 1150 311
wait_window '^Seznam operací údržby' 30
ops=$win
sleep 1
step op-list
# "Nový záznam": the dialog of a new operation of the area's firm.
click_at 974 263
wait_window '^Záznam operace údržby - zakládání$' 30
opdlg=$win
sleep 1
step op-dialog
# "Volba operace": the firm's price list.
click_at 768 380
wait_window '^Volba ceny provozní události' 30
prices=$win
sleep 1
step price-list
keys_to "$prices" Return
wait_gone '^Volba ceny provozní události' 10
sleep 1
step price-chosen
# "Přidat": a term in the terms dialog.
click_at 942 577
wait_window '^Definování termínu$' 30
term=$win
sleep 1
step term-dialog
# From the second decade of April ("Duben", then "2") to the first of May ("Květen", then "1").
click_at 573 423
sleep 0.5
click_at 574 450
sleep 0.5
click_at 663 517
sleep 0.5
click_at 634 544
sleep 0.5
step term-chosen
click_at 1223 583
wait_gone '^Definování termínu$' 10
sleep 1
step term-added
# The year chart: April's second and third decades and May's first red (planned), April's first
# and May's second white.
for cell in "628 679 red" "646 679 red" "678 679 red" "610 679 white" "696 679 white"; do
  read -r x y want <<<"$cell"
  rgb=$(convert "$last_shot" -format '%[fx:int(255*p{'"$x,$y"'}.r)] %[fx:int(255*p{'"$x,$y"'}.g)] %[fx:int(255*p{'"$x,$y"'}.b)]' info: 2>/dev/null)
  read -r r g b <<<"$rgb"
  case $want in
    red) [ "$r" -gt 200 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] || fail "the chart's decade at $x,$y is not red ($rgb)" ;;
    white) [ "$r" -gt 230 ] && [ "$g" -gt 230 ] && [ "$b" -gt 230 ] || fail "the chart's decade at $x,$y is not white ($rgb)" ;;
  esac
done
# "OK": the list writes the operation and shows it.
click_at 1079 710
wait_gone '^Záznam operace údržby - zakládání$' 10
sleep 1
step op-listed
# The operation's row, focused: the highlight over its order, level and price.
rows=$(convert "$last_shot" -crop 600x16+482+302 +repage txt:- 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the operations' list does not show the new operation ($rows highlighted pixels)"
# "Zavřít" of the operations' list.
click_at 1078 689
wait_gone '^Seznam operací údržby' 10
sleep 1
# "Zavřít"
click_at 1069 669
wait_gone '^Seznam oblastí údržby' 10
# Level 210 active: the maintenance toolbar's choice of the active area is offered.
click_at 191 133
sleep 1
click_at 1238 65
wait_window '^Volba oblasti údržby' 30
sleep 1
step area-choice
before=$(convert "$last_shot" -crop 160x18+975+56 +repage txt:- 2>/dev/null | md5sum)
keys_to "$win" Return
wait_gone '^Volba oblasti údržby' 10
sleep 1
step area-active
# The toolbar's label names the active area now (" 1 - Park u řeky" in place of "Oblast údržby
# není zadána"), in dark letters.
after=$(convert "$last_shot" -crop 160x18+975+56 +repage txt:- 2>/dev/null | md5sum)
[ "$before" != "$after" ] || fail "the toolbar's label did not change with the active area"
dark=$(convert "$last_shot" -crop 130x18+975+56 +repage txt:- 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }')
[ "$dark" -ge 60 ] || fail "the toolbar's label is not shown enabled ($dark dark pixels)"

quit_program
echo "PASSED ($route)"
