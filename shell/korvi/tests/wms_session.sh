#!/usr/bin/env bash
# A WMS service in the running program on a virtual screen with a window manager, on the embedded
# default or on korvi-server: MapServer behind lighttpd on the loopback (the WMS tests' server,
# its data spread over the country's view); the WMS dialog opened from "Nástroje" by clicks, the
# service connected with "Připojit ..." by its typed address and kept with "OK", the layer
# switched on in the tool window "Zobrazení a identifikace", the service's lawn drawn (judged by
# the map's pixels), the lawn identified by a click and its answer shown on the WMS page of the
# identification window (judged by the answer's file and the page's pixels); the program quit
# through its menu.
#
#   wms_session.sh <korvi> <korvi-server> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr lighttpd; do
  if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

wms_script="$(cd "$(dirname "$0")/../../../layers/external/wms/tests/data" && pwd)/wms_test_server.sh"

session_name=wms
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The WMS server, ended with the session (after the kit's own clean-up).
wms_dir="$root/wms"
mkdir -p "$wms_dir"
read -r wms_port _ < <(bash "$wms_script" start "$wms_dir" country) || fail "the WMS server did not start"
[ -n "${wms_port:-}" ] || fail "the WMS server did not start"
trap 'bash "$wms_script" stop "$wms_dir"; cleanup' EXIT
echo "WMS server on port $wms_port"

# Pixels of the map window's left part (the tool windows stand on its right) near a colour:
# count_colour R G B (each channel within 12 of it).
count_colour() {
  pixel_count "$last_shot" 900x650+20+160 "r - $1 < 12 && $1 - r < 12 && g - $2 < 12 && $2 - g < 12 && b - $3 < 12 && $3 - b < 12"
}

start_program
step start
# "Nástroje" and its command "WMS ..." (the last, under "Rastrové snímky ...").
click_at 461 31
sleep 1
step tools-menu
click_at 516 234
wait_window '^WMS$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
step wms-dialog
eval "$(xdotool getwindowgeometry --shell "$dlg")"
echo "WMS dialog at $X,$Y, $WIDTH x $HEIGHT"
# "Připojit ...": the address typed into the focused URL field, then OK (Return).
click_rel "$dlg" 724 1
wait_window '^Nová WMS$' 20
input=$win
sleep 0.5
step new-service
type_text "http://127.0.0.1:$wms_port/wms.cgi?version=1.3.0"
sleep 0.5
step address-typed
keys_to "$input" Return
wait_gone '^Nová WMS$' 30
sleep 2
step connected
# The service's row, selected: the list's first row in the selection's blue.
n=$(pixel_count "$last_shot" "560x14+$((X + 10))+$((Y + 10))" 'b > 0.6 * 255 && r < 0.4 * 255')
[ "$n" -gt 3000 ] || fail "the connected service is not listed ($n pixels of its selected row)"
# "OK": the services are stored and the display tree shows them.
click_rel "$dlg" 724 366
wait_gone '^WMS$' 20
sleep 1
wait_window '^Zobrazení a identifikace$' 10
tool=$win
step display-tree
# The layer's row (the second, under "Rastrové snímky"): its drawing switch and, now that a
# queryable layer is connected, its identification switch.
click_rel "$tool" 57 48
sleep 0.5
click_rel "$tool" 72 48
sleep 3
step drawn
lawn=$(count_colour 120 200 80)
echo "lawn pixels: $lawn"
[ "$lawn" -gt 20000 ] || fail "the service's lawn is not drawn ($lawn pixels)"
# The lawn's box on the screen (from its pixels) and a known pixel in its middle.
read -r lw lh lx ly < <(convert "$last_shot" -crop 1400x700+0+130 +repage -fill black -fuzz 4% +opaque "rgb(120,200,80)" \
  -trim -format '%w %h %X %Y' info:)
cx=$((lx + lw / 2)) cy=$((130 + ly + lh / 2))
echo "lawn: ${lw}x${lh} at $lx,$((130 + ly)); its middle $cx,$cy"
[ "$lw" -gt 300 ] && [ "$lh" -gt 200 ] || fail "the lawn's box is too small (${lw}x${lh})"
px=$(convert "$last_shot" -format '%[fx:round(255*p{'"$cx"','"$cy"'}.r)],%[fx:round(255*p{'"$cx"','"$cy"'}.g)],%[fx:round(255*p{'"$cx"','"$cy"'}.b)]' info:)
[ "$px" = "120,200,80" ] || fail "the lawn's middle is $px, not the lawn's colour"

# The identification mode (Ctrl+I) and a click in the lawn: the service's answer on the page.
keys_to "$main" ctrl+i
sleep 1
click_at "$cx" "$cy"
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 250 250
xdotool windowsize "$ident" 900 450
sleep 1
click_in "$ident" 40 40
sleep 0.5
click_in "$ident" 60 58
sleep 1
step identified
answer=$(find "$root/run" -name 'WmsFeatureInfo.html' 2>/dev/null | head -n1)
[ -n "$answer" ] || fail "the answer was not written to the program's temporary folder"
grep -q 'Trávník 10: Park u skoly' "$answer" || fail "the answer is not the lawn's: $(cat "$answer")"
eval "$(xdotool getwindowgeometry --shell "$ident")"
echo "identification window at $X,$Y, $WIDTH x $HEIGHT"
# The answer's line on the page: dark text on the page's white, right under the heading "WMS".
n=$(pixel_count "$last_shot" "300x16+$((X + 160))+$((Y + 41))" 'r < 0.4 * 255 && g < 0.4 * 255 && b < 0.4 * 255')
white=$(pixel_count "$last_shot" "300x16+$((X + 160))+$((Y + 41))" 'r > 0.95 * 255 && g > 0.95 * 255 && b > 0.95 * 255')
echo "answer's line: $n dark, $white white pixels"
[ "$n" -gt 80 ] && [ "$white" -gt 2500 ] || fail "the answer is not shown on the WMS page ($n dark, $white white pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20
quit_program
echo "PASSED ($route)"
