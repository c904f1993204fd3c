#!/usr/bin/env bash
# A reference drawing in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a graphic table protected by a password (a grid of lines)
# written into the application's database before the first start; the map zoomed to a town's
# scale, within the layer's scale range; the attached reference files
# dialog opened from "Nástroje" by clicks, the drawing attached with "Připojit" in the table
# choice, its password typed there, the dialog closed, and the map's pixels checked: the grid is
# drawn under the greenery only once attached; a line of it identified by a click shows the
# reference object's page; a shapefile that ogr2ogr writes imported into a new reference file
# through the dialog's "Soubor" > "Importovat" and its wizard, attached at the question and
# listed, and drawn on the map once the dialog is closed, one of its lines identified and its
# attribute row opened in the mask viewer from the page's "Externí databáze"; that file then
# copied into a third reference file as an application file through "Importovat" > "ze souboru
# v interním formátu ..." and its wizard (the source typed as a server table, its level ticked,
# the new destination typed), attached at the question and listed; a design file (the seed's)
# imported into a fourth reference file through "Importovat" > "ze souboru formátu DGN ..." and
# its four-page wizard (its level ticked, the objects outside the working area kept), attached at
# the question, listed and drawn on the map, one of its lines identified and the row its linkage
# names in the file's database tables (a catalogue "MSCATLOG.DBF" and a level table beside the
# design file) opened in the mask viewer from the page's "Externí databáze"; a new tree created
# with its point placed by a right click with "Příchyt na bod" on, near the end of a short line of
# the drawing, and found standing on that vertex; the drawing's objects listed from "Vyhledat" >
# "Referenční výkresy" > "Podklad", one ticked into the file's selection and found on the map;
# the program quit through its menu.
#
#   reference_session.sh <korvi> <korvi-server> <korvi_seed_reference> <folder for screenshots> embedded|server
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
artifacts=${4:?folder for screenshots}
route=${5:-embedded}

for tool in Xvfb openbox xdotool import convert ogr2ogr; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

prepare_data() {
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" "$seed" "$1" Podklad heslo7 "$root/soubezky.dgn" ||
    fail "the reference drawing was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=reference
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# Grey line pixels of the map window's left part (the tool windows stand on its right), darker
# than its background: the grid's lines.
dark_pixels() {
  pixel_count "$last_shot" 900x650+20+160 'r < 190 && g < 190 && b < 190'
}

# Dark pixels of the map window's four quarters around the grid's crossing in the view's middle,
# clear of the grid's two lines: only the imported diagonals fall there.
off_grid_dark() {
  local n=0 crop
  for crop in 660x380+20+160 480x380+730+160 660x230+20+580 480x230+730+580; do
    n=$((n + $(pixel_count "$last_shot" "$crop" 'r < 190 && g < 190 && b < 190')))
  done
  echo "$n"
}

# Where a thin grey line crosses a one-pixel-wide crop (WxH+X+Y) of the last screenshot, along the
# crop (AXIS x for a row, y for a column): the mean place of its pixels darker than the map's
# background, weighted by their darkness, to a tenth of a pixel; empty when no pixel is dark.
line_at() {
  local x0 y0
  x0=$(echo "$1" | cut -d+ -f2)
  y0=$(echo "$1" | cut -d+ -f3)
  pixel_text "$last_shot" -crop "$1" +repage 2>/dev/null |
    awk -F'[(),]' -v axis="$2" -v x0="$x0" -v y0="$y0" '/^[0-9]/ {
      if ($3 < 200 && $4 < 200 && $5 < 200) { w = 232 - $3; s += w * (axis == "x" ? $1 + x0 : $2 + y0); n += w }
    } END { if (n > 0) printf "%.1f\n", s / n }'
}
# A number rounded to a whole pixel, plus an offset.
pixel_of() { awk -v v="$1" -v d="${2:-0}" 'BEGIN { printf "%.0f", v + d }'; }

start_program
# The reference layer draws up to 1 : 20 000 unless its settings say otherwise: the town's scale.
zoom_to_town_scale
step start
before=$(dark_pixels)
echo "dark pixels before: $before"

# "Nástroje" and its last command "Referenční soubory ...".
click_menu_at 461 31 1.4
step tools-menu
click_at 516 304
wait_window '^Tabulka připojených referenčních souborů$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
step files-dialog
# "Připojit": the table choice over the reference database; the drawing's row asks for its
# password, then OK.
click_rel "$dlg" 987 73
wait_window '^Výběr tabulky$' 30
table=$win
sleep 1
step open-table
# The drawing under the database, after the greenery's own file "KORVI".
click_rel "$table" 65 24
wait_window '^Tabulka Podklad$' 20
ask=$win
sleep 0.5
step password
type_text heslo7
keys_to "$ask" Return
wait_gone '^Tabulka Podklad$' 20
sleep 0.5
step password-taken
click_rel "$table" 282 350
wait_gone '^Výběr tabulky$' 20
sleep 1
step attached
# The row of the drawing, selected (blue) and ticked for use.
n=$(pixel_count "$last_shot" 900x16+215+250 'b > 0.6 * 255 && r < 0.4 * 255')
[ "$n" -gt 1000 ] || fail "the attached drawing's row is not in the list ($n)"
# "Zavřít": the map draws the drawing.
click_rel "$dlg" 987 46
wait_gone '^Tabulka připojených referenčních souborů$' 20
sleep 2
step drawn
after=$(dark_pixels)
echo "dark pixels after: $after"
[ "$before" -lt 200 ] || fail "the map shows dark lines before the drawing is attached ($before)"
[ "$after" -gt $((before + 1000)) ] || fail "the attached drawing is not drawn ($after dark pixels)"

# The identification mode (Ctrl+I) and a click on the grid's line through the view's middle
# (the town's view stands on a crossing of the grid): the window lists the reference object.
keys_to "$main" ctrl+i
sleep 1
click_at 706 300
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 400
sleep 1
step identified
# The identified line is highlighted (magenta) on the map, above and below the window.
lit=$(pixel_count "$last_shot" 40x150+686+140 'r > 200 && b > 200 && g < 90')
echo "highlight pixels: $lit"
[ "$lit" -gt 100 ] || fail "the identified line is not highlighted ($lit pixels)"
# The reference object's page: its header's grey band over the window's right part.
page=$(pixel_count "$last_shot" 300x12+760+322 'r > 140 && r < 175 && g > 140 && g < 175 && b > 140 && b < 175')
[ "$page" -gt 1000 ] || fail "the reference object's page is not shown ($page pixels)"
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# --- a shapefile imported into a new reference file -------------------------------------------
# Diagonal lines 400 m apart over the whole grid (ogr2ogr writes them, with a Latin-2 attribute
# table), one of them through the town's view; the file's easting and northing are minus the
# map's Y and X.
mkdir -p "$root/shp"
awk 'BEGIN {
  print "nazev,WKT"
  for (k = -10236; k <= 10240; k += 16) {
    y = 512000 + 25 * k
    printf "\"Šikmá %d\",\"LINESTRING (%.1f %.1f,%.1f %.1f)\"\n", k, -y, -1024000, -(y + 256000), -1280000
  }
}' >"$root/shp/sikme.csv"
ogr2ogr -f "ESRI Shapefile" "$root/shp/out" "$root/shp/sikme.csv" -lco SHPT=ARC -lco ENCODING=ISO-8859-2 >/dev/null 2>&1 ||
  fail "ogr2ogr does not write the lines' shapefile"
[ -f "$root/shp/out/sikme.shp" ] || fail "ogr2ogr wrote no sikme.shp"
step before-import
lines_before=$(off_grid_dark)
echo "dark pixels off the grid's lines before the import: $lines_before"

click_menu_at 461 31 1.4
click_at 516 304
wait_window '^Tabulka připojených referenčních souborů$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
# "Soubor" in the dialog's menu bar, its first item "Importovat" and the submenu's shapefile item.
click_rel "$dlg" 84 -12
sleep 1
step file-menu
# The open menu has the keyboard: activating the dialog again would close it.
xdotool key --delay 150 Down Right
sleep 1
step import-menu
xdotool key Return
wait_window '^Import ze souboru formátu Shapefile$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
step shp-source
click_rel "$imp" 250 26
xdotool key ctrl+a
xdotool type --delay 30 "$root/shp/out/sikme.shp"
keys_to "$imp" Return
sleep 1.5
step shp-parameters
keys_to "$imp" Return
sleep 1
step shp-destination
keys_to "$imp" Return
# The run's summary, then the question whether the new file joins the attached ones (yes).
wait_window 'Informace$' 180
sleep 0.5
step shp-done
keys_to "$win" Return
wait_window 'potvrzení$' 30
sleep 0.5
step shp-attach
keys_to "$win" Return
wait_gone '^Import ze souboru formátu Shapefile$' 30
sleep 1
step shp-attached
# The new file's row under the drawing's: its name, "bez chyby", its object count and level.
row=$(pixel_count "$last_shot" 800x14+215+268 'r < 120 && g < 120 && b < 120')
echo "dark pixels of the imported file's row: $row"
[ "$row" -gt 150 ] || fail "the imported file is not in the list of attached files ($row)"
# "Zavřít": the map draws the imported file over the drawing, a diagonal through the view's
# middle away from the grid's lines.
click_rel "$dlg" 987 46
wait_gone '^Tabulka připojených referenčních souborů$' 20
sleep 2
step shp-map
lines_after=$(off_grid_dark)
echo "dark pixels off the grid's lines after the import: $lines_after"
[ "$lines_before" -lt 100 ] || fail "the map shows dark pixels off the grid before the import ($lines_before)"
[ "$lines_after" -gt $((lines_before + 300)) ] || fail "the imported file is not drawn ($lines_after dark pixels off the grid)"

# --- the imported line's external record -------------------------------------------------------
# The shapefile's rows stand beside the new file as its external table: a diagonal identified by
# a click (100 pixels right of and above the grid's crossing, off the grid's lines) shows the
# reference object's page with its one link's button "Externí databáze", which opens the line's
# row in the mask viewer.
keys_to "$main" ctrl+i
sleep 1
click_at 806 454
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 300
xdotool windowsize "$ident" 900 400
sleep 1
xdotool getwindowgeometry "$ident"
step shp-identified
click_rel "$ident" 215 51
wait_window 'Prohlížení databáze objektu $' 30
viewer=$win
xdotool windowmove "$viewer" 200 150
sleep 1
xdotool getwindowgeometry "$viewer"
step shp-external-record
# The row's fields under the object's key: its name "Šikmá …" in dark text in the field "nazev".
name=$(pixel_count "$last_shot" 180x14+380+318 'r < 100 && g < 100 && b < 100')
echo "dark pixels of the external record's name: $name"
[ "$name" -gt 60 ] || fail "the mask viewer shows no name of the line's external record ($name pixels)"
close_by_keys "$viewer" 'Prohlížení databáze objektu $' Escape
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# --- the imported file copied into another reference file as an application file --------------
click_menu_at 461 31 1.4
click_at 516 304
wait_window '^Tabulka připojených referenčních souborů$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
click_rel "$dlg" 84 -12
sleep 1
# "Importovat", its second item "ze souboru v interním formátu ...".
xdotool key --delay 150 Down Right Down
sleep 1
step grf-import-menu
xdotool key Return
wait_window '^Import grafiky ze souboru interního formátu$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
step grf-source
# The connection "Síťové" (the first start's choice), the source typed as database and table.
click_rel "$imp" 315 55
xdotool key ctrl+a
type_text "DATA->sikme"
step grf-typed
keys_to "$imp" Return
sleep 1.5
step grf-parameters
# The kind of the lines is ticked (every kind is, at the first start); the one level with its
# object count is ticked by a click on its box; "Další".
click_rel "$imp" 245 41
sleep 0.5
step grf-level
click_rel "$imp" 472 480
sleep 1.5
# The destination "Kopie", a new reference file.
click_rel "$imp" 315 27
xdotool key ctrl+a
type_text "Kopie"
sleep 0.5
step grf-destination
# "Dokončit": the run's summary, then the question whether the new file joins (yes).
click_rel "$imp" 472 480
wait_window 'Informace$' 120
sleep 0.5
step grf-done
keys_to "$win" Return
wait_window 'potvrzení$' 30
keys_to "$win" Return
wait_gone '^Import grafiky ze souboru interního formátu$' 30
sleep 1
step grf-attached
# The copy's row, first by its name (the drawing's row, selected before, stood there in white on
# blue): its name, "bez chyby", its object count and level in dark text.
row=$(pixel_count "$last_shot" 800x14+215+250 'r < 120 && g < 120 && b < 120')
echo "dark pixels of the copied file's row: $row"
[ "$row" -gt 150 ] || fail "the copied file is not in the list of attached files ($row)"
click_rel "$dlg" 987 46
wait_gone '^Tabulka připojených referenčních souborů$' 20
sleep 2
step grf-map

# --- a design file imported into a new reference file ------------------------------------------
click_menu_at 461 31 1.4
click_at 516 304
wait_window '^Tabulka připojených referenčních souborů$' 30
dlg=$win
xdotool windowmove "$dlg" 200 200
sleep 1
click_rel "$dlg" 84 -12
sleep 1
# "Importovat", its third item "ze souboru formátu DGN ...".
xdotool key --delay 150 Down Right Down Down
sleep 1
step dgn-import-menu
xdotool key Return
wait_window '^Import ze souboru formátu DGN$' 30
imp=$win
xdotool windowmove "$imp" 300 150
sleep 1
xdotool getwindowgeometry "$imp"
step dgn-source
click_rel "$imp" 250 26
xdotool key ctrl+a
xdotool type --delay 30 "$root/soubezky.dgn"
keys_to "$imp" Return
sleep 2
step dgn-levels
# The file's one level, its row selected by a click and ticked by the space bar.
click_rel "$imp" 100 41
sleep 0.5
xdotool key space
sleep 0.5
step dgn-level-ticked
keys_to "$imp" Return
sleep 1
step dgn-parameters
# "Přeskočit" cleared: the file's lines reach beyond the application's working area, and the
# town's view lies among those.
click_rel "$imp" 236 225
sleep 0.5
step dgn-all-objects
keys_to "$imp" Return
sleep 1
step dgn-destination
keys_to "$imp" Return
# The run's progress stays open with its lines: read and closed; then the question whether the
# new file joins the attached ones (yes).
wait_window 'soubezky\.dgn$' 120
sleep 1
step dgn-done
close_by_keys "$win" 'soubezky\.dgn$' Escape
wait_window 'potvrzení$' 30
sleep 0.5
step dgn-attach
keys_to "$win" Return
wait_gone '^Import ze souboru formátu DGN$' 30
sleep 1
step dgn-attached
# The new file's row, fourth by its name: its name, "bez chyby", its object count and level.
row=$(pixel_count "$last_shot" 800x14+215+304 'r < 120 && g < 120 && b < 120')
echo "dark pixels of the design file's row: $row"
[ "$row" -gt 150 ] || fail "the imported design file is not in the list of attached files ($row)"
click_rel "$dlg" 987 46
wait_gone '^Tabulka připojených referenčních souborů$' 20
sleep 2
step dgn-map
# The design file's lines run 25 m beside the grid's lines of one direction: one of them crosses
# the view's quarters, away from the grid's lines, beside the shapefile's diagonal.
dgn_after=$(off_grid_dark)
# On a loaded machine the map may still be drawing at the step's screenshot: looked at again.
for _ in 1 2 3 4 5 6; do
  [ "$dgn_after" -gt $((lines_after + 300)) ] && break
  sleep 1
  step dgn-map-again
  dgn_after=$(off_grid_dark)
done
echo "dark pixels off the grid's lines after the DGN import: $dgn_after"
[ "$dgn_after" -gt $((lines_after + 300)) ] || fail "the imported design file is not drawn ($dgn_after dark pixels off the grid)"

# --- the design file's external record ---------------------------------------------------------
# The file's lines are linked to the rows of "SOUBEZKY.DBF" by its catalogue "MSCATLOG.DBF": the
# import made their external table beside the new file. The design file's line 25 m south of the
# grid's west-east line identified by a click in the map's column 300 (the line's row found there)
# shows the reference object's page, whose "Externí databáze" opens its row in the mask viewer.
dgn_row=$(line_at 1x240+300+620 y)
[ -n "$dgn_row" ] || fail "the design file's line is not in the map's column 300"
keys_to "$main" ctrl+i
sleep 1
click_at 300 "$(pixel_of "$dgn_row")"
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 300 200
xdotool windowsize "$ident" 900 400
sleep 1
xdotool getwindowgeometry "$ident"
step dgn-identified
click_rel "$ident" 215 51
wait_window 'Prohlížení databáze objektu $' 30
viewer=$win
xdotool windowmove "$viewer" 200 150
sleep 1
xdotool getwindowgeometry "$viewer"
step dgn-external-record
# The row's fields under the object's key and the linkage's own: the line's name "Souběžka …" in
# dark text in the last field "NAZEV", which only the linked table has.
name=$(pixel_count "$last_shot" 180x14+380+484 'r < 100 && g < 100 && b < 100')
echo "dark pixels of the design file's external record's name: $name"
[ "$name" -gt 60 ] || fail "the mask viewer shows no name of the design file's line's external record ($name pixels)"
close_by_keys "$viewer" 'Prohlížení databáze objektu $' Escape
keys_to "$main" ctrl+i
wait_gone '^Informace k identifikaci$' 20

# --- a new tree snapped to a vertex of a reference line ------------------------------------------
# The drawing's short line runs 2.5 m south from the grid's west-east line through the view's
# middle, 15 m west of the crossing there: its end on that line is the only vertex in the view's
# part left of the crossing. The level "Solitérní strom" made active ("Zobrazit" > "Aktivní
# vrstva", the level's button), the snap toolbar shown ("Zobrazit" > "Příchyt") and its "Příchyt na
# bod" pressed, Ctrl+O starts a tree's creation and a right click three pixels right of and below
# the vertex places the tree on it.

# The mean place "X Y" of the tree's colours (the tests of red_pixels) in an 80x80 crop of the
# last screenshot about a point; empty when none.
mark_centre() {
  pixel_text "$last_shot" -crop "80x80+$(($1 - 40))+$(($2 - 40))" +repage 2>/dev/null |
    awk -F'[(),]' -v x0=$(($1 - 40)) -v y0=$(($2 - 40)) '/^[0-9]/ {
      if (($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) || ($4 > 80 && $4 - $3 > 40 && $4 - $5 > 40)) { sx += $1 + x0; sy += $2 + y0; n++ }
    } END { if (n > 0) printf "%.1f %.1f %d\n", sx / n, sy / n, n }'
}
# The vertex's pixel now, into vx and vy: the west-east line's row in the map's column 100, and
# the short line's column in the row ten pixels below it, left of the crossing.
vertex_now() {
  vy=$(line_at 1x240+100+420 y)
  [ -n "$vy" ] || fail "the grid's west-east line is not in the map's column 100"
  vx=$(line_at "640x1+20+$(awk -v y="$vy" 'BEGIN { printf "%.0f", y + 10 }')" x)
  [ -n "$vx" ] || fail "the short reference line is not below the grid's line"
}

# An item of the menu "Zobrazit" clicked once the menu shows (on a loaded machine it opens late);
# the menu's toolbar then takes a row above the map window, which moves down.
show_bar() {
  local before now top0 top
  top0=$(map_top)
  before=$(screen_crop_sum 200x200+620+40 2>/dev/null)
  click_at 645 31
  for _ in $(seq 50); do
    now=$(screen_crop_sum 200x200+620+40 2>/dev/null)
    [ "$now" != "$before" ] && break
    sleep 0.2
  done
  sleep 0.3
  click_at 685 "$1"
  for _ in $(seq 25); do
    sleep 0.2
    top=$(map_top)
    [ -n "$top" ] && [ -n "$top0" ] && [ "$top" -gt "$top0" ] && return 0
  done
  fail "the toolbar \"$2\" did not show from \"Zobrazit\""
}
show_bar 272 "Aktivní vrstva"
click_at 173 133
sleep 1
step level-chosen
show_bar 118 "Příchyt"
sleep 0.5
# "Příchyt na bod", the toolbar's first button.
click_at 64 99
xdotool mousemove 1000 700
sleep 1
step snap-bar
vertex_now
echo "the short line's vertex at $vx, $vy"
start_creation
s=$(map_shift)
# The pointer over the point first (the snap's mark shows where the snap will go), then the right
# click; Enter ends the placing and the mask opens creating (past the warning that no greenery
# area exists yet).
xdotool mousemove --sync "$(pixel_of "$vx" 3)" "$(pixel_of "$vy" $((3 + s)))"
sleep 1
step snap-pointer
# The snap's mark, a magenta square, on the vertex: the reference line's points are in the
# window's snap cache.
mark=$(pixel_count "$last_shot" "24x24+$(pixel_of "$vx" -12)+$(pixel_of "$vy" $((s - 12)))" 'r > 200 && b > 200 && g < 90')
echo "snap mark pixels on the vertex: $mark"
[ "$mark" -gt 10 ] || fail "the snap's mark is not on the reference line's vertex ($mark pixels)"
xdotool click 3
sleep 1
step snap-placed
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
step snap-mask
keys_to "$win" Return
wait_gone '^Solitérní strom - zakládání'
xdotool mousemove 1000 700
sleep 2
step snap-tree
# The tree's mark (a small disc in its style's green) centred on the vertex's pixel within a pixel
# and a half: the click's point, unsnapped, lay three pixels off in both directions. A loaded
# machine may draw the map late: looked at again for some seconds.
ok=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
  vertex_now
  read -r mx my mn <<<"$(mark_centre "$(pixel_of "$vx")" "$(pixel_of "$vy")")"
  if [ "${mn:-0}" -ge 8 ] &&
    awk -v a="$mx" -v b="$my" -v x="$vx" -v y="$vy" 'BEGIN { d = (a - x) ^ 2 + (b - y) ^ 2; exit !(d <= 2.25) }'; then
    ok=1
    break
  fi
  sleep 1
  step snap-tree-again
done
echo "the vertex at $vx, $vy; the tree's mark about ${mx:-none}, ${my:-none} (${mn:-0} pixels)"
[ -n "$ok" ] || fail "the new tree does not stand on the reference line's vertex"

# --- a reference file localised from "Vyhledat" ----------------------------------------------
# The menu's second item "Referenční výkresy" lists the files in use; the first is the drawing.
xdotool mousemove 1000 700
keys_to "$main" alt+v
sleep 1
xdotool key --delay 150 Down Right
sleep 1
step localize-menu
xdotool key Return
wait_window '^Referenční soubor Podklad' 30
brw=$win
xdotool windowmove "$brw" 300 200
sleep 1
xdotool getwindowgeometry "$brw"
step browser
# The first row's box in the column "Výběr" ticks the line into the file's selection; the
# selection's count shows in the status bar.
click_rel "$brw" 10 40
sleep 1
step browser-ticked
# The status bar's red " Vybrané: 1" beside the record count.
ticked=$(pixel_count "$last_shot" 90x16+425+660 'r > 170 && g < 90 && b < 90')
echo "red pixels of the selection's count: $ticked"
[ "$ticked" -gt 30 ] || fail "the ticked row did not join the file's selection ($ticked pixels)"
# "OK": the selection (the one line) is found on the map, drawn in the localisation's blue.
keys_to "$brw" Return
wait_gone '^Referenční soubor Podklad' 20
sleep 2
step localized
blue=$(pixel_count "$last_shot" 1200x800+20+160 'b > 180 && r < 60 && g < 60')
echo "localised pixels: $blue"
[ "$blue" -gt 300 ] || fail "the chosen reference object is not shown on the map ($blue pixels)"
# The pointer off the menus: an item under it would be the menu's current one when "Systém"
# opens, and the quit's "Up" would then not reach "Konec".
xdotool mousemove 1000 700
sleep 0.5
quit_program
echo "PASSED ($route)"
