#!/usr/bin/env bash
# The street network layer in the running program on a virtual screen with a window manager, on
# the embedded default or on korvi-server: a grid of streets 150 m apart written into the
# application's database before the first start; the map zoomed to a town's scale, where the
# network draws its laps in their classes' colours with labels and arrows (the map's pixels); a
# lap identified by a click in the identification mode (a click between the streets finds
# nothing); a street found by its name typed into the find toolbar; the program quit through its
# menu.
#
#   street_layer_session.sh <korvi> <korvi-server> <korvi_seed_street_layer> <folder for screenshots> embedded|server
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
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the street network was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=street_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# In the map window's left part (the tool windows stand on its right): coloured pixels (the laps'
# lines and arrows; the map's background is grey) and near-black ones (the labels).
lap_pixels() {
  pixel_count "$last_shot" 900x650+20+160 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
label_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 70 && g < 70 && b < 70'
}

start_program
zoom_to_town_scale
# Three steps out (to about 1:4 000): several laps with their labels in view.
for _ in 1 2 3; do
  xdotool key --clearmodifiers ctrl+minus
  sleep 1.5
done
xdotool mousemove 300 900
sleep 2
step drawn
cp "$last_shot" "$artifacts/$route-network.png"
laps=$(lap_pixels)
labels=$(label_pixels)
echo "lap pixels: $laps, label pixels: $labels"
[ "$laps" -gt 3000 ] || fail "the street network is not drawn ($laps coloured pixels)"
[ "$labels" -gt 300 ] || fail "the laps' labels are not drawn ($labels dark pixels)"

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing. The list beside it stays empty here: the network's
# objects are listed by its identification page, which comes with the register's panel.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}

# The identification mode (Ctrl+I): a click inside a block between the streets finds nothing; a
# click on the top lap line (blue, 261 to 266 on the screen at this scale) between its crossings
# finds the lap.
keys_to "$main" ctrl+i
sleep 1
click_at 200 330
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 400
xdotool windowsize "$ident" 900 400
sleep 1.5
step ident-empty
empty=$(nothing_text "$ident")
click_at 200 263
sleep 2
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels: $empty in a block, $found on the lap"
[ "$empty" -gt 30 ] || fail "a click between the streets does not say that nothing was identified ($empty)"
[ "$found" -lt 5 ] || fail "the lap under the click was not identified ($found)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# A street found by its name typed into the find toolbar's box and Enter pressed: the search ends
# in the identification window with the street's laps found.
click_at 890 65
sleep 0.5
xdotool key ctrl+a BackSpace
type_text "Dubová II"
sleep 0.5
step find-typed
xdotool key Return
wait_window '^Informace k identifikaci$' 30
ident=$win
xdotool windowmove "$ident" 300 400
xdotool windowsize "$ident" 900 400
xdotool mousemove 300 900
sleep 2
step found
cp "$last_shot" "$artifacts/$route-found.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels after the find: $found"
[ "$found" -lt 5 ] || fail "the street was not found from the find toolbar ($found)"

quit_program
echo "PASSED ($route)"
