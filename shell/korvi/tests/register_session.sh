#!/usr/bin/env bash
# The register as a greenery officer meets it, on the embedded default or on korvi-server: real
# key presses and mouse clicks on a virtual screen with a window manager. The officer logs in,
# creates a solitary tree in its mask, finds it from the find toolbar, moves it, undoes the move
# and the creation with Ctrl+Z and redoes them with Ctrl+Y, quits, starts the program again,
# undoes once more, pans the map away, prints the register list to PDF and finds the tree from the
# list. Each step is judged by the pixels of the map where the tree stands (its mark is drawn in
# red, blue while selected), and its screenshot is kept.
#
# Usage: register_session.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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

export LC_ALL=C.UTF-8
root=$(mktemp -d /tmp/korvi-register-XXXXXX)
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

# The toolbar of the active level ("Zobrazit" > "Aktivní vrstva"), the level 30 "Solitérní
# strom" in it, and the map zoomed in to a town's scale.
click_at 645 31
sleep 0.5
click_at 685 228
sleep 0.5
click_at 173 104
for _ in $(seq 11); do keys_to "$main" ctrl+plus; done
sleep 1
shot level

# Ctrl+O starts the creation, a click places the tree, Enter ends the placing: the region is
# not known (the embedded default has no areas), then the mask opens creating.
tree_x=700
tree_y=560
keys_to "$main" ctrl+o
click_at "$tree_x" "$tree_y"
xdotool key Return
if try_window 'varování$' 10; then keys_to "$win" Return; fi
wait_window '^Solitérní strom - zakládání'
mask=$win
shot mask
# OK (the default button).
keys_to "$mask" Return
wait_gone '^Solitérní strom - zakládání'
sleep 2
shot created
expect_tree "after the creation"

# The tree found by its number from the find toolbar: the identification lists it in its window
# and highlights it on the map (magenta over its red mark).
click_at 824 64
xdotool type --delay 80 "1"
xdotool key Return
wait_window '^Informace k identifikaci$' 20
ident=$win
# The window floats where the window manager puts it: below the map's part where the tree stands.
xdotool windowmove "$ident" 10 690
# The found object flashes for a while, then stays highlighted: looked at until the highlight
# shows, for some seconds.
magenta=$(wait_for_pixels "40x40+$((tree_x - 20))+$((tree_y - 20))" found.png '$3 > 200 && $4 < 80 && $5 > 200')
shot found
[ "$magenta" -ge 8 ] || fail "the found tree is not highlighted on the map ($magenta magenta pixels)"
# The identification ends with Escape in the map: the selection mode is back.
xdotool windowunmap "$ident" 2>/dev/null
click_at 300 800
xdotool key Escape
sleep 1

# The tree moved: selected by a click, "Objekt" > "Grafická editace", its point dragged, Enter.
click_at "$tree_x" "$tree_y"
sleep 0.5
click_at 283 31
sleep 1
click_at 330 118
sleep 1.5
moved_x=800
moved_y=600
xdotool mousemove --sync "$tree_x" "$tree_y" sleep 0.3 mousedown 1 sleep 0.3 mousemove 740 580 sleep 0.3 \
  mousemove "$moved_x" "$moved_y" sleep 0.3 mouseup 1
sleep 1
xdotool key Return
sleep 2
click_at 300 800
sleep 1
shot moved
at_old() { tree_x=700; tree_y=560; }
at_new() { tree_x=$moved_x; tree_y=$moved_y; }
at_new; expect_tree "after the move"
at_old; expect_no_tree "after the move (its old place)"

# Undo the move and the creation with Ctrl+Z, redo them with Ctrl+Y: the map follows each.
keys_to "$main" ctrl+z
sleep 2
shot move-undone
at_old; expect_tree "after undoing the move"
at_new; expect_no_tree "after undoing the move (the place it was moved to)"
keys_to "$main" ctrl+z
sleep 2
shot creation-undone
at_old; expect_no_tree "after undoing the creation"
keys_to "$main" ctrl+y
sleep 2
shot creation-redone
at_old; expect_tree "after redoing the creation"
keys_to "$main" ctrl+y
sleep 2
shot move-redone
at_new; expect_tree "after redoing the move"
at_old; expect_no_tree "after redoing the move (its old place)"

# Quit and start again: the last step is still there to undo.
quit_program
start_program
sleep 2
shot restarted
# The second start lays out its toolbars as the user left them: the map may lie lower, so the
# tree is looked for around its place in a taller square.
at_new; expect_tree "after the new start"
click_at 300 800
keys_to "$main" ctrl+z
sleep 2
shot undone-after-restart
at_new; expect_no_tree "after Ctrl+Z following the new start"
at_old; expect_tree "after Ctrl+Z following the new start (the move undone)"

# The map panned away from the tree ("Posun doleva", Ctrl+Left, twice).
click_at 300 400
keys_to "$main" ctrl+Left ctrl+Left
sleep 1.5
shot panned
at_old; expect_no_tree "after panning the map away"

# The register list printed to PDF: "Seznamy" > "Biologické" > "Solitérní strom ...", its menu
# "Tisk" > "standardní výpis A4", the preview's "Export" into a PDF file.
click_at 393 31
click_at 420 142
click_at 600 142
wait_window '^Solitérní strom - KORVI$'
list=$win
sleep 1
shot list

eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 174)) $((Y - 1))
click_at $((X + 242)) $((Y + 19))
wait_window '^Náhled sestavy'
preview=$win
sleep 1
shot preview
eval "$(xdotool getwindowgeometry --shell "$preview")"
click_at $((X + 404)) $((Y + 5))
wait_window '^Export sestavy$'
export_win=$win
xdotool type --delay 30 "$root/seznam.pdf"
sleep 0.5
# The file dialog's completion list may take the first Return: it is sent again until the file
# is written.
for _ in 1 2 3; do
  keys_to "$export_win" Return
  for _ in $(seq 50); do
    [ -s "$root/seznam.pdf" ] && break 2
    alive "exporting the list"
    sleep 0.2
  done
done
[ -s "$root/seznam.pdf" ] || fail "the export of the list wrote no PDF"
wait_gone '^Export sestavy$'
sleep 1
if command -v pdftotext >/dev/null 2>&1; then
  text=$(pdftotext "$root/seznam.pdf" - 2>/dev/null)
  [[ $text == *"Solitérní strom"* && $text == *"Počet záznamů: 1"* ]] ||
    fail "the printed list is not the register's list of one tree: $text"
fi
close_by_keys "$preview" '^Náhled sestavy' Escape
# The tree found from its list: the row's "Vyhledání objektu v mapě" closes the list and brings
# the map, panned away before the list opened, back over the tree at its centre, selected (blue).
eval "$(xdotool getwindowgeometry --shell "$list")"
click_at $((X + 481)) $((Y - 1))
wait_gone '^Solitérní strom - KORVI$'
blue=$(wait_for_pixels "120x120+646+500" found-from-list.png '$3 < 60 && $4 < 60 && $5 > 200')
shot found-from-list
[ "$blue" -ge 8 ] || fail "the tree found from its list is not selected at the map's centre ($blue blue pixels)"
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The register session ($route) ended cleanly."
