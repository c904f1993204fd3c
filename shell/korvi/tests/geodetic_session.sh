#!/bin/bash
# The geodetic constructions over the measuring mode, on the embedded default or on a korvi-server
# the script starts: real key presses and mouse clicks on a virtual screen with a window manager.
# Ctrl+M starts measuring; "Režimy" > "Průnik dvou kružnic" starts the circles, whose centres and
# radii are clicked and the second radius dragged; a double click on the solution hands it to the
# measuring as a vertex. The toolbar's buttons then build the circle and a line with a typed
# offset, the point traced along a line with a typed chainage and offset that are then dragged,
# and two lines with typed offsets, one of them dragged, each accepted with the toolbar's button.
# Every solution is judged by the yellow of its mark where it must stand, the measuring's vertices
# by their red (and the working point's cross), the view's scale being left as the program starts;
# the screenshots stay in the artifacts' folder.
#
# Usage: geodetic_session.sh <korvi> <korvi-server> <artifacts folder> [embedded|server]
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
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

session_name=geodetic
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Pixels of a colour test (an awk condition on the red r, green g and blue b of a pixel) in a box
# of 2N+1 pixels round a place of the last screenshot.
pixels_at() {
  pixel_text "$last_shot" -crop "$(($3 * 2 + 1))x$(($3 * 2 + 1))+$(($1 - $3))+$(($2 - $3))" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { r = \$3; g = \$4; b = \$5; if ($4) n++ } END { print n + 0 }"
}
yellow_at() { pixels_at "$1" "$2" 4 'r > 200 && g > 200 && b < 80'; }
blue_at() { pixels_at "$1" "$2" 3 'b > 200 && b - r > 80 && b - g > 80'; }

# Clicks at the screen points given ("X Y" each), one after the other.
map_clicks() {
  for p in "$@"; do
    # shellcheck disable=SC2086
    click_at $p
    sleep 0.4
  done
}

# A field of the geodetic toolbar: clicked, its text replaced, Enter.
type_field() {
  click_at "$1" "$2"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 60 "$3"
  xdotool key Return
  sleep 0.5
}

# The first (or only) of the places given where the solution's yellow mark stands: its x and y.
solution_among() {
  while [ $# -ge 2 ]; do
    if [ "$(yellow_at "$1" "$2")" -ge 20 ]; then
      echo "$1 $2"
      return 0
    fi
    shift 2
  done
  return 1
}

# The measuring's last vertex over a solution's place, once the constructions ended: the geodetic
# toolbar stands in the measuring toolbar's row, which stays while the measuring runs, so the map
# window keeps its size as the constructions come and go and the vertex stands where the solution
# stood. The dispatcher's dark blue cross of the working point (the measuring's last vertex)
# covers most of its square.
vertex_near() {
  local n
  n=$(pixel_text "$last_shot" -crop "9x13+$(($1 - 4))+$(($2 - 6))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if (($3 > 200 && $4 < 60 && $5 < 60) || ($5 > 120 && $3 < 90 && $4 < 90)) n++ }
      END { print n + 0 }')
  [ "$n" -ge 6 ] || fail "$3: no measured vertex near $1,$2 ($n red or cross pixels)"
}

# "Režimy" > the construction started last (the menu item stands for it).
geodetic_from_menu() {
  click_menu_at 330 31 1.2
  click_at 392 162
  sleep 1
}

# The geodetic toolbar (it comes with its mode) beside the measuring toolbar (which comes with
# measuring) in their row: the constructions' buttons, the two fields and the accept button.
tb_y=104
btn_circle_line=492
btn_traced=643
btn_lines=780
field_a=938
field_b=1081
btn_accept=1335

start_program
step login

# --- measuring, and the circles from the menu: clicked centres and radii, a dragged radius ----
keys_to "$main" ctrl+m
sleep 1
step measuring
# The measuring toolbar comes with its mode: its "Měření" button, pressed, at the row's start.
[ "$(pixels_at 40 104 12 'r < 80 && g < 80 && b < 80')" -ge 10 ] || fail "the measuring toolbar did not come with measuring"
geodetic_from_menu
step circles
# Centres 160 px apart, radii 100 px and 120 px.
map_clicks "500 500" "600 500" "660 500" "660 620"
xdotool mousemove 300 900
sleep 0.7
step circles-clicked
at=$(solution_among 566 425 566 575) || fail "the circles' solution is not where they meet"
echo "circles: solution at $at"
[ "$(blue_at 400 500)" -ge 1 ] || fail "the first circle is not drawn"
# The second radius dragged from 120 px to 140 px: the solutions move to 50 px along and 87 px
# across.
xdotool mousemove 780 500 sleep 0.3 mousedown 1 sleep 0.2 mousemove 790 500 sleep 0.2 mousemove 800 500 sleep 0.2 mouseup 1
xdotool mousemove 300 900
sleep 0.7
step circles-dragged
at=$(solution_among 550 413 550 587) || fail "the dragged radius did not move the solution"
echo "circles dragged: solution at $at"
# A double click on the solution hands it to the measuring and ends the constructions.
# shellcheck disable=SC2086
set -- $at
xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
xdotool mousemove 300 900
sleep 1
step circles-accepted
vertex_near "$1" "$2" "the circles' solution"
first_vertex=$at
if [ "$(yellow_at "$1" "$2")" -ge 20 ]; then fail "the constructions still show after the double click"; fi

# --- a circle and a line: clicked centre, radius and line, a typed offset --------------------
geodetic_from_menu
click_at "$btn_circle_line" "$tb_y"
sleep 0.5
step circle-line
map_clicks "500 500" "600 500" "300 560" "900 560"
type_field "$field_b" "$tb_y" "0"
xdotool mousemove 300 900
sleep 0.7
step circle-line-typed
at=$(solution_among 420 560 580 560) || fail "the circle and the line's solution is not on the line"
echo "circle and line: solution at $at"
click_at "$btn_accept" "$tb_y"
xdotool mousemove 300 900
sleep 1
step circle-line-accepted
# shellcheck disable=SC2086
set -- $at
vertex_near "$1" "$2" "the circle and line's solution"

# --- the point traced along a line: typed chainage and offset 0, both dragged ---------------
geodetic_from_menu
click_at "$btn_traced" "$tb_y"
sleep 0.5
map_clicks "500 500" "800 500"
type_field "$field_a" "$tb_y" "0"
type_field "$field_b" "$tb_y" "0"
xdotool mousemove 300 900
sleep 0.7
step traced-typed
[ "$(yellow_at 500 500)" -ge 20 ] || fail "the traced point with typed 0 and 0 is not on the line's first point"
# The perpendicular at the chainage dragged 150 px along, then the parallel 80 px up.
xdotool mousemove 500 650 sleep 0.3 mousedown 1 sleep 0.2 mousemove 580 650 sleep 0.2 mousemove 650 650 sleep 0.2 mouseup 1
sleep 0.3
xdotool mousemove 720 500 sleep 0.3 mousedown 1 sleep 0.2 mousemove 720 460 sleep 0.2 mousemove 720 420 sleep 0.2 mouseup 1
xdotool mousemove 300 900
sleep 0.7
step traced-dragged
[ "$(yellow_at 650 420)" -ge 20 ] || fail "the dragged chainage and offset did not move the traced point"
click_at "$btn_accept" "$tb_y"
xdotool mousemove 300 900
sleep 1
step traced-accepted
vertex_near 650 420 "the traced point"

# --- two shifted lines: typed offsets 0, the first line's offset dragged ---------------------
geodetic_from_menu
click_at "$btn_lines" "$tb_y"
sleep 0.5
map_clicks "400 300" "900 300"
type_field "$field_a" "$tb_y" "0"
map_clicks "600 200" "600 700"
type_field "$field_b" "$tb_y" "0"
xdotool mousemove 300 900
sleep 0.7
step lines-typed
[ "$(yellow_at 600 300)" -ge 20 ] || fail "the two lines' solution is not where they cross"
xdotool mousemove 800 300 sleep 0.3 mousedown 1 sleep 0.2 mousemove 800 320 sleep 0.2 mousemove 800 350 sleep 0.2 mouseup 1
xdotool mousemove 300 900
sleep 0.7
step lines-dragged
[ "$(yellow_at 600 350)" -ge 20 ] || fail "the dragged offset did not move the two lines' solution"
click_at "$btn_accept" "$tb_y"
xdotool mousemove 300 900
sleep 1
step lines-accepted
vertex_near 600 350 "the two lines' solution"

# The measured line: the first vertex's larger square and the next ones, no longer covered by
# the working point's cross, and the blue segments between them.
# shellcheck disable=SC2086
set -- $first_vertex
[ "$(pixels_at "$1" "$2" 4 'r > 200 && g < 60 && b < 60')" -ge 15 ] || fail "the first measured vertex is missing"
[ "$(pixels_at 650 420 4 'r > 200 && g < 60 && b < 60')" -ge 6 ] || fail "the traced point's vertex is missing"
[ "$(blue_at $(((650 + 600) / 2)) $(((420 + 350) / 2)))" -ge 1 ] || fail "the measured line is not drawn"

quit_program
echo "PASSED ($route)"
