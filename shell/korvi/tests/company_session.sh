#!/usr/bin/env bash
# The firms' code book in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: the company browser opened by clicks from the last command
# of "Nástroje", a firm added through its editor (the name typed), seen in the list, its name
# changed in the editor, the firm deleted after its question, the list empty again and the program
# quit through its menu.
#
#   company_session.sh <korvi> <korvi-server> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=company
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step start

# "Nástroje" and its command "Číselník firem - Firmy ...", below "Sdílené aplikace ..." (the road
# network's submenu comes after it).
click_at 461 31
sleep 1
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
