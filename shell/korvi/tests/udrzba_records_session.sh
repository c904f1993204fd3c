#!/usr/bin/env bash
# The maintenance records in the running program, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. The maintenance graphic
# file "Udrzba" is made and made active, an area is created with a seeded firm and given an
# operation priced from the firm's price list with a term (as in udrzba_session.sh). "Nástroje" >
# "Oblasti údržby" with its term of January carried out; a surface of the area is drawn and a tree
# placed in it in the register's file. "Nástroje" > "Oblasti údržby" > "Sestava evidence údržby ..."
# then compiles the records of all areas (the browser's one record checked by its pixels), saves the
# table under a name, compiles again and saves over the same name (the question answered), lists
# the saved tables ("Načíst") and browses the one listed. "Nastavení historie PKU dle údržby ..."
# transfers the performed maintenance twice (the second run's count differs from the first's: no
# event written again); "Vyhledání objektů zasažených údržbou ..." in January's decades selects
# the tree (the map shows
# it selected, the status bar names it); "Aktualizace cen údržby ..." runs in the maintenance
# file. Last, KORVI active again, "Nástroje" > "Aktivní soubor" > "Importovat" > "Speciální import
# objektů z formátu "shapefile"" imports a customer's folder written by ogr2ogr (two trees with
# Windows-1250 texts and Czech field names) through its dialog; its saved log names the files,
# the number not read and the objects written. After each run the main window's title is as
# before. Each step's screenshot is kept.
#
# Usage: udrzba_records_session.sh <program korvi> <program korvi-server> <program seeding a firm> <folder for the screenshots> embedded|server
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or GDAL's tools are missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed program}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr pdftotext; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# The firm the area is given, with its price of mowing the solitary trees' surroundings (level 30,
# operation 1): the firm register's and the price list's editors come with the asset events.
# The application record with the asset economics' module on (module 7, "WCE"): without it the
# operation dialog offers no level, and an operation cannot be confirmed. The shapefile import's
# module (16, "ImportShp") brings the special import.
app_modules="Archive,DbHistory,Documents,Locks,REM,ReportGrf,FastReport,AutoCreate,ImportDgn,ImportShp,ExportShp,ExportDGN,Themes,LabelThemes,SQLQuery,Codebook,Pelmo,Template,WCE"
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

session_name=udrzba-records
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# A point of a window given from where its geometry places it (as click_rel), printed as X, the
# separator and Y.
rel() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  printf '%d%s%d' $((X + $2)) "$4" $((Y + $3))
}
# A double click at a point of a window given from where its geometry places it (as click_rel).
double_click_rel() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pointer_off $((X + $2)) $((Y + $3))
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat 2 --delay 80 1
  sleep 0.5
}
# A window's width.
width_of() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p'; }
# The main window's title is what it was before the runs again once a run has ended.
expect_main_title() {
  local title
  for _ in $(seq 25); do
    title=$(xdotool getwindowname "$main" 2>/dev/null)
    [ "$title" = "$main_title" ] && return 0
    sleep 0.2
  done
  fail "the main window's title stays \"$title\" after $1"
}

start_program
step login
# "Nástroje"
click_menu_at 460 31 1.4
step tools-menu
click_at 518 52
wait_window '^Tabulka připojených aplikačních souborů$' 30
files=$win
sleep 1
step app-files
# "Soubor"
click_rel "$files" 83 -12
sleep 1
step file-menu
# "Založit"
click_rel "$files" 109 8
sleep 2
step new-file
wait_window '^Vytvořit nový aplikační soubor' 10
newfile=$win
click_rel "$newfile" 333 -3
type_text "Udrzba"
sleep 0.5
step file-name
click_rel "$newfile" 356 203
sleep 2
step file-made
# "Zavřít"
click_rel "$files" 947 154
wait_gone '^Tabulka připojených aplikačních souborů$' 10
# "Zobrazit"
click_menu_at 645 31 1.4
step view-menu
# "Aktivní vrstva"
click_at 685 272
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
click_menu_at 394 31 1.4
step lists-menu
# "Oblasti údržby", the last item but two (the events' submenu follows it): the lists of the
# register's levels are not shown while the maintenance file is the active one, so the submenu is
# reached by keys (Up from the top wraps).
xdotool key --delay 150 Up Up Up Right
sleep 1
step udrzba-menu
# "Správa oblastí údržby ...", the first of the submenu.
xdotool key Return
wait_window '^Seznam oblastí údržby' 30
list=$win
sleep 1
step area-list
# "Nový záznam": the dialog of a new area with its proposed number.
click_rel "$list" 494 -6
wait_window '^Záznam oblasti údržby - zakládání$' 30
dlg=$win
sleep 1
step area-dialog
click_rel "$dlg" 202 29
type_text "Park u řeky"
# "Výběr firmy": the firms' list.
click_rel "$dlg" 161 57
wait_window '^Volba firmy PKU' 30
firms=$win
sleep 1
step firm-list
# The firm's row is focused; "OK" takes it.
click_rel "$firms" 512 420
wait_gone '^Volba firmy PKU' 10
sleep 1
step firm-chosen
# "OK" of the area's dialog: the list writes the new area and shows it.
click_rel "$dlg" 190 207
wait_gone '^Záznam oblasti údržby - zakládání$' 10
sleep 1
step area-listed
# The new area's row, focused: the highlight over its number, name and firm.
# The points of the list's rows from where its window stands.
rows=$(pixel_text "$last_shot" -crop "580x16+$(rel "$list" 4 33 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the list does not show the new area's row ($rows highlighted pixels)"
# Its texts in the row: light pixels of the letters over the highlight, where the name and the
# firm's name stand.
for crop in "130x14+$(rel "$list" 197 34 +)" "150x14+$(rel "$list" 441 34 +)"; do
  text=$(pixel_text "$last_shot" -crop "$crop" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 > 200 && $5 > 200) n++ } END { print n + 0 }')
  [ "$text" -ge 40 ] || fail "the new area's row has no text at $crop ($text light pixels)"
done
# The area's operations: "Operace oblasti údržby" waits behind the list toolbar's chevron.
click_rel "$list" 629 -6
sleep 1
step list-chevron
click_rel "$list" 679 62
wait_window '^Seznam operací údržby' 30
ops=$win
sleep 1
step op-list
# "Nový záznam": the dialog of a new operation of the area's firm.
click_rel "$ops" 494 -6
wait_window '^Záznam operace údržby - zakládání$' 30
opdlg=$win
sleep 1
step op-dialog
# "Volba operace": the firm's price list.
click_rel "$opdlg" 386 84
wait_window '^Volba ceny provozní události' 30
prices=$win
sleep 1
step price-list
keys_to "$prices" Return
wait_gone '^Volba ceny provozní události' 10
sleep 1
step price-chosen
# "Přidat": a term in the terms dialog.
click_rel "$opdlg" 560 281
wait_window '^Definování termínu$' 30
term=$win
sleep 1
step term-dialog
# The first decade of January, from ("Leden", then "1") to ("Leden", then "1"): a month that never
# lies ahead of the current one, so that the term once carried out is transferred into the events
# history whatever day the session runs.
click_rel "$term" 64 29
sleep 0.5
click_rel "$term" 35 56
sleep 0.5
click_rel "$term" 64 123
sleep 0.5
click_rel "$term" 35 150
sleep 0.5
step term-chosen
click_rel "$term" 985 189
wait_gone '^Definování termínu$' 10
sleep 1
step term-added
# The year chart of the operation's dialog in the last screenshot: January's first decade in the
# colour given (red planned, green carried out), its other two and February's first white. The dialog of an operation being edited has two rows more above its chart,
# which stands the second argument's pixels lower from where the window's geometry places it.
expect_chart() {
  local cell dx dy want x y rgb r g b
  for cell in "24 383 $1" "42 383 white" "61 383 white" "92 383 white"; do
    read -r dx dy want <<<"$cell"
    read -r x y <<<"$(rel "$opdlg" "$dx" $((dy + ${2:-0})) ' ')"
    rgb=$(convert "$last_shot" -format '%[fx:int(255*p{'"$x,$y"'}.r)] %[fx:int(255*p{'"$x,$y"'}.g)] %[fx:int(255*p{'"$x,$y"'}.b)]' info: 2>/dev/null)
    read -r r g b <<<"$rgb"
    case $want in
      red) [ "$r" -gt 200 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] || fail "the chart's decade at $x,$y is not red ($rgb)" ;;
      green) [ "$g" -gt 200 ] && [ "$r" -lt 80 ] && [ "$b" -lt 80 ] || fail "the chart's decade at $x,$y is not green ($rgb)" ;;
      white) [ "$r" -gt 230 ] && [ "$g" -gt 230 ] && [ "$b" -gt 230 ] || fail "the chart's decade at $x,$y is not white ($rgb)" ;;
    esac
  done
}
expect_chart red
# "OK": the list writes the operation and shows it.
click_rel "$opdlg" 697 414
wait_gone '^Záznam operace údržby - zakládání$' 10
sleep 1
step op-listed
# The operation's row, focused: the highlight over its order, level and price.
rows=$(pixel_text "$last_shot" -crop "600x16+$(rel "$ops" 2 33 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the operations' list does not show the new operation ($rows highlighted pixels)"
# The term marked carried out, so that the transfer into the events history has maintenance to
# write: a double click on the operation's row opens it for editing, the term's row, then
# "Provedeno" (past the note that its decades lie ahead in this year), then "OK".
double_click_rel "$ops" 300 41
wait_window '^Záznam operace údržby - editace$' 30
opdlg=$win
sleep 1
click_rel "$opdlg" 558 52
sleep 0.5
click_rel "$opdlg" 663 337
if try_window 'Informace$' 5; then
  keys_to "$win" Return
fi
sleep 1
step term-done
expect_chart green 29
click_rel "$opdlg" 697 441
wait_gone '^Záznam operace údržby - editace$' 10
sleep 1
# "Zavřít" of the operations' list.
click_rel "$ops" 598 420
wait_gone '^Seznam operací údržby' 10
# "Zavřít" of the areas' list.
click_rel "$list" 598 420
wait_gone '^Seznam oblastí údržby' 10
sleep 1

# Level 210 active: the maintenance toolbar's choice of the active area is offered.
click_at 191 133
sleep 1
# The toolbar's buttons stand right of its label, whose text sets where: "Výběr aktivní oblasti
# údržby" beside "Oblast údržby není zadána".
click_at 1202 65
wait_window '^Volba oblasti údržby' 30
sleep 1
step area-choice
before=$(pixel_text "$last_shot" -crop 160x18+1018+56 +repage 2>/dev/null | md5sum)
keys_to "$win" Return
wait_gone '^Volba oblasti údržby' 10
sleep 1
step area-active
# The toolbar's label names the active area now (" 1 - Park u řeky" in place of "Oblast údržby
# není zadána"), in dark letters.
after=$(pixel_text "$last_shot" -crop 160x18+1018+56 +repage 2>/dev/null | md5sum)
[ "$before" != "$after" ] || fail "the toolbar's label did not change with the active area"
dark=$(pixel_text "$last_shot" -crop 80x18+1018+56 +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }')
[ "$dark" -ge 60 ] || fail "the toolbar's label is not shown enabled ($dark dark pixels)"

keys_to "$main" Escape
sleep 0.5
# The graphic files are drawn up to the scale 1 : 20 000: eleven steps of zoom in bring the map
# to a town's scale.
zoom_to_town_scale
step town-scale
# A surface of area 1 drawn by clicks: "Tvorba objektu" of the object tools, level 210 creates
# areas.
click_at 66 99
sleep 1
step surface-creation
for corner in "500 400" "850 400" "850 700" "500 700"; do
  read -r x y <<<"$corner"
  click_at "$x" "$y"
  sleep 0.4
done
xdotool key Return
sleep 2
step surface-drawn
# A click beside the surface leaves its creation.
click_at 150 500
sleep 1.5
# A tree inside the surface, in the register's file KORVI: the object the records count for the
# area's operation of level 30. KORVI becomes the active file by the mark left of its name (the
# row above Udrzba); the records are compiled from it.
click_at 1309 716
sleep 2
if try_window 'Potvrzení$' 3; then
  keys_to "$win" Return
  sleep 2
fi
step korvi-active
# Level 30 "Solitérní strom" on the active-level toolbar; "Tvorba objektu" (Ctrl+O), a click in
# the middle of the surface places the tree and Enter ends the placing: the tree's mask opens
# creating (after the warning that the tree's region is not known).
click_at 173 133
sleep 1
start_creation
click_at 700 560
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
mask=$win
sleep 1
xdotool getwindowgeometry "$mask"
step tree-mask
# "OK" (the default button) creates the tree.
keys_to "$mask" Return
wait_gone '^Solitérní strom - zakládání'
sleep 1
step tree-made

# "Nástroje" > "Oblasti údržby": the submenu's items by keys. With the register's file active the
# commands of the maintenance file are disabled and passed over, so its first enabled item is
# "Sestava evidence údržby ...", then "Vyhledání objektů zasažených údržbou ..." and "Nastavení
# historie PKU dle údržby ...".
tools_udrzba() {
  keys_to "$main" Escape
  click_menu_at 460 31 0.9
  # Down to "Oblasti údržby", the sixth item, and into its submenu.
  xdotool key --delay 150 Down Down Down Down Down Down Right
  for _ in $(seq "$1"); do xdotool key --delay 150 Down; done
  sleep 0.5
  step "$2"
  xdotool key Return
}
main_title=$(xdotool getwindowname "$main")
tools_udrzba 0 records-menu
wait_window '^Sestava evidence údržby$' 30
seu=$win
sleep 1
xdotool getwindowgeometry "$seu"
step records-dialog
# The run's log, a window of the run's caption beside the dialog (which may bear the same title):
# its id goes to $win.
wait_log() {
  local pattern=$1 dialog=$2 id
  for _ in $(seq 300); do
    for id in $(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null); do
      [ "$id" = "$dialog" ] || { win=$id; return 0; }
    done
    alive "waiting for the run's log \"$pattern\""
    sleep 0.2
  done
  fail "the run's log \"$pattern\" did not come"
}
# "Sestavit" (all areas are checked): the records compiled, then browsed.
click_rel "$seu" 277 215
wait_log '^Sestavení evidence údržby' "$seu"
runlog=$win
sleep 1
step records-compiled
keys_to "$runlog" Escape
wait_window '^Seznam evidence údržby' 30
brw=$win
sleep 1
xdotool getwindowgeometry "$brw"
step records-browser
# The browser's one record, focused: the highlight across its row, the unit price's light digits
# in it, and no second row under it.
rows=$(pixel_text "$last_shot" -crop "600x12+$(rel "$brw" 4 36 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the browser does not show the compiled record ($rows highlighted pixels)"
text=$(pixel_text "$last_shot" -crop "70x12+$(rel "$brw" 430 36 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 > 200 && $5 > 200) n++ } END { print n + 0 }')
[ "$text" -ge 15 ] || fail "the compiled record shows no unit price ($text light pixels)"
second=$(pixel_text "$last_shot" -crop "600x12+$(rel "$brw" 4 58 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 200 || $4 < 200 || $5 < 200) n++ } END { print n + 0 }')
[ "$second" -lt 20 ] || fail "the browser shows a second record of one area's one operation ($second pixels)"
keys_to "$brw" Escape
wait_gone '^Seznam evidence údržby' 10
sleep 1
step records-browsed
# "Uložit": the table's name asked.
click_rel "$seu" 191 188
wait_window '^Uložit vytvořenou tabulku jako$' 30
save=$win
sleep 0.5
xdotool type --delay 60 "PARK"
step records-name
keys_to "$save" Return
sleep 2
step records-saved
# Compiled again and saved over the same name: the question whether to overwrite answered "Ano".
tools_udrzba 0 records-menu-again
wait_window '^Sestava evidence údržby$' 30
seu=$win
sleep 1
click_rel "$seu" 277 215
wait_log '^Sestavení evidence údržby' "$seu"
keys_to "$win" Escape
wait_window '^Seznam evidence údržby' 30
keys_to "$win" Escape
wait_gone '^Seznam evidence údržby' 10
sleep 1
click_rel "$seu" 191 188
wait_window '^Uložit vytvořenou tabulku jako$' 30
save=$win
sleep 0.5
xdotool type --delay 60 "PARK"
keys_to "$save" Return
wait_window 'Potvrzení$' 10
sleep 0.5
step records-overwrite-question
keys_to "$win" Return
sleep 2
step records-overwritten
# The saved tables listed by "Načíst": PARK alone, taken, and its records browsed.
tools_udrzba 0 records-menu-load
wait_window '^Sestava evidence údržby$' 30
seu=$win
sleep 1
click_rel "$seu" 106 188
sleep 2
step records-tables
keys_to "$win" Return
wait_window '^Seznam evidence údržby' 30
brw=$win
sleep 1
step records-loaded
rows=$(pixel_text "$last_shot" -crop "600x12+$(rel "$brw" 4 36 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $5 - $3 > 80) n++ } END { print n + 0 }')
[ "$rows" -ge 3000 ] || fail "the loaded table shows no record ($rows highlighted pixels)"
keys_to "$brw" Escape
wait_gone '^Seznam evidence údržby' 10
sleep 1
# "Návrat"
click_rel "$seu" 364 215
wait_gone '^Sestava evidence údržby$' 10
sleep 1
expect_main_title "the records"

# The performed maintenance into the events history, twice.
transfer() {
  tools_udrzba 2 "$1-menu"
  wait_window '^Naplnění historie PKU z provedené údržby$' 30
  wce=$win
  sleep 1
  step "$1-dialog"
  # "Provést"
  click_rel "$wce" 264 242
  wait_log '^(Vyhledávání|Naplnění)' "$wce"
  runlog=$win
  sleep 1
  step "$1-log"
  # The last digits of "Celkově přidáno záznamů do historie PKU : " in the log.
  count=$(pixel_text "$last_shot" -crop "40x16+$(rel "$runlog" 282 195 +)" +repage 2>/dev/null | md5sum)
  keys_to "$runlog" Escape
  sleep 1
  step "$1-done"
  # The dialog stays for another run: "Návrat".
  click_rel "$wce" 349 242
  wait_gone '^Naplnění historie PKU z provedené údržby$' 10
  sleep 0.5
}
transfer transfer-1
first_count=$count
transfer transfer-2
[ "$count" != "$first_count" ] || fail "the second transfer reports the count of the first (the events written again)"

# The objects the maintenance touches: "Vyhledání objektů zasažených údržbou ..." for all areas
# in a decade range, "Vyhledat", its log closed; the map then shows the tree selected (the selection's red ring, the
# view brought to it) and the status bar names it.
red_near_tree() {
  pixel_text "$last_shot" -crop 300x300+550+420 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 < 80 && $5 < 80) n++ } END { print n + 0 }'
}
status_text() { pixel_text "$last_shot" -crop 260x14+4+980 +repage 2>/dev/null | md5sum; }
xdotool mousemove 300 800
sleep 1
step before-hit
before=$(red_near_tree)
status_before=$(status_text)
tools_udrzba 1 hit-menu
wait_window '^Vyhledání zasažených objektů údržbou$' 30
hit=$win
sleep 1
step hit-dialog
# The decade range: "Filtrovat termíny", then "..." opens the terms dialog, where January's first
# to third decades are clicked (the area's term lies in its first) and "OK" takes them.
click_rel "$hit" 30 165
sleep 0.5
click_rel "$hit" 318 165
wait_window '^Definování termínu$' 30
range=$win
sleep 1
click_rel "$range" 64 29
sleep 0.5
click_rel "$range" 35 56
sleep 0.5
click_rel "$range" 64 123
sleep 0.5
click_rel "$range" 95 150
sleep 0.5
step hit-range
click_rel "$range" 985 189
wait_gone '^Definování termínu$' 10
sleep 1
step hit-range-set
click_rel "$hit" 244 204
wait_log '^Vyhledávání zasažených' "$hit"
sleep 1
step hit-log
keys_to "$win" Escape
wait_gone '^Vyhledání zasažených objektů údržbou$' 10
xdotool mousemove 300 800
sleep 2
step hit-shown
after=$(red_near_tree)
[ "$after" -gt $((before + 10)) ] || fail "the map does not show the tree hit selected ($before red pixels before, $after after)"
[ "$(status_text)" != "$status_before" ] || fail "the status bar does not name the object hit"
expect_main_title "the search of the objects hit"

# The prices brought up to date, in the maintenance file: Udrzba made active again (the mark left of
# its name), "Aktualizace cen údržby ...", the fifth enabled item there.
keys_to "$main" Escape
click_at 1309 734
sleep 2
if try_window 'Potvrzení$' 3; then
  keys_to "$win" Return
  sleep 2
fi
step udrzba-active-again
tools_udrzba 4 prices-menu
wait_window '^Aktualizace cen oblastí údržby$' 30
prices=$win
sleep 1
step prices-dialog
# Not all records but the prices chosen from "Číselník cen": "Všechny záznamy" unticked, the
# choice opened, "Nastavení platnosti všech záznamů pro filtr" (the button after the filter) ticks
# the seeded price, and Enter in the filter confirms. Only with a price chosen is "Spustit" enabled.
click_rel "$prices" 29 28
sleep 1
click_rel "$prices" 164 53
wait_window '^Výběr cen provozních událostí$' 20
chooser=$win
sleep 1
keys_to "$chooser" Tab
keys_to "$chooser" space
sleep 1
step prices-chosen-all
keys_to "$chooser" shift+Tab
keys_to "$chooser" Return
wait_gone '^Výběr cen provozních událostí$' 10
sleep 1
step prices-dialog-chosen
# "Spustit" with the chosen prices: the run's log ("Upraveno cenových záznamů: 0", the seeded price
# being the operation's already), and once it is closed the dialog closes too.
click_rel "$prices" 192 157
wait_log '^Aktualizace cen operací údržby' "$prices"
sleep 1
step prices-log
keys_to "$win" Escape
wait_gone '^Aktualizace cen operací údržby' 10
wait_gone '^Aktualizace cen oblastí údržby$' 10
sleep 1
step prices-done
expect_main_title "the price update"

# --- the special import of a customer's folder -------------------------------------------------
# Two trees of the passport in STROMY.shp, written by ogr2ogr with Windows-1250 texts and Czech
# field names (the second's diameter "12,5" is no number), and beside them a file of no level.
src="$root/pasport"
mkdir -p "$src"
printf '%s' '{"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"GID":101,"TAXON":"Tilia","PRŮMĚR":"20","VÝŠKA":"9.5","ČÍSLO V MA":"Lípa č.1"},"geometry":{"type":"Point","coordinates":[-668060,-1081480]}},
{"type":"Feature","properties":{"GID":102,"TAXON":"Quercus žlutá","PRŮMĚR":"12,5","ČÍSLO V MA":"Dub č.2"},"geometry":{"type":"Point","coordinates":[-668080,-1081480]}}]}' \
  >"$root/stromy.geojson"
ogr2ogr -f "ESRI Shapefile" "$src/STROMY.shp" "$root/stromy.geojson" -lco ENCODING=CP1250 >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the trees"
ogr2ogr -f "ESRI Shapefile" "$src/OSTATNÍ.shp" "$root/stromy.geojson" -lco ENCODING=CP1250 >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the other file"
# The register's file KORVI active again (the mark left of its name).
keys_to "$main" Escape
click_at 1309 716
sleep 2
if try_window 'Potvrzení$' 3; then
  keys_to "$win" Return
  sleep 2
fi
step korvi-active-again
# "Nástroje" > "Aktivní soubor" (its second item) > "Importovat" (the third), whose last item is
# the special import (Up from the first wraps to it).
click_menu_at 460 31 0.9
xdotool key --delay 150 Down Down Right Down Down Right
sleep 0.5
xdotool key Up
sleep 0.5
step import-item
xdotool key Return
wait_window '^Speciální import objektů z SHP \(Lomnov\)$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
step import-dialog
# The folder through the folder dialog (its path typed there), every file found marked,
# Windows-1250 chosen by its letter.
click_rel "$imp" 453 36
wait_window '^Zdrojový adresář$' 30
folder=$win
sleep 1
xdotool key ctrl+a
xdotool type --delay 30 "$src"
sleep 0.5
keys_to "$folder" Return
wait_gone '^Zdrojový adresář$'
sleep 1
click_rel "$imp" 424 116
sleep 0.5
click_rel "$imp" 261 272
sleep 0.7
xdotool key Escape
sleep 0.3
xdotool type --delay 100 "W"
sleep 0.5
step import-filled
click_rel "$imp" 341 349
wait_window 'Potvrzení$' 30
keys_to "$win" Return
wait_window '^Import objektů$' 60
progress=$win
sleep 3
step import-done
# The log saved as a PDF ("Uložit jako"), so that its lines can be read.
click_rel "$progress" 205 263
wait_window '^Uložit$' 20
save_win=$win
xdotool type --delay 30 "$root/import-log.pdf"
sleep 0.5
for _ in 1 2 3; do
  keys_to "$save_win" Return
  for _ in $(seq 50); do
    [ -s "$root/import-log.pdf" ] && break 2
    alive "saving the import's log"
    sleep 0.2
  done
done
sleep 1
[ -s "$root/import-log.pdf" ] || fail "the import's log was not saved"
pdftotext -layout "$root/import-log.pdf" "$artifacts/$route-import-log.txt" || fail "the import's log is no PDF"
log_text=$(tr -s ' \n' ' ' <"$artifacts/$route-import-log.txt")
for line in "Zpracování souboru: $src/STROMY.shp" "Soubor neobsahuje data podporované vrstvy: $src/OSTATNÍ.shp" \
  "Zpracováno SHP objektů: 2" "hodnota \"12,5\" pole PRŮMĚR není číslo, zapsána 0" "Zpracování ukončeno" \
  "Zapsáno objektů: 2"; do
  grep -qF -- "$line" <<<"$log_text" || fail "the import's log lacks \"$line\""
done
close_by_keys "$progress" '^Import objektů$' Escape
sleep 0.5
click_rel "$imp" 429 349
wait_gone '^Speciální import objektů z SHP \(Lomnov\)$'
sleep 1
step import-closed
expect_main_title "the special import"

quit_program
echo "PASSED ($route)"
