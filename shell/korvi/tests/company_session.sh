#!/usr/bin/env bash
# The firms' code book in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server, with three streets and the bank code book written before
# the first start: the company browser opened by clicks from the last command of "Nástroje", the
# business register's address (a stand-in of its search service on this computer) set by its
# "ARES ..." and found kept, a firm added through its editor (a part of its name typed and looked
# up in the business register by "ARES", the company chosen from the answer filling the editor, the
# street chosen in the street list by the button beside "Ulice", the bank chosen in the bank code
# book from the bank page and the account number typed), seen in the list, its name changed in the
# editor where its street and bank were kept, the firm copied, deleted after its question, pasted
# back from the clipboard, deleted again and brought back by Ctrl+Z in the map window, and the
# program quit through its menu.
#
#   company_session.sh <korvi> <korvi-server> <korvi_seed_company> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# Three streets and the bank code book, written before the first start.
prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the streets and banks were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=company
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The business register's search service stands in on this computer (tests/ares_register.py):
# three companies, two of them gardeners; each request's query lands in its log.
ares_pid=""
trap '[ -n "$ares_pid" ] && kill "$ares_pid" 2>/dev/null; cleanup' EXIT
mkdir -p "$root/ares"
python3 "$(cd "$(dirname "$0")" && pwd)/ares_register.py" "$root/ares/port" "$root/ares/requests.txt" \
  >"$root/ares/out.txt" 2>&1 &
ares_pid=$!
for _ in $(seq 100); do
  [ -s "$root/ares/port" ] && break
  sleep 0.1
done
[ -s "$root/ares/port" ] || { cat "$root/ares/out.txt"; fail "the business register's stand-in did not start"; }
ares_address="http://127.0.0.1:$(cat "$root/ares/port")"

start_program
step start

# "Nástroje" and its command "Číselník firem - Firmy ...", below "Sdílené aplikace ..." (the road
# network's submenu comes after it).
click_menu_at 461 31 1.4
step tools-menu
click_at 516 ${COMPANY_MENU_Y:-392}
wait_window '^Firmy$' 30
browser=$win
xdotool windowmove "$browser" 100 100
# Wide enough for the whole toolbar.
xdotool windowsize "$browser" 1000 480
sleep 1
xdotool getwindowgeometry "$browser"
step browser

# "ARES ..." of the toolbar: the business register's address, empty at first, set to an address
# of this computer and found kept when the dialog opens again.
click_rel "$browser" ${COMPANY_ARES_X:-821} ${COMPANY_ARES_Y:--6}
wait_window '^Adresa služby ARES$' 30
ares=$win
xdotool getwindowgeometry "$ares"
step ares-address
# The field's text cursor (14 dark pixels in the column 103 right of the dialog's place) blinks
# and shows as the dialog takes the focus: the empty field is read right of it.
eval "$(xdotool getwindowgeometry --shell "$ares")"
ares_text=$(pixel_count "$last_shot" 196x14+$((X + 104))+$((Y - 5)) 'r < 100 && g < 100 && b < 100')
[ "${ares_text:-0}" -lt 10 ] || fail "the business register's address is not empty at first ($ares_text)"
type_text "$ares_address"
keys_to "$ares" Return
wait_gone '^Adresa služby ARES$' 20
click_rel "$browser" ${COMPANY_ARES_X:-821} ${COMPANY_ARES_Y:--6}
wait_window '^Adresa služby ARES$' 30
ares=$win
sleep 0.5
step ares-address-kept
eval "$(xdotool getwindowgeometry --shell "$ares")"
ares_text=$(pixel_count "$last_shot" 200x14+$((X + 100))+$((Y - 5)) 'r < 100 && g < 100 && b < 100')
echo "address pixels: $ares_text"
[ "${ares_text:-0}" -gt 60 ] || fail "the business register's address was not kept"
keys_to "$ares" Escape
wait_gone '^Adresa služby ARES$' 20

# Insert adds a firm: the editor of a new firm.
keys_to "$browser" Insert
wait_window '^Založení nové firmy$' 30
editor=$win
xdotool getwindowgeometry "$editor"
step editor-new

# A part of the name typed into "Název *" and looked up in the business register by "ARES": its
# answer lists the two gardeners (the search is sent with its Czech letters encoded), and the one
# chosen by a double click fills the editor with its name, company number and address.
click_rel "$editor" ${COMPANY_NAME_X:-216} ${COMPANY_NAME_Y:-64}
type_text "zahradnictví"
step name-typed
click_rel "$editor" ${COMPANY_FIND_X:-40} ${COMPANY_OK_Y:-441}
wait_window '^Firmy vyhledané systémem ARES$' 30
found=$win
xdotool windowmove "$found" 150 150
sleep 1
step ares-found
grep -qx 'obchodni_firma=zahradnictví&max_pocet=50&aktivni=true&czk=utf' "$root/ares/requests.txt" ||
  fail "the business register was not asked for the typed name ($(cat "$root/ares/requests.txt"))"
rows=$(pixel_count "$last_shot" 180x40+$((150 + 12))+$((150 + 28)) 'r < 100 && g < 100 && b < 100')
echo "found rows' letters: $rows"
[ "${rows:-0}" -gt 150 ] || fail "the business register's answer is not listed ($rows)"
# The list is sorted by name in Czech order: "Zahradnictví Šťovík s.r.o." is the first row.
xdotool mousemove $((150 + ${ARES_ROW_X:-100})) $((150 + ${ARES_ROW1_Y:-36})) click --repeat 2 --delay 120 1
wait_gone '^Firmy vyhledané systémem ARES$' 20
sleep 0.5
step ares-chosen
eval "$(xdotool getwindowgeometry --shell "$editor")"
ic_text=$(pixel_count "$last_shot" 80x14+$((X + ${COMPANY_IC_X:-148}))+$((Y + ${COMPANY_IC_Y:-142})) 'r < 100 && g < 100 && b < 100')
echo "company number pixels: $ic_text"
[ "${ic_text:-0}" -gt 30 ] || fail "the chosen company's number is not in the editor"

# The street chosen in the street list by the button beside "Ulice".
click_rel "$editor" ${COMPANY_STREET_X:-504} ${COMPANY_STREET_Y:-36}
wait_window '^Vyhledat vybrané ulice$' 30
streets=$win
xdotool getwindowgeometry "$streets"
step street-list
# "Polní", the third row of the list sorted by name, confirmed with OK.
click_rel "$streets" ${COMPANY_POLNI_X:-326} ${COMPANY_POLNI_Y:-78}
sleep 0.5
click_rel "$streets" ${COMPANY_STREET_OK_X:-512} ${COMPANY_STREET_OK_Y:-420}
wait_gone '^Vyhledat vybrané ulice$' 20
sleep 0.5
step street-picked
eval "$(xdotool getwindowgeometry --shell "$editor")"
# The street's dark letters in the field beside "Ulice".
street_text=$(pixel_count "$last_shot" 100x14+$((X + 368))+$((Y + 30)) 'r < 100 && g < 100 && b < 100')
echo "street pixels: $street_text"
[ "${street_text:-0}" -gt 20 ] || fail "the chosen street is not in the editor's street field"

# The bank page, its button "Číselník bank ...", the bank code book.
keys_to "$editor" ctrl+Tab
sleep 0.5
step bank-page
click_rel "$editor" ${COMPANY_BANK_X:-313} ${COMPANY_BANK_Y:-148}
wait_window '^Číselník bank$' 30
banks=$win
xdotool getwindowgeometry "$banks"
step bank-list
# "Fio banka, a.s.", the third row by code, confirmed with OK: its name and code fill the page
# and the account number, which has the focus, is typed.
click_rel "$banks" ${COMPANY_FIO_X:-131} ${COMPANY_FIO_Y:-78}
sleep 0.5
click_rel "$banks" ${COMPANY_BANK_OK_X:-512} ${COMPANY_BANK_OK_Y:-420}
wait_gone '^Číselník bank$' 20
sleep 0.5
type_text "123456"
step bank-picked
eval "$(xdotool getwindowgeometry --shell "$editor")"
bank_name=$(pixel_count "$last_shot" 200x14+$((X + 110))+$((Y + 30)) 'r < 100 && g < 100 && b < 100')
bank_code=$(pixel_count "$last_shot" 100x14+$((X + 110))+$((Y + 114)) 'r < 100 && g < 100 && b < 100')
echo "bank pixels: name $bank_name, code $bank_code"
[ "${bank_name:-0}" -gt 60 ] || fail "the chosen bank's name is not on the bank page"
[ "${bank_code:-0}" -gt 15 ] || fail "the chosen bank's code is not on the bank page"
click_rel "$editor" ${COMPANY_OK_X:-374} ${COMPANY_OK_Y:-441}
wait_gone '^Založení nové firmy$' 20
sleep 1
step added
# The firm's row, selected, in the list's first row.
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -gt 1000 ] || fail "the added firm is not in the list (blue pixels $row_blue)"
# The name's white letters on the row's blue, to be compared with the renamed firm's.
added_text=$(pixel_count "$last_shot" 300x16+100+153 'r > 150')

# "Úprava firmy": the name lengthened in the editor and confirmed.
click_rel "$browser" ${COMPANY_EDIT_X:-473} ${COMPANY_EDIT_Y:--6}
wait_window '^Oprava údajů firmy$' 30
editor=$win
xdotool getwindowgeometry "$editor"
click_rel "$editor" ${COMPANY_NAME_X:-216} ${COMPANY_NAME_Y:-64}
keys_to "$editor" End
type_text " a syn"
step name-edited
# The street and the bank were kept with the firm.
eval "$(xdotool getwindowgeometry --shell "$editor")"
street_text=$(pixel_count "$last_shot" 100x14+$((X + 368))+$((Y + 30)) 'r < 100 && g < 100 && b < 100')
echo "kept street pixels: $street_text"
[ "${street_text:-0}" -gt 20 ] || fail "the firm's street was not kept"
keys_to "$editor" ctrl+Tab
sleep 0.5
step bank-kept
bank_name=$(pixel_count "$last_shot" 200x14+$((X + 110))+$((Y + 30)) 'r < 100 && g < 100 && b < 100')
echo "kept bank pixels: $bank_name"
[ "${bank_name:-0}" -gt 60 ] || fail "the firm's bank was not kept"
click_rel "$editor" ${COMPANY_OK_X:-374} ${COMPANY_OK_Y:-441}
wait_gone '^Oprava údajů firmy$' 20
sleep 1
step edited
# The longer name in the list: more white letters in the row than before.
edited_text=$(pixel_count "$last_shot" 300x16+100+153 'r > 150')
echo "name pixels: added $added_text, edited $edited_text"
[ "${edited_text:-0}" -gt $((added_text + 30)) ] || fail "the renamed firm's longer name is not in the list"

# "Copy" puts the firm on the clipboard in the register's own format, and "Paste" (grey until then)
# is offered: its caption's letters turn dark.
paste_dark() {
  pixel_count "$last_shot" 36x14+$((100 + ${COMPANY_PASTE_X:-769} - 18))+107 'r < 100 && g < 100 && b < 100'
}
[ "$(paste_dark)" -lt 10 ] || fail "\"Paste\" is offered before anything was copied"
click_rel "$browser" ${COMPANY_COPY_X:-726} ${COMPANY_EDIT_Y:--6}
sleep 1
step copied
echo "paste caption pixels: $(paste_dark)"
[ "$(paste_dark)" -ge 10 ] || fail "\"Paste\" is not offered after \"Copy\""

# Delete asks first; "Ano" deletes the firm.
keys_to "$browser" Delete
wait_window '^Potvrzení$' 30
question=$win
xdotool getwindowgeometry "$question"
step delete-question
click_rel "$question" ${COMPANY_YES_X:-192} ${COMPANY_YES_Y:-75}
wait_gone '^Potvrzení$' 20
sleep 1
step deleted
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -lt 100 ] || fail "the deleted firm is still in the list (blue pixels $row_blue)"

# "Paste" writes the copied firm back after its question ("Ano"): the list shows it again.
click_rel "$browser" ${COMPANY_PASTE_X:-769} ${COMPANY_EDIT_Y:--6}
wait_window 'Potvrzení$' 30
question=$win
step paste-question
keys_to "$question" Return
wait_gone 'Potvrzení$' 20
sleep 1
step pasted
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -gt 1000 ] || fail "the pasted firm is not in the list (blue pixels $row_blue)"
pasted_text=$(pixel_count "$last_shot" 300x16+100+153 'r > 150')
echo "name pixels: edited $edited_text, pasted $pasted_text"
[ "${pasted_text:-0}" -gt $((edited_text - 20)) ] || fail "the pasted firm has not the copied firm's name"

# Deleted once more, and the browser closed.
keys_to "$browser" Delete
wait_window '^Potvrzení$' 30
click_rel "$win" ${COMPANY_YES_X:-192} ${COMPANY_YES_Y:-75}
wait_gone '^Potvrzení$' 20
sleep 1
step deleted-again
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -lt 100 ] || fail "the firm deleted again is still in the list (blue pixels $row_blue)"

# "Zavřít" closes the browser.
click_rel "$browser" ${COMPANY_CLOSE_X:-958} ${COMPANY_CLOSE_Y:-420}
wait_gone '^Firmy$' 20
step closed

# Ctrl+Z in the map window takes the deletion back (the browser's changes are steps of the change
# archive): the browser opened again lists the firm.
keys_to "$main" ctrl+z
if try_window 'otvrzení$' 5; then
  step undo-question
  keys_to "$win" Return
fi
sleep 2
step undone
click_menu_at 461 31 1.4
click_at 516 ${COMPANY_MENU_Y:-392}
wait_window '^Firmy$' 30
browser=$win
xdotool windowmove "$browser" 100 100
xdotool windowsize "$browser" 1000 480
sleep 1
step browser-after-undo
row_blue=$(pixel_count "$last_shot" 300x12+104+155 'b > 150 && r < 100')
[ "${row_blue:-0}" -gt 1000 ] || fail "the undone deletion did not bring the firm back (blue pixels $row_blue)"
click_rel "$browser" ${COMPANY_CLOSE_X:-958} ${COMPANY_CLOSE_Y:-420}
wait_gone '^Firmy$' 20
step closed-again

quit_program
echo "PASSED ($route)"
