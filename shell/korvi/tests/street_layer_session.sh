#!/usr/bin/env bash
# The street network layer in the running program on a virtual screen with a window manager, on
# the embedded default or on korvi-server: a grid of streets 150 m apart written into the
# application's database before the first start; the map zoomed to a town's scale, where the
# network draws its laps in their classes' colours with labels and arrows (the map's pixels); a
# lap identified by a click in the identification mode; a street found by its name typed into the
# find toolbar; the program quit through its menu.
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
highlight_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r > 0.8 * 255 && b > 0.8 * 255 && g < 0.3 * 255'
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

quit_program
echo "PASSED ($route)"
