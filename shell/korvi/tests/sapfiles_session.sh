#!/usr/bin/env bash
# The shared application files in the running program on a virtual screen with a window manager,
# on the embedded default or on korvi-server. Before the first start: the application record
# names another application of the server ("ZELEN", "Zeleň města", database ZELDATA), whose
# database holds a drawing protected by a password (a grid of lines on two levels); that
# application's sharing library (a file the tests build) is installed in the configured folder
# with its line in the installation's list. Then by clicks: the table of attached shared
# applications opened from "Nástroje", "Připojit" offers the other application, its drawing is
# chosen with its password; "Testovat" asks the library for its version, shown in a message box;
# the table closed, the map at a town's scale shows the drawing, a line of it is identified on the
# page of shared application files (its name in the status line is the library's) and its
# "Databáze" hands the object to the library; "Vyhledat \
# Sdílené aplikace" offers the file with what the library answers (its searches, and of the
# drawing's two levels only the odd one the library allows), whose command shows the line the
# library chooses, and its first search the line whose stored row the library answers; the program
# quit through its menu.
#
#   sapfiles_session.sh <korvi> <korvi-server> <korvi_seed_reference> <korvi_seed_app_record>
#                       <sharing library> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
seed_record=${4:?record tool}
share_library=${5:?sharing library}
artifacts=${6:?folder for screenshots}
route=${7:-embedded}

for tool in Xvfb openbox xdotool import convert sha256sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

app_record=$("$seed_record" ZELEN ZELDATA "Zeleň města") || { echo "the application record was not written"; exit 1; }
# korvi-server's settings take the record and name its databases, the other application's too.
server_application="$app_record
[databases]
DATA=data
NASTAVENI=nastaveni
ZELDATA=zeldata
"
prepare_data() {
  # The other application's drawing, written as the seed writes a drawing, then moved into the
  # other application's database folder.
  local scratch="$root/seed-zelen"
  mkdir -p "$scratch/data/data" && chmod 700 "$scratch" "$scratch/data" "$scratch/data/data"
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" KORVI_SEED_SHARE_ROW="$root/share-row.bin" "$seed" "$scratch" Podklad heslo7 ||
    fail "the other application's drawing was not written"
  mkdir -p "$1/data/zeldata" && chmod 700 "$1/data/zeldata"
  mv "$scratch"/data/data/* "$1/data/zeldata/" || fail "the drawing was not moved"
  if [ "$route" = server ]; then
    # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
    # engine names the same files .nx1.
    for f in "$1"/data/zeldata/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
    mkdir -p "$1/data/data" "$1/data/nastaveni" && chmod 700 "$1/data/data" "$1/data/nastaveni"
  else
    printf '%s' "$app_record" >"$1/korvi-app.ini" && chmod 600 "$1/korvi-app.ini"
  fi
}

session_name=sapfiles
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The other application's library in the connection's folder of sharing libraries, written down
# in the installation's list beside the program with its digest.
mkdir -p "$root/ShareDll" && chmod 700 "$root/ShareDll"
cp "$share_library" "$root/ShareDll/ZELENShare.dll" && chmod 600 "$root/ShareDll/ZELENShare.dll"
grep -q '^share-dll-path=' "$root/bin/korvi.asc" || printf 'share-dll-path=../ShareDll/\n' >>"$root/bin/korvi.asc"
printf 'ZELENShare.dll %s\n' "$(sha256sum "$root/ShareDll/ZELENShare.dll" | cut -d' ' -f1)" >"$root/bin/share-dlls.lst"
chmod 600 "$root/bin/share-dlls.lst"

# Grey line pixels of the map window's left part, darker than its background: the grid's lines.
dark_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 190 && g < 190 && b < 190'
}

# The test library notes what it is asked in this file.
export KORVI_SHARE_STUB_LOG="$root/library-calls.txt"
export KORVI_SHARE_STUB_ROW="$root/share-row.bin"
start_program
zoom_to_town_scale
step start
before=$(dark_pixels)
echo "dark pixels before: $before"

# "Nástroje" and its command "Sdílené aplikace ...", below "Správa sdílených souborů ..." and
# "Oblasti vlivu".
click_menu_at 461 31 1.4
step tools-menu
click_at 516 ${SAP_MENU_Y:-370}
wait_window '^Tabulka připojených sdílených aplikací$' 30
table=$win
xdotool windowmove "$table" 200 200
sleep 1
step table
# The button column's "Připojit": the other application of the server is offered.
click_rel "$table" ${SAP_INSERT_X:-1127} ${SAP_INSERT_Y:-18}
wait_window '^Připojit sdílenou aplikaci$' 20
step choose-application
keys_to "$win" Return
wait_gone '^Připojit sdílenou aplikaci$' 20
# The table choice of the other application's database alone: its drawing is the row below the
# database, and stepping onto it asks for its password.
wait_window '^Výběr tabulky$' 30
choice=$win
xdotool windowmove "$choice" 600 200
sleep 1
keys_to "$choice" Down
wait_window '^Tabulka Podklad$' 20
step password
type_text heslo7
keys_to "$win" Return
wait_gone '^Tabulka Podklad$' 20
sleep 0.5
step table-chosen
click_rel "$choice" ${SAP_TABLE_OK_X:-281} ${SAP_TABLE_OK_Y:-350}
wait_gone '^Výběr tabulky$' 20
sleep 1
step attached
# The attached file's row selected and "Testovat": the library answers with its version.
click_rel "$table" 400 ${SAP_ROW_Y:-40}
sleep 0.5
click_rel "$table" ${SAP_TEST_X:-1127} ${SAP_TEST_Y:-126}
wait_window 'Informace$' 20
answer=$win
step library-answers
keys_to "$answer" Return
wait_gone 'Informace$' 20
sleep 0.5
click_rel "$table" ${SAP_CLOSE_X:-1127} ${SAP_CLOSE_Y:-153}
wait_gone '^Tabulka připojených sdílených aplikací$' 20
sleep 2
keys_to "$main" ctrl+r
sleep 3
step drawn
after=$(dark_pixels)
echo "dark pixels after: $after"
[ "$before" -lt 200 ] || fail "the map shows dark lines before the file is attached ($before)"
[ "$after" -gt $((before + 500)) ] || fail "the attached file is not drawn ($after dark pixels)"

# The identification mode (Ctrl+I) and a click on the grid's line through the view's middle: the
# object of the other application's file is identified on its page, with the application's title.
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
[ "$lit" -gt 100 ] || fail "the identified line of the other application's file is not highlighted ($lit pixels)"
# The page's "Databáze": the owner's library is asked to show the object's record, with the file,
# its password and the object's number.
click_at ${SAP_DB_X:-493} ${SAP_DB_Y:-351}
sleep 1
grep -qx 'DbShow Podklad heslo7 625' "$KORVI_SHARE_STUB_LOG" ||
  { cat "$KORVI_SHARE_STUB_LOG"; fail "the library was not asked to show the identified object's record"; }
echo "the library was asked:"
cat "$KORVI_SHARE_STUB_LOG"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
sleep 0.5

# "Vyhledat" and its submenu "Sdílené aplikace" after "Akce ZUDU ...": the attached file, and in
# its submenu the library's answers.
click_menu_at 107 31 1.4
step search-menu
click_at 154 ${SAP_SEARCH_Y:-449}
sleep 1
step search-submenu
xdotool mousemove ${SAP_FILE_ITEM_X:-420} ${SAP_FILE_ITEM_Y:-449}
sleep 0.3
xdotool mousemove $((${SAP_FILE_ITEM_X:-420} + 10)) ${SAP_FILE_ITEM_Y:-449}
sleep 1.5
step file-submenu
# The level's command asks the library to choose an object of the level: the view goes to the
# line it names (the whole north-south line of the grid), drawn in the found objects' blue.
lit_before=$(pixel_count "$last_shot" 900x650+20+160 'b > 200 && r < 60 && g < 60')
click_at ${SAP_LEVEL_ITEM_X:-551} ${SAP_LEVEL_ITEM_Y:-521}
sleep 2
step library-choice
lit=$(pixel_count "$last_shot" 900x650+20+160 'b > 200 && r < 60 && g < 60')
echo "blue pixels of the library's choice: $lit (before $lit_before)"
[ "$lit" -gt $((lit_before + 100)) ] || fail "the object the library chose is not shown ($lit pixels)"

# The file's first search ("Strom podle čísla"): the library answers the stored row of the grid's
# west-east line through the first view's middle, and the view goes to that line, drawn across the
# map in the found objects' blue where the north-south line's view had none.
click_menu_at 107 31 1.4
click_at 154 ${SAP_SEARCH_Y:-449}
sleep 1
xdotool mousemove ${SAP_FILE_ITEM_X:-420} ${SAP_FILE_ITEM_Y:-449}
sleep 0.3
xdotool mousemove $((${SAP_FILE_ITEM_X:-420} + 10)) ${SAP_FILE_ITEM_Y:-449}
sleep 1.5
step search-entries
west=$(pixel_count "$last_shot" 400x200+100+455 'b > 200 && r < 60 && g < 60')
click_at ${SAP_SEARCH_ITEM_X:-571} ${SAP_SEARCH_ITEM_Y:-474}
sleep 2
step library-search
grep -qx 'Localize Podklad 0 65536' "$KORVI_SHARE_STUB_LOG" ||
  { cat "$KORVI_SHARE_STUB_LOG"; fail "the library was not asked for the file's first search"; }
found=$(pixel_count "$last_shot" 400x200+100+455 'b > 200 && r < 60 && g < 60')
echo "blue pixels west of the middle after the search: $found (before $west)"
[ "$found" -gt $((west + 300)) ] || fail "the object the library's search found is not shown ($found pixels)"

quit_program
echo "PASSED ($route)"
