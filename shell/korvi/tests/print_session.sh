#!/bin/bash
# The map on paper as a greenery officer prints it, on the embedded default or on a korvi-server
# the script starts: real key presses and mouse clicks on a virtual screen with a window manager.
# A tree and a lawn are drawn, "Režimy" > "Tisk" shows the print area's frame, the toolbar sets
# 1:500 on A4 landscape, a drag moves the frame over both, and Enter prints through the print
# dialog into a PDF file, whose page is turned into a picture (pdftoppm -r 150) and judged by its
# pixels and texts. The screenshots and the page stay in the artifacts' folder.
#
# Usage: print_session.sh <korvi> <korvi-server> <artifacts folder> [embedded|server]
# Exit 77 (skipped) when the virtual screen, the window manager, xdotool or poppler is missing.
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
artifacts=${3:?folder for screenshots}
route=${4:-embedded}

for tool in Xvfb openbox xdotool import convert pdftoppm pdftotext pdfinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
root=$(mktemp -d /tmp/korvi-print-XXXXXX)
mkdir -p "$root/bin" "$root/data" "$root/config" "$root/run" "$root/state" "$artifacts"
chmod 700 "$root" "$root/run"
rm -f "$artifacts"/"$route"-*.png
ln "$program" "$root/bin/korvi" 2>/dev/null || cp "$program" "$root/bin/korvi"
stderr_file="$root/stderr.txt"

xvfb_pid=""
wm_pid=""
korvi_pid=""
server_pid=""
step_no=0
failed=""

cleanup() {
  [ -n "$korvi_pid" ] && kill -KILL "$korvi_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -z "$failed" ]; then
    rm -rf "$root"
  else
    rm -f "$root/bin/korvi"
    echo "The session's folder is kept: $root"
    echo "FAILED ($route): $failed"
  fi
}
trap cleanup EXIT

shot() {
  step_no=$((step_no + 1))
  last_shot=$(printf '%s/%s-%02d-%s.png' "$artifacts" "$route" "$step_no" "$1")
  echo "[${SECONDS} s] $1"
  import -window root "$last_shot" 2>/dev/null
}

fail() {
  failed="$*"
  echo "FAILED ($route): $*"
  shot failure
  cp "$last_shot" "$root/" 2>/dev/null
  echo "--- program's error output"
  cat "$stderr_file"
  echo "--- program's log (last lines)"
  tail -n 40 "$root/bin/korvi.log" 2>/dev/null | iconv -f CP1250 -t UTF-8 2>/dev/null
  exit 1
}

# The tree's pixels (its style's greens, or red while it is just edited or where the file has
# no register styles) of the last
# screenshot about a point of the screen: 40 pixels wide, from 20 above it to 60 below (a second
# start may lay the toolbars out in two rows, the map lower).
red_pixels() {
  convert "$last_shot" -crop "40x80+$(($1 - 20))+$(($2 - 20))" +repage txt:- 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if (($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) || ($4 > 80 && $4 - $3 > 40 && $4 - $5 > 40)) n++ } END { print n + 0 }'
}
# Screenshots taken every half second, for six seconds at most, until at least 8 pixels of the
# crop (WIDTHxHEIGHT+X+Y) pass the colour test (an awk condition on the red $3, green $4 and blue
# $5 of a pixel): a found object flashes for a while before it stays marked. The count of the
# last screenshot is printed; it is kept as $2.
wait_for_pixels() {
  local crop=$1 file=$2 test=$3 n=0
  for _ in $(seq 12); do
    sleep 0.5
    last_shot="$root/$file"
    import -window root "$last_shot" 2>/dev/null
    n=$(convert "$last_shot" -crop "$crop" +repage txt:- 2>/dev/null |
      awk -F'[(),]' "/^[0-9]/ { if ($test) n++ } END { print n + 0 }")
    [ "$n" -ge 8 ] && break
  done
  echo "$n"
}
expect_tree() {
  local n
  n=$(red_pixels "$tree_x" "$tree_y")
  [ "$n" -ge 8 ] || fail "$1: the tree's mark is not on the map ($n pixels of its colours)"
}
expect_no_tree() {
  local n
  n=$(red_pixels "$tree_x" "$tree_y")
  [ "$n" -lt 4 ] || fail "$1: the tree's mark is still on the map ($n pixels of its colours)"
}

# --- the screen and, on the server route, korvi-server -------------------------------------
# shellcheck source=window_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/window_kit.sh"
start_screen 1600x1000x24
sleep 1

if [ "$route" = server ]; then
  # A town's server on this machine: the engine account's password in a file of the user's alone,
  # the program naming the server's Unix socket, where the operating-system account logs in.
  mkdir -p "$root/srv/data"
  chmod 700 "$root/srv" "$root/srv/data"
  head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$root/bin/korvi-server.heslo"
  chmod 600 "$root/bin/korvi-server.heslo"
  hash=$(tr -d '\n' <"$root/bin/korvi-server.heslo" | "$server_program" --hash-password)
  printf '[server]\nlisten=127.0.0.1\nport=0\nlocal-socket=%s/srv/korvi.sock\n[users]\n$bpu21$=%s\n' "$root" "$hash" \
    >"$root/srv/server.ini"
  chmod 600 "$root/srv/server.ini"
  "$server_program" --data "$root/srv/data" --settings "$root/srv/server.ini" --app KORVI --app-store "$root/srv/store" \
    >"$root/srv/out.txt" 2>"$root/srv/err.txt" &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q '^DATA ' "$root/srv/out.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^DATA ' "$root/srv/out.txt" || { cat "$root/srv/err.txt"; fail "korvi-server did not start"; }
  printf '[Connection]\naddress=unix:%s/srv/korvi.sock\nport=8403\nEnginePasswordFile=korvi-server.heslo\n' "$root" \
    >"$root/bin/korvi.asc"
else
  cp "$(dirname "$program")/korvi.asc" "$root/bin/korvi.asc"
fi

start_program() {
  (
    cd "$root/bin" || exit 1
    exec env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
      XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=xcb ./korvi
  ) >>"$root/stdout.txt" 2>>"$stderr_file" &
  korvi_pid=$!
  wait_window '^Korvi$' 120
  main=$win
  # The first start asks to make the application file and to write its prescribed levels; the
  # release notes the user has not seen come by themselves.
  while try_window 'Potvrzení$' 8; do
    keys_to "$win" Return
    sleep 1
  done
  if try_window '^Novinky$' 8; then
    close_by_keys "$win" '^Novinky$' Escape
  fi
  sleep 2
  # The floating tool window of the layers' display goes where the window manager puts it: moved
  # over the overview, it leaves the map free where the officer clicks.
  if try_window '^Zobrazení a identifikace$' 5; then
    xdotool windowmove "$win" 1300 650
    sleep 0.5
  fi
}

quit_program() {
  keys_to "$main" alt+s Up Return
  if ! try_window 'Potvrzení' 10; then
    keys_to "$main" Escape Escape alt+s Up Return
    wait_window 'Potvrzení'
  fi
  keys_to "$win" Return
  local rc=""
  for _ in $(seq 120); do
    if ! kill -0 "$korvi_pid" 2>/dev/null; then
      wait "$korvi_pid"
      rc=$?
      break
    fi
    sleep 0.5
  done
  [ -n "$rc" ] || fail "the program did not end within a minute of \"Konec\""
  [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
  korvi_pid=""
}

# --- the session ---------------------------------------------------------------------------
start_program
shot login

# The active level's toolbar ("Zobrazit" > "Aktivní vrstva"), the level 30 "Solitérní strom" in
# it, and the map zoomed in to a town's scale.
click_at 645 31
sleep 0.5
click_at 685 228
sleep 0.5
click_at 173 104
for _ in $(seq 11); do keys_to "$main" ctrl+plus; done
sleep 1

# The tree: Ctrl+O, a click, Enter, the mask's OK.
tree_x=700
tree_y=560
keys_to "$main" ctrl+o
click_at "$tree_x" "$tree_y"
xdotool key Return
if try_window 'varování$' 10; then keys_to "$win" Return; fi
wait_window '^Solitérní strom - zakládání'
keys_to "$win" Return
wait_gone '^Solitérní strom - zakládání'
sleep 1
# The lawn (level 80 "Trávník"): four corners, Enter, the mask's OK.
click_at 437 104
keys_to "$main" ctrl+o
for p in "800 450" "1000 450" "1000 620" "800 620"; do
  xdotool mousemove --sync $p click 1
  sleep 0.4
done
xdotool key Return
if try_window 'varování$' 10; then keys_to "$win" Return; fi
wait_window '^Trávník - zakládání'
keys_to "$win" Return
wait_gone '^Trávník - zakládání'
sleep 1.5
shot drawn
expect_tree "after drawing"

# "Režimy" > "Tisk": the frame of the print area on the view, the mode's toolbar above the map.
click_at 330 31
click_at 345 140
sleep 1.5
shot print-mode
frame_blue() {
  convert "$last_shot" -crop "$1" +repage txt:- 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 40 && $4 < 40 && $5 > 200) n++ } END { print n + 0 }'
}
n=$(frame_blue "1400x760+0+180")
[ "$n" -ge 400 ] || fail "the print area's frame is not on the map ($n blue pixels)"
# The toolbar's scale box: 1:500 typed, A4 landscape as the mode starts.
click_at 100 100
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 60 "1:500"
xdotool key Return
sleep 0.5
# Enter in the box took the scale: no print dialog came.
if try_window '^Tisk mapy$' 2; then fail "Enter in the scale box started the print"; fi
sleep 1
shot scale-500
# The frame dragged 60 pixels to the right and 30 down: the tree and the lawn lie inside.
xdotool mousemove --sync 700 500 sleep 0.3 mousedown 1 sleep 0.3 mousemove 730 515 sleep 0.3 mousemove 760 530 sleep 0.3 mouseup 1
sleep 1
shot frame-moved

# Enter prints through the print dialog ("Tisk mapy"): its own Czech dialog with the PDF file.
keys_to "$main" Return
wait_window '^Tisk mapy$'
dialog=$win
shot print-dialog
pdf="$root/bin/print.pdf"
rm -f "$pdf"
for _ in 1 2 3; do
  keys_to "$dialog" Return
  for _ in $(seq 50); do
    [ -s "$pdf" ] && break 2
    alive "printing the map"
    sleep 0.2
  done
done
[ -s "$pdf" ] || fail "the print wrote no PDF"
sleep 1
info=$(pdfinfo "$pdf")
[[ $info == *"Pages:           1"* && $info == *"842 x 595 pts (A4)"* ]] || fail "the PDF is not one A4 landscape page: $info"
pdftoppm -r 150 -png -singlefile "$pdf" "$artifacts/$route-page" || fail "pdftoppm read no page"
page="$artifacts/$route-page.png"
# The page at 150 dpi: 1754 × 1240 pixels; the lawn and the tree in their styles' colours, the
# frame of the map in black, the title and the scale bar's texts as texts.
size=$(identify -format '%wx%h' "$page")
[ "$size" = 1754x1240 ] || [ "$size" = 1755x1240 ] || fail "the page is $size pixels"
red=$(convert "$page" txt:- | awk -F'[(),]' '/^[0-9]/ { if (($3 > 170 && $3 - $4 > 80 && $3 - $5 > 80) || ($4 > 80 && $4 - $3 > 40 && $4 - $5 > 40)) n++ } END { print n + 0 }')
[ "$red" -ge 400 ] || fail "the tree and the lawn are not on the page ($red pixels of their colours)"
text=$(pdftotext "$pdf" - 2>/dev/null)
[[ $text == *"KORVI"* && $text == *"1 : 500"* && $text == *"20 m"* ]] || fail "the page's texts are not there: $text"
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The print session ($route) ended cleanly."
