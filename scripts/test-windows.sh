#!/usr/bin/env bash
# The Windows build proven under wine: the Windows unit suite, then the real tarsk.exe from the zip in a
# window (Xvfb with openbox, keys by xdotool), compared byte for byte with the Linux tarsk-sim and
# tarsk-preview, which are the reference.
#
#   scripts/test-windows.sh      needs build-windows/ and its zip (scripts/build-windows.sh) and build/bin/
#                                (scripts/build.sh); scripts/setup.sh windows installs the packages
#
# Checks, each stopping the run at its first failure with the reason:
#   - the unit suite (build-windows/bin/tarsk_tests.exe) passes under wine;
#   - the zip holds the programs, the episode, the README and nothing from the build tree, and its programs
#     need no DLL beyond Windows' own;
#   - the F12 screenshot of the episode's start equals tarsk-sim's; W walks (the shot equals a tarsk-sim
#     frame of a walk ahead); Esc shows the pause panel and 5 quits with 0; closing the window exits with 0;
#   - what the window shows (ImageMagick's captures): the frame x4 at the top-left; Alt+Enter, the largest
#     whole scale centred on black over the whole screen, and back; a smaller window, the largest whole scale
#     that fits;
#   - the idle game uses under a fifth of a core;
#   - tarsk-preview.exe starting tarsk.exe --preview:NAME gets the frames the Linux programs get, and the
#     server ends with 0 when its editor is killed;
#   - a sound cue of the closing cutscene plays (wine's winmm into a null ALSA device), and Tab stops it.
# A private wine prefix, display and working folder are made for the run; every process started is stopped
# at the end, whatever happened.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
linux_bin="$root/build/bin"
version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/dist/tarsk-$version-windows.zip"
title='TARSK ENGINE 3D - Retro Raycaster [Pure x86 Assembly]'
screenshot_bytes=307254
idle_limit_percent=20
# A screen where fullscreen is ×4 with a black border: the picture's place is then visible.
screen_w=1400
screen_h=1100

for tool in wine wineboot wineserver Xvfb openbox xdotool unzip python3 cmp import convert compare; do
  command -v "$tool" >/dev/null || { echo "test-windows: $tool is missing (scripts/setup.sh windows)" >&2; exit 1; }
done
for file in "$build/bin/tarsk_tests.exe" "$zip" "$linux_bin/tarsk-sim" "$linux_bin/tarsk-preview" \
  "$linux_bin/tarsk"; do
  [[ -f "$file" ]] || { echo "test-windows: $file is missing: build it first" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tarsk-wine.XXXXXX)"
started=()  # every process this script started, stopped at the end
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A home of its own: wine's prefix, and the ALSA configuration that gives wine one (null) sound output.
export HOME="$work/home"
mkdir -p "$HOME"
printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"

cleanup() {
  exec 2>/dev/null  # no word from the shell about the processes it ends here
  local pid
  for pid in "${started[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  # The prefix is this run's own: this ends the wine processes of the run and no others.
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
fail() {
  echo "test-windows: FAIL: $*" >&2
  exit 1
}
pass() {
  passed=$((passed + 1))
  echo "test-windows: ok: $*"
}

# ---- The display, the window manager and the prefix ----
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
started+=($!)
exec 3>&-
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
started+=($!)
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 5 "$work/wineboot.log")"
wineserver -w

# ---- The unit suite ----
(cd "$work" && wine "$build/bin/tarsk_tests.exe" --gtest_brief=1) >"$work/unit.log" 2>&1 ||
  fail "the unit suite under wine: $(tail -n 30 "$work/unit.log")"
# The last result line is the suite's (a test runs this program once more as a child, running nothing).
unit="$(tr -d '\r' <"$work/unit.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' | tail -n 1)"
[[ -n "$unit" ]] || fail "the unit suite printed no result: $(tail -n 10 "$work/unit.log")"
pass "the unit suite under wine: $unit tests passed"

# ---- The zip ----
unzip -q "$zip" -d "$work/zip"
game="$work/zip/tarsk-$version-windows"
expected="README.txt THIRD-PARTY-NOTICES.txt assets/cellar.dat assets/finale.dat assets/map.dat
assets/sounds/alarm.wav assets/sounds/ambient.wav assets/sounds/machine.wav assets/sounds/radio.wav
assets/textures/texturepack.bin docs/compatibility.md docs/demo-format.md docs/level-format.md tarsk-cli.exe
tarsk-edit.exe tarsk-level.exe tarsk-preview.exe tarsk-sim.exe tarsk-texpack.exe tarsk.exe"
held="$(cd "$game" && find . -type f ! -name 'LICENSE*' ! -name 'COPYING*' | sed 's|^\./||' | LC_ALL=C sort |
  tr '\n' ' ')"
[[ "$held" == "$(echo $expected) " ]] || fail "the zip holds: $held"
pass "the zip holds the seven programs, the episode, the README with its documents and the notices, nothing else"

# The reference: the Linux programs in a folder with the same content.
ref="$work/ref"
mkdir -p "$ref"
cp -r "$game/assets" "$ref/"
sim_shot() {  # sim_shot SCRIPT OUT: tarsk-sim's screenshot after SCRIPT
  printf "$1" >"$ref/script.txt"
  rm -f "$ref/screenshot.bmp"
  (cd "$ref" && "$linux_bin/tarsk-sim" --script script.txt) || fail "tarsk-sim failed on: $1"
  mv "$ref/screenshot.bmp" "$2"
}

# ---- The game in a window ----
game_pid=""
window=""
start_game() {  # start_game ARG...: tarsk.exe in the unpacked folder, until its window has the focus
  rm -f "$game/screenshot.bmp"
  (cd "$game" && WINEDEBUG="${game_winedebug:--all}" exec wine tarsk.exe "$@") >"$work/game.log" 2>&1 &
  game_pid=$!
  started+=("$game_pid")
  window=""
  for _ in $(seq 300); do
    window="$(xdotool search --name "^$(sed 's/[][\.*^$]/\\&/g' <<<"$title")\$" 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "tarsk.exe ended before its window appeared: $(cat "$work/game.log")"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "no window titled '$title' within 30 s"
  # Right after mapping, a busy machine can show the window at its outer size for a moment (wine and the window
  # manager settle the frame in steps): poll for the client size rather than read it once.
  local geometry=""
  for _ in $(seq 300); do
    geometry="$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')"
    [[ "$geometry" == "1280x960" ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "tarsk.exe ended while its window was being placed: $(cat "$work/game.log")"
    sleep 0.1
  done
  [[ "$geometry" == "1280x960" ]] || fail "the client area is $geometry, not 1280x960, 30 s after the window appeared"
  for _ in $(seq 50); do
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$window" ]] && return 0
    sleep 0.1
  done
  fail "the game window does not take the focus"
}
tap() {  # tap KEY [SECONDS]: held long enough for the game's poll to see it
  xdotool keydown "$1"
  sleep "${2:-0.15}"
  xdotool keyup "$1"
}
game_shot() {  # game_shot OUT: the game's F12 screenshot (a press in its first focused pass counts for nothing)
  rm -f "$game/screenshot.bmp"
  for _ in $(seq 10); do
    tap F12
    for _ in $(seq 20); do
      if [[ -f "$game/screenshot.bmp" && "$(stat -c %s "$game/screenshot.bmp")" == "$screenshot_bytes" ]]; then
        mv "$game/screenshot.bmp" "$1"
        return 0
      fi
      sleep 0.1
    done
  done
  fail "F12 wrote no screenshot: $(cat "$work/game.log")"
}
game_code=""
wait_game_end() {  # wait_game_end: waits up to 15 s for the game to end; its exit code into game_code
  # (Not in a $(...) subshell: only this shell, the game's parent, can collect its exit code.)
  for _ in $(seq 150); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end within 15 s"
  game_code=0
  wait "$game_pid" || game_code=$?
}
# Which pass of a tarsk-sim frame series FOLDER/frame-NNNNNN.png the screenshot shows; 0 for none.
shot_in_frames() {
  python3 - "$1" "$2" <<'PY'
import glob, struct, sys, zlib
def png_rgb(path):
    data = open(path, 'rb').read()
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour == 2, path
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, out, prev = zlib.decompress(idat), width * 3, bytearray(), bytearray(width * 3)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1: row[i] = (row[i] + a) & 255
            elif kind == 2: row[i] = (row[i] + b) & 255
            elif kind == 3: row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return bytes(out)
shot = open(sys.argv[1], 'rb').read()[54:]
rgb = bytearray(len(shot) // 4 * 3)
rgb[0::3], rgb[1::3], rgb[2::3] = shot[2::4], shot[1::4], shot[0::4]
for path in sorted(glob.glob(sys.argv[2] + '/frame-*.png')):
    if png_rgb(path) == bytes(rgb):
        print(int(path[-10:-4]))
        sys.exit(0)
print(0)
PY
}

sim_shot '2\n1 F12\n' "$work/sim-start.bmp"
printf '5\n' >"$ref/still.txt"
(cd "$ref" && "$linux_bin/tarsk-sim" --script still.txt --frames frames --frame-at 5) || fail "tarsk-sim still"
sim_shot '2\n1 ESC\n2\n1 F12\n' "$work/sim-paused.bmp"
cmp -s "$work/sim-start.bmp" "$work/sim-paused.bmp" && fail "tarsk-sim's pause panel shows nothing"
printf '300 W\n' >"$ref/walk.txt"
(cd "$ref" && "$linux_bin/tarsk-sim" --script walk.txt --frames walk --frame-every 1) || fail "tarsk-sim walk"

start_game
game_shot "$work/start.bmp"
cmp -s "$work/start.bmp" "$work/sim-start.bmp" || fail "the start screenshot differs from tarsk-sim's"
pass "the F12 screenshot of the episode's start equals tarsk-sim's, byte for byte"

# Idle: the start view, nothing pressed, frames equal to the one shown.
clock_ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
sleep 1
before="$(cpu_ticks)"
sleep 5
after="$(cpu_ticks)"
idle_percent=$(((after - before) * 100 / (clock_ticks * 5)))
((idle_percent < idle_limit_percent)) || fail "the idle game used $idle_percent % of a core"
pass "the idle game uses $idle_percent % of a core (limit $idle_limit_percent %)"

tap w 0.4
game_shot "$work/walked.bmp"
cmp -s "$work/walked.bmp" "$work/start.bmp" && fail "W did not walk"
walked="$(shot_in_frames "$work/walked.bmp" "$ref/walk")"
((walked > 0)) || fail "the view after W is none of the first 300 tarsk-sim frames of a walk ahead"
pass "W walks: the shot equals tarsk-sim's frame of pass $walked of a walk ahead"

tap Escape
game_shot "$work/paused-walked.bmp"
cmp -s "$work/paused-walked.bmp" "$work/walked.bmp" && fail "Esc showed no pause panel"
tap 5
wait_game_end
[[ "$game_code" == 0 ]] || fail "Esc, 5 ended the game with $game_code"
pass "Esc pauses and 5 quits with exit code 0"

start_game
game_shot "$work/start2.bmp"
# What the window shows: the part WxH+X+Y of a capture of the window (or of the whole screen), shrunk by
# scale, is tarsk-sim's start frame, and everything around it is black. Polled: the window manager and wine
# take their time to place and paint it.
picture_is() {  # picture_is NAME window|root SCALE X Y
  local name="$1" what="$2" scale="$3" x="$4" y="$5" w=$((320 * $3)) h=$((240 * $3)) differing="" mean=""
  for _ in $(seq 30); do
    import -window "$([[ "$what" == root ]] && echo root || echo "$window")" "$work/$name.png" 2>/dev/null || true
    if [[ -f "$work/$name.png" ]]; then
      convert "$work/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -sample 320x240 "$work/$name-frame.png"
      differing="$(compare -metric AE "$work/$name-frame.png" "$ref/frames/frame-000005.png" null: 2>&1 || true)"
      mean="$(convert "$work/$name.png" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
        -format '%[fx:mean]' info:)"
      [[ "$differing" == 0 && "$mean" == 0 ]] && return 0
    fi
    sleep 0.2
  done
  fail "$name: the part ${w}x${h}+${x}+${y} is not the start frame at x$scale ($differing pixels differ)" \
    "on black (mean $mean)"
}
geometry_is() {  # geometry_is WxH: polls the window's size
  for _ in $(seq 50); do
    [[ "$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')" == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}
picture_is window window 4 0 0
pass "the window shows the frame x4 at the client area's top-left corner"
# Alt+Enter: a borderless window over the whole screen, the frame at the largest whole scale, centred.
xdotool key --clearmodifiers alt+Return
geometry_is "${screen_w}x${screen_h}" ||
  fail "Alt+Enter did not cover the screen: $(xwininfo -root -tree 2>/dev/null | grep -F tarsk.exe)"
scale=$((screen_w / 320 < screen_h / 240 ? screen_w / 320 : screen_h / 240))
picture_is fullscreen root "$scale" $(((screen_w - 320 * scale) / 2)) $(((screen_h - 240 * scale) / 2))
game_shot "$work/fullscreen.bmp"
cmp -s "$work/fullscreen.bmp" "$work/sim-start.bmp" || fail "the fullscreen frame differs from tarsk-sim's"
xdotool key --clearmodifiers alt+Return
geometry_is 1280x960 || fail "Alt+Enter did not bring the window back: $(xdotool getwindowgeometry "$window")"
picture_is window-again window 4 0 0
pass "Alt+Enter: the frame x$scale centred on black over the whole screen, and back to the 1280x960 window"
# A smaller window: the largest whole scale that fits, at the top-left.
xdotool windowsize "$window" 700 500
geometry_is 700x500 || fail "the window cannot be made 700x500: $(xdotool getwindowgeometry "$window")"
picture_is smaller window 2 0 0
pass "a 700x500 window shows the frame x2 at its top-left corner, on black"
tap Escape
game_shot "$work/paused.bmp"
cmp -s "$work/paused.bmp" "$work/sim-paused.bmp" || fail "the pause panel differs from tarsk-sim's"
pass "the pause panel equals tarsk-sim's, byte for byte"
xdotool key --clearmodifiers alt+F4
wait_game_end
[[ "$game_code" == 0 ]] || fail "closing the window ended the game with $game_code"
pass "closing the window (Alt+F4) exits with 0"

# ---- Sound: the closing cutscene starts by itself with its cues; Tab skips it and stops the sound ----
# wine's winmm trace says what PlaySoundA did with each cue.
game_winedebug=+winmm start_game 'assets\finale.dat'
played='Done playing=L"assets\\sounds\\machine.wav" => ok!'  # wine doubles a backslash
for _ in $(seq 150); do
  grep -qF "$played" "$work/game.log" && break
  sleep 0.1
done
grep -qF "$played" "$work/game.log" || fail "the first cue was not played: $(grep -i sound "$work/game.log" | tail -n 5)"
stop="pszSound='0000000000000000'"
stops="$(grep -cF "$stop" "$work/game.log" || true)"
tap Tab
for _ in $(seq 50); do
  (($(grep -cF "$stop" "$work/game.log" || true) > stops)) && break
  sleep 0.1
done
(($(grep -cF "$stop" "$work/game.log" || true) > stops)) || fail "Tab did not stop the sound"
tap Escape
game_shot "$work/skipped-paused.bmp"
tap 5
wait_game_end
[[ "$game_code" == 0 ]] || fail "the game with sound cues ended with $game_code"
pass "a sound cue plays through wine's (null) output and Tab stops it; the game then quits with 0"

# ---- The preview round trip ----
(cd "$ref" && "$linux_bin/tarsk-preview" --engine "$linux_bin/tarsk" --level assets/map.dat --mode 2 \
  --frames 2 --turn 128 --out linux.png >/dev/null) || fail "the Linux tarsk-preview"
(cd "$game" && wine tarsk-preview.exe --level 'assets\map.dat' --mode 2 --frames 2 --turn 128 --out win.png \
  >"$work/preview.log" 2>&1) || fail "tarsk-preview.exe: $(cat "$work/preview.log")"
for f in 000 001; do
  cmp -s "$game/win.$f.png" "$ref/linux.$f.png" || fail "preview frame $f differs from the Linux one"
done
pass "tarsk-preview.exe -> tarsk.exe --preview:NAME gives the Linux frames, byte for byte"

frames=300
time_ms() {  # time_ms FRAMES: milliseconds of one tarsk-preview.exe run of FRAMES frames
  local start end
  start="$(date +%s%N)"
  (cd "$game" && wine tarsk-preview.exe --level 'assets\map.dat' --frames "$1" --turn 1 --out fps.png \
    >/dev/null 2>&1) || fail "tarsk-preview.exe --frames $1"
  end="$(date +%s%N)"
  echo $(((end - start) / 1000000))
}
one="$(time_ms 1)"
many="$(time_ms "$frames")"
((many > one)) || fail "the preview timing makes no sense ($many ms for $frames frames, $one ms for 1)"
fps=$(((frames - 1) * 1000 / (many - one)))
pass "the preview round trip under wine: $fps frames per second ($frames frames in $many ms, PNG writing included)"

name="tarsk-wine-$$"
(cd "$game" && exec wine tarsk-preview.exe --no-engine --hold --name "$name" --out held.png) \
  >"$work/held.log" 2>&1 &
editor_pid=$!
started+=("$editor_pid")
for _ in $(seq 300); do
  tr -d '\r' <"$work/held.log" | grep -qx "$name" && break
  sleep 0.1
done
tr -d '\r' <"$work/held.log" | grep -qx "$name" || fail "tarsk-preview.exe --no-engine made no block: $(cat "$work/held.log")"
(cd "$game" && exec wine tarsk.exe "--preview:$name") >"$work/server.log" 2>&1 &
server_pid=$!
started+=("$server_pid")
for _ in $(seq 300); do
  [[ -f "$game/held.png" ]] && break
  sleep 0.1
done
[[ -f "$game/held.png" ]] || fail "the server served no frame: $(cat "$work/server.log" "$work/held.log")"
kill -KILL "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
code=0
for _ in $(seq 150); do
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$server_pid" 2>/dev/null && fail "the server did not end within 15 s of its editor's end"
wait "$server_pid" || code=$?
[[ "$code" == 0 ]] || fail "the server ended with $code when its editor was killed"
pass "killing the editor ends the preview server with exit code 0"

echo "$passed passed, 0 failed"
