#!/usr/bin/env bash
# A windowed start on a display without a sound card, as on a fresh desktop: the window carries
# the game's icon and the class the menu entry names, and the console shows the game's own
# notice about the sound, not ALSA's lines.
#   desktop_window_test.sh SKYROCKET DESKTOP_ENTRY
set -euo pipefail
game=$1 entry=$2
dir=$(mktemp -d)
xvfb=
play=
cleanup() {
  [ -n "$play" ] && kill "$play" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "window: $*" >&2
  [ -f "$dir/stderr.txt" ] && sed 's/^/  game: /' "$dir/stderr.txt" >&2
  exit 1
}

# Xvfb picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
[ -s "$dir/display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=:$(head -n1 "$dir/display")

# Long enough to look at; it is told to quit once looked at. In a sanitized build the leak check
# is left to the headless tests: X11, D-Bus and the GL driver keep memory to the end on purpose,
# some of it in driver modules already unloaded, past naming in a suppression.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$game" --data-dir "$dir/data" --frames 3600 >"$dir/stdout.txt" 2>"$dir/stderr.txt" &
play=$!
window=$(timeout 20 xdotool search --sync --name '^Skyrocket$' | head -n1) || fail "no Skyrocket window came up"

class=$(xprop -id "$window" WM_CLASS)
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
grep -qF "\"$wanted\"" <<<"$class" || fail "the window's class is '$class'; the menu entry expects $wanted"
# The window is found by its name as soon as it is made; the game gives it its icon just after.
# grep reads xprop's whole answer: with -q it would stop at the match, and xprop, cut off by
# SIGPIPE, would fail the pipe (pipefail) although the icon is there.
has_icon() { xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep 'Icon (128 x 128)' >/dev/null; }
icon=no
for _ in $(seq 100); do
  has_icon && { icon=yes; break; }
  sleep 0.1
done
[ "$icon" = yes ] || fail "the window has no 128 x 128 icon"

kill -TERM "$play"
code=0
timeout 20 tail --pid="$play" -f /dev/null || fail "the game did not quit on SIGTERM"
wait "$play" || code=$?
play=
[ "$code" -eq 0 ] || fail "the game exited with $code"

if grep -q 'ALSA lib' "$dir/stderr.txt"; then fail "ALSA's own lines reached the console"; fi
notices=$(grep -c '^\[warning\] no sound: ' "$dir/stderr.txt" || true)
[ "$notices" -le 1 ] || fail "$notices notices about the sound, not one"
echo "window: icon and class set; $notices sound notice, no ALSA lines"
