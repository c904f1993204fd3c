#!/usr/bin/env bash
# A whole working session of the program, driven as a person drives it: real key presses and
# mouse clicks on a virtual screen with a window manager, on a fresh local data folder. The
# session ends through the menu ("Systém → Konec"); the run fails when the program does not end
# cleanly or when anything (the sanitizers, glibc's heap checks) reports a fault on its way.
#
# Usage: session.sh <program korvi> <folder for the screenshots>
# Exit 77 (skipped) when the virtual screen, the window manager or xdotool is missing.
set -uo pipefail

program=${1:?program}
artifacts=${2:?folder for screenshots}

for tool in Xvfb openbox xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
# Run by hand, the sanitizers get the settings the sanitize preset gives them.
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../../../tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Freed memory is filled, so that the libraries built without the sanitizer (Qt) trip over what
# they read after it was freed instead of reading the old values on.
export ASAN_OPTIONS="$ASAN_OPTIONS:max_free_fill_size=4096:free_fill_byte=165"
root=$(mktemp -d /tmp/korvi-session-XXXXXX)
# KORVI_SESSION_ARTIFACTS: as in register_kit.sh.
[ -z "${KORVI_SESSION_ARTIFACTS:-}" ] || artifacts="$KORVI_SESSION_ARTIFACTS/$(basename "$artifacts")"
mkdir -p "$root/bin" "$root/data" "$root/config" "$root/run" "$root/state" "$artifacts"
chmod 700 "$root/run"
rm -f "$artifacts"/session-*.png
# The log is written beside the program: a copy of it (a link where the folders share a disk).
ln "$program" "$root/bin/korvi" 2>/dev/null || cp "$program" "$root/bin/korvi"
cp "$(dirname "$program")/korvi.asc" "$root/bin/korvi.asc"
stderr_file="$root/stderr.txt"

xvfb_pid=""
wm_pid=""
korvi_pid=""
step_no=0
failed=""

cleanup() {
  [ -n "$korvi_pid" ] && kill -KILL "$korvi_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -z "$failed" ]; then
    rm -rf "$root"
  else
    rm -f "$root/bin/korvi"
    echo "The session's folder is kept: $root"
  fi
}
trap cleanup EXIT

# --- the screen --------------------------------------------------------------------------------
here_kit=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=window_kit.sh
. "$here_kit/window_kit.sh"
start_screen 1280x1024x24

# --- helpers -----------------------------------------------------------------------------------
shot() {
  step_no=$((step_no + 1))
  echo "[${SECONDS} s] $1"
  screen_shot "$(printf '%s/session-%02d-%s.png' "$artifacts" "$step_no" "$1")" 2>/dev/null
}

fail() {
  failed=1
  echo "FAILED: $*"
  shot failure
  echo "--- program's error output"
  cat "$stderr_file"
  echo "--- program's log (last lines)"
  tail -n 40 "$root/bin/korvi.log" 2>/dev/null | iconv -f CP1250 -t UTF-8 2>/dev/null
  exit 1
}

# --- the session -------------------------------------------------------------------------------
# A program built without the address sanitizer runs under glibc's full heap checks instead.
malloc_check=()
libraries=$(ldd "$root/bin/korvi" 2>/dev/null)
if [[ $libraries != *libasan* ]]; then
  debug_malloc=$(ldconfig -p 2>/dev/null | awk '/libc_malloc_debug\.so/ {print $NF; exit}')
  [ -n "$debug_malloc" ] && malloc_check=(LD_PRELOAD="$debug_malloc" GLIBC_TUNABLES=glibc.malloc.check=3)
  malloc_check+=(MALLOC_CHECK_=3 MALLOC_PERTURB_=165)
fi
(
  cd "$root/bin" || exit 1
  exec env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=xcb "${malloc_check[@]}" ./korvi
) >"$root/stdout.txt" 2>"$stderr_file" &
korvi_pid=$!

# The first start makes the data folder and logs the operating-system account in without a
# dialog; after the question about the application file the release notes the user has not seen
# come up by themselves.
wait_window '^Korvi$' 120
main=$win
# The vector layer asks to make the embedded default's application file, the register to write
# its prescribed levels into it; "Ano" is the default of both.
wait_window 'Potvrzení$' 60
while [ -n "$win" ]; do
  keys_to "$win" Return
  sleep 1
  try_window 'Potvrzení$' 5 || win=""
done
wait_window '^Novinky$' 60
shot login
keys_to "$win" Escape
wait_gone '^Novinky$'

# The administration dialog from the system menu (its first entry), every page of it.
keys_to "$main" alt+s Return
wait_window '^Administrace systému$'
admin=$win
for _ in 1 2 3; do keys_to "$admin" ctrl+Tab; done
shot administration
keys_to "$admin" Escape
wait_gone '^Administrace systému$'

# The user's settings (F10 "Konfigurace"): every page of the tree, kept with OK.
keys_to "$main" F10
wait_window '^Nastavení uživatele$'
cfg=$win
click_in "$cfg" 56 18
xdotool key Home
for _ in $(seq 30); do xdotool key asterisk Down; sleep 0.15; done
shot settings
click_in "$cfg" 718 521
wait_gone '^Nastavení uživatele$'

# Four map windows.
for _ in 1 2 3; do keys_to "$main" ctrl+n; sleep 1; done
shot four-windows

# A shortcut of the user's own: Ctrl+F7 for the administration, then used.
# (The menu "Nastavení" ends with the preset creation's settings, the map service's key, then the shortcuts.)
keys_to "$main" alt+a Up Up Up Return
wait_window 'horkých kláves'
keys=$win
click_in "$keys" 440 200
xdotool type --delay 100 "Admin"
click_in "$keys" 45 40
wait_window '^Přidat horkou klávesu$'
xdotool type --delay 80 "Ctrl+F7"
xdotool key Return
sleep 0.5
shot shortcut
# OK stands at the dialog's lower right corner, before "Návrat", whatever the dialog's width.
eval "$(xdotool getwindowgeometry --shell "$keys")"
click_in "$keys" $((WIDTH - 131)) $((HEIGHT - 20))
wait_gone 'horkých kláves'
keys_to "$main" ctrl+F7
wait_window '^Administrace systému$'
keys_to "$win" Escape
wait_gone '^Administrace systému$'

# A saved view: the toolbar of saved views shown from the view menu (it fits its row beside the
# view toolbar), its setting opened from its button, a view of the first map window added and kept.
keys_to "$main" alt+z Down Return
sleep 1
click_in "$main" 868 41
wait_window '^Nastavení uložených pohledů$'
views=$win
click_in "$views" 24 21
xdotool key Down Return
sleep 1
shot saved-view
click_in "$views" 349 316
wait_gone '^Nastavení uložených pohledů$'

# The lock: offered only where the account's own password can be checked (the menu then says
# so); the unlock dialog is cancelled, which keeps the program locked no longer than the test.
# A disabled command is passed over by the menu's keys, so the way to the map window's content
# is one step shorter without it.
keys_to "$main" ctrl+shift+z
content="Up Up Right"
if try_window '^Odemknout program$' 5; then
  shot locked
  keys_to "$win" Escape
  wait_gone '^Odemknout program$'
  content="Up Up Up Right"
fi

# The active map window printed to a PDF file and exported as a picture (Qt's dialogs speak Czech).
keys_to "$main" alt+s $content Up Return
wait_window '^Tisk$'
print=$win
shot print
keys_to "$print" Return
wait_gone '^Tisk$'
keys_to "$main" alt+s $content Up Up Return
wait_window '^Uložit jako$'
xdotool type --delay 40 "$root/mapa.png"
xdotool key Return
wait_gone '^Uložit jako$'

# A toolbar of the user's own with two commands.
keys_to "$main" alt+a Up Up Up Up Return
wait_window 'nástrojových panelů'
bars=$win
click_in "$bars" 75 40
wait_window '^Přidat nástrojový panel'
xdotool type --delay 80 "Moje"
xdotool key Return
sleep 0.5
double_click_in "$bars" 448 250
double_click_in "$bars" 455 364
shot toolbar
eval "$(xdotool getwindowgeometry --shell "$bars")"
click_in "$bars" $((WIDTH - 131)) $((HEIGHT - 20))
wait_gone 'nástrojových panelů'
# The new bar's own menu (the bar has a row of its own below the others) opens the editor again; the bar is
# built anew from the edit while that menu still runs.
xdotool mousemove 300 172 click 3
sleep 0.7
shot bar-menu
xdotool key Down Return
wait_window 'nástrojových panelů'
bars=$win
double_click_in "$bars" 448 270
shot toolbar-again
eval "$(xdotool getwindowgeometry --shell "$bars")"
click_in "$bars" $((WIDTH - 131)) $((HEIGHT - 20))
wait_gone 'nástrojových panelů'

# The map with the mouse: a drag and the wheel.
xdotool mousemove 300 300 mousedown 1 mousemove 350 330 mousemove 400 360 mouseup 1
sleep 0.5
xdotool mousemove 900 700 click 4 click 4
sleep 1
shot map
alive "the session"

# Quit through the menu: "Systém → Konec", confirmed.
keys_to "$main" alt+s Up Return
wait_window 'Potvrzení'
shot quit
keys_to "$win" Return
rc=""
for _ in $(seq 120); do
  if ! kill -0 "$korvi_pid" 2>/dev/null; then
    wait "$korvi_pid"
    rc=$?
    break
  fi
  sleep 0.5
done
if [ -z "$rc" ]; then fail "the program did not end within a minute of \"Konec\""; fi
korvi_pid=""

# What has to be there: the printed PDF and the exported picture.
[ -s "$root/bin/print.pdf" ] || fail "the print to a PDF file wrote nothing"
[ -s "$root/mapa.png" ] || fail "the export wrote no picture"

if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|malloc\(\)|free\(\)|double free|corrupted|tcache|Segmentation' "$stderr_file"; then
  fail "the program reported a fault"
fi
if [ "$rc" -ne 0 ]; then fail "the program ended with exit code $rc"; fi
echo "The session ended cleanly."
