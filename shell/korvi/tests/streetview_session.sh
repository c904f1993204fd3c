#!/bin/bash
# Street view and panorama in the running program, on the embedded default or on a korvi-server
# the script starts: real key presses and mouse clicks on a virtual screen with a window manager.
# An administrator sets the street view's address template, an application key and the
# panorama's script address in "Nastavení" > "Nastavení klíče Google API ..."; the street view's
# button of the view toolbar starts the mode, and a click on the map opens the template at that
# place in the desktop's browser. The browser is a stand-in the session puts first on PATH as
# xdg-open (what Qt starts for a web address under X): it writes the address it gets into a file.
# "Systém" > "Statistika přístupů StreetView ..." then lists the one access. The panorama's button
# and a click write the page into the program's private temporary folder and open it; the page
# passes xmllint. Each step's screenshot is kept.
#
# Usage: streetview_session.sh <korvi> <korvi-server> <artifacts folder> [embedded|server]
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert xmllint; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

session_name=streetview
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The desktop's browser: every address it is given goes into a file.
opened="$root/opened.txt"
mkdir -p "$root/fakebin"
cat >"$root/fakebin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
SCRIPT
chmod 755 "$root/fakebin/xdg-open"
export PATH="$root/fakebin:$PATH"
: >"$opened"

# Waits until the stand-in browser got at least $1 addresses (at most 20 s).
wait_opened() {
  for _ in $(seq 100); do
    [ "$(wc -l <"$opened")" -ge "$1" ] && return 0
    alive "waiting for the browser"
    sleep 0.2
  done
  fail "$2: the browser got $(wc -l <"$opened") addresses, not $1"
}

# Presses a mode's button of the view toolbar at X,Y and waits until the button shows pressed
# (its pixels change and stay so with the pointer away); a click lost under load is sent again
# once.
press_tool() {
  local box="22x22+$(($1 - 11))+$(($2 - 11))" before now last="" tries
  xdotool mousemove --sync 1200 10
  sleep 0.3
  before=$(screen_crop_sum "$box")
  for tries in 1 2; do
    click_at "$1" "$2"
    xdotool mousemove --sync 1200 10
    for _ in $(seq 15); do
      sleep 0.2
      now=$(screen_crop_sum "$box")
      if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then return 0; fi
      last=$now
    done
  done
  fail "the view toolbar's button at $1,$2 did not show pressed"
}

start_program
step login

# Both buttons wait for their services' addresses (and the street view for its key).
click_menu_at 530 31 1.1
step settings-menu
# "Nastavení klíče Google API ...": the key and the addresses.
click_at 610 186
wait_window '^Nastavení klíče mapové služby Google API$' 20
keydlg=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$keydlg")"
echo "key dialog at $X,$Y ${WIDTH}x$HEIGHT"
step key-dialog
# "Aktivovat", "Aplikační klíč" and its key; the street view's address template and the
# panorama's script, each field clicked and typed.
click_rel "$keydlg" 16 6
sleep 0.3
click_rel "$keydlg" 16 66
sleep 0.3
click_rel "$keydlg" 335 66
xdotool key ctrl+a BackSpace
type_text "session-key-0123456789"
click_rel "$keydlg" 335 119
xdotool key ctrl+a BackSpace
type_text "https://imagery.example/sv?ll=%latitude%,%longitude%&heading=%heading%&key=%key%"
click_rel "$keydlg" 335 148
xdotool key ctrl+a BackSpace
type_text "https://panorama.example/loader.js"
sleep 0.5
step key-typed
# "OK"
click_rel "$keydlg" 421 180
wait_gone '^Nastavení klíče mapové služby Google API$' 20
sleep 1
step key-stored

# The street view's button of the view toolbar; the pointer becomes the figure over the map.
press_tool 758 64
xdotool mousemove --sync 700 520
sleep 0.3
xdotool mousemove --sync 690 550
sleep 0.7
step street-view-mode
# A click on the map: the template opened at the place, looking north (no street network).
click_at 690 550
wait_opened 1 "the street view's click"
sleep 1.5
step street-view-shown
url=$(sed -n 1p "$opened")
echo "opened: $url"
case "$url" in
  "https://imagery.example/sv?ll="*"&heading=0&key=session-key-0123456789") ;;
  *) fail "the street view opened \"$url\"" ;;
esac
lat=$(printf '%s' "$url" | sed -E 's/.*ll=([0-9.]+),([0-9.]+)&.*/\1/')
lon=$(printf '%s' "$url" | sed -E 's/.*ll=([0-9.]+),([0-9.]+)&.*/\2/')
awk -v a="$lat" -v o="$lon" 'BEGIN { exit !(a > 48.5 && a < 51.1 && o > 12 && o < 19) }' ||
  fail "the place $lat, $lon lies outside the country"
try_window '^Street View$' 10 || fail "the street view's window did not show"
# The window manager places that small window where it finds room, now and then over the view
# toolbar whose buttons the panorama's step presses: it goes below the map's middle.
xdotool windowmove "$win" 750 690
sleep 0.5
# The viewing position's mark (a blue disc and ray pointing north) stands on the clicked place.
# On a loaded machine the map may paint it after the window shows: looked for again a few times.
mark_pixels() {
  pixel_text "$1" -crop 30x40+675+515 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($5 - $3 > 60 && $5 - $4 > 30) n++ } END { print n + 0 }'
}
mark=$(mark_pixels "$last_shot")
for _ in 1 2 3 4 5 6 7 8; do
  [ "$mark" -ge 30 ] && break
  sleep 1
  screen_shot "$root/mark.png"
  mark=$(mark_pixels "$root/mark.png")
done
[ "$mark" -ge 30 ] || fail "no direction mark on the clicked place ($mark blue pixels)"

# "Systém" > "Statistika přístupů StreetView ...": the one access.
click_menu_at 45 31 1.1
step system-menu
# The fourth row on the embedded default, the third on a server elsewhere (where the accounts'
# administration is the server's, so "Administrace ..." is not in the menu).
if [ "$route" = server ]; then click_at 140 97; else click_at 140 118; fi
wait_window '^Statistika přístupů StreetView' 30
stats=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$stats")"
echo "statistics at $X,$Y ${WIDTH}x$HEIGHT"
step statistics
# Its first row holds the access (focused, in the selection's blue); the second row is empty.
blue_row() {
  pixel_text "$last_shot" -crop "150x8+$((X + 20))+$((Y + $1))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($5 > 150 && $3 < 120) n++ } END { print n + 0 }'
}
first=$(blue_row 37)
second=$(blue_row 55)
[ "$first" -ge 600 ] || fail "the statistics list no access ($first blue pixels in its first row)"
[ "$second" -lt 50 ] || fail "the statistics list more than one access ($second blue pixels in the second row)"
close_by_keys "$stats" '^Statistika přístupů StreetView' Escape
sleep 1

# The panorama's button, then a click on the map: its page in the program's private temporary
# folder, opened in the browser.
press_tool 791 64
click_at 700 520
wait_opened 2 "the panorama's click"
sleep 1.5
step panorama-shown
page_url=$(sed -n 2p "$opened")
echo "opened: $page_url"
page="$root/run/korvi/$korvi_pid/panorama.html"
[ "$page_url" = "file://$page" ] || fail "the panorama opened \"$page_url\", not its page $page"
[ -f "$page" ] || fail "the panorama's page $page is missing"
[ "$(stat -c %a "$page")" = 600 ] || fail "the panorama's page is open to others ($(stat -c %a "$page"))"
xmllint --noout "$page" 2>"$root/xmllint.txt" || fail "the panorama's page is not well-formed: $(cat "$root/xmllint.txt")"
grep -q 'src="https://panorama.example/loader.js"' "$page" || fail "the page does not load the service's script"
grep -q 'id="infoCoord"' "$page" || fail "the page has no field of the place"
try_window '^Panorama$' 10 || fail "the panorama's window did not show"
quit_program
echo "PASSED ($route)"
