# What the sessions of the register on a virtual screen share (sourced by register_session.sh,
# register_mends.sh and print_session.sh after they have read their arguments into program,
# server_program, artifacts and route, and named themselves in session_name): the session's
# folders, fail, the pixel tests of the tree's place, the screen, korvi-server on its route, and the
# program's start and quit. The opening steps of the register's and the print's sessions are
# open_level_at_town_scale.

export LC_ALL=C.UTF-8
# KORVI_SESSION_ARTIFACTS moves the screenshots' folders under another one, so that two runs of the
# sessions from one build tree (a measurement beside a check) keep their screenshots apart.
[ -z "${KORVI_SESSION_ARTIFACTS:-}" ] || artifacts="$KORVI_SESSION_ARTIFACTS/$(basename "$artifacts")"
root=$(mktemp -d "/tmp/korvi-${session_name:?}-XXXXXX")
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

korvi2_pid=""
xvfb2_pid=""
wm2_pid=""

cleanup() {
  [ -n "$korvi_pid" ] && kill -KILL "$korvi_pid" 2>/dev/null
  [ -n "$korvi2_pid" ] && kill -KILL "$korvi2_pid" 2>/dev/null
  [ -n "$wm2_pid" ] && kill "$wm2_pid" 2>/dev/null
  [ -n "$xvfb2_pid" ] && kill "$xvfb2_pid" 2>/dev/null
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
  screen_shot "$last_shot" 2>/dev/null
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
  pixel_text "$last_shot" -crop "40x80+$(($1 - 20))+$(($2 - 20))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if (($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) || ($4 > 80 && $4 - $3 > 40 && $4 - $5 > 40)) n++ } END { print n + 0 }'
}
# Screenshots taken every half second, for twenty seconds at most (a loaded machine flashes
# slowly), until at least 8 pixels of the
# crop (WIDTHxHEIGHT+X+Y) pass the colour test (an awk condition on the red $3, green $4 and blue
# $5 of a pixel): a found object flashes for a while before it stays marked. The count of the
# last screenshot is printed; it is kept as $2.
wait_for_pixels() {
  local crop=$1 file=$2 test=$3 n=0
  for _ in $(seq 40); do
    sleep 0.5
    last_shot="$root/$file"
    screen_shot "$last_shot" 2>/dev/null
    n=$(pixel_text "$last_shot" -crop "$crop" +repage 2>/dev/null |
      awk -F'[(),]' "/^[0-9]/ { if ($test) n++ } END { print n + 0 }")
    [ "$n" -ge 8 ] && break
  done
  echo "$n"
}
# A screenshot of a step; KORVI_STOP_AT=<step> ends the session after that step's screenshot, its
# folder kept (to look at a step).
stop_at=${KORVI_STOP_AT:-}
step() {
  shot "$1"
  if [ "$stop_at" = "$1" ]; then
    echo "stopped at $1 (root $root)"
    failed="stopped"
    exit 0
  fi
}
# The top of the map window's title bar on the screen now: the first row of its blue in the
# column x = 300 below the main menu.
map_top() {
  screen_shot "$root/map-top.png" 2>/dev/null
  pixel_text "$root/map-top.png" -crop 1x880+300+60 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 < 90 && $4 > 140 && $5 > 200) { print $2 + 60; exit } }'
}
# How far the map stands lower now than before the last creation began (or at the log-in): the
# toolbars that come with a mode (the editing ones with the creation) take rows above the map
# window, whose view keeps its centre, so the map moves down by half their height while they show.
map_shift() {
  local top
  top=$(map_top)
  if [ -z "$top" ] || [ -z "${map_top0:-}" ]; then echo 0; else echo $(((top - map_top0) / 2)); fi
}
# A click on the map at a point named by where it stands without a mode's toolbars.
click_map() {
  local s
  s=$(map_shift)
  click_at "$1" $(($2 + s))
}
# Starts object creation with Ctrl+O and waits until the status bar's field of the running modes
# shows the change (at most 15 s): on a loaded machine the click that places the object must not
# reach the map before the creation mode runs. The toolbars that come with it have their rows
# once the map window's top stays put.
start_creation() {
  local before now top last=""
  map_top0=$(map_top)
  before=$(screen_crop_sum 700x22+780+976 2>/dev/null)
  keys_to "$main" ctrl+o
  for _ in $(seq 75); do
    now=$(screen_crop_sum 700x22+780+976 2>/dev/null)
    [ "$now" != "$before" ] && break
    sleep 0.2
  done
  for _ in $(seq 10); do
    sleep 0.3
    top=$(map_top)
    [ -n "$top" ] && [ "$top" = "$last" ] && break
    last=$top
  done
}
# The tree's mark on the map (or its absence), taken again every half second for twenty seconds
# at most into the last step's screenshot: a loaded machine draws the map again late.
expect_tree() {
  local n
  for _ in $(seq 40); do
    n=$(red_pixels "$tree_x" "$tree_y")
    [ "$n" -ge 8 ] && return 0
    sleep 0.5
    screen_shot "$last_shot" 2>/dev/null
  done
  fail "$1: the tree's mark is not on the map ($n pixels of its colours)"
}
expect_no_tree() {
  local n
  for _ in $(seq 40); do
    n=$(red_pixels "$tree_x" "$tree_y")
    [ "$n" -lt 4 ] && return 0
    sleep 0.5
    screen_shot "$last_shot" 2>/dev/null
  done
  fail "$1: the tree's mark is still on the map ($n pixels of its colours)"
}

# --- the screen and, on the server route, korvi-server -------------------------------------
# shellcheck source=window_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/window_kit.sh"
start_screen 1600x1000x24
wait_manager 1

# A session that needs tables before the first start writes them in prepare_data, which gets the
# folder under which data/data is the application's database DATA on the route: the local data
# folder of the embedded default, or the folder of korvi-server's data folder (before the server
# opens it).
if [ "$route" = server ]; then
  data_home="$root/srv"
else
  data_home="$root/data/korvi"
fi
if declare -F prepare_data >/dev/null; then
  mkdir -p "$data_home/data"
  chmod 700 "$data_home" "$data_home/data"
  prepare_data "$data_home"
fi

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
  # A session may give the server its own application record (and the databases it names).
  [ -z "${server_application:-}" ] || printf '%s' "$server_application" >>"$root/srv/server.ini"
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

# The program started from a folder (the session's own by default, a second client's on the server
# route) holding bin/ with the program and its connection, and its own local data folders.
start_program() {
  local home=${1:-$root}
  (
    cd "$home/bin" || exit 1
    exec env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
      XDG_STATE_HOME="$home/state" QT_QPA_PLATFORM=xcb ./korvi
  ) >>"$home/stdout.txt" 2>>"$stderr_file" &
  korvi_pid=$!
  wait_window '^Korvi$' 120
  main=$win
  # The first start asks to make the application file and to write its prescribed levels; the
  # release notes the user has not seen come by themselves, last: the program shows them only
  # once the log-in is over and no question waits. So the start is over when the notes are
  # closed, or (on a later start, which has none) when nothing came for eight seconds.
  local idle=0
  while [ "$idle" -lt 40 ]; do
    win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name 'Potvrzení$' 2>/dev/null | tail -n1)
    if [ -n "$win" ]; then
      keys_to "$win" Return
      sleep 1
      idle=0
      continue
    fi
    win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Novinky$' 2>/dev/null | tail -n1)
    if [ -n "$win" ]; then
      close_by_keys "$win" '^Novinky$' Escape
      break
    fi
    alive "the program's start"
    sleep 0.2
    idle=$((idle + 1))
  done
  sleep 2
  # The floating tool window of the layers' display goes where the window manager puts it: moved
  # over the overview, it leaves the map free where the officer clicks.
  if try_window '^Zobrazení a identifikace$' 5; then
    xdotool windowmove "$win" 1300 650
    sleep 0.5
  fi
  map_top0=$(map_top)
}

quit_program() {
  keys_to "$main" alt+s Up Return
  if ! try_window 'Potvrzení' 10; then
    keys_to "$main" Escape Escape alt+s Up Return
    wait_window 'Potvrzení'
  fi
  keys_to "$win" Return
  local rc=""
  for _ in $(seq 600); do
    if ! kill -0 "$korvi_pid" 2>/dev/null; then
      wait "$korvi_pid"
      rc=$?
      break
    fi
    sleep 0.1
  done
  [ -n "$rc" ] || fail "the program did not end within a minute of \"Konec\""
  [ "$rc" -eq 0 ] || fail "the program ended with exit code $rc"
  korvi_pid=""
}


# The toolbar of the active level ("Zobrazit" > "Aktivní vrstva"), the level 30 "Solitérní
# strom" in it, and the map zoomed in to a town's scale.
open_level_at_town_scale() {
  click_menu_at 645 31 0.9
  click_at 685 272
  sleep 0.5
  click_at 173 133
  zoom_to_town_scale
}
# Eleven steps of zoom in, one key at a time: after each the status bar (its position, distance
# and scale) must change before the next is sent, and a step that changes nothing within twenty
# seconds is sent again. On a loaded machine the first keys of a quick burst reached the program
# before its window had the focus and were lost (a map two steps short of the town's scale); the
# last steps of a burst also came after the first clicks that drew an object, which then came out at
# another scale. The status bar is then watched until it has stood still for a second and a half.
zoom_to_town_scale() {
  local before now last same=0 steps=0 tries=0
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" 2>/dev/null
  sleep 0.3
  while [ "$steps" -lt 11 ] && [ "$tries" -lt 30 ]; do
    tries=$((tries + 1))
    before=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
    xdotool key --clearmodifiers ctrl+plus
    for _ in $(seq 80); do
      sleep 0.25
      now=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
      [ "$now" != "$before" ] && break
    done
    [ "$now" != "$before" ] && steps=$((steps + 1))
  done
  [ "$steps" -eq 11 ] || fail "the map took only $steps of the eleven steps of zoom"
  last=$now
  for _ in $(seq 60); do
    sleep 0.5
    now=$(screen_crop_sum 1000x18+0+979 2>/dev/null)
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && break
    else
      same=0
    fi
    last=$now
  done
  sleep 0.5
}

# --- a second client of the same korvi-server (server route) ---------------------------------
# Another user's program: its own local data folders under $root/second, the same connection and
# engine password file, on a virtual screen of its own, so that the first client's windows and
# the pixel places of the session's steps stay as they are. Its process is korvi2_pid, its main
# window main2, its screen display2; as_second runs a command of the session against it.
start_second_program() {
  local second="$root/second" first_pid=$korvi_pid first_main=$main first_top=${map_top0:-}
  local first_display=$DISPLAY first_xvfb=$xvfb_pid first_wm=$wm_pid
  mkdir -p "$second/bin" "$second/data" "$second/config" "$second/run" "$second/state"
  chmod 700 "$second" "$second/run"
  ln "$root/bin/korvi" "$second/bin/korvi" 2>/dev/null || cp "$root/bin/korvi" "$second/bin/korvi"
  cp "$root/bin/korvi.asc" "$second/bin/korvi.asc"
  if [ -f "$root/bin/korvi-server.heslo" ]; then
    cp "$root/bin/korvi-server.heslo" "$second/bin/korvi-server.heslo"
    chmod 600 "$second/bin/korvi-server.heslo"
  fi
  local display_file="$second/display"
  Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$display_file" >"$second/xvfb.log" 2>&1 &
  xvfb2_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || fail "the second client's virtual screen did not start"
  display2=":$(head -n1 "$display_file")"
  DISPLAY=$display2 openbox >"$second/openbox.log" 2>&1 &
  wm2_pid=$!
  DISPLAY=$display2
  wait_manager 1
  start_program "$second"
  korvi2_pid=$korvi_pid
  main2=$main
  map2_top0=$map_top0
  DISPLAY=$first_display
  korvi_pid=$first_pid
  main=$first_main
  map_top0=$first_top
  xvfb_pid=$first_xvfb
  wm_pid=$first_wm
}
# as_second <command> [<arguments>]: the command (a step, a wait, a click, a pixel count) run on the
# second client's screen and against its process and main window; the first's come back after it.
as_second() {
  local first_display=$DISPLAY first_pid=$korvi_pid first_main=$main first_top=${map_top0:-} rc
  DISPLAY=$display2
  korvi_pid=$korvi2_pid
  main=$main2
  map_top0=$map2_top0
  "$@"
  rc=$?
  DISPLAY=$first_display
  korvi_pid=$first_pid
  main=$first_main
  map_top0=$first_top
  return $rc
}
# wait_second_pixels <what> <crop WxH+X+Y> <awk condition on r, g, b> <test on $n>: the second
# client's screen taken every half second for thirty seconds at most until the count of its crop's
# pixels passes the test (a message from the server comes at the next poll, and the map is drawn
# after it); the step's screenshot is kept as "second-<what>" and the last count is in $n.
wait_second_pixels() {
  local what=$1 crop=$2 condition=$3 test=$4
  for _ in $(seq 60); do
    as_second screen_shot "$root/second-now.png" 2>/dev/null
    n=$(pixel_count "$root/second-now.png" "$crop" "$condition")
    eval "$test" && break
    sleep 0.5
  done
  as_second shot "second-$what"
}
# The second client quit through its menu as the first is.
quit_second_program() {
  as_second quit_program
  korvi2_pid=""
}
