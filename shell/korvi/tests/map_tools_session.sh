#!/bin/bash
# The map tools along a lawn as a greenery officer uses them, on the embedded default or on a
# korvi-server the script starts: real key presses and mouse clicks on a virtual screen with a
# window manager. A lawn is drawn; over the measuring mode (Ctrl+M) its boundary is followed in
# the go-far variant (Ctrl+F, a click inside the lawn by its edge) and, after the hand-back, step
# by step (the other variant, Ctrl+Space); the followed line's corners lie on the lawn's. Then an
# area of the auxiliary drawing beside the lawn gets its offsets (Ctrl+Q): a line dragged out of its boundary and stored, two copies typed into the toolbar and
# stored, then a strip whose width is typed into the toolbar and dragged wider, accepted with
# Enter and stored as a new area. Each step is judged by the pixels of its screenshot, which stays
# in the artifacts' folder.
#
# Usage: map_tools_session.sh <korvi> <korvi-server> <artifacts folder> [embedded|server]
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

session_name=map-tools
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Pixels of the last screenshot in a box (WIDTHxHEIGHT+X+Y) that pass a colour test (an awk
# condition on the red $3, green $4 and blue $5).
count_in() {
  pixel_text "$last_shot" -crop "$1" +repage 2>/dev/null |
    awk -F'[(),]' "/^[0-9]/ { if ($2) n++ } END { print n + 0 }"
}
pure_red='$3 > 200 && $4 < 60 && $5 < 60'
pure_blue='$5 - $3 > 60 && $5 - $4 > 30'
# The red squares of a mode's vertices about a point: 16 × 16 pixels round it.
expect_vertex() {
  local n
  n=$(count_in "16x16+$(($1 - 8))+$(($2 - 8))" "$pure_red")
  [ "$n" -ge 6 ] || fail "$3: no vertex mark at $1,$2 ($n red pixels)"
}
expect_no_vertex() {
  local n
  n=$(count_in "16x16+$(($1 - 8))+$(($2 - 8))" "$pure_red")
  [ "$n" -lt 3 ] || fail "$3: a vertex mark at $1,$2 ($n red pixels)"
}

# The lawn's fill (its style's light green) in the map's part of the last screenshot: its box as
# "left top right bottom". The toolbars that come with a mode push the map down, so the corners
# are read from the picture.
lawn_box() {
  pixel_text "$last_shot" -crop 1150x700+0+150 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { x = $1 + 0; y = $2 + 150
      if ($4 > 160 && $4 - $3 > 25 && $4 - $5 > 40) { if (n == 0 || x < l) l = x; if (n == 0 || x > r) r = x
        if (n == 0 || y < t) t = y; if (n == 0 || y > b) b = y; n++ } }
      END { if (n < 1000) print "none"; else print l, t, r, b }'
}
# The four corners of the lawn's box, one pixel outside its fill, into corners.
lawn_corners() {
  local box
  box=$(lawn_box)
  [ "$box" != none ] || fail "$1: the lawn is not on the map"
  read -r l t r b <<<"$box"
  corners="$((l - 1)) $((t - 1));$((r + 1)) $((t - 1));$((r + 1)) $((b + 1));$((l - 1)) $((b + 1))"
}
# At least $2 (all four by default) of the lawn's corners carry a vertex mark.
expect_corner_vertices() {
  lawn_corners "$1"
  local c found=0 n
  IFS=';' read -ra cs <<<"$corners"
  for c in "${cs[@]}"; do
    # shellcheck disable=SC2086
    set -- "$1" "${2:-4}" $c
    n=$(count_in "16x16+$(($3 - 8))+$(($4 - 8))" "$pure_red")
    [ "$n" -ge 6 ] && found=$((found + 1))
  done
  [ "$found" -ge "$2" ] || fail "$1: $found of the lawn's corners $corners carry a vertex mark"
}

# The followed line's blue along each of the lawn's four edges (a band of 5 pixels over the edge,
# its corners left out): at least half of every edge. A colour test of its own may be given.
expect_blue_edges() {
  local l t r b n w h
  read -r l t r b <<<"$(lawn_box)"
  w=$((r - l - 30))
  h=$((b - t - 30))
  for band in "${w}x5+$((l + 15))+$((t - 3))" "${w}x5+$((l + 15))+$((b - 1))" \
    "5x${h}+$((l - 3))+$((t + 15))" "5x${h}+$((r - 1))+$((t + 15))"; do
    n=$(count_in "$band" "${2:-$pure_blue}")
    [ "$n" -ge $(((w < h ? w : h) / 2)) ] || fail "$1: the line does not run along the lawn's edge $band ($n blue pixels)"
  done
}

# --- the lawn ------------------------------------------------------------------------------
start_program
step login
open_level_at_town_scale
# The lawn (level 80 "Trávník"): four corners, Enter, the mask's OK.
click_at 437 133
start_creation
for p in "800 450" "1000 450" "1000 620" "800 620"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
wait_mask_past_warning '^Trávník - zakládání'
keys_to "$win" Return
wait_gone '^Trávník - zakládání'
sleep 1.5
pointer_off
xdotool mousemove 300 900
sleep 0.5
step lawn
lawn_corners "the stored lawn"
echo "lawn corners: $corners"
IFS=';' read -ra cs <<<"$corners"
for c in "${cs[@]}"; do
  # shellcheck disable=SC2086
  expect_no_vertex $c "the stored lawn"
done

# --- following its boundary -----------------------------------------------------------------
# The measuring mode, then the go-far variant over it; a click inside the lawn by its lower edge.
keys_to "$main" ctrl+m
sleep 1
keys_to "$main" ctrl+f
sleep 1
click_at 900 612
sleep 1.5
xdotool mousemove 300 900
sleep 0.5
step follow-go-far
expect_corner_vertices "the go-far line"
expect_blue_edges "the go-far line"
# Ctrl+F again ends the follow: the measuring mode holds the line (its own marks at the corners;
# the first one is under the mark of its start).
keys_to "$main" ctrl+f
sleep 1
step follow-handed-back
expect_corner_vertices "the measured line" 3
# Cleared in the measuring mode, the step-by-step variant: Ctrl+F starts the variant last chosen,
# Ctrl+Space takes the other one; a click by the lawn's left edge.
keys_to "$main" ctrl+BackSpace
sleep 0.5
keys_to "$main" ctrl+f
sleep 1
keys_to "$main" ctrl+space
sleep 0.5
# The follow's toolbar came with it under the measuring's, which comes with the measuring: the
# map moved, and the lawn's place is read from a picture taken now.
xdotool mousemove 300 900
sleep 0.5
step follow-step-start
# The click starts at the corner behind it and stops at the next junction (the lawn's corners
# offer its outline twice, as drawn filled and outlined); each further click follows the chosen
# continuation to the next one.
lawn_corners "the step-by-step start"
read -r l t r b <<<"$(lawn_box)"
click_at $((l + 3)) $(((t + b) / 2))
sleep 1.5
step follow-step-first
n=$(count_in "5x$(((b - t) - 30))+$((l - 3))+$((t + 15))" "$pure_blue")
[ "$n" -ge 40 ] || fail "the first step does not run along the lawn's left edge ($n blue pixels)"
n=$(count_in "5x$(((b - t) - 30))+$((r - 1))+$((t + 15))" "$pure_blue")
[ "$n" -lt 10 ] || fail "the first step went past the first junction ($n blue pixels on the right edge)"
for _ in 1 2 3; do
  click_at 300 700
  sleep 1
done
xdotool mousemove 300 900
sleep 0.5
step follow-step
# The last junction's continuations lie over two corners and the chosen one, yellow, over the
# lower edge: the edges tell, in blue or yellow.
expect_blue_edges "the step-by-step line" "($pure_blue) || (\$3 > 200 && \$4 > 200 && \$5 < 100)"
# Ctrl+F now runs the step variant: its second press ends it; Ctrl+M ends the measuring.
keys_to "$main" ctrl+f
sleep 1
keys_to "$main" ctrl+m
sleep 1
xdotool mousemove 300 900
sleep 0.5
step measured-off
lawn_corners "after the measuring"
IFS=';' read -ra cs <<<"$corners"
for c in "${cs[@]:0:2}"; do
  # shellcheck disable=SC2086
  expect_no_vertex $c "after the measuring"
done

# --- an offset -------------------------------------------------------------------------------
# The offset command belongs to the auxiliary drawing (level 160 "Pomocná kresba"): an area of it
# left of the lawn, four corners and Enter.
read -r l0 t0 r0 b0 <<<"$(lawn_box)"
click_at 1520 133
start_creation
for p in "400 450" "600 450" "600 620" "400 620"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
if try_window 'zakládání' 5; then keys_to "$win" Return; wait_gone 'zakládání'; fi
sleep 1.5
xdotool mousemove 300 900
sleep 0.5
step auxiliary-area
# "Režimy" > "Výběr grafických objektů" (the menu's first item), a click inside the area selects it.
click_menu_at 330 31 1.1
xdotool key Down Return
sleep 1
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
click_at 500 $((535 + dy))
sleep 1.5
xdotool mousemove 300 900
sleep 0.5
step selected
# Ctrl+Q: the offset mode on the selected area, its toolbar with it.
keys_to "$main" ctrl+q
sleep 1.5
step offset-started
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
# The area's right edge dragged 30 pixels outwards: the offset ring 30 pixels round it.
mid=$((535 + dy))
pointer_off
xdotool mousemove --sync 600 $mid sleep 0.3 mousedown 1 sleep 0.3 mousemove 610 $mid sleep 0.3 \
  mousemove 620 $mid sleep 0.3 mousemove 630 $mid sleep 0.3 mouseup 1
sleep 1
xdotool mousemove 300 900
sleep 0.5
step offset-dragged
for c in "370 $((420 + dy))" "630 $((420 + dy))" "630 $((650 + dy))" "370 $((650 + dy))"; do
  # shellcheck disable=SC2086
  expect_vertex $c "the offset line"
done
# Enter stores it: a new line of the auxiliary drawing round the area, no longer the mode's marks.
keys_to "$main" Return
sleep 1.5
if try_window 'Varování|Chyba' 3; then step offset-refused; fail "the offset line was refused"; fi
xdotool mousemove 300 900
sleep 0.5
step offset-stored
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
expect_no_vertex 630 $((420 + dy)) "the stored offset line"
n=$(count_in "5x150+628+$((460 + dy))" '$3 + $4 + $5 < 600')
[ "$n" -ge 60 ] || fail "the stored offset line is not drawn right of the area ($n dark pixels)"

# --- copies and a strip ------------------------------------------------------------------------
# The offset toolbar's boxes in its row under the view's: the distance, the width and the copies.
offset_row=104
box_distance=363
box_width=507
box_copies=672
# Types a value into a box of the offset toolbar; Tab leaves the box, which gives the value to the
# mode (Enter would also accept the mode).
type_box() {
  click_at "$1" "$offset_row"
  xdotool key --clearmodifiers ctrl+a
  type_text "$2"
  xdotool key --clearmodifiers Tab
  sleep 1
}
# The area selected again and the offset started on it (the step's name given), its right edge
# dragged 30 pixels out. The map moves with the toolbar that comes with the mode: the lawn's place
# is read from a picture taken after the start.
offset_again() {
  read -r l t r b <<<"$(lawn_box)"
  dy=$((t - t0))
  click_at 500 $((535 + dy))
  sleep 1
  keys_to "$main" ctrl+q
  sleep 1.5
  xdotool mousemove 300 900
  sleep 0.5
  step "$1"
  read -r l t r b <<<"$(lawn_box)"
  dy=$((t - t0))
  mid=$((535 + dy))
  pointer_off
  xdotool mousemove --sync 600 $mid sleep 0.3 mousedown 1 sleep 0.3 mousemove 610 $mid sleep 0.3 \
    mousemove 620 $mid sleep 0.3 mousemove 630 $mid sleep 0.3 mouseup 1
  sleep 1
}
# The mode's preview in its own colour (the offset line's violet) in a box.
preview_violet='$3 > 90 && $5 > 150 && $4 < 90'

# Two copies: a second ring 30 pixels beyond the first.
offset_again copies-started
type_box "$box_copies" 2
xdotool mousemove 300 900
sleep 0.5
step offset-copies
n=$(count_in "5x150+658+$((460 + dy))" "$preview_violet")
[ "$n" -ge 60 ] || fail "no second copy 60 pixels right of the area ($n violet pixels)"
n=$(count_in "150x5+425+$((388 + dy))" "$preview_violet")
[ "$n" -ge 60 ] || fail "no second copy 60 pixels above the area ($n violet pixels)"
keys_to "$main" Return
sleep 1.5
if try_window 'Varování|Chyba' 3; then step copies-refused; fail "the copies were refused"; fi
xdotool mousemove 300 900
sleep 0.5
step copies-stored
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
n=$(count_in "5x150+658+$((460 + dy))" '$3 + $4 + $5 < 600')
[ "$n" -ge 60 ] || fail "the stored second copy is not drawn 60 pixels right of the area ($n dark pixels)"

# A strip: one copy, a width of 2 m typed, then its outer edge dragged 20 pixels wider; Enter
# stores it as an area of the auxiliary drawing, filled in its red.
offset_again strip-started
type_box "$box_copies" 1
type_box "$box_width" 2
xdotool mousemove 300 900
sleep 0.5
step strip-typed
# 2 m at this scale are some 15 pixels: the strip's outer edge stands there.
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
mid=$((535 + dy))
outer=$(pixel_text "$last_shot" -crop "60x1+640+$mid" +repage 2>/dev/null |
  awk -F'[(),]' -v c="$preview_violet" 'BEGIN { x = -1 } /^[0-9]/ { if (x < 0 && $3 > 90 && $5 > 150 && $4 < 90) x = $1 + 640 } END { print x }')
[ "$outer" -ge 640 ] || fail "the typed width shows no outer edge of the strip right of the area"
echo "strip outer edge at $outer"
pointer_off
xdotool mousemove --sync "$outer" $mid sleep 0.3 mousedown 1 sleep 0.3 mousemove $((outer + 10)) $mid sleep 0.3 \
  mousemove $((outer + 20)) $mid sleep 0.3 mouseup 1
sleep 1
xdotool mousemove 300 900
sleep 0.5
step strip-dragged
n=$(count_in "5x150+$((outer + 18))+$((460 + dy))" "$preview_violet")
[ "$n" -ge 60 ] || fail "the strip's outer edge did not follow the drag ($n violet pixels)"
keys_to "$main" Return
sleep 1.5
if try_window 'Varování|Chyba' 3; then step strip-refused; fail "the strip was refused"; fi
xdotool mousemove 300 900
sleep 0.5
step strip-stored
read -r l t r b <<<"$(lawn_box)"
dy=$((t - t0))
n=$(count_in "10x100+$((outer + 2))+$((485 + dy))" "$pure_red")
[ "$n" -ge 500 ] || fail "the stored strip is not filled between its edges ($n red pixels)"

quit_program
echo "map tools session ($route): OK"
