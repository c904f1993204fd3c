# What the sessions that drive the real program on a virtual screen share (sourced by session.sh
# and register_session.sh): the screen with its window manager, and the waits, keys and clicks
# on the program's windows. The caller defines fail (which ends the session) and keeps the
# program's process in korvi_pid and its folder in root.

# Starts Xvfb of the size given (WIDTHxHEIGHTxDEPTH) and openbox on it; DISPLAY, xvfb_pid and
# wm_pid are set. Exits 77 (skipped) when the screen does not start.
start_screen() {
  local display_file="$root/display"
  Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp 5>"$display_file" >"$root/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "SKIP: the virtual screen did not start"
    cat "$root/xvfb.log"
    exit 77
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  openbox >"$root/openbox.log" 2>&1 &
  wm_pid=$!
}

# Screenshots and pixel reads go through korvi_shot, built beside the program (shot_tool.cpp): a
# session takes hundreds of them, and ImageMagick's start and full compression made them the
# largest part of a session's processor time on two cores. Without the tool, ImageMagick does it.
shot_tool=""
if [ -n "${program:-}" ] && [ -x "$(dirname "$program")/korvi_shot" ]; then
  shot_tool="$(dirname "$program")/korvi_shot"
fi
# screen_shot FILE.png: the whole screen.
screen_shot() {
  if [ -n "$shot_tool" ]; then "$shot_tool" "$1"; else import -window root "$1"; fi
}
# screen_crop_sum WxH+X+Y: a checksum of a part of the screen, to see whether it changed.
screen_crop_sum() {
  if [ -n "$shot_tool" ]; then "$shot_tool" --crop-sum "$1"; else import -window root -crop "$1" +repage rgb:- | md5sum; fi
}

# Waiting on the screen instead of for a fixed time. screen_mark [CROP] takes, before an input, the
# checksum of the screen (or of a crop of it) and the number of windows shown; after the input,
# settle_window SECONDS waits until a window more is shown (a menu, a submenu, a dialog), the crop
# has changed and it has then stayed still for a quarter of a second: at most the seconds the fixed
# sleep it stands for gave, and then it goes on as that sleep did (an input whose answer does not
# show costs what it cost before, never more). A mark serves one wait; without one (or without
# korvi_shot) the wait is the fixed sleep. A change alone is no answer where the program draws in
# two steps apart in time: a document's preview empties at the row's click and shows the picture
# when a timer fires, which on a loaded machine came after the emptied preview had rested.
mark_sum=""
mark_crop=""
mark_windows=""
screen_mark() {
  mark_sum=""
  [ -n "$shot_tool" ] || return 0
  mark_crop=${1:-9999x9999+0+0}
  mark_windows=$("$shot_tool" --windows 2>/dev/null) || mark_windows=""
  mark_sum=$("$shot_tool" --crop-sum "$mark_crop" 2>/dev/null) || mark_sum=""
}
settle_window() {
  if [ -z "$mark_sum" ] || [ -z "$mark_windows" ]; then
    sleep "$1"
  else
    "$shot_tool" --settle "$1" "$mark_sum" "$mark_crop" $((mark_windows + 1)) >/dev/null 2>&1
  fi
  mark_sum=""
  return 0
}

# Waits until the window manager started with the screen manages its windows (at most the seconds
# given, one by default: the fixed pause that once stood for it).
wait_manager() {
  if [ -n "$shot_tool" ]; then
    "$shot_tool" --wm "${1:-1}" >/dev/null 2>&1 || true
  else
    sleep "${1:-1}"
  fi
}

# The pixels of an image in the text of ImageMagick's "txt:" format ("x,y: (r,g,b)", a line each,
# 0-255), for the sessions' awk tests: pixel_text <image> [<convert operations, e.g. a crop>].
# ImageMagick's own writer names each pixel's colour: 12 s of processor time for a 1400x760 crop,
# which on two cores made the sessions' checks cost more than the program under them; this is 1 s.
pixel_text() {
  local w
  if [ -n "$shot_tool" ] && [ $# -eq 4 ] && [ "$2" = -crop ] && [ "$4" = +repage ]; then
    "$shot_tool" --pixels "$1" "$3"
    return
  fi
  w=$(convert "$@" -format '%w' info:) || return 1
  convert "$@" -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v w="$w" 'NF == 3 { i = NR - 1; printf "%d,%d: (%d,%d,%d)\n", i % w, int(i / w), $1, $2, $3 }'
}

# How many pixels of a crop of an image pass an awk condition on r, g and b (0-255):
# pixel_count <image> <crop WxH+X+Y> <condition>.
pixel_count() {
  pixel_text "$1" -crop "$2" +repage | awk -F'[(),]' "/^[0-9]/ { r = \$3; g = \$4; b = \$5; if ($3) n++ } END { print n + 0 }"
}

# The program must still run; a fault report ends the session at once.
alive() {
  if ! kill -0 "$korvi_pid" 2>/dev/null; then fail "the program ended during: $1"; fi
}

# Waits for a visible window of the program whose title matches the regular expression; its id
# goes to $win. Fails the session when none comes.
win=""
wait_window() {
  local pattern=$1 seconds=${2:-30}
  for _ in $(seq $((seconds * 5))); do
    win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null | tail -n1)
    [ -n "$win" ] && return 0
    alive "waiting for the window \"$pattern\""
    sleep 0.2
  done
  fail "the window \"$pattern\" did not come"
}

# Like wait_window, but a window that does not come within the seconds is no failure (status 1).
try_window() {
  local pattern=$1 seconds=${2:-5}
  for _ in $(seq $((seconds * 5))); do
    win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null | tail -n1)
    [ -n "$win" ] && return 0
    alive "waiting for the window \"$pattern\""
    sleep 0.2
  done
  return 1
}

# Waits for whichever of the windows whose titles match the patterns comes first (a run's final
# message or its progress with lines): its id goes to $win and the pattern it matched to
# $win_pattern. Fails the session when none comes within the seconds.
win_pattern=""
wait_any_window() {
  local seconds=$1 p
  shift
  for _ in $(seq $((seconds * 5))); do
    for p in "$@"; do
      win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$p" 2>/dev/null | tail -n1)
      if [ -n "$win" ]; then
        win_pattern=$p
        return 0
      fi
    done
    alive "waiting for the windows \"$*\""
    sleep 0.2
  done
  fail "none of the windows \"$*\" came"
}

# Waits for the mask whose title matches the pattern (its id goes to $win, as wait_window), and
# answers with Return the warning that may come before it (the object's area is not known while
# no area exists): whichever of the two comes first is taken, so no time goes on waiting for a
# warning that does not come.
wait_mask_past_warning() {
  local pattern=$1 seconds=${2:-30} warned=""
  for _ in $(seq $((seconds * 5))); do
    win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null | tail -n1)
    [ -n "$win" ] && return 0
    if [ -z "$warned" ]; then
      win=$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name 'varování$' 2>/dev/null | tail -n1)
      if [ -n "$win" ]; then
        keys_to "$win" Return
        warned=1
        continue
      fi
    fi
    alive "waiting for the window \"$pattern\""
    sleep 0.2
  done
  fail "the window \"$pattern\" did not come"
}

# Waits until no visible window of the program matches the pattern; fails the session when one
# stays.
wait_gone() {
  local pattern=$1 seconds=${2:-30}
  for _ in $(seq $((seconds * 5))); do
    if [ -z "$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null)" ]; then return 0; fi
    alive "waiting for the window \"$pattern\" to close"
    sleep 0.2
  done
  fail "the window \"$pattern\" did not close"
}

# Sends keys to a window until no visible window matches the pattern: on a loaded machine a key
# sent while the window manager still moves the focus can be lost, so it is sent again (three
# times at most, ten seconds apart) before the session fails.
close_by_keys() {
  local id=$1 pattern=$2
  shift 2
  for _ in 1 2 3; do
    keys_to "$id" "$@"
    for _ in $(seq 50); do
      if [ -z "$(xdotool search --all --onlyvisible --pid "$korvi_pid" --name "$pattern" 2>/dev/null)" ]; then return 0; fi
      alive "waiting for the window \"$pattern\" to close"
      sleep 0.2
    done
  done
  fail "the window \"$pattern\" did not close"
}

# Types text into the window with the focus. A letter the keyboard's map lacks (the Czech ones)
# goes through a key that xdotool binds to it and unbinds once the delay is over; a program that
# reads the key only after that (a busy machine) finds it unbound and loses the letter, so such a
# letter is typed on its own with a long delay.
type_text() {
  local LC_ALL=C.UTF-8
  local text=$1 run="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if (($(printf '%d' "'$c") < 128)); then
      run+=$c
      continue
    fi
    [ -z "$run" ] || xdotool type --delay 60 "$run"
    run=""
    xdotool type --delay 1500 "$c"
  done
  [ -z "$run" ] || xdotool type --delay 60 "$run"
}

# The pause after an input: until the program has taken it and drawn its answer (korvi_shot --ping
# on its main window, or on the window given while the main one is not known yet), at most the
# seconds of the fixed pause that stood here before; a program that does not answer in time (busy)
# costs just those seconds. Without korvi_shot, or when it cannot ask, the fixed pause.
input_taken() {
  local seconds=$1 id=${main:-${2:-}}
  if [ -n "$shot_tool" ] && [ -n "$id" ]; then
    "$shot_tool" --ping "$id" "$seconds" >/dev/null 2>&1
    [ $? -ne 1 ] && return 0
  fi
  sleep "$seconds"
}

# Two clicks at one place less than Qt's double-click interval (400 ms) apart are one double click;
# the fixed pause after each click kept them apart. click_gap X Y waits, before a click at a point
# of the screen within 10 pixels of the last click (or anywhere, without a point), until half a
# second has passed since that click; click_done X Y notes a click.
last_click_us=0
last_click_x=""
last_click_y=""
click_gap() {
  local x=${1:-} y=${2:-} dx dy left
  if [ -n "$x" ] && [ -n "$last_click_x" ]; then
    dx=$((x - last_click_x))
    dy=$((y - last_click_y))
    if [ "${dx#-}" -gt 10 ] || [ "${dy#-}" -gt 10 ]; then return 0; fi
  fi
  left=$((last_click_us + 500000 - ${EPOCHREALTIME/./}))
  [ "$left" -le 0 ] || sleep "$(printf '0.%06d' "$left")"
}
click_done() {
  last_click_us=${EPOCHREALTIME/./}
  last_click_x=${1:-}
  last_click_y=${2:-}
}

# Activates a window and sends it keys.
keys_to() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool key --clearmodifiers --delay 120 "$@"
  input_taken 0.3 "$id"
}

# A move with --sync waits for the pointer's motion, and when the pointer already stands at the
# target no motion comes: xdotool then gives up only after about fifteen seconds. The pointer is
# moved one pixel aside first (for a screen point only when it stands there already).
# A query that fails (the server busy) leaves the position unknown, and then the pointer is moved
# aside anyway.
pointer_off() {
  local X="" Y="" SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell 2>/dev/null)" || true
  if [ -z "${1:-}" ] || [ -z "$X" ] || { [ "$X" = "$1" ] && [ "$Y" = "$2" ]; }; then
    xdotool mousemove_relative -- 1 1
  fi
}

# Clicks at a point of a window (coordinates inside the window), or of the screen. A click passes
# the window manager first (it takes the press for the focus and lets it on), so a tenth of a
# second goes before the program is asked whether it has taken it.
click_in() {
  pointer_off
  click_gap
  xdotool mousemove --window "$1" --sync "$2" "$3" click 1
  click_done
  sleep 0.1
  input_taken 0.2 "$1"
}
double_click_in() {
  pointer_off
  click_gap
  xdotool mousemove --window "$1" --sync "$2" "$3" click --repeat 2 --delay 80 1
  click_done
  sleep 0.1
  input_taken 0.4 "$1"
}
click_at() {
  pointer_off "$1" "$2"
  click_gap "$1" "$2"
  xdotool mousemove --sync "$1" "$2" click 1
  click_done "$1" "$2"
  sleep 0.1
  input_taken 0.3
}
# Clicks at a point of a dialog given from where its geometry places it (the offsets as measured
# once from that geometry): the window manager does not always put a window in the same place (on
# a loaded machine Qt may centre a dialog before the frame's extents are known), so a fixed screen
# point inside a dialog can miss.
click_rel() {
  local X="" Y="" WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")" || true
  [ -n "$X" ] || fail "the window $1 has no geometry to click in"
  click_at $((X + $2)) $((Y + $3))
}

# Clicks a menu's title or item at a point of the screen and waits until the menu (or submenu) it
# opens is shown and drawn: at most the seconds of the fixed pause the click stood for (with the
# click's own 0.4 s).
click_menu_at() {
  screen_mark
  pointer_off "$1" "$2"
  click_gap "$1" "$2"
  xdotool mousemove --sync "$1" "$2" click 1
  click_done "$1" "$2"
  settle_window "${3:-1.4}"
}
