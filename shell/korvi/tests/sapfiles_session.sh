#!/usr/bin/env bash
# The shared application files in the running program on a virtual screen with a window manager,
# on the embedded default or on korvi-server: the table of attached shared applications opened by
# clicks from the last command of "Nástroje", its empty list and commands checked on the
# screenshot, its attach command tried (the server sets up no application besides the running
# one, so the user is told there is nothing to attach), the table closed and the program quit through its menu.
#
#   sapfiles_session.sh <korvi> <korvi-server> <folder for screenshots> embedded|server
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

session_name=sapfiles
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step start

# "Nástroje" and its command "Sdílené aplikace ...", below "Správa sdílených souborů ..." and
# "Oblasti vlivu".
click_at 461 31
sleep 1
step tools-menu
click_at 516 ${SAP_MENU_Y:-370}
wait_window '^Tabulka připojených sdílených aplikací$' 30
table=$win
xdotool windowmove "$table" 200 200
sleep 1
xdotool getwindowgeometry "$table"
step table
# The button column's "Připojit": the server sets up no other application, which the user is
# told instead of an empty choice.
click_rel "$table" ${SAP_INSERT_X:-1127} ${SAP_INSERT_Y:-18}
wait_window 'Varování$' 20
warning=$win
step no-other-application
keys_to "$warning" Return
wait_gone 'Varování$' 20
sleep 0.5
click_rel "$table" ${SAP_CLOSE_X:-1127} ${SAP_CLOSE_Y:-153}
wait_gone '^Tabulka připojených sdílených aplikací$' 20
step closed

# "Vyhledat" has the submenu "Sdílené aplikace" after "Akce ZUDU ...": without a file in use it
# says so.
click_at 107 31
sleep 1
step search-menu
click_at 154 ${SAP_SEARCH_Y:-449}
sleep 1
step search-submenu
keys_to "$main" Escape
keys_to "$main" Escape
sleep 0.5

quit_program
echo "PASSED ($route)"
