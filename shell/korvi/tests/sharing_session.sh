#!/usr/bin/env bash
# A shared graphic file in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a graphic table protected by a password (a grid of lines)
# written into the application's database before the first start; the list of sharings opened
# from "Nástroje" by clicks, a sharing added there with its definition dialog, the table chosen
# in the table choice with its password typed, both dialogs confirmed; the sharing's row switched
# on in "Zobrazení a identifikace" and the map's pixels checked: the grid is drawn under the
# greenery only once shared; the program quit through its menu. On the server route a second
# client of the same server, started before the sharing is defined, reloads the sharings when the
# server passes the change on (message kind 7): the new sharing's row in its own tool window
# switched on draws the same grid on its map. Then the sharing is exported to a ".sgf" file
# (passwords left out), imported back from it under another name, and the imported one exported
# again gives the same file byte for byte; the first sharing is replaced from its export with the
# passwords and an attribute entry added (the object's own record of the shared file), the entry
# given a mask in the mask designer from the sharing's "Databázové soubory \ Maska ...", and a
# click on its object then opens that record through the mask viewer from the page's "Databáze",
# under the designed mask. The replaced sharing also names a company register of its own (a
# company table of the other application, written before the first start), and the mask's company
# control shows the object's company by its name from that register.
#
#   sharing_session.sh <korvi> <korvi-server> <korvi_seed_reference> <korvi_seed_company>
#                      <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
company_seed=${4:?company seed tool}
artifacts=${5:?folder for screenshots}
route=${6:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" Podklad heslo7 || fail "the shared drawing was not written"
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$company_seed" "$1" --companies SdileneFirmy "Správci" ||
    fail "the other application's company register was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=sharing
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Grey line pixels of the map window's left part, darker than its background: the grid's lines.
dark_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 190 && g < 190 && b < 190'
}

start_program
zoom_to_town_scale
step start
before=$(dark_pixels)
echo "dark pixels before: $before"
if [ "$route" = server ]; then
  start_second_program
  as_second zoom_to_town_scale
  as_second step second-start
  before2=$(dark_pixels)
  echo "the second client's dark pixels before: $before2"
  [ "$before2" -lt 200 ] || fail "the second client shows dark lines before the file is shared ($before2)"
fi

# "Nástroje" and its last command "Správa sdílených souborů ...", below "Referenční soubory ...".
click_menu_at 461 31 1.4
step tools-menu
click_at 516 ${SGF_MENU_Y:-326}
wait_window '^Správa sdílených souborů$' 30
list=$win
xdotool windowmove "$list" 200 200
sleep 1
step sharing-list
# "Přidat ...": the definition of a new sharing, its name typed into "Název".
click_rel "$list" ${SGF_ADD_X:-468} ${SGF_ADD_Y:-28}
wait_window '^Nastavení sdílení$' 30
def=$win
xdotool windowmove "$def" 250 150
sleep 1
type_text "Sdílené stromy"
step definition
# The graphic files page's "Přidat ...": the table choice, the drawing under the database, its
# password, then OK.
click_rel "$def" ${SGF_GRF_ADD_X:-146} ${SGF_GRF_ADD_Y:-360}
wait_window '^Výběr databází a tabulek$' 30
table=$win
xdotool windowmove "$table" 600 200
sleep 1
sleep 1
step open-table
# The database's branch opened by keys and the drawing's row found by typing its name: it asks
# for the table's password.
keys_to "$table" Right
sleep 1
type_text Podklad
sleep 1
step table-chosen
click_rel "$table" 75 24
# A table whose password the session does not know yet asks for it here. On a loaded machine the
# question came already while the name was typed, and the name's last letters went into its field:
# the field is emptied first.
if try_window '^Tabulka Podklad$' 5; then
  keys_to "$win" ctrl+a BackSpace
  type_text heslo7
  keys_to "$win" Return
  wait_gone '^Tabulka Podklad$' 20
fi
sleep 0.5
click_rel "$table" 281 350
wait_gone '^Výběr databází a tabulek$' 20
sleep 1
step file-added
# The file's row selected and its password set with "Heslo sdílení": the row shows the open
# result with it.
click_rel "$def" 100 ${SGF_ROW_Y:-77}
sleep 0.5
click_rel "$def" ${SGF_PW_X:-60} ${SGF_PW_Y:-360}
wait_window '^Nastavit heslo sdílení$' 20
type_text heslo7
keys_to "$win" Return
wait_gone '^Nastavit heslo sdílení$' 20
sleep 1
step password-set
click_rel "$def" ${SGF_DEF_OK_X:-581} ${SGF_DEF_OK_Y:-398}
wait_gone '^Nastavení sdílení$' 20
sleep 1
step sharing-added
click_rel "$list" ${SGF_OK_X:-468} ${SGF_OK_Y:-291}
wait_gone '^Správa sdílených souborů$' 20
sleep 2
step written
# The layers' tool window has the layer's row now, below "Uliční síť": its drawing switch and its
# branch opened.
if try_window '^Zobrazení a identifikace$' 5; then
  tree=$win
else
  fail "the tool window \"Zobrazení a identifikace\" is not shown"
fi
click_rel "$tree" ${SGF_TREE_BOX_X:-57} ${SGF_TREE_BOX_Y:-119}
sleep 1
click_rel "$tree" ${SGF_TREE_ARROW_X:-36} ${SGF_TREE_BOX_Y:-119}
sleep 1
step branch
# The sharing's drawing switch below it, then the layer's and the sharing's identification.
click_rel "$tree" ${SGF_SHARE_BOX_X:-77} ${SGF_SHARE_BOX_Y:-137}
sleep 1
click_rel "$tree" $((${SGF_TREE_BOX_X:-57} + 17)) ${SGF_TREE_BOX_Y:-119}
sleep 1
click_rel "$tree" $((${SGF_SHARE_BOX_X:-77} + 17)) ${SGF_SHARE_BOX_Y:-137}
sleep 2
step drawn
after=$(dark_pixels)
echo "dark pixels after: $after"
[ "$before" -lt 200 ] || fail "the map shows dark lines before the file is shared ($before)"
[ "$after" -gt $((before + 1000)) ] || fail "the shared drawing is not drawn ($after dark pixels)"

# The second client has had no hand in it: the sharing it now lists came from the server's message.
if [ "$route" = server ]; then
  tree2=$(as_second xdotool search --all --onlyvisible --pid "$korvi2_pid" --name '^Zobrazení a identifikace$' | tail -n1)
  [ -n "$tree2" ] || fail "the second client's tool window \"Zobrazení a identifikace\" is not shown"
  as_second step second-reloaded
  as_second click_rel "$tree2" ${SGF_TREE_BOX_X:-57} ${SGF_TREE_BOX_Y:-119}
  sleep 1
  as_second click_rel "$tree2" ${SGF_TREE_ARROW_X:-36} ${SGF_TREE_BOX_Y:-119}
  sleep 1
  as_second step second-branch
  as_second click_rel "$tree2" ${SGF_SHARE_BOX_X:-77} ${SGF_SHARE_BOX_Y:-137}
  sleep 1
  as_second click_rel "$tree2" $((${SGF_TREE_BOX_X:-57} + 17)) ${SGF_TREE_BOX_Y:-119}
  sleep 1
  as_second click_rel "$tree2" $((${SGF_SHARE_BOX_X:-77} + 17)) ${SGF_SHARE_BOX_Y:-137}
  wait_second_pixels drawn 900x650+20+160 'r < 190 && g < 190 && b < 190' '[ "$n" -gt $((before2 + 1000)) ]'
  echo "the second client's dark pixels after: $n"
  [ "$n" -gt $((before2 + 1000)) ] || fail "the second client did not draw the new sharing ($n dark pixels)"
fi

# The identification mode (Ctrl+I) and a click on the grid's line through the view's middle (the
# town's view stands on a crossing of the grid): the shared object is identified and highlighted.
keys_to "$main" ctrl+i
sleep 1
click_at 706 300
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 400
sleep 1
step identified
lit=$(pixel_count "$last_shot" 40x150+686+140 'r > 200 && b > 200 && g < 90')
echo "highlight pixels: $lit"
[ "$lit" -gt 100 ] || fail "the identified shared line is not highlighted ($lit pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# The sharing exported to a ".sgf" file and imported back under another name from it, through the
# list's "Export ..." and "Import ..." and the file dialogs; the imported sharing exported again
# gives the same file.
click_menu_at 461 31 1.4
click_at 516 ${SGF_MENU_Y:-326}
wait_window '^Správa sdílených souborů$' 30
list=$win
xdotool windowmove "$list" 200 200
sleep 1
# export_row <row's y in the list> <file> <sharing> [with-passwords]: the row selected, "Export
# ...", the file named in the save dialog, the passwords left out (or given with the fourth
# argument), the plan of the sharing confirmed.
export_row() {
  click_rel "$list" 100 "$1"
  sleep 0.5
  click_rel "$list" ${SGF_ADD_X:-468} ${SGF_EXPORT_Y:-108}
  wait_window '^(Uložit|Save|Uložit jako|Save As)' 20
  sleep 1
  type_text "$2"
  keys_to "$win" Return
  wait_window 'Potvrzení$' 20
  step "export-passwords-$(basename "$2" .sgf)"
  if [ -n "${4:-}" ]; then
    keys_to "$win" Return
  else
    keys_to "$win" Tab space
  fi
  wait_window "^Export sdílení $3\$" 20
  step "export-plan-$(basename "$2" .sgf)"
  keys_to "$win" Return
  wait_gone '^Export sdílení ' 20
  sleep 0.5
  [ -s "$2" ] || fail "the export wrote no file $2"
}
export_row ${SGF_ROW1_Y:-15} "$root/stromy.sgf" "Sdílené stromy"
click_rel "$list" ${SGF_ADD_X:-468} ${SGF_IMPORT_Y:-82}
wait_window '^(Otevřít|Open)' 20
sleep 1
type_text "$root/stromy.sgf"
keys_to "$win" Return
wait_window '^Import sdílení$' 20
name_dlg=$win
keys_to "$name_dlg" ctrl+a
type_text "Dovezené stromy"
step import-name
keys_to "$name_dlg" Return
# The plan comes under the same title as the name's dialog: the window after it is another one.
for _ in $(seq 50); do
  wait_window '^Import sdílení$' 20
  [ "$win" != "$name_dlg" ] && break
  sleep 0.2
done
[ "$win" != "$name_dlg" ] || fail "the import's name was not taken"
step import-plan
keys_to "$win" Return
wait_gone '^Import sdílení$' 20
sleep 1
step imported
# The list keeps its names in order: the imported sharing is the first row now.
export_row ${SGF_ROW1_Y:-15} "$root/dovezene.sgf" "Dovezené stromy"
cmp "$root/stromy.sgf" "$root/dovezene.sgf" || fail "the imported sharing exports otherwise than the one it came from"
# The first sharing replaced from a file that gives it an attribute entry: the object's own record
# of the shared file ("*"), shown through the default mask. The file is exported with the
# passwords this time, as a sharing without its file's password could not read the file.
export_row ${SGF_ROW2_Y:-29} "$root/heslem.sgf" "Sdílené stromy" with-passwords
grep -q 'BPassword' "$root/heslem.sgf" || fail "the export asked for passwords wrote none"
if grep -q 'BPassword' "$root/stromy.sgf"; then fail "the export without passwords wrote one"; fi
# The same file names the other application's company register (its section "Company", written
# empty by the export: the table named, its empty password plain as older definitions have it).
awk '{ if (prev ~ /^\[Dat\]\r?$/ && $0 ~ /^Count=0\r?$/) printf "Count=1\r\nTableName0=*\r\n"
       else if (section == "Company" && $0 ~ /^DatabaseName=\r?$/) printf "DatabaseName=DATA\r\n"
       else if (section == "Company" && $0 ~ /^TableName=\r?$/) printf "TableName=SdileneFirmy\r\n"
       else if (section == "Company" && $0 ~ /^BPassword=/) printf "Password=\r\n"
       else print
       if ($0 ~ /^\[.*\]\r?$/) { section = $0; gsub(/[\[\]\r]/, "", section) }
       prev = $0 }' \
  "$root/heslem.sgf" >"$root/stromy-dat.sgf"
grep -q 'TableName0=\*' "$root/stromy-dat.sgf" || fail "the attribute entry was not written into the file"
grep -q 'TableName=SdileneFirmy' "$root/stromy-dat.sgf" || fail "the company register was not written into the file"
click_rel "$list" ${SGF_ADD_X:-468} ${SGF_IMPORT_Y:-82}
wait_window '^(Otevřít|Open)' 20
sleep 1
type_text "$root/stromy-dat.sgf"
keys_to "$win" Return
wait_window '^Import sdílení$' 20
name_dlg=$win
keys_to "$name_dlg" ctrl+a
type_text "Sdílené stromy"
keys_to "$name_dlg" Return
for _ in $(seq 50); do
  wait_window '^Import sdílení$' 20
  [ "$win" != "$name_dlg" ] && break
  sleep 0.2
done
[ "$win" != "$name_dlg" ] || fail "the import's name was not taken"
step replace-plan
keys_to "$win" Return
wait_window 'Potvrzení$' 20
step replace-question
keys_to "$win" Return
wait_gone 'Potvrzení$' 20
sleep 1
step replaced
# The replaced sharing's attribute entry (the file's own table, "*") given a mask of its own in the
# mask designer: the sharing edited, its file chosen on the first page, the entry chosen on
# "Databázové soubory" and "Maska ...": the designer over the file's table, a number box placed
# with the mouse and given the object's number, a label beside it, the mask named and saved.
click_rel "$list" 100 ${SGF_ROW2_Y:-29}
sleep 0.5
click_rel "$list" ${SGF_ADD_X:-468} ${SGF_EDIT_Y:-2}
wait_window '^Nastavení sdílení$' 30
def=$win
xdotool windowmove "$def" 250 150
sleep 1
click_rel "$def" 100 ${SGF_ROW_Y:-77}
sleep 0.5
click_rel "$def" ${SGF_DAT_TAB_X:-196} ${SGF_DAT_TAB_Y:-32}
sleep 1
click_rel "$def" 100 ${SGF_ROW_Y:-77}
sleep 0.5
step attribute-entry
click_rel "$def" ${SGF_MASK_X:-230} ${SGF_PW_Y:-360}
wait_window '^Návrh masky' 30
designer=$win
xdotool windowmove "$designer" 150 150
sleep 1
step designer
# "Číslo" places a number box: a click in the mask makes one of the usual size. (The kinds'
# buttons stand at the top of the place the window's geometry gives.)
click_rel "$designer" ${MASK_NUMBER_X:-221} ${MASK_KINDS_Y:-1}
sleep 0.5
click_rel "$designer" ${MASK_CANVAS_X:-200} ${MASK_CANVAS_Y:-70}
sleep 0.5
# Its field: the object's number, chosen in "Pole:" by its name.
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_FIELD_Y:-94}
sleep 1
type_text Number
xdotool key Return
sleep 0.5
step number-placed
# "Popisek" and a click left of it: a label, its text typed into "Text:".
click_rel "$designer" ${MASK_LABEL_X:-49} ${MASK_KINDS_Y:-1}
sleep 0.5
click_rel "$designer" ${MASK_LABEL_AT_X:-40} ${MASK_CANVAS_Y:-70}
sleep 1
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_TEXT_Y:-123}
keys_to "$designer" ctrl+a
type_text "Objekt č."
sleep 0.5
# "Firma" places a company control below them: its field the object's number, its code book
# "Správci" of the other application's company register, and room for a long name.
click_rel "$designer" ${MASK_COMPANY_X:-680} ${MASK_KINDS_Y:-1}
sleep 0.5
click_rel "$designer" ${MASK_COMPANY_AT_X:-42} ${MASK_COMPANY_AT_Y:-120}
sleep 0.5
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_FIELD_Y:-94}
sleep 1
type_text Number
xdotool key Return
sleep 0.5
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_WIDTH_Y:-210}
keys_to "$designer" ctrl+a
type_text 340
sleep 0.5
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_CODEBOOK_Y:-349}
keys_to "$designer" ctrl+a
type_text "Správci"
sleep 0.5
step company-placed
# The mask's name in "Název masky:".
click_rel "$designer" ${MASK_FIELD_X:-652} ${MASK_NAME_Y:-38}
keys_to "$designer" ctrl+a
type_text pasport
sleep 0.5
step mask-designed
click_rel "$designer" ${MASK_OK_X:-642} ${MASK_OK_Y:-397}
wait_gone '^Návrh masky' 20
sleep 1
step mask-saved
click_rel "$def" ${SGF_DEF_OK_X:-581} ${SGF_DEF_OK_Y:-398}
wait_gone '^Nastavení sdílení$' 20
sleep 1
click_rel "$list" ${SGF_OK_X:-468} ${SGF_OK_Y:-291}
wait_gone '^Správa sdílených souborů$' 20
sleep 1
step round-trip-written

# The replaced sharing keeps its switches: a click on the grid's line identifies its object, and
# the page's "Databáze" opens the object's record through the mask viewer.
keys_to "$main" ctrl+i
sleep 1
click_at 706 300
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 400
sleep 1
step identified-again
click_at ${SGF_DB_X:-493} ${SGF_DB_Y:-351}
wait_window 'Prohlížení databáze objektu' 20
viewer=$win
sleep 1
step mask-viewer
# The viewer takes the size of the mask it shows: the designed one (400 x 300), not the default
# mask of the file's seventeen fields.
eval "$(xdotool getwindowgeometry --shell "$viewer")"
echo "the mask viewer's size: ${WIDTH}x${HEIGHT}"
[ "$HEIGHT" -lt 450 ] || fail "the mask viewer does not show the designed mask (${WIDTH}x${HEIGHT})"
# The company control names the object's company from the sharing's own register (the log-in's
# holds none of them): the long name runs far to the right of where "??? (n)" would end.
named=$(pixel_count "$last_shot" 100x14+$((X + 164))+$((Y + 98)) 'r < 120 && g < 120 && b < 120')
echo "the company name's pixels: $named"
[ "$named" -gt 40 ] || fail "the mask's company control does not name the company from the sharing's register ($named pixels)"
keys_to "$viewer" Escape
wait_gone 'Prohlížení databáze objektu' 20
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

[ "$route" != server ] || quit_second_program
quit_program
echo "PASSED ($route)"
