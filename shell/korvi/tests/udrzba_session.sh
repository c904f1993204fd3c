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
# operation. The list's "Atributy objektů oblasti údržby" gives the area's surfaces a look (a red
# pen four points wide) in the style attributes dialog. "Nástroje" > "Oblasti údržby" then exports the schedule into a pair of tables in a
# folder (the tables' files checked); the exported term is marked carried out in the operation's
# dialog (the chart turns green), and the schedule's import from the pair makes it planned again
# (red). The areas go into another graphic file there (its tables checked) and come back, their
# collision answered with "Přečíslovat" in the collision window the run asks: the list of areas
# then shows the incoming area under number 2 beside area 1. On the map, zoomed in to a town's
# scale, a surface is drawn by clicks with area 1 active and shows in area 1's look; the toolbar's
# "Vyhledat objekty údržby" finds and selects it as area 1's; with area 2 made active its
# "Nastavení  oblasti údržby" moves the selected surface into area 2 (area 1's objects then not
# found, area 2's found); the display filter of area 1 is set in its list, which hides the surface,
# and cleared, which shows it again (the toolbar's button shows the filter). In the register's file
# a tree is placed inside the surface: its mask's page "Údržba" shows area 2's operation with its
# term. The area 2 is then deleted in the list with its surfaces, which leave the map. After each
# run the main window's title is as before the runs. Dialogs are clicked from where their
# windows stand. Each step's screenshot is kept.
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
# From the second decade of April ("Duben", then "2") to the first of May ("Květen", then "1").
click_rel "$term" 335 29
sleep 0.5
click_rel "$term" 336 56
sleep 0.5
click_rel "$term" 425 123
sleep 0.5
click_rel "$term" 396 150
sleep 0.5
step term-chosen
click_rel "$term" 985 189
wait_gone '^Definování termínu$' 10
sleep 1
step term-added
# The year chart of the operation's dialog in the last screenshot: April's second and third
# decades and May's first in the colour given (red planned, green carried out), April's first and
# May's second white. The dialog of an operation being edited has two rows more above its chart,
# which stands the second argument's pixels lower from where the window's geometry places it.
expect_chart() {
  local cell dx dy want x y rgb r g b
  for cell in "246 383 $1" "264 383 $1" "296 383 $1" "228 383 white" "314 383 white"; do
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
# "Zavřít" of the operations' list.
click_rel "$ops" 598 420
wait_gone '^Seznam operací údržby' 10
sleep 1
# The look of the area's surfaces: "Atributy objektů oblasti údržby" behind the list toolbar's
# chevron, its item "210 _ Plochy oblastí údržby".
click_rel "$list" 629 -6
sleep 1
step look-chevron
click_rel "$list" 679 86
sleep 1
step look-menu
# The submenu's one item, right of the chevron's item in the same row.
click_rel "$list" 1000 86
wait_window '^Nastavení atributů stylu$' 30
look=$win
sleep 1
xdotool getwindowgeometry "$look"
step look-dialog
# The pen's colour and width of the surfaces: each row clicked, Return opens its editor, the value
# typed over, Return ends it.
edit_look_row() {
  click_rel "$look" 100 "$1"
  sleep 0.5
  xdotool key Return
  sleep 0.7
  click_rel "$look" 200 "$1"
  xdotool key ctrl+a
  xdotool type --delay 60 "$2"
  xdotool key Return
  sleep 0.5
}
edit_look_row 129 12
edit_look_row 107 4
step look-edited
# "Použít": the area keeps the look.
click_rel "$look" 280 454
wait_gone '^Nastavení atributů stylu$' 10
sleep 1
step look-stored
# "Zavřít"
click_rel "$list" 598 420
wait_gone '^Seznam oblastí údržby' 10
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


# "Nástroje" > "Oblasti údržby": the submenu's items by keys (the schedule's export first, its
# import, then past the separator the areas' export and import).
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
# The files of a table of the program's local engine in the exchange's folder.
expect_tables() {
  local t
  for t in "$@"; do
    [ -s "$exchange/$t.nx3" ] || fail "the table $t was not written into $exchange ($(ls "$exchange" | tr '\n' ' '))"
  done
}
exchange="$root/vymena"
mkdir -p "$exchange"
# "Seznamy" > "Oblasti údržby" > "Správa oblastí údržby ...": the list of areas, its first row
# focused. (The lists of the greenery's records above it are shown or not by the state of the
# work, so the submenu is reached by keys.)
open_area_list() {
  keys_to "$main" Escape
  click_menu_at 394 31 1.4
  step "$1-menu"
  # "Oblasti údržby" is the last item but two however many lists stand above it (Up from the
  # top wraps), and "Správa oblastí údržby ..." the first of its submenu.
  xdotool key --delay 150 Up Up Up Right
  sleep 1
  xdotool key Return
  wait_window '^Seznam oblastí údržby' 30
  list=$win
  sleep 1
  step "$1"
}

# The schedule's export into the pair Plan_UDR and Plan_UDR_OP: the file typed, "Spustit", the
# question before the pair is emptied answered, the run's log closed.
# The main window's title before the first run: "Korvi", or on korvi-server the application's
# title of its record.
main_title=$(xdotool getwindowname "$main")
tools_udrzba 0 hmg-menu
wait_window '^Export termínů \(harmonogramu\) operací oblastí údržby$' 30
hmg=$win
sleep 1
step hmg-dialog
click_rel "$hmg" 137 119
type_text "$exchange/Plan.nx3"
sleep 0.5
step hmg-file
# "Spustit", its place from the window's right edge (the buttons stand on the right).
click_rel "$hmg" $(($(xdotool getwindowgeometry --shell "$hmg" | sed -n 's/^WIDTH=//p') - 139)) 158
wait_window 'Potvrzení$' 30
sleep 0.5
step hmg-question
keys_to "$win" Return
wait_log '^Export HMG operací údržby$' "$hmg"
sleep 1
step hmg-log
keys_to "$win" Escape
wait_gone '^Export termínů \(harmonogramu\) operací oblastí údržby$' 30
expect_tables Plan_UDR Plan_UDR_OP
expect_main_title "the schedule's export"

# The area's list, its first row focused, and the operations of that area.
open_area_operations() {
  open_area_list "$1-areas"
  click_rel "$list" 629 -6
  sleep 1
  click_rel "$list" 679 62
  wait_window '^Seznam operací údržby' 30
  ops=$win
  sleep 1
  step "$1-operations"
  # A double click on the operation's row opens its dialog for editing.
  double_click_rel "$ops" 300 41
  wait_window '^Záznam operace údržby - editace$' 30
  opdlg=$win
  sleep 1
  step "$1-operation"
}
close_area_operations() {
  click_rel "$ops" 598 420
  wait_gone '^Seznam operací údržby' 10
  sleep 1
  click_rel "$list" 598 420
  wait_gone '^Seznam oblastí údržby' 10
}
# The exported term marked carried out in the work file: its decades turn green.
open_area_operations done
xdotool getwindowgeometry "$opdlg"
# The term's row, then "Provedeno".
click_rel "$opdlg" 558 52
sleep 0.5
click_rel "$opdlg" 663 337
# The note that the term's decades lie ahead in this year.
if try_window 'Informace$' 5; then
  keys_to "$win" Return
fi
sleep 1
step term-done
expect_chart green 29
click_rel "$opdlg" 697 441
wait_gone '^Záznam operace údržby - editace$' 10
sleep 1
close_area_operations

# The schedule's import from the pair (the file of its areas' table picked): the exported term
# comes back as planned.
tools_udrzba 1 hmg-import-menu
wait_window '^Import termínů \(harmonogramu\) operací oblastí údržby$' 30
hmgin=$win
sleep 1
xdotool getwindowgeometry "$hmgin"
step hmg-import-dialog
click_rel "$hmgin" 226 114
type_text "$exchange/Plan_UDR.nx3"
sleep 0.5
step hmg-import-file
click_rel "$hmgin" $(($(width_of "$hmgin") - 139)) 158
wait_window 'Potvrzení$' 30
sleep 0.5
step hmg-import-question
keys_to "$win" Return
wait_log '^Import HMG operací údržby$' "$hmgin"
sleep 1
step hmg-import-log
keys_to "$win" Escape
wait_gone '^Import termínů \(harmonogramu\) operací oblastí údržby$' 30
expect_main_title "the schedule's import"
open_area_operations planned
expect_chart red 29
keys_to "$opdlg" Escape
wait_gone '^Záznam operace údržby - editace$' 10
sleep 1
close_area_operations

# The areas' export into the graphic file Vymena, made there with its area and operation tables.
tools_udrzba 2 export-menu
wait_window '^Export oblastí údržby$' 30
exp=$win
sleep 1
step export-dialog
click_rel "$exp" 180 115
type_text "$exchange/Vymena.nx3"
sleep 0.5
step export-file
click_rel "$exp" 258 348
wait_log '^Export oblastí údržby$' "$exp"
sleep 1
step export-log
keys_to "$win" Escape
wait_gone '^Export oblastí údržby$' 30
expect_tables Vymena Vymena_UDR Vymena_UDR_OP
expect_main_title "the areas' export"

# The areas' list before the import: the rows under the first one are empty.
list_rows_below_first() {
  pixel_text "$last_shot" -crop "560x40+$(rel "$list" 14 52 +)" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }'
}
open_area_list area-list-before
before=$(list_rows_below_first)
[ "$before" -lt 20 ] || fail "the areas' list shows rows below the first before the import ($before dark pixels)"
click_rel "$list" 598 420
wait_gone '^Seznam oblastí údržby' 10

# The areas come back from Vymena into the work file, whose area 1 they collide with: the run
# asks in its collision window (of the run's caption and its fixed width of 380 pixels), where
# "Přečíslovat" adds the incoming area under the next free number.
tools_udrzba 3 import-menu
wait_window '^Import oblastí údržby$' 30
imp=$win
sleep 1
step import-dialog
click_rel "$imp" 206 108
type_text "$exchange/Vymena.nx3"
sleep 0.5
step import-file
click_rel "$imp" 307 369
collision=""
for _ in $(seq 150); do
  for id in $(xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Import oblastí údržby$' 2>/dev/null); do
    [ "$id" != "$imp" ] && [ "$(width_of "$id")" = 380 ] && collision=$id
  done
  [ -n "$collision" ] && break
  alive "waiting for the collision window"
  sleep 0.2
done
[ -n "$collision" ] || fail "the import asked no collision"
sleep 1
xdotool getwindowgeometry "$collision"
step import-collision
click_rel "$collision" 311 107
for _ in $(seq 50); do
  xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Import oblastí údržby$' 2>/dev/null | grep -qx "$collision" || break
  sleep 0.2
done
wait_log '^Import oblastí údržby$' "$imp"
sleep 1
step import-log
keys_to "$win" Escape
wait_gone '^Import oblastí údržby$' 30
expect_main_title "the areas' import"

# The areas' surfaces on the map, area 1 active on the toolbar: a surface drawn by clicks
# ("Tvorba objektu", its four corners, Enter) is area 1's: "Vyhledat objekty údržby" with area 1
# chosen finds it, selects it and shows it (the selection's pink over the whole view). With area 2
# made active, "Nastavení  oblasti údržby" moves the selected surface into area 2: area 1 then has
# no objects ("Nenalezen žádný objekt!") and area 2 has it.
# The toolbar's buttons beside the label " 1 - Park u řeky" (" 2 - Park u řeky" as wide). The
# toolbar stands right of the view toolbar, whose scale box is as wide as its text: the buttons
# are placed from where the toolbar's last button ("Filtr objektů oblasti údržby") ends, the
# screen taken with the pointer off the toolbars.
place_toolbar() {
  local right
  xdotool mousemove 1500 950
  sleep 0.3
  screen_shot "$root/toolbar.png" 2>/dev/null
  right=$(pixel_text "$root/toolbar.png" -crop 1590x26+0+52 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 200 || $4 < 200 || $5 < 200) if ($1 + 0 > m) m = $1 + 0 } END { print m + 0 }')
  tb_filter=$((right - 9))
  tb_apply=$((tb_filter - 31))
  tb_select=$((tb_filter - 64))
  tb_find=$((tb_filter - 203))
}
# The red of area 1's look (the pen of palette colour 12, four points wide) in the map window
# (the overview's red frame of the view right of it left out); the screenshot taken again every
# half second for twenty seconds at most until the map shows it (present) or not (absent).
look_pixels() {
  pixel_text "$last_shot" -crop 1380x760+10+190 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 < 80 && $5 < 80) n++ } END { print n + 0 }'
}
expect_look() {
  local n
  for _ in $(seq 40); do
    n=$(look_pixels)
    if [ "$1" = present ]; then [ "$n" -ge 1000 ] && return 0; else [ "$n" -lt 20 ] && return 0; fi
    sleep 0.5
    screen_shot "$last_shot" 2>/dev/null
  done
  fail "$2 ($n red pixels of the look in the map window)"
}
# The selection's pink in the middle of the map window of the last screenshot.
selected_pixels() {
  pixel_text "$last_shot" -crop 300x200+550+400 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 220 && $4 > 150 && $4 < 200 && $5 > 150 && $5 < 200) n++ } END { print n + 0 }'
}
# "Vyhledat objekty údržby" with the area the arrow keys reach in the choice (Down pressed the
# given times from its first row).
find_area() {
  place_toolbar
  click_at "$tb_find" 65
  wait_window '^Volba oblasti údržby' 30
  sleep 0.5
  # The list opens at the active area: its rows are counted from the first.
  xdotool key --delay 150 Home
  for _ in $(seq "$1"); do xdotool key --delay 150 Down; done
  keys_to "$win" Return
  wait_gone '^Volba oblasti údržby' 10
  sleep 2
}
keys_to "$main" Escape
sleep 0.5
# The graphic files are drawn up to the scale 1 : 20 000: eleven steps of zoom in bring the map
# to a town's scale.
zoom_to_town_scale
step town-scale
# "Tvorba objektu" of the object tools: level 210 creates areas.
click_at 66 99
sleep 1
step surface-creation
for corner in "500 400" "850 400" "850 700" "500 700"; do
  read -r x y <<<"$corner"
  click_at "$x" "$y"
  sleep 0.4
done
step surface-corners
xdotool key Return
sleep 2
step surface-drawn
[ "$(selected_pixels)" -lt 100 ] || fail "the map is pink before any surface is selected"
expect_look present "the new surface is not drawn in its area's look"
find_area 0
step surface-found
found=$(selected_pixels)
[ "$found" -ge 30000 ] || fail "area 1's surface is not found and selected ($found pink pixels)"
# Area 2 active: the second row of the choice (the list opens at the active area, the first).
place_toolbar
click_at "$tb_select" 65
wait_window '^Volba oblasti údržby' 30
sleep 0.5
xdotool key --delay 150 Home
xdotool key --delay 150 Down
keys_to "$win" Return
wait_gone '^Volba oblasti údržby' 10
sleep 1
step area-2-active
# The selected surface into area 2: the question answered, the selection emptied.
place_toolbar
click_at "$tb_apply" 65
wait_window 'Potvrzení$' 10
sleep 0.5
step assign-question
keys_to "$win" Return
sleep 2
step surface-assigned
[ "$(selected_pixels)" -lt 100 ] || fail "the selection stays after the assignment"
# Area 1 has nothing now (the list opens at the active area 2: Home goes to the first).
place_toolbar
click_at "$tb_find" 65
wait_window '^Volba oblasti údržby' 30
sleep 0.5
keys_to "$win" Home Return
wait_gone '^Volba oblasti údržby' 10
wait_window 'varování$' 10
sleep 0.5
step area-1-empty
keys_to "$win" Return
sleep 1
find_area 1
step surface-in-area-2
found=$(selected_pixels)
[ "$found" -ge 30000 ] || fail "the surface is not found in area 2 ($found pink pixels)"
# The display filter of area 1 set in its list ("Filtr objektů oblastí údržby", area 1's check
# box, "OK"): the toolbar's filter button shows checked; the list cancelled clears the filter and
# the button shows as before.
click_at 150 500
sleep 1.5
step selection-emptied
place_toolbar
filter_button() { pixel_text "$last_shot" -crop 26x26+$((tb_filter - 13))+52 +repage 2>/dev/null | md5sum; }
unfiltered=$(filter_button)
click_at "$tb_filter" 65
wait_window '^Filtr objektů oblastí údržby' 30
flt=$win
sleep 1
xdotool getwindowgeometry "$flt"
step filter-list
# Area 1's check box in the first row, then "OK".
click_rel "$flt" 9 41
sleep 0.5
step filter-area-1
click_rel "$flt" 512 421
wait_gone '^Filtr objektů oblastí údržby' 10
sleep 2
step filter-set
[ "$(filter_button)" != "$unfiltered" ] || fail "the toolbar's filter button does not show the filter set"
# The surface is area 2's now: the filter of area 1 hides it.
expect_look absent "the filter of area 1 still shows area 2's surface"
click_at "$tb_filter" 65
wait_window '^Filtr objektů oblastí údržby' 30
sleep 1
keys_to "$win" Escape
wait_gone '^Filtr objektů oblastí údržby' 10
xdotool mousemove 150 500
sleep 2
step filter-cleared
[ "$(filter_button)" = "$unfiltered" ] || fail "the toolbar's filter button still shows a filter after the list was cancelled"
expect_look present "the surface does not come back when the filter is cleared"
keys_to "$main" Escape
sleep 1

# A tree inside the surface, in the register's file KORVI: the page "Údržba" of its mask shows
# the operation of the surface's area (area 2, the copy of area 1 with its operation) with its
# term in red. KORVI becomes the active file by the mark left of its name (the row above Udrzba).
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
# The page "Údržba", the mask's last tab: the operation's row (its code, the code book of the
# operations is not filled here) with April's second and third decades and May's first red, April's
# first and March's third white.
click_rel "$mask" 446 29
sleep 1
step tree-udrzba
for cell in "474 red" "499 red" "526 red" "447 white" "422 white"; do
  read -r dx want <<<"$cell"
  read -r x y <<<"$(rel "$mask" "$dx" 91 ' ')"
  rgb=$(convert "$last_shot" -format '%[fx:int(255*p{'"$x,$y"'}.r)] %[fx:int(255*p{'"$x,$y"'}.g)] %[fx:int(255*p{'"$x,$y"'}.b)]' info: 2>/dev/null)
  read -r r g b <<<"$rgb"
  case $want in
    red) [ "$r" -gt 200 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] || fail "the tree's maintenance page: the decade at $x,$y is not red ($rgb)" ;;
    white) [ "$r" -gt 230 ] && [ "$g" -gt 230 ] && [ "$b" -gt 230 ] || fail "the tree's maintenance page: the decade at $x,$y is not white ($rgb)" ;;
  esac
done
text=$(pixel_text "$last_shot" -crop "170x12+$(rel "$mask" 14 85 +)" +repage 2>/dev/null |
  awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 < 90 && $5 < 90) n++ } END { print n + 0 }')
[ "$text" -ge 15 ] || fail "the tree's maintenance page names no operation ($text dark pixels)"
# "OK" (the default button) creates the tree; Udrzba becomes the active file again.
keys_to "$mask" Return
wait_gone '^Solitérní strom - zakládání'
sleep 1
click_at 1309 734
sleep 2
if try_window 'Potvrzení$' 3; then
  keys_to "$win" Return
  sleep 2
fi
step udrzba-active-again

# The list shows the second area under the first now.
open_area_list area-list-after
after=$(list_rows_below_first)
[ "$after" -ge 40 ] || fail "the areas' list does not show the renumbered area ($after dark pixels below the first row)"
# The renumbered area deleted: its row clicked, "Vymazání záznamu" behind the list toolbar's
# chevron and its question answered; the list then shows the first area alone.
click_rel "$list" 300 57
sleep 0.5
click_rel "$list" 629 -6
sleep 1
step area-to-delete
click_rel "$list" 679 38
wait_window 'Potvrzení$' 10
sleep 0.5
step area-delete-question
keys_to "$win" Return
# The surfaces of the area go too: the question answered "Ano".
wait_window 'Potvrzení$' 10
sleep 0.5
step area-objects-question
keys_to "$win" Return
sleep 1
step area-deleted
left=$(list_rows_below_first)
[ "$left" -lt 20 ] || fail "the areas' list still shows the deleted area ($left dark pixels below the first row)"
click_rel "$list" 598 420
wait_gone '^Seznam oblastí údržby' 10
# The map has lost the surface: no red of its look where its left edge stood (the tree drawn
# in the middle left out).
xdotool mousemove 1500 950
sleep 1
step surface-deleted
for _ in $(seq 40); do
  edge=$(pixel_text "$last_shot" -crop 16x500+270+350 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 200 && $4 < 80 && $5 < 80) n++ } END { print n + 0 }')
  [ "$edge" -lt 20 ] && break
  sleep 0.5
  screen_shot "$last_shot" 2>/dev/null
done
[ "$edge" -lt 20 ] || fail "the deleted area's surface is still drawn ($edge red pixels of its edge)"

quit_program
echo "PASSED ($route)"
