#!/usr/bin/env bash
# The desktop player on a real X server as a person uses it, driven by
# xdotool and looked at with xprop and ImageMagick's import: the frame's
# title and boxes, dialogs that take the keys and answer their first click,
# Escape and the close box, the keys back at the player, the save question
# only for a changed stack, and an end at once after the last window.
# usage: x11_session.sh <swplayer> <demo.skx> wm|bare
# The display is $SW_X11_WM (a window manager runs there) or $SW_X11_BARE
# (none does); without it, or without the tools, the test is skipped (77).
set -uo pipefail
swplayer=$(realpath "$1") demo=$(realpath "$2") mode=$3
if [ "$mode" = wm ]; then display=${SW_X11_WM:-}; else display=${SW_X11_BARE:-}; fi
[ -n "$display" ] || { echo "no X server for '$mode' (tools/test.sh starts one)"; exit 77; }
for tool in xdotool xprop xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
export DISPLAY=$display
work=$(mktemp -d "${TMPDIR:-/tmp}/swx11.XXXXXX")
player=""
trap '[ -n "$player" ] && kill "$player" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work HOME=$work
failures=0
fail() { echo "FAIL ($mode): $*"; failures=$((failures + 1)); }

# A copy of the demo that plays in the framed window (its header's present
# flags, big-endian at 54, say framed).
framed() {
  cp "$demo" "$work/$1"
  printf '\000\001' | dd of="$work/$1" bs=1 seek=54 conv=notrunc status=none
}

# The visible windows named exactly $1; with $2 = dialog, only dialogs.
named() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    if [ "${2:-}" = dialog ]; then
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG || continue
    fi
    echo "$id"
  done
}
# The first of them, waited for up to 10 s.
window() {
  local id
  for _ in $(seq 100); do
    id=$(named "$@" | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 100); do
    [ -z "$(named "$@")" ] && return 0
    sleep 0.1
  done
  return 1
}
focused_is() {
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
hints() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //'; }
# A window's place on the screen and size: X, Y, WIDTH, HEIGHT.
place() {
  local info
  info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}
# Clicks at a point of a window's client area.
click() {
  place "$1"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# The player's window shows its menu bar above the card (the demo's cards
# ask for it): its client area begins this much lower.
menu_bar=19
click_card() { click "$1" "$2" $(($3 + menu_bar)); }
# The rightmost button of an alert: its right edge is 4 pixels from the
# client's right edge, its bottom 4 pixels above the client's bottom.
click_alert_default() {
  place "$1"
  xdotool mousemove $((X + WIDTH - 14)) $((Y + HEIGHT - 9)) click 1
}
start() {
  env ${2:+SDL_AUDIODRIVER=$2} "$swplayer" "$work/$1" > "$work/$1.out" 2>&1 &
  player=$!
}
ended() {
  for _ in $(seq 60); do
    kill -0 "$player" 2>/dev/null || { wait "$player"; return $?; }
    sleep 0.1
  done
  return 124
}

# 1. No sound device: the alert comes up first, with the keys, and its
# first click answers it; standard error says why.
framed one.skx
start one.skx no-such-driver
alert=$(window Stackwright dialog) || fail "no alert for the missing sound device"
if [ -n "${alert:-}" ]; then
  xprop -id "$alert" _NET_WM_WINDOW_TYPE | grep -q DIALOG || fail "the alert is not a dialog"
  [ "$(hints "$alert")" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] || fail "alert hints $(hints "$alert")"
  focused_is "$alert" || fail "the alert has not the keys"
  click_alert_default "$alert"
  gone Stackwright dialog || fail "the alert's first click did not answer it"
fi
grep -q "no sound: SDL could not open an audio device" "$work/one.skx.out" || fail "stderr has no reason for no sound"
grep -q "ALSA lib" "$work/one.skx.out" && fail "ALSA's own lines reached the terminal"

# 2. The framed window: its title and boxes (close, minimize, no maximize).
top=$(window one.skx) || fail "no player window titled one.skx"
[ "$(hints "$top")" = "0x3, 0x2c, 0x3a, 0x0, 0x0" ] || fail "player hints $(hints "$top")"
focused_is "$top" || fail "the keys are not back at the player after the alert"

# 3. The Find dialog: focus, Escape, the close box (Alt+F4: the window
# manager's close, or the player's own without one), focus back each time.
xdotool key ctrl+f
find=$(window "Find Text") || fail "Ctrl+F showed no Find dialog"
if [ -n "${find:-}" ]; then
  focused_is "$find" || fail "the Find dialog has not the keys"
  import -window "$find" "$work/find.png" 2>/dev/null
  [ "$(identify -format %k "$work/find.png" 2>/dev/null || echo 0)" -gt 3 ] || fail "the Find dialog shows nothing"
  xdotool key Escape
  gone "Find Text" || fail "Escape did not close the Find dialog"
  focused_is "$top" || fail "the keys are not back after Escape"
  xdotool key ctrl+f
  find=$(window "Find Text") && focused_is "$find" && xdotool key alt+F4
  gone "Find Text" || fail "the close box did not close the Find dialog"
  focused_is "$top" || fail "the keys are not back after the close box"
fi

# 4. Minimize and restore through the window manager.
if [ "$mode" = wm ]; then
  xdotool windowminimize "$top"
  sleep 0.5
  xprop -id "$top" _NET_WM_STATE | grep -q HIDDEN || fail "minimize did not minimize"
  xdotool windowactivate "$top" 2>/dev/null
  sleep 0.5
  xprop -id "$top" _NET_WM_STATE | grep -q HIDDEN && fail "the player did not come back"
fi

# 5. Another stack by the open dialog: a typed path and Enter.
framed other.skx
xdotool key ctrl+o
open=$(window "Please select a stack" dialog) || fail "Ctrl+O showed no open dialog"
if [ -n "${open:-}" ]; then
  focused_is "$open" || fail "the open dialog has not the keys"
  import -window "$open" "$work/open.png" 2>/dev/null
  xdotool type --delay 20 "$work/other.skx"
  xdotool key Return
  gone "Please select a stack" dialog || fail "the open dialog stayed"
fi
top=$(window other.skx) || fail "the stack chosen in the open dialog did not open"

# 6. Typed into, the stack asks at close: Escape keeps it; the question's
# first click saves it and the player ends at once after its end picture.
for _ in 1 2 3; do click_card "$top" 460 315; sleep 0.8; done
click_card "$top" 150 60
xdotool type --delay 40 "Hi"
xdotool key alt+F4
ask=$(window Stackwright dialog) || fail "a changed stack closed without asking"
if [ -n "${ask:-}" ]; then
  focused_is "$ask" || fail "the question has not the keys"
  xdotool key Escape
  gone Stackwright dialog || fail "Escape did not answer the question"
  window other.skx >/dev/null || fail "Escape (Cancel) closed the player"
  xdotool key alt+F4
  ask=$(window Stackwright dialog) && click_alert_default "$ask"
fi
ended || fail "the player did not end after the save (status $?)"
cmp -s "$demo" "$work/other.skx" && fail "the save left the file as it was"

# 7. Untouched, it closes without a question, at once.
framed two.skx
cp "$work/two.skx" "$work/two.orig"
start two.skx dummy
top=$(window two.skx) || fail "no player window titled two.skx"
sleep 1
xdotool key alt+F4
sleep 0.5
# (The end picture is a dialog too, without a frame.)
for id in $(named Stackwright dialog); do
  [ "$(hints "$id")" = "0x3, 0x24, 0x1a, 0x0, 0x0" ] && fail "the untouched stack asked to save"
done
ended || fail "the untouched player did not end (status $?)"
cmp -s "$work/two.orig" "$work/two.skx" || fail "the untouched stack's file changed"
player=""

[ "$failures" -eq 0 ] && echo "the desktop player behaves ($mode)"
exit $((failures > 0))
