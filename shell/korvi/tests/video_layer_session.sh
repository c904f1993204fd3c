#!/usr/bin/env bash
# The video passport in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: two video managers written into the application's database
# before the first start ("Jaro" with a grid of laps about the view, "Leto" empty), none active, so
# the map shows no lap; the managers' list opened from "Nástroje" > "Videopasport" > "Správa
# videopasportu"; a manager "Podzim" created through its dialog (the name typed) and deleted after
# its question, its tables made and gone in the database's folder (before that it is filled with
# "Naplnit" from a folder of films made by ffmpeg, named by lap, date and lane, for a street of the
# seed's network: the film without its lap reported, the manager's lap list showing the rows; then
# imported into "Jaro" once that is active);
# "Jaro" made active, the list
# closed, and its laps drawn (the map's pixels); the active manager's lap list opened from
# "Nástroje" > "Videopasport" > "Úseky s videopasportem" with its rows, a row's record dialog
# "Záznam uličního úseku s videem" opened by a double click and both closed; a lap identified by a
# click in the identification mode, shown on the video passport's page; its films played from the
# page's "Přehrát" (films made by ffmpeg at the start: 40 s of a test picture, 320x240 at 10 frames
# a second): the viewer beside the map, its window fitted to the film (240 rows of picture, as
# ffprobe reports), the film shown over the whole screen right after it opens (scaled across it)
# and back with Esc, the mark moving along the lap while the film plays, the film paused while the
# mark is in view and the mark dragged back along the lap seeks the film (its picture changes);
# the viewer closed ends the mode; the forward film (a panorama of 1600x320, the window fitted to
# the band it makes, its views shown one at a time within the picture's box, the list beside it
# whole, the window refitted to each, and scrolled to the right shot) calibrated from the page's "Kalibrace": a point inserted by a click on the lap, dragged along it, deleted by a double click,
# another inserted and the calibration accepted with "OK", after which the page offers to delete
# it; "Vyhledat" > "Úseky s videopasportem" with "Vše" takes the view to the laps; the program quit
# through its menu.
#
#   video_layer_session.sh <korvi> <korvi-server> <korvi_seed_video> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert ffmpeg ffprobe; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" || fail "the video managers were not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=video_layer
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The files of a table of the application's database on the route.
table_files() { ls "$data_home/data/data/$1".nx* 2>/dev/null | wc -l; }

# In the map window's left part (the tool windows stand on its right): coloured pixels (the laps'
# lines; the map's background is grey).
lap_pixels() {
  pixel_count "$last_shot" 900x650+20+160 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
# The first coloured row of the map in column X from row Y0 on (a lap's line), empty when none
# within 600 rows.
lap_row() {
  screen_shot "$root/lap-row.png"
  pixel_text "$root/lap-row.png" -crop "1x600+$1+$2" +repage |
    awk -F'[(),]' '/^[0-9]/ { r = $3; g = $4; b = $5; if (r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40) { print $2 + '"$2"'; exit } }'
}

# The lap's films are references into the video folder of the local data folder: one film of 40 s
# under every name the seed gave.
films="$root/data/korvi/video"
mkdir -p "$films"
ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=40:size=320x240:rate=10 -pix_fmt yuv420p -c:v libx264 \
  "$root/film.mp4" || fail "ffmpeg made no test film"
probe=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate:format=duration \
  -of default=nw=1:nk=1 "$root/film.mp4" | tr '\n' ' ')
echo "the test film: $probe"
# The forward films are panoramas (three views side by side, 5:1), of the same length and rate.
ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=40:size=1600x320:rate=10 -pix_fmt yuv420p -c:v libx264 \
  "$root/panorama.mp4" || fail "ffmpeg made no panorama"
for n in $(seq 42); do
  ln "$root/film.mp4" "$films/jaro-$n-zpet.mp4"
  ln "$root/panorama.mp4" "$films/jaro-$n-tam.mp4"
done

start_program
zoom_to_town_scale
# Three steps out (to about 1:4 000): several laps of the grid in view.
for _ in 1 2 3; do
  xdotool key --clearmodifiers ctrl+minus
  sleep 1.5
done
xdotool mousemove 300 900
sleep 2
step no-manager
before=$(lap_pixels)
echo "lap pixels without an active manager: $before"
[ "$before" -lt 200 ] || fail "laps are drawn before a manager is active ($before coloured pixels)"

# "Nástroje" > "Videopasport" (the menu's last entry but the asset register's, reached by Up twice
# from the top) > "Správa videopasportu".
open_manager_list() {
  click_menu_at 461 31 1.4
  xdotool key Up Up
  sleep 0.7
  step "$1-tools-menu"
  xdotool key Right
  sleep 0.7
  step "$1-video-menu"
  xdotool key Return
  wait_window '^Správa videopasportu$' 30
  list=$win
  xdotool windowmove "$list" 100 120
  xdotool windowsize "$list" 900 420
  sleep 2
  step "$1-list"
}
open_manager_list first
cp "$last_shot" "$artifacts/$route-list.png"
eval "$(xdotool getwindowgeometry --shell "$list")"
echo "the managers' list at $X,$Y, ${WIDTH}x$HEIGHT"

# The list stands where it was moved: its toolbar's row at 134, its first row at 180 of the screen.
# The toolbar's buttons from "Založit": "Obsah", "Naplnit", "Aktivní" (their columns), and in the
# fill dialog (moved to 200,150) "Start" and "Konec" from its corner.
show_x=600 fill_x=650 import_x=708 act_x=760
start_dx=49 start_dy=394 konec_dx=467 konec_dy=394
# The toolbar's "Založit" (after the browser's own menus and export): the manager dialog, the name
# and the description typed, OK.
click_at 442 134
wait_window '^Správce videopasportu$' 30
dlg=$win
sleep 1
step manager-dialog
cp "$last_shot" "$artifacts/$route-manager-dialog.png"
type_text "Podzim"
keys_to "$dlg" Tab
type_text "podzimní jízdy"
sleep 0.5
step manager-typed
keys_to "$dlg" Return
wait_gone '^Správce videopasportu$' 20
sleep 1.5
step manager-created
cp "$last_shot" "$artifacts/$route-created.png"
[ "$(table_files Podzim)" -ge 1 ] || fail "the new manager's video table is not in the database"
[ "$(table_files Podzim_OBJ)" -ge 1 ] || fail "the new manager's graphic file is not in the database"

# The batch fill of "Podzim" from the toolbar's "Naplnit": four films made by ffmpeg in the folder
# "filmy" of the data (named by lap, date and lane: lap 9001-9002 forward from two sources, lap
# 9003-9002 read reversed with day and lane, and a lap the street network lacks), the folder and
# the extension typed, "Start"; the film without its lap comes in the report, the calibration
# table the seed put beside the first film is read.
fill_films="$data_home/filmy"
mkdir -p "$fill_films"
ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -pix_fmt yuv420p -c:v libx264 \
  "$root/short.mp4" || fail "ffmpeg made no film for the fill"
for name in AB0000900100009002201505 XY0000900100009002201505 AB0000900300009002201505163 AB0000900100009099201505; do
  cp "$root/short.mp4" "$fill_films/$name.mp4"
done
click_at "$fill_x" 134
wait_window '^Naplnění správce videopasportu:' 30
fill=$win
xdotool windowmove "$fill" 200 150
sleep 1.5
step fill-dialog
cp "$last_shot" "$artifacts/$route-fill-dialog.png"
keys_to "$fill" ctrl+a
type_text "$fill_films"
keys_to "$fill" Tab Tab ctrl+a
type_text "mp4"
sleep 0.5
step fill-typed
eval "$(xdotool getwindowgeometry --shell "$fill")"
fill_x0=$X fill_y0=$Y
echo "the fill dialog at $X,$Y, ${WIDTH}x$HEIGHT"
click_at $((fill_x0 + start_dx)) $((fill_y0 + start_dy))
wait_window '^Chyby ve video souborech$' 60
report=$win
sleep 1.5
step fill-report
cp "$last_shot" "$artifacts/$route-fill-report.png"
keys_to "$report" Escape
wait_gone '^Chyby ve video souborech$' 20
sleep 1
step fill-done
cp "$last_shot" "$artifacts/$route-fill-done.png"
click_at $((fill_x0 + konec_dx)) $((fill_y0 + konec_dy))
wait_gone '^Naplnění správce videopasportu:' 20
sleep 1.5
step fill-closed
cp "$last_shot" "$artifacts/$route-fill-list.png"
# "Obsah": the filled manager's lap list with its three rows.
click_at "$show_x" 134
wait_window '^Úseky s videopasportem$' 30
filled=$win
xdotool windowmove "$filled" 100 120
xdotool windowsize "$filled" 900 420
sleep 2
step filled-laps
cp "$last_shot" "$artifacts/$route-filled-laps.png"
filled_text=$(pixel_count "$last_shot" 600x60+110+170 'r < 90 && g < 90 && b < 90')
echo "dark pixels of the filled manager's first rows: $filled_text"
[ "$filled_text" -ge 100 ] || fail "the filled manager shows no rows ($filled_text dark pixels)"
keys_to "$filled" Escape
wait_gone '^Úseky s videopasportem$' 20
sleep 1

# "Jaro" (the first row) made the active manager with "Aktivní" (after "Obsah", which opens a
# manager's lap list): its row gets the marker.
click_at 185 180
sleep 0.5
click_at "$act_x" 134
sleep 1.5
step manager-active
cp "$last_shot" "$artifacts/$route-active.png"
# "Import" (for the active manager only): "Podzim" named in the list's field, Return imports its
# three rows into "Jaro"; its lap objects, numbered from 1 as "Jaro"'s are, get numbers of their
# own. "Jaro"'s table changes.
jaro_before=$(cat "$data_home"/data/data/Jaro.nx* | md5sum)
click_at "$import_x" 134
wait_window '^Import do správce videopasportu : Jaro$' 30
merge=$win
sleep 1
step import-dialog
cp "$last_shot" "$artifacts/$route-import-dialog.png"
type_text "Podzim"
keys_to "$merge" Return
sleep 3
step imported
keys_to "$merge" Escape
wait_gone '^Import do správce videopasportu' 20
sleep 1.5
step import-closed
cp "$last_shot" "$artifacts/$route-imported.png"
jaro_after=$(cat "$data_home"/data/data/Jaro.nx* | md5sum)
echo "the digest of Jaro's table: $jaro_before before the import, $jaro_after after it"
[ "$jaro_after" != "$jaro_before" ] || fail "the import wrote nothing into \"Jaro\""

# The new manager (the third row) focused, "Zrušit" asks "Zrušit správce: Podzim ?", Return
# confirms.
click_at 185 219
sleep 0.5
click_at 550 134
wait_window 'Potvrzení' 20
question=$win
sleep 0.5
step delete-question
cp "$last_shot" "$artifacts/$route-delete-question.png"
keys_to "$question" Return
sleep 1.5
step manager-deleted
[ "$(table_files Podzim)" -eq 0 ] || fail "the deleted manager's video table is still in the database"
[ "$(table_files Podzim_OBJ)" -eq 0 ] || fail "the deleted manager's graphic file is still in the database"

keys_to "$list" Escape
wait_gone '^Správa videopasportu$' 20
sleep 3
xdotool mousemove 300 900
sleep 1
step laps-drawn
cp "$last_shot" "$artifacts/$route-laps.png"
laps=$(lap_pixels)
echo "lap pixels with \"Jaro\" active: $laps"
[ "$laps" -gt 1000 ] || fail "the active manager's laps are not drawn ($laps coloured pixels)"

# "Nástroje" > "Videopasport" > "Úseky s videopasportem" (the submenu's second row): the active
# manager's rows in the lap list; a double click on the first row opens its record dialog.
click_menu_at 461 31 1.4
xdotool key Up Up
sleep 0.7
xdotool key Right
sleep 0.7
xdotool key Down
sleep 0.5
step lap-list-menu
xdotool key Return
wait_window '^Úseky s videopasportem$' 30
laplist=$win
xdotool windowmove "$laplist" 100 120
xdotool windowsize "$laplist" 900 420
sleep 2
step lap-list
cp "$last_shot" "$artifacts/$route-lap-list.png"
# The rows' dark text in the list's first rows.
rows_text=$(pixel_count "$last_shot" 600x60+110+170 'r < 90 && g < 90 && b < 90')
echo "dark pixels of the lap list's first rows: $rows_text"
[ "$rows_text" -ge 100 ] || fail "the lap list shows no rows ($rows_text dark pixels)"
xdotool mousemove --sync 185 180 click --repeat 2 --delay 80 1
wait_window '^Záznam uličního úseku s videem$' 30
record=$win
sleep 1.5
step lap-record
cp "$last_shot" "$artifacts/$route-lap-record.png"
eval "$(xdotool getwindowgeometry --shell "$record")"
echo "the record dialog at $X,$Y, ${WIDTH}x$HEIGHT"
[ "$WIDTH" -ge 366 ] && [ "$HEIGHT" -ge 440 ] || fail "the record dialog is smaller than its minimum (${WIDTH}x$HEIGHT)"
keys_to "$record" Escape
wait_gone '^Záznam uličního úseku s videem$' 20
sleep 0.5
keys_to "$laplist" Escape
wait_gone '^Úseky s videopasportem$' 20
sleep 1.5
xdotool mousemove 300 900
sleep 1
step lap-list-closed

# The identification window's page shows "Nic neidentifikováno" (dark text in the middle of its
# right part) when the click found nothing.
nothing_text() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  pixel_count "$last_shot" 240x24+$((X + 470))+$((Y + 185)) 'r < 100 && g < 100 && b < 100'
}
# The identification mode (Ctrl+I): a click on a lap's line (the first coloured row of a column of
# the map) finds the lap with its films.
column=250
row=$(lap_row "$column" 160)
[ -n "$row" ] || fail "no lap found in the map's column $column"
echo "a lap at row $row of column $column"
keys_to "$main" ctrl+i
sleep 1
click_at "$column" "$row"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
xdotool windowsize "$ident" 900 400
sleep 1.5
step identified
cp "$last_shot" "$artifacts/$route-identified.png"
found=$(nothing_text "$ident")
echo "\"nothing identified\" pixels on the lap: $found"
[ "$found" -lt 5 ] || fail "the lap under the click was not identified ($found)"

# The viewer fits its window to each film it opens ("Přizpůsobit okno velikosti videa", on by
# default): it is moved beside the map, never resized, and its controls are found from its
# geometry once the window stands still: the toolbar's row 73 pixels above its bottom edge (the
# buttons counted from its left edge), the buttons' row ("Zavřít", or "OK" and "Návrat") 14
# above it, from its right edge.
viewer_settled() {
  local last="" now
  for _ in $(seq 40); do
    sleep 0.5
    now=$(xdotool getwindowgeometry "$viewer" 2>/dev/null | tr '\n' ' ')
    [ -n "$now" ] && [ "$now" = "$last" ] && break
    last=$now
  done
  eval "$(xdotool getwindowgeometry --shell "$viewer")"
  # Fitted after it was moved beside the map, it may stand past the screen's edge: moved back.
  if [ $((X + WIDTH)) -gt 1600 ]; then
    xdotool windowmove "$viewer" $((1600 - WIDTH)) "$Y"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$viewer")"
  fi
  viewer_x=$X viewer_y=$Y viewer_w=$WIDTH viewer_h=$HEIGHT
  tool_y=$((viewer_y + viewer_h - 73)) button_y=$((viewer_y + viewer_h - 14))
  echo "the viewer at $viewer_x,$viewer_y, ${viewer_w}x$viewer_h"
}
# The rows of the film's picture in the viewer's column X: the longest run of rows unlike the
# window's grey (the test picture has none of it).
picture_rows() {
  pixel_text "$last_shot" -crop "1x${viewer_h}+$1+$viewer_y" +repage |
    awk -F'[(),]' '/^[0-9]/ { d = $3 - 239; if (d < 0) d = -d; e = $5 - 239; if (e < 0) e = -e
                              if (d > 12 || e > 12) { if (++n > m) m = n } else n = 0 } END { print m + 0 }'
}

# The picture's box (black about the film) in the viewer's row Y: the column past its right
# edge, as seen from the window's left edge. The toolbar is as wide as the box: its last button,
# the full screen, stands 19 pixels before that edge.
box_end() {
  pixel_text "$last_shot" -crop "$((viewer_w - 4))x1+$((viewer_x + 4))+$1" +repage |
    awk -F'[(),:]' '/^[0-9]/ { d = $4 - 239; if (d < 0) d = -d; e = $6 - 239; if (e < 0) e = -e
                               if (d > 12 || e > 12) { if (!s) s = 1; x = $1 } else if (s) exit } END { print x + 5 }'
}

# The page's "Přehrát" plays the lap's films: the video mode starts and the viewer shows.
eval "$(xdotool getwindowgeometry --shell "$ident")"
click_at $((X + 193)) $((Y + 168))
wait_window '^Prohlížení video souborů$' 30
viewer=$win
xdotool windowmove "$viewer" 870 400
viewer_settled
step viewer-open
cp "$last_shot" "$artifacts/$route-viewer.png"
# The film of 320x240 (as ffprobe says) stands in a box of its height: 240 rows of picture in
# the picture's middle column.
rows=$(picture_rows $((viewer_x + 210)))
echo "rows of the film's picture: $rows"
[ "$rows" -ge 236 ] && [ "$rows" -le 244 ] || fail "the viewer is not fitted to the film of 240 rows ($rows)"
viewer_film_h=$viewer_h
full_x=$((viewer_x + $(box_end $((viewer_y + 60))) - 19))
echo "the full screen's button at column $full_x"

# The toolbar's last button shows the playing film over the whole screen (the test picture's
# colours fill the map's part of it, not only the film's size in a corner); Esc brings it back
# into the viewer. The button waits for the film to play: pressed until the picture covers the
# screen (over the screen, the picture takes the clicks).
full=0
for _ in $(seq 10); do
  click_at "$full_x" "$tool_y"
  sleep 2
  step full-screen
  full=$(lap_pixels)
  [ "$full" -gt 150000 ] && break
done
cp "$last_shot" "$artifacts/$route-full-screen.png"
echo "coloured pixels of the map's part with the film over the screen: $full"
[ "$full" -gt 150000 ] || fail "the film is not shown over the whole screen ($full coloured pixels)"
# The screen's far corner shows the film too (drawn at its own size, it stands in the near one).
corner=$(pixel_count "$last_shot" 400x300+1150+650 '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)')
echo "coloured pixels of the screen's far corner: $corner"
[ "$corner" -gt 20000 ] || fail "the film over the screen is not scaled across it ($corner coloured pixels in the far corner)"
xdotool key Escape
sleep 2
step full-screen-left
windowed=$(lap_pixels)
echo "coloured pixels of the map's part after Esc: $windowed"
[ "$windowed" -lt 100000 ] || fail "Esc did not bring the film back into the viewer ($windowed coloured pixels)"

# The mark (its red arrow, unlike the laps' dark red and the identified lap's magenta) in the
# map's band about the identified lap: "<pixels> <mean column>", "0 -1" when none.
mark_at() {
  pixel_text "$1" -crop "920x90+0+$((row - 45))" +repage |
    awk -F'[(),:]' '/^[0-9]/ { if ($4 > 190 && $5 > 25 && $5 < 100 && $6 < 80) { n++; x += $1 } }
                    END { if (n) printf "%d %d\n", n, x / n; else print "0 -1" }'
}
# The film plays (it starts by itself): the mark runs along the lap at 100 m a second, through
# the view between 19 and 31 s of the film. Screenshots until it is in view, in the view's first
# half along its way, so that it is still there when it is paused below.
mark=""
for _ in $(seq 90); do
  sleep 0.4
  screen_shot "$root/mark.png"
  read -r n x < <(mark_at "$root/mark.png")
  if [ "$n" -ge 30 ] && [ "$x" -gt 150 ] && [ "$x" -lt 770 ]; then mark=$x; break; fi
done
[ -n "$mark" ] || fail "the mark did not come into the map's view while the film played"
step mark-playing
cp "$last_shot" "$artifacts/$route-viewer-mark.png"
sleep 1
screen_shot "$root/mark2.png"
read -r n2 mark2 < <(mark_at "$root/mark2.png")
echo "the mark at column $mark, a second later at $mark2 ($n2 pixels)"
moved=$((mark2 - mark))
[ "$n2" -ge 30 ] && [ "${moved#-}" -ge 40 ] || fail "the mark does not follow the playing film ($mark, then $mark2)"
direction=$((moved > 0 ? 1 : -1))

# The film paused at once (the toolbar's first button, below the picture), the mark dragged 250
# pixels along the lap: the film seeks there, its picture changes and stays.
pause_shot() {
  screen_shot "$root/pause.png"
  read -r n mark < <(mark_at "$root/pause.png")
}
click_at $((viewer_x + 20)) "$tool_y"
sleep 1.5
pause_shot
step paused
echo "the paused mark at column $mark ($n pixels)"
[ "$n" -ge 30 ] || fail "the paused mark is not in view"
picture() { screen_crop_sum "200x160+$((viewer_x + 110))+$((viewer_y + 50))"; }
before=$(picture)
sleep 1
[ "$(picture)" = "$before" ] || fail "the paused film still runs"
# Back along the lap, or on when that would leave the view.
target=$((mark - direction * 250))
[ "$target" -gt 100 ] && [ "$target" -lt 800 ] || target=$((mark + direction * 250))
xdotool mousemove --sync "$mark" "$row" sleep 0.3 mousedown 1 sleep 0.2 \
  mousemove $(((mark + target) / 2)) "$row" sleep 0.2 mousemove "$target" "$row" sleep 0.3 mouseup 1
xdotool mousemove 300 900
sleep 1.5
step mark-dragged
cp "$last_shot" "$artifacts/$route-mark-dragged.png"
read -r n3 mark3 < <(mark_at "$last_shot")
echo "the mark dragged from $mark to $mark3 (aimed at $target)"
[ "$n3" -ge 30 ] && [ $((mark3 - target)) -le 15 ] && [ $((target - mark3)) -le 15 ] ||
  fail "the dragged mark does not stay where it was dropped ($mark3, aimed at $target)"
[ "$(picture)" != "$before" ] || fail "dragging the mark did not seek the film"

# "Zavřít" hides the viewer and ends the mode: the mark goes.
click_at $((viewer_x + viewer_w - 44)) "$button_y"
wait_gone '^Prohlížení video souborů$' 20
sleep 1
step viewer-closed
read -r n4 _ < <(mark_at "$last_shot")
[ "$n4" -lt 10 ] || fail "the mark stays after the viewer was closed ($n4 pixels)"

# Calibration points (a red disc for the selected one, blue ones with their labels) about a column
# of the identified lap.
points_at() {
  pixel_count "$last_shot" "24x24+$(($1 - 12))+$((row - 11))" '(b > 200 && r < 60 && g < 60) || (r > 240 && g < 40 && b < 40)'
}
# The lap identified again, its forward film (the page's second row) chosen, "Kalibrace".
keys_to "$main" ctrl+i
sleep 1
click_at "$column" "$row"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
sleep 1
eval "$(xdotool getwindowgeometry --shell "$ident")"
ident_x=$X ident_y=$Y
click_at $((ident_x + 322)) $((ident_y + 225))
click_at $((ident_x + 261)) $((ident_y + 168))
wait_window '^Kalibrace video souboru$' 30
viewer=$win
xdotool windowmove "$viewer" 870 400
viewer_settled
# Paused at once: the film stands near its start, the mark before the view.
click_at $((viewer_x + 20)) "$tool_y"
sleep 1
step calibration-open
cp "$last_shot" "$artifacts/$route-calibration.png"
# The forward film is a panorama: the whole of it stands as a band across the picture, the
# window as high as the band (the box keeps its least height of 120); "1/3" (the toolbar's first
# panorama item) shows one view across the window, three times as large, the window three times
# as high; "P" scrolls to the right shot; "3/3" brings the whole panorama back. The window about
# the picture stays as it was for the film (the panorama's scroll bar added below the picture).
panorama_colour() {
  pixel_count "$last_shot" "400x$((viewer_h - 160))+$((viewer_x + 5))+$((viewer_y + 25))" \
    '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)'
}
# The list beside the picture stays whole while one view of the panorama, three times the box's
# width, is moved across the box: the list's white reaches from the viewer's right edge to its
# left edge in the toolbar's row (the list reaches below the picture), and above that row it shows
# none of the film's colours.
list_left() {
  pixel_text "$last_shot" -crop "$((viewer_w - 4))x1+$((viewer_x + 2))+$tool_y" +repage |
    awk -F'[(),:]' '/^[0-9]/ { white[$1] = ($4 > 247 && $5 > 247 && $6 > 247); n = $1 }
                    END { x = n; while (x > 0 && !white[x]) x--; while (x > 0 && white[x - 1]) x--
                          print x + 2 }'
}
list_whole() {
  local left colour
  left=$((viewer_x + $(list_left)))
  [ $((viewer_x + viewer_w - left)) -ge 150 ] || fail "no list beside the picture ($1: its left edge at $left)"
  colour=$(pixel_count "$last_shot" "$((viewer_x + viewer_w - left - 8))x$((tool_y - viewer_y - 30))+$((left + 2))+$((viewer_y + 25))" \
    '(r - g > 40 || g - r > 40 || b - r > 40 || r - b > 40)')
  echo "the list from column $left: $colour coloured pixels ($1)"
  [ "$colour" -lt 100 ] || fail "the picture is drawn over the list beside it ($1: $colour coloured pixels)"
}
sleep 1
step panorama-full
whole=$(panorama_colour)
band=$(picture_rows $((viewer_x + 210)))
echo "the viewer ${viewer_h} high about a band of $band rows; $viewer_film_h about the film's 240"
click_at $((viewer_x + 252)) "$tool_y"
xdotool mousemove 300 900
viewer_settled
step panorama-third
cp "$last_shot" "$artifacts/$route-panorama-third.png"
third=$(panorama_colour)
list_whole "one view"
view=$(picture_rows $((viewer_x + 210)))
about_film=$((viewer_film_h - 240)) about_view=$((viewer_h - view))
echo "one view: $view rows of picture in a viewer ${viewer_h} high (about the picture $about_view, about the film $about_film)"
[ "$view" -ge $((band * 5 / 2)) ] && [ "$view" -le $((band * 7 / 2)) ] ||
  fail "one view of the panorama is not three times as high as the whole ($band, then $view rows)"
[ $((about_view - about_film)) -ge 5 ] && [ $((about_view - about_film)) -le 30 ] ||
  fail "the viewer is not fitted to the panorama's view ($view rows in a window $viewer_h high)"
third_sum=$(screen_crop_sum "400x300+$((viewer_x + 5))+$((viewer_y + 25))")
click_at $((viewer_x + 400)) "$tool_y"
xdotool mousemove 300 900
sleep 1.5
step panorama-right
cp "$last_shot" "$artifacts/$route-panorama-right.png"
list_whole "the right shot"
right_sum=$(screen_crop_sum "400x300+$((viewer_x + 5))+$((viewer_y + 25))")
echo "coloured pixels of the panorama: $whole whole, $third with one view"
[ "$third" -gt $((whole * 3 / 2)) ] || fail "one view of the panorama is not shown larger ($whole, then $third)"
[ "$right_sum" != "$third_sum" ] || fail "the right shot did not scroll the panorama"
click_at $((viewer_x + 315)) "$tool_y"
xdotool mousemove 300 900
viewer_settled
step panorama-whole-again
# A click on the lap inserts a point there (selected: red).
click_at 300 "$row"
xdotool mousemove 300 900
sleep 1.5
step point-inserted
cp "$last_shot" "$artifacts/$route-point-inserted.png"
p=$(points_at 300)
echo "point pixels at column 300: $p"
[ "$p" -ge 20 ] || fail "the clicked calibration point is not drawn ($p pixels)"
# Dragged 150 pixels on: drawn there, no longer at its old place.
xdotool mousemove --sync 300 "$row" sleep 0.3 mousedown 1 sleep 0.2 mousemove 380 "$row" sleep 0.2 \
  mousemove 450 "$row" sleep 0.3 mouseup 1
xdotool mousemove 300 900
sleep 1.5
step point-dragged
cp "$last_shot" "$artifacts/$route-point-dragged.png"
p_new=$(points_at 450) p_old=$(points_at 300)
echo "point pixels after the drag: $p_new at column 450, $p_old at 300"
[ "$p_new" -ge 20 ] && [ "$p_old" -lt 5 ] || fail "the dragged calibration point did not move ($p_new, $p_old)"
# A double click deletes it.
xdotool mousemove --sync 450 "$row" click --repeat 2 --delay 80 1
xdotool mousemove 300 900
sleep 1.5
step point-deleted
p=$(points_at 450)
[ "$p" -lt 5 ] || fail "the double-clicked calibration point is still drawn ($p pixels)"
# Another point, and "OK": the calibration is written, the mode ends.
click_at 600 "$row"
xdotool mousemove 300 900
sleep 1.5
step point-again
[ "$(points_at 600)" -ge 20 ] || fail "the second calibration point is not drawn"
click_at $((viewer_x + viewer_w - 129)) "$button_y"
wait_gone '^Kalibrace video souboru$' 20
sleep 1
step calibration-accepted
# The page of the lap identified again: with the forward film chosen, "Zrušit kalibraci" is
# enabled (dark text) as its film has a calibration now.
keys_to "$main" ctrl+i
sleep 1
click_at "$column" "$row"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 500
sleep 1
eval "$(xdotool getwindowgeometry --shell "$ident")"
click_at $((X + 322)) $((Y + 225))
xdotool mousemove 300 900
sleep 1
step calibration-stored
cp "$last_shot" "$artifacts/$route-calibration-stored.png"
dark=$(pixel_count "$last_shot" "90x16+$((X + 315))+$((Y + 160))" 'r < 90 && g < 90 && b < 90')
echo "dark pixels of \"Zrušit kalibraci\": $dark"
[ "$dark" -ge 40 ] || fail "the accepted calibration was not stored (\"Zrušit kalibraci\" stays disabled)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# "Vyhledat" > "Úseky s videopasportem": the lap list for a choice; "Vše" takes every lap of the
# list, which the map then shows.
map_sum() { screen_crop_sum "900x600+20+160"; }
view_before=$(map_sum)
click_menu_at 107 31 1.4
step find-menu
cp "$last_shot" "$artifacts/$route-find-menu.png"
click_at 178 494
wait_window '^Úseky s videopasportem$' 30
choice=$win
xdotool windowmove "$choice" 100 120
xdotool windowsize "$choice" 900 420
sleep 2
click_at 185 180
sleep 0.5
step lap-choice
cp "$last_shot" "$artifacts/$route-lap-choice.png"
# "Vše" (beside "OK" in the button bar): the list closes and the view goes to the laps found.
click_at 788 501
wait_gone '^Úseky s videopasportem$' 30
sleep 3
xdotool mousemove 300 900
sleep 1
step laps-found
cp "$last_shot" "$artifacts/$route-laps-found.png"
[ "$(map_sum)" != "$view_before" ] || fail "the map's view did not change to the laps chosen with \"Vše\""
# The keyboard reaches the main window only after a click once the find is done: "Systém" opened
# by the mouse and closed again.
click_menu_at 45 31 1.4
keys_to "$main" Escape
sleep 0.5

quit_program
echo "PASSED ($route)"
