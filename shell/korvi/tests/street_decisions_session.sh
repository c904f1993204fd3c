#!/usr/bin/env bash
# The decisions of the street network's laps in the running program on a virtual screen with a
# window manager, on the embedded default or on korvi-server, over the grid of streets that the
# street layer's seed writes: a decision and a final approval entered into their code books
# ("Seznamy" > "Uliční síť" > "Rozhodnutí ..." and "Kolaudace ..."), a lap identified on the map,
# its record opened from the identification page and both added to its lists ("Rozhodnutí" >
# "Přidat", chosen from the code books), the lap's record shown again with them kept; then the program started again with
# an application record without the modules of street editing (28) and documents (3), where the
# identification page of the same lap offers its record only to be viewed, with no document
# commands, and the code book opens without its changing commands; last, with every module again
# but the right to edit the laps' records ("Tools\Stn\EditStreetLap") taken from the group
# "Správci" of the logged-in administrator, the page offers the record to be viewed and the
# documents' commands, but not "Editace databáze", and the code book no adding. On the embedded
# default the administrator takes the right in "Systém" > "Administrace systému" ("Nastavení
# práv", the right's holder "Správci", "Odebrat"); korvi-server's accounts are not administered
# from the program (the menu has no administration there), so the seed writes its account store
# as that page writes a group's set, with the server stopped.
#
#   street_decisions_session.sh <korvi> <korvi-server> <korvi_seed_street_layer> <folder for screenshots> embedded|server <korvi_seed_rights>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}
seed_rights=${6:?rights seed tool}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the street network was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=street_decisions
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The dark pixels (text) of a crop of the last screenshot.
dark_pixels() { pixel_count "$last_shot" "$1" 'r < 100 && g < 100 && b < 100'; }

# "Seznamy" > "Uliční síť" (clicked at the height Y of the screen, which differs with the
# application's layers and modules) and in it the N-th entry ("Rozhodnutí ..." is the fifth,
# after the streets, laps, crossings and documents; without the Documents module the documents'
# entry is hidden and it is the fourth).
open_stn_list() {
  click_at 394 31
  sleep 0.7
  step "stn-lists-$3"
  click_at 416 "$1"
  sleep 0.7
  local i
  for i in $(seq "$2"); do xdotool key --clearmodifiers Down; done
  sleep 0.3
  step "stn-list-$3"
  xdotool key --clearmodifiers Return
}

# The identification mode (Ctrl+I) and a click on the top lap line between its crossings (as the
# street layer's session finds it at the town's scale three steps out): the lap on the page.
identify_lap() {
  keys_to "$main" ctrl+i
  sleep 1
  click_at 200 263
  wait_window '^Informace k identifikaci$' 20
  ident=$win
  xdotool windowmove "$ident" 300 400
  xdotool windowsize "$ident" 900 400
  sleep 1.5
  click_at 200 263
  sleep 2
  step "identified-$1"
  cp "$last_shot" "$artifacts/$route-identified-$1.png"
}
# The page's toolbar from right of "Prohlížení databáze" to the toolbar's end: "Editace databáze"
# and the documents' commands, where they are shown.
toolbar_tail() {
  eval "$(xdotool getwindowgeometry --shell "$ident")"
  dark_pixels 420x14+$((X + 530))+$((Y + 44))
}
# "Editace databáze" alone (where it stands right of "Prohlížení databáze"; without it the
# documents' commands, disabled and so grey, move into its place).
toolbar_edit() {
  eval "$(xdotool getwindowgeometry --shell "$ident")"
  dark_pixels 110x14+$((X + 530))+$((Y + 44))
}
# "Prohlížení databáze" itself.
toolbar_show() {
  eval "$(xdotool getwindowgeometry --shell "$ident")"
  dark_pixels 110x14+$((X + 410))+$((Y + 44))
}

zoom_out_three() {
  zoom_to_town_scale
  for _ in 1 2 3; do
    xdotool key --clearmodifiers ctrl+minus
    sleep 1.5
  done
  xdotool mousemove 300 900
  sleep 2
}

start_program
zoom_out_three
step drawn

# The code book of decisions: empty at first; "Přidání záznamu" (Insert) opens the certificate
# dialog for a new decision, its reference number typed and confirmed by Enter (OK), and the list
# shows it.
open_stn_list 324 5 decrees
wait_window '^Číselník rozhodnutí$' 30
book=$win
xdotool windowmove "$book" 100 100
xdotool windowsize "$book" 900 400
sleep 1
step decree-book-empty
eval "$(xdotool getwindowgeometry --shell "$book")"
echo "code book at $X,$Y ${WIDTH}x$HEIGHT"
# The list's first row: its text, or the blue of the focused row.
book_rows() { pixel_count "$last_shot" 700x16+$((X + 10))+$((Y + 34)) 'r < 100'; }
rows_empty=$(book_rows)
keys_to "$book" Insert
wait_window '^Založení nového rozhodnutí$' 20
cer=$win
sleep 1
step certificate-new
cp "$last_shot" "$artifacts/$route-certificate-new.png"
eval "$(xdotool getwindowgeometry --shell "$cer")"
echo "certificate dialog at $X,$Y ${WIDTH}x$HEIGHT"
# "Číslo jednací" and "Popis listiny" (the date is today's already).
click_rel "$cer" 251 35
type_text "OD 12/2026"
click_rel "$cer" 251 148
type_text "Zarazeni do kategorie"
sleep 0.5
step certificate-typed
keys_to "$cer" Return
wait_gone '^Založení nového rozhodnutí$' 20
sleep 1.5
step decree-book-one
cp "$last_shot" "$artifacts/$route-decree-book.png"
eval "$(xdotool getwindowgeometry --shell "$book")"
rows_one=$(book_rows)
echo "code book rows: $rows_empty dark pixels empty, $rows_one with the new decision"
[ "$rows_empty" -lt 5 ] || fail "the code book of decisions is not empty at first ($rows_empty)"
[ "$rows_one" -gt 40 ] || fail "the new decision is not listed in its code book ($rows_one)"
close_by_keys "$book" '^Číselník rozhodnutí$' Escape
# The code book of final approvals (the sixth entry) the same way.
open_stn_list 324 6 approvals
wait_window '^Číselník kolaudací$' 30
book=$win
xdotool windowmove "$book" 100 100
xdotool windowsize "$book" 900 400
sleep 1
keys_to "$book" Insert
wait_window '^Založení nové kolaudace$' 20
cer=$win
sleep 1
click_rel "$cer" 251 35
type_text "KOL 3/2026"
keys_to "$cer" Return
wait_gone '^Založení nové kolaudace$' 20
sleep 1.5
step approval-book-one
eval "$(xdotool getwindowgeometry --shell "$book")"
[ "$(book_rows)" -gt 40 ] || fail "the new final approval is not listed in its code book"
close_by_keys "$book" '^Číselník kolaudací$' Escape

# The lap's record from its identification page ("Editace databáze"), its sheet "Rozhodnutí" (the
# certificates' table is there now).
identify_lap full
tail_full=$(toolbar_tail)
show_full=$(toolbar_show)
edit_full=$(toolbar_edit)
echo "identification page's toolbar: $show_full pixels of \"Prohlížení databáze\", $tail_full right of it"
click_rel "$ident" 578 51
wait_window '^Úseky uliční sítě$' 20
lapdlg=$win
sleep 1
step lap-record
eval "$(xdotool getwindowgeometry --shell "$lapdlg")"
echo "lap record at $X,$Y ${WIDTH}x$HEIGHT"
keys_to "$lapdlg" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1.5
step lap-decisions-empty
cp "$last_shot" "$artifacts/$route-lap-decisions-empty.png"
# The category list's rows (below its header), empty here.
category_rows() {
  eval "$(xdotool getwindowgeometry --shell "$lapdlg")"
  pixel_count "$last_shot" 480x44+$((X + 38))+$((Y + 156)) 'r < 100'
}
rows_before=$(category_rows)
[ "$rows_before" -lt 5 ] || fail "the lap has a decision before one is added ($rows_before)"
# "Přidat" of the category list: the code book for choosing, the decision focused in it, Enter.
click_rel "$lapdlg" 132 118
wait_window '^Číselník rozhodnutí$' 30
chooser=$win
sleep 1
step decree-chooser
cp "$last_shot" "$artifacts/$route-decree-chooser.png"
keys_to "$chooser" Return
wait_gone '^Číselník rozhodnutí$' 20
sleep 1
step decree-added
cp "$last_shot" "$artifacts/$route-decree-added.png"
rows_added=$(category_rows)
echo "category list: $rows_added pixels of its rows with the decision added"
[ "$rows_added" -gt 40 ] || fail "the chosen decision is not in the lap's category list ($rows_added)"
# "Přidat" of the final approvals' list likewise.
approval_rows() {
  eval "$(xdotool getwindowgeometry --shell "$lapdlg")"
  pixel_count "$last_shot" 480x28+$((X + 38))+$((Y + 327)) 'r < 100'
}
click_rel "$lapdlg" 129 278
wait_window '^Číselník kolaudací$' 30
chooser=$win
sleep 1
keys_to "$chooser" Return
wait_gone '^Číselník kolaudací$' 20
sleep 1
step approval-added
n=$(approval_rows)
echo "approvals' list: $n pixels of its rows with the final approval added"
[ "$n" -gt 40 ] || fail "the chosen final approval is not in the lap's list ($n)"
# "OK" writes the lists with the lap.
click_rel "$lapdlg" 421 417
wait_gone '^Úseky uliční sítě$' 20
sleep 1
# The record shown ("Prohlížení databáze"): the sheet "Rozhodnutí" lists the decision, read
# back from the lap's decrees.
click_rel "$ident" 462 51
wait_window '^Úseky uliční sítě$' 20
lapdlg=$win
sleep 1
keys_to "$lapdlg" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1.5
step lap-decisions-kept
cp "$last_shot" "$artifacts/$route-lap-decisions-kept.png"
rows_kept=$(category_rows)
echo "category list shown again: $rows_kept pixels of its rows"
[ "$rows_kept" -gt 40 ] || fail "the lap's decision was not kept ($rows_kept)"
[ "$(approval_rows)" -gt 40 ] || fail "the lap's final approval was not kept"
keys_to "$lapdlg" Escape
wait_gone '^Úseky uliční sítě$' 20
quit_program

# The application record without the modules of street editing ("StnEdit", 28) and documents
# ("Documents", 3): the embedded default reads it from its data folder; korvi-server is started
# again with it in its settings, over the same data.
app_record="[application]
modules=Archive,DbHistory,Locks,ReportGrf,FastReport,AutoCreate,ImportDgn,ExportShp,ExportDGN,Themes,LabelThemes,SQLQuery,Codebook,Template
layers=GRF,MSH,RAS,STN
grf-database=DATA
cfg-database=NASTAVENI
database.Codebook=NASTAVENI
database.Template=NASTAVENI
working-area=
"
stop_server() {
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=""
}
start_server_again() {
  : >"$root/srv/out.txt"
  "$server_program" --data "$root/srv/data" --settings "$root/srv/server.ini" --app KORVI --app-store "$root/srv/store" \
    >"$root/srv/out.txt" 2>"$root/srv/err.txt" &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q '^DATA ' "$root/srv/out.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^DATA ' "$root/srv/out.txt" || { cat "$root/srv/err.txt"; fail "korvi-server did not start again"; }
}
if [ "$route" = server ]; then
  stop_server
  # The settings with the record of every module, for the last start.
  cp -p "$root/srv/server.ini" "$root/srv/server-full.ini" || fail "the server's settings were not kept"
  # (The server names its databases DATA and NASTAVENI by itself.)
  printf '%s' "$app_record" >>"$root/srv/server.ini"
  start_server_again
else
  printf '%s' "$app_record" >"$data_home/korvi-app.ini" && chmod 600 "$data_home/korvi-app.ini"
fi
start_program
# The map window opens at the view it was left at.
xdotool mousemove 300 900
sleep 2
step drawn-again
identify_lap reduced
tail_reduced=$(toolbar_tail)
show_reduced=$(toolbar_show)
echo "identification page's toolbar without modules 28 and 3: $show_reduced pixels of \"Prohlížení databáze\", $tail_reduced right of it"
[ "$show_full" -gt 40 ] && [ "$show_reduced" -gt 40 ] || fail "\"Prohlížení databáze\" is not on the page ($show_full, $show_reduced)"
[ "$tail_full" -gt 100 ] || fail "\"Editace databáze\" and the documents' commands are not on the page with every module ($tail_full)"
[ "$tail_reduced" -lt 5 ] || fail "the page offers editing or documents without modules 28 and 3 ($tail_reduced)"
# The record from the page opens to be viewed only: its "Rozhodnutí" lists the decision, and its
# "Přidat" is disabled.
click_rel "$ident" 462 51
wait_window '^Úseky uliční sítě$' 20
lapdlg=$win
sleep 1
keys_to "$lapdlg" ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1.5
step lap-decisions-reduced
rows_reduced=$(category_rows)
[ "$rows_reduced" -gt 40 ] || fail "the lap's decision is not listed without module 28 ($rows_reduced)"
keys_to "$lapdlg" Escape
wait_gone '^Úseky uliční sítě$' 20
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
# The code book without module 28: listed, but "Přidání záznamu" (Insert) opens nothing.
open_stn_list 280 4 decrees-reduced
wait_window '^Číselník rozhodnutí$' 30
book=$win
xdotool windowmove "$book" 100 100
xdotool windowsize "$book" 900 400
sleep 1
step decree-book-reduced
cp "$last_shot" "$artifacts/$route-decree-book-reduced.png"
eval "$(xdotool getwindowgeometry --shell "$book")"
[ "$(book_rows)" -gt 40 ] || fail "the code book does not list the decision without module 28"
keys_to "$book" Insert
sleep 1.5
try_window '^Založení nového rozhodnutí$' 2 && fail "a decision can be added without module 28"
close_by_keys "$book" '^Číselník rozhodnutí$' Escape
quit_program

# Every module again, but the group "Správci" (the logged-in administrator's only group; his own
# set grants nothing) without the right to edit the laps' records.
if [ "$route" = server ]; then
  # korvi-server's account store (its --app-store folder), written while the server is stopped.
  stop_server
  cp -p "$root/srv/server-full.ini" "$root/srv/server.ini" || fail "the server's settings were not put back"
  store="$root/srv/store"
  [ -d "$store/ucty" ] || fail "the account store is not at $store"
  "$seed_rights" "$store" "Správci" 'Tools\Stn\EditStreetLap' >"$root/rights.txt" 2>&1 ||
    { cat "$root/rights.txt"; fail "the right was not taken from the group"; }
  echo "the group's set: $(cat "$root/rights.txt")"
  start_server_again
  start_program
  xdotool mousemove 300 900
  sleep 2
  step drawn-without-right
else
  rm -f "$data_home/korvi-app.ini"
  start_program
  xdotool mousemove 300 900
  sleep 2
  step drawn-all-modules
  # "Systém" > "Administrace systému", its page "Nastavení práv" (the third): in the tree of
  # rights "Nástroje" opened, "Uliční síť" and in it "Editovat záznamy uličních úseků" (the second
  # "Editovat z..." there) found by typing; its holders list "Správci", who is picked and removed.
  keys_to "$main" alt+s Return
  wait_window '^Administrace systému$' 30
  admin=$win
  xdotool windowmove "$admin" 50 60
  xdotool windowsize "$admin" 1200 800
  sleep 1
  keys_to "$admin" ctrl+Tab ctrl+Tab
  sleep 1
  click_rel "$admin" 87 136
  sleep 0.8
  xdotool key --clearmodifiers Right
  sleep 0.8
  type_text "Uli"
  sleep 1.5
  xdotool key --clearmodifiers Right
  sleep 0.8
  type_text "Editovat z"
  sleep 1.5
  xdotool key --clearmodifiers Down
  sleep 1.5
  step right-holders
  cp "$last_shot" "$artifacts/$route-right-holders.png"
  # The holders' first row: "Správci" in dark text.
  holders() {
    eval "$(xdotool getwindowgeometry --shell "$admin")"
    pixel_count "$last_shot" 300x14+$((X + 520))+$((Y + 78)) 'r < 100 && g < 100 && b < 100'
  }
  before=$(holders)
  click_rel "$admin" 645 85
  sleep 1
  click_rel "$admin" 726 720
  wait_window 'potvrzení$' 20
  step remove-confirm
  keys_to "$win" Return
  sleep 1.5
  step right-removed
  cp "$last_shot" "$artifacts/$route-right-removed.png"
  after=$(holders)
  echo "holders of the right: $before dark pixels before, $after after \"Odebrat\""
  [ "$before" -gt 40 ] || fail "the administration does not show \"Správci\" holding the right to edit the laps ($before)"
  [ "$after" -lt 5 ] || fail "\"Správci\" still hold the right after \"Odebrat\" ($after)"
  close_by_keys "$admin" '^Administrace systému$' Escape
  sleep 1.5
fi
identify_lap no-right
show_noright=$(toolbar_show)
edit_noright=$(toolbar_edit)
tail_noright=$(toolbar_tail)
echo "identification page's toolbar without the right: $show_noright pixels of \"Prohlížení databáze\", $edit_noright of \"Editace databáze\" ($edit_full with the right), $tail_noright right of \"Prohlížení databáze\""
[ "$edit_full" -gt 40 ] || fail "\"Editace databáze\" is not on the page with the right ($edit_full)"
[ "$show_noright" -gt 40 ] || fail "\"Prohlížení databáze\" is not on the page without the right to edit ($show_noright)"
[ "$edit_noright" -lt 5 ] || fail "the page offers \"Editace databáze\" without the right to edit ($edit_noright)"
# The documents' commands (module 3 and their own rights) are still there, grey: the page is not
# merely cut short.
grey_noright=$(pixel_count "$last_shot" 420x14+$((X + 530))+$((Y + 44)) 'r > 120 && r < 200 && g > 120 && g < 200 && b > 120 && b < 200')
echo "grey pixels of the documents' commands: $grey_noright"
[ "$grey_noright" -gt 40 ] || fail "the documents' commands are not on the page without the right to edit ($grey_noright)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
# The code book with module 28 but without the right: listed, "Přidání záznamu" opens nothing.
open_stn_list 324 5 decrees-no-right
wait_window '^Číselník rozhodnutí$' 30
book=$win
xdotool windowmove "$book" 100 100
xdotool windowsize "$book" 900 400
sleep 1
step decree-book-no-right
cp "$last_shot" "$artifacts/$route-decree-book-no-right.png"
eval "$(xdotool getwindowgeometry --shell "$book")"
[ "$(book_rows)" -gt 40 ] || fail "the code book does not list the decision without the right to edit"
keys_to "$book" Insert
sleep 1.5
try_window '^Založení nového rozhodnutí$' 2 && fail "a decision can be added without the right to edit the laps"
close_by_keys "$book" '^Číselník rozhodnutí$' Escape
quit_program
echo "PASSED ($route)"
