# What the sessions of the operating and capital events share, sourced once the caller has set
# session_name: the arguments (<korvi> <korvi-server> <korvi_seed_wce> <folder for screenshots>
# embedded|server), the seeded code books, the program started and logged in, and from "Seznamy" >
# "Provozní a kapitálové události" a firm added to "Firmy PKU ..." and its price of the trees'
# "Řez stromu" to "Ceny PKU ...", the price list left open as $prices with its row checked.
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

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the operations were not written"
  chmod 700 "$1/data/nastaveni"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/nastaveni/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

start_program
step start
# "Seznamy" and its last entry, the events' submenu.
click_menu_at 394 31 1.4
step lists-menu
# The events' submenu (before "Uliční síť") and in it the first entry, "Firmy PKU ...".
click_at 416 302
sleep 0.7
step events-menu
xdotool key --clearmodifiers Down Return
wait_window '^Seznam firem pro provozní a kapitálové události$' 30
firms=$win
xdotool windowmove "$firms" 100 100
xdotool windowsize "$firms" 1000 480
sleep 1
step firm-list
# Insert: the editor of a new firm with its proposed number, the name field focused.
keys_to "$firms" Insert
wait_window '^Záznam firmy pro provozní a kapitálové události$' 30
editor=$win
xdotool windowmove "$editor" 200 120
sleep 1
step firm-editor
type_text "Zahradnictví Lípa s.r.o."
step firm-typed
# Return confirms (OK is the default button): the firm stands in the list's first row.
keys_to "$editor" Return
wait_gone '^Záznam firmy pro provozní a kapitálové události$' 20
sleep 1
step firm-added
# The text pixels of a strip of a list (WxH+X+Y): dark ones on the list's white, or light ones
# where the strip lies in the selected row, whose blue would otherwise count as text.
row_text() {
  local size=${1%%+*}
  local w=${size%x*} h=${size#*x} blue
  blue=$(pixel_count "$last_shot" "$1" 'b > 150 && r < 120')
  if [ "$blue" -gt $((w * h / 3)) ]; then
    pixel_count "$last_shot" "$1" 'r > 200 && g > 200 && b > 200'
  else
    pixel_count "$last_shot" "$1" 'r < 150 && g < 150 && b < 150'
  fi
}
eval "$(xdotool getwindowgeometry --shell "$firms")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "firm row pixels: $n"
[ "$n" -gt 60 ] || fail "the added firm is not in the list ($n pixels)"
close_by_keys "$firms" '^Seznam firem pro provozní a kapitálové události$' Escape
step firms-closed

# "Ceny PKU ...", the second entry of the events' submenu: the price list, empty.
click_menu_at 394 31 1.1
click_at 416 302
sleep 0.7
xdotool key --clearmodifiers Down Down Return
wait_window '^Seznam cen pro provozní a kapitálové události$' 30
prices=$win
xdotool windowmove "$prices" 100 100
xdotool windowsize "$prices" 1000 480
sleep 1
step price-list
keys_to "$prices" Insert
wait_window '^Záznam ceny pro provozní a kapitálové události$' 30
editor=$win
xdotool windowmove "$editor" 300 120
sleep 1
step price-editor
# The firm's button "...": the choice of the active firms, the new firm in its first row; Return
# chooses it.
click_in "$editor" 408 85
wait_window '^Volba firmy PKU$' 30
choice=$win
sleep 1
step firm-choice
keys_to "$choice" Return
wait_gone '^Volba firmy PKU$' 20
sleep 0.5
step firm-chosen
# The level: its list opened and "30 - ..." typed ahead.
click_in "$editor" 259 205
sleep 0.7
xdotool type --delay 150 "30"
xdotool key Return
sleep 0.7
step level-chosen
# The operation's tree opened by its button.
click_in "$editor" 421 231
sleep 1
step operations
# "Řez stromu", the first operation below the empty choice.
xdotool key --delay 200 Down Return
sleep 0.7
step operation-chosen
# The unit price typed over "0,00"; Return confirms the price (OK is the default button).
click_in "$editor" 95 411
keys_to "$editor" ctrl+a
type_text "125,50"
step price-typed
keys_to "$editor" Return
wait_gone '^Záznam ceny pro provozní a kapitálové události$' 20
sleep 1
step price-added
eval "$(xdotool getwindowgeometry --shell "$prices")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "price row pixels: $n"
[ "$n" -gt 60 ] || fail "the added price is not in the list ($n pixels)"
