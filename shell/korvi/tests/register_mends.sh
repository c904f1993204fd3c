#!/usr/bin/env bash
# What the register's masks, tools and keys answer a greenery officer, on the embedded default or
# on korvi-server: real key presses and mouse clicks on a virtual screen with a window manager.
# A tree's mask is left with "Návrat" and with Esc (each asks before it drops what was typed, and
# no tree is made), a negative height is refused with its message and the tree is made once it is
# corrected; the summary runs without an area and, after an area is drawn round the tree, with
# it; the cross test finds that the tree's record names no area and repairs it after its
# question; the tree is found from the level's find and deleted with the Delete key after its
# question. Each step is judged by the pixels of the map where the tree stands and by the
# windows that come, and its screenshot is kept.
#
# Usage: register_mends.sh <program korvi> <program korvi-server> <folder for the screenshots> embedded|server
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
root=$(mktemp -d /tmp/korvi-mends-XXXXXX)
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
# no register styles) of the last screenshot about a point of the screen: 40 pixels wide, from 20 above it to 60 below (a second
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
stop_at=${KORVI_STOP_AT:-}
# KORVI_STOP_AT=<step> ends the session after that step's screenshot, its folder kept (to look at a step).
step() {
  shot "$1"
  if [ "$stop_at" = "$1" ]; then
    echo "stopped at $1 (root $root)"
    failed="stopped"
    exit 0
  fi
}

start_program
step login
click_at 645 31
sleep 0.5
click_at 685 228
sleep 0.5
click_at 173 104
for _ in $(seq 11); do keys_to "$main" ctrl+plus; done
sleep 1
step level

tree_x=700
tree_y=560
# Ctrl+O, a click, Enter: the region is not known (no area yet), then the mask opens creating.
open_mask() {
  keys_to "$main" ctrl+o
  click_at "$tree_x" "$tree_y"
  xdotool key Return
  if try_window 'varování$' 10; then keys_to "$win" Return; fi
  wait_window '^Solitérní strom - zakládání'
  mask=$win
  sleep 1
}
open_mask
step mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
echo "mask at $X,$Y size ${WIDTH}x$HEIGHT"
# Places in the mask, counted from its top left corner: the height ("Výška"), OK and "Návrat".
height_at() { click_at $((X + 194)) $((Y + 399)); }
ok_at() { click_at $((X + 421)) $((Y + 654)); }
navrat_at() { click_at $((X + 507)) $((Y + 654)); }
# The height typed, then "Návrat": the mask asks before it drops it.
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
navrat_at
# "Návrat" drops the mask and says that the tree was not made.
wait_window 'Varování$' 10
step navrat-box
keys_to "$win" Return
wait_gone 'Varování$'
sleep 1
shot navrat-done
expect_no_tree "after \"Návrat\""

# Esc in the mask with a typed value: the question comes first.
open_mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
xdotool key Escape
wait_window 'Potvrzení$' 10
step esc-asked
# "Ne": the typed values are dropped and the tree is not made.
eval "$(xdotool getwindowgeometry --shell "$win")"
echo "question at $X,$Y"
click_at $((X + 202)) $((Y + 34))
wait_gone '^Solitérní strom - zakládání'
if try_window 'Varování$' 5; then
  shot esc-box
  keys_to "$win" Return
  wait_gone 'Varování$'
fi
sleep 1
shot esc-done
expect_no_tree "after Esc and \"Ne\""

# A negative height is refused at OK with its message, the mask stays; corrected, the tree is made.
open_mask
eval "$(xdotool getwindowgeometry --shell "$mask")"
height_at
xdotool key ctrl+a
xdotool type --delay 60 -- "-5"
sleep 0.5
shot negative-typed
ok_at
wait_window 'Varování$' 10
step negative-refused
keys_to "$win" Return
wait_gone 'Varování$'
try_window '^Solitérní strom - zakládání' 5 || fail "the mask closed after the refused height"
height_at
xdotool key ctrl+a
xdotool type --delay 60 "12,5"
ok_at
wait_gone '^Solitérní strom - zakládání'
sleep 2
step created
expect_tree "after the creation"

# The summary without an area: "Nástroje" > "Sumační sestava ...".
summary() {
  click_at 460 31
  sleep 1
  click_at 517 142
  wait_window '^Sumační sestavy$' 20
  summary_dlg=$win
  sleep 1
  shot "$1-dialog"
  click_at 986 640
  wait_window '^Pasport zeleně$' 60
  report=$win
  sleep 1
  shot "$1-report"
  # The report saved as a file ("Uložit jako soubor"), so that its text can be read.
  rm -f "$root/$1.html"
  click_at 583 745
  wait_window '^Uložit jako$' 20
  save_win=$win
  xdotool type --delay 30 "$root/$1.html"
  sleep 0.5
  for _ in 1 2 3; do
    keys_to "$save_win" Return
    for _ in $(seq 50); do
      [ -s "$root/$1.html" ] && break 2
      alive "saving the summary"
      sleep 0.2
    done
  done
  [ -s "$root/$1.html" ] || fail "$1: the report was not saved"
  close_by_keys "$report" '^Pasport zeleně$' Escape
  report_text=$(iconv -f CP1250 -t UTF-8 "$root/$1.html" 2>/dev/null || cat "$root/$1.html")
  step "$1-done"
}
summary summary-without-area
[[ $report_text == *"Objekty mimo oblasti zeleně"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary without an area does not name the tree outside every area: $report_text"
[[ $report_text != *"???"* ]] || fail "the summary without an area names an unknown area: $report_text"

# An area drawn round the tree (level 10, Ctrl+O, four corners, Enter): its mask opens.
click_at 29 104
sleep 0.5
keys_to "$main" ctrl+o
for corner in "600 460" "800 460" "800 660" "600 660"; do
  # shellcheck disable=SC2086
  click_at $corner
done
xdotool key Return
if try_window 'varování$' 10; then keys_to "$win" Return; fi
wait_window '^Oblast - zakládání' 20
area_mask=$win
sleep 1
click_at 857 212
xdotool type --delay 60 "Park u řeky"
sleep 0.5
shot area-mask
click_at 951 757
wait_gone '^Oblast - zakládání'
sleep 2
step area-created

# The summary with the area: the tree's record, made before the area, names none yet, so the tree
# is still counted outside every area, and nothing is summed for an unknown one.
summary summary-with-area
[[ $report_text == *"Objekty mimo oblasti zeleně"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary with an area does not count the tree outside it: $report_text"
[[ $report_text != *"???"* ]] || fail "the summary with an area names an unknown area: $report_text"

# The cross test: "Nástroje" > "Aktivní soubor" > "Křížový test ...".
click_at 460 31
sleep 1
click_at 505 74
sleep 1
shot active-file-menu
click_at 733 164
wait_window 'Křížový test' 20
cross=$win
sleep 1
shot crosstest
# The page "Primární databáze" and its test "Oblasti zeleně".
click_at 706 223
sleep 1
click_at 548 392
# "Opravit / smazat", "Testovat": the repair of the tree's area is asked for first.
click_at 671 435
click_at 933 697
wait_window 'Potvrzení$' 30
step crosstest-question
keys_to "$win" Return
wait_gone 'Potvrzení$'
sleep 3
step crosstest-repaired
close_by_keys "$cross" 'Křížový test' Escape
sleep 1

# The summary after the repair, in the same sitting: the tree is counted in its area now.
summary summary-after-repair
[[ $report_text == *"Sumarizace za oblast: Park u řeky"* && $report_text == *"bodové: 1 ks"* ]] ||
  fail "the summary after the repair does not count the tree in its area: $report_text"
[[ $report_text != *"Objekty mimo oblasti zeleně"* ]] ||
  fail "the summary after the repair still counts the tree outside the area: $report_text"

# The tree found from its level: "Vyhledat" > the register's levels > "Solitérní strom".
click_at 300 800
keys_to "$main" ctrl+Left ctrl+Left
sleep 1.5
shot panned
expect_no_tree "after panning the map away"
click_at 108 31
sleep 1
click_at 150 52
sleep 1
click_at 285 142
sleep 1
shot find-menu
click_at 485 142
wait_window '^Solitérní strom' 20
find_list=$win
sleep 1
step find-list
# The first row chosen with Enter: the list closes and the map comes back over the tree.
keys_to "$find_list" Down Return
wait_gone '^Solitérní strom'
marked=$(wait_for_pixels "120x120+646+500" found.png '$3 > 170 && $4 < 100')
step found
[ "$marked" -ge 8 ] || fail "the tree found from its level is not at the map's centre ($marked marked pixels)"

# The tree selected by a click (points before the area round them) and deleted with the Delete
# key after its question; the summary then counts no tree.
tree_x=706
tree_y=556
click_at "$tree_x" "$tree_y"
sleep 1
shot selected
xdotool key Delete
wait_window 'Potvrzení$' 20
step delete-asked
keys_to "$win" Return
# The deletion asks whether the tree goes to the felled trees: "Ne".
wait_window 'Vymazat objekty - potvrzení$' 20
shot delete-felled-asked
click_at 920 539
wait_gone 'Vymazat objekty - potvrzení$'
sleep 2
if try_window '^Vymazat objekty' 5; then
  shot delete-progress
  close_by_keys "$win" '^Vymazat objekty' Escape
fi
click_at 300 800
sleep 1
step deleted
summary summary-after-delete
[[ $report_text != *"Solitérní strom"* ]] || fail "the deleted tree is still in the summary: $report_text"
quit_program

if grep -qE 'runtime error:|malloc\(\)|free\(\)|double free|corrupted|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
echo "The register's mends ($route) held."
