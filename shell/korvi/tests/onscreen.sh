#!/usr/bin/env bash
# Runs a test program of the user interface on a virtual X screen with a window manager (Xvfb and
# openbox), as a user's desktop shows the program: the window manager frames and places the
# windows, and Qt draws through its X11 platform instead of offscreen.
#
# Usage: onscreen.sh <program> [its arguments...]
# Exit 77 (skipped) when the virtual screen or the window manager is missing or does not start.
set -uo pipefail

program=${1:?program}
shift

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
root=$(mktemp -d /tmp/korvi-onscreen-XXXXXX)
mkdir -p "$root/config" "$root/cache" "$root/run"
chmod 700 "$root/run"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT

display_file="$root/display"
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$display_file" >"$root/xvfb.log" 2>&1 &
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
# The window manager's and Qt's own settings (the file dialog's) come from and stay in the run's
# folder, not the user's.
export XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run"
openbox >"$root/openbox.log" 2>&1 &
wm_pid=$!
# The window manager has taken the screen when it has named itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  command -v xprop >/dev/null 2>&1 || { sleep 1; break; }
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$program" "$@"
