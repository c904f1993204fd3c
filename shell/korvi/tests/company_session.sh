#!/usr/bin/env bash
# The firms' code book in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server, with three streets and the bank code book written before
# the first start: the company browser opened by clicks from the last command of "Nástroje", the
# business register's address set by its "ARES ..." and found kept, a firm added through its editor (the name typed, the street chosen in the street list by the
# button beside "Ulice", the bank chosen in the bank code book from the bank page and the account
# number typed), seen in the list, its name changed in the editor where its street and bank were
# kept, the firm deleted after its question, the list empty again and the program quit through
# its menu.
#
#   company_session.sh <korvi> <korvi-server> <korvi_seed_company> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert; do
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
type_text "http://127.0.0.1:9"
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

# The name typed into "Název *", the editor confirmed with OK.
click_rel "$editor" ${COMPANY_NAME_X:-216} ${COMPANY_NAME_Y:-64}
type_text "Zahradnictví Šťovík"
step name-typed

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

# "Zavřít" closes the browser.
click_rel "$browser" ${COMPANY_CLOSE_X:-958} ${COMPANY_CLOSE_Y:-420}
wait_gone '^Firmy$' 20
step closed

quit_program
echo "PASSED ($route)"
