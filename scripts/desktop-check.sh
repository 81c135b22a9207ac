#!/usr/bin/env bash
# Runs the real game in a desktop without a screen (Xvfb with the openbox window manager) and checks what
# a player would see and what the machine pays for it:
#   1. idle CPU: the game on its start view, the window focused; utime + stime of the process (all its
#      threads, from /proc/PID/stat) over 10 s, as a share of one core; at most 20 % passes;
#   2. the window: the client area holds the start frame four times enlarged at its top-left corner;
#   3. Alt+Enter: fullscreen, the frame at the largest whole scale that fits, centred on black;
#   4. Alt+Enter again: the window as before; then the window made smaller (700×500): the frame at ×2 at the
#      top-left, not cut.
# Each picture is compared with the start frame that tarsk-sim renders (ImageMagick's compare, exact), and
# kept in out/desktop-check/ to look at. The game ends by SIGTERM, which must give exit code 0. The menu
# entry dist/tarsk.desktop is checked with desktop-file-validate.
#
#   scripts/desktop-check.sh [--screen WxH]     (default 1400x1100)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
screen="1400x1100"
if [[ $# -eq 2 && "$1" == "--screen" ]]; then
  screen="$2"
elif [[ $# -ne 0 ]]; then
  echo "usage: scripts/desktop-check.sh [--screen WxH]" >&2
  exit 2
fi

if [[ -z "${TARSK_DESKTOP_CHECK_INSIDE:-}" ]]; then
  "$root/scripts/setup.sh" full desktop
  "$root/scripts/build.sh"
  out="$root/out/desktop-check"
  rm -rf "$out"
  mkdir -p "$out"
  export TARSK_DESKTOP_CHECK_INSIDE="$out"
  exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" --screen "$screen"
fi

# ---- inside the X server ----
out="$TARSK_DESKTOP_CHECK_INSIDE"
bin="$root/build/bin"
screen_w="${screen%x*}"
screen_h="${screen#*x}"
failed=0
say() { echo "desktop-check: $*"; }
fail() { say "FAIL: $*"; failed=1; }

if desktop-file-validate "$root/dist/tarsk.desktop"; then
  say "menu entry dist/tarsk.desktop: ok"
else
  fail "dist/tarsk.desktop does not validate"
fi

# The reference: the start frame as tarsk-sim renders it (one tick per pass; the start view does not move).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '5\n' >"$work/idle.sim"
(cd "$work" && "$bin/tarsk-sim" --script idle.sim --frames frames --frame-at 5)
reference="$work/frames/frame-000005.png"

# Compares the part WxH+X+Y of a screenshot, shrunk by scale, with the reference frame.
check_picture() {  # name shot scale x y
  local name="$1" shot="$2" scale="$3" x="$4" y="$5"
  local w=$((320 * scale)) h=$((240 * scale))
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -sample 320x240 "$work/$name.png"
  local differing
  differing="$(compare -metric AE "$work/$name.png" "$reference" null: 2>&1 || true)"
  if [[ "$differing" == "0" ]]; then
    say "$name: the start frame at x$scale at ($x, $y): ok"
  else
    fail "$name: the part ${w}x${h}+${x}+${y} of $shot is not the start frame at x$scale ($differing pixels differ)"
  fi
}

# Black outside the picture: the mean of the screenshot with the picture's rectangle painted black is 0.
check_black_around() {  # name shot x y w h
  local name="$1" shot="$2" x="$3" y="$4" w="$5" h="$6"
  local mean
  mean="$(convert "$shot" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" -format '%[fx:mean]' info:)"
  if [[ "$mean" == "0" ]]; then
    say "$name: black around the picture: ok"
  else
    fail "$name: not black around the picture (mean $mean)"
  fi
}

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

cd "$work"
"$bin/tarsk" >"$out/game.out" 2>"$out/game.err" &
game=$!
wid="$(xdotool search --sync --onlyvisible --name 'TARSK ENGINE 3D' | head -n 1)"
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
sleep 3  # start-up done, the first frames presented

# 1. Idle CPU over 10 s. Fields 14 and 15 of /proc/PID/stat (after the command name) are utime and stime in
# clock ticks, summed over every thread of the process.
cpu_ticks() { local s; s="$(cat "/proc/$game/stat")"; s="${s##*) }"; set -- $s; echo $((${12} + ${13})); }
tck="$(getconf CLK_TCK)"
t0="$(cpu_ticks)"
sleep 10
t1="$(cpu_ticks)"
percent="$(awk -v d="$((t1 - t0))" -v t="$tck" 'BEGIN { printf "%.1f", d * 100 / (10 * t) }')"
say "idle CPU on the start view: $percent % of one core ($((t1 - t0)) ticks of 1/$tck s in 10 s)"
if awk -v p="$percent" 'BEGIN { exit !(p > 20) }'; then fail "idle CPU above 20 %"; fi

# 2. The window.
import -window "$wid" "$out/window.png"
check_picture window "$out/window.png" 4 0 0

# 3. Fullscreen.
xdotool key --clearmodifiers alt+Return
sleep 2
import -window root "$out/fullscreen.png"
scale=$(( screen_w / 320 < screen_h / 240 ? screen_w / 320 : screen_h / 240 ))
fx=$(( (screen_w - 320 * scale) / 2 ))
fy=$(( (screen_h - 240 * scale) / 2 ))
check_picture fullscreen "$out/fullscreen.png" "$scale" "$fx" "$fy"
check_black_around fullscreen "$out/fullscreen.png" "$fx" "$fy" $((320 * scale)) $((240 * scale))

# 4. Back to the window, then a smaller window.
xdotool key --clearmodifiers alt+Return
sleep 2
import -window "$wid" "$out/window-again.png"
check_picture window-again "$out/window-again.png" 4 0 0
xdotool windowsize "$wid" 700 500
sleep 2
import -window "$wid" "$out/window-700x500.png"
check_picture window-700x500 "$out/window-700x500.png" 2 0 0
check_black_around window-700x500 "$out/window-700x500.png" 0 0 640 480

kill -TERM "$game"
code=0
wait "$game" || code=$?
if [[ "$code" -ne 0 ]]; then fail "the game ended with exit code $code after SIGTERM"; fi
kill "$wm" 2>/dev/null || true
say "pictures in $out"
if [[ "$failed" -ne 0 ]]; then exit 1; fi
say "all checks passed"
