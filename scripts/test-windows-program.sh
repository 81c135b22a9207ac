#!/usr/bin/env bash
# The Windows zip tried as a new Windows user would, under wine in an English locale (code page 1252): unpacked
# into a folder whose name is outside that code page, C:\users\NAME\Мои игры\tarsk 0.1\, and compared with the
# Linux programs, which are the reference.
#
#   scripts/test-windows-program.sh   needs dist/tarsk-VERSION-windows.zip (scripts/build-windows.sh) and build/bin/
#                                     (scripts/build.sh); scripts/setup.sh windows installs the packages
#
# Checks, each stopping the run at its first failure with the reason:
#   - every .exe carries an icon, version information with the project's version, and a manifest with UTF-8 as
#     its code page and DPI awareness;
#   - tarsk-cli.exe --version and --help print to the console (standard output) and end with 0;
#   - tarsk.exe started in the Cyrillic folder (as Explorer starts it) plays the episode: its F12 screenshot
#     equals tarsk-sim's of the episode's start;
#   - a level the game refuses, started as Explorer starts it (no standard error), is written to
#     %LOCALAPPDATA%\tarsk\tarsk.log, its Cyrillic name readable, and the message line names the log (the
#     rest of the F12 shot is tarsk-sim's);
#   - tarsk-preview.exe --caption 'Привет, мир' draws the frame the Linux tarsk-preview draws;
#   - tarsk-level.exe builds a source under a Cyrillic path into the bytes of the committed level, and
#     dump -o FILE writes what standard output gets (Windows line ends);
#   - the controls file as Notepad (UTF-8 with a byte-order mark) and Windows PowerShell (UTF-16 LE) write
#     it rebinds the keys, with no problem reported.
# A private wine prefix, display and working folder are made for the run; every process started is stopped
# at the end, whatever happened.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_bin="$root/build/bin"
version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/dist/tarsk-$version-windows.zip"
title='TARSK ENGINE 3D - Retro Raycaster [Pure x86 Assembly]'
screenshot_bytes=307254

for tool in wine wineboot wineserver Xvfb openbox xdotool unzip python3 cmp iconv; do
  command -v "$tool" >/dev/null || { echo "test-windows-program: $tool is missing (scripts/setup.sh windows)" >&2; exit 1; }
done
for file in "$zip" "$linux_bin/tarsk-sim" "$linux_bin/tarsk-preview"; do
  [[ -f "$file" ]] || { echo "test-windows-program: $file is missing: build it first" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tarsk-wine-program.XXXXXX)"
started=()  # every process this script started, stopped at the end
# An English system: wine takes its code page from the locale, and C.UTF-8 gives Windows-1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/home"
mkdir -p "$HOME"
printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"

cleanup() {
  exec 2>/dev/null
  local pid
  for pid in "${started[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  wineserver -k 2>/dev/null || true  # the prefix is this run's own
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
fail() {
  echo "test-windows-program: FAIL: $*" >&2
  exit 1
}
pass() {
  passed=$((passed + 1))
  echo "test-windows-program: ok: $*"
}

# ---- The display, the window manager and the prefix ----
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1400x1100x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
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

user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
[[ -n "$user" ]] || fail "wine names no user"
users="$WINEPREFIX/drive_c/users/$user"
folder="$users/Мои игры/tarsk $version"
winfolder="C:\\users\\$user\\Мои игры\\tarsk $version"
mkdir -p "$folder"
unzip -q "$zip" -d "$work/zip"
cp -r "$work/zip/tarsk-$version-windows/." "$folder/"
# wine's own view of the same folders: where Windows keeps the user's settings and local data.
appdata="$users/AppData/Roaming"
localappdata="$users/AppData/Local"

# ---- Resources ----
for exe in "$folder"/*.exe; do
  name="$(basename "$exe")"
  facts="$(python3 "$root/tests/windows/pe_resources.py" "$exe")" || fail "$name: $facts"
  for fact in "version FileVersion=$version" "version ProductVersion=$version" "manifest activeCodePage=UTF-8" \
    "manifest dpiAware=true/pm" "version OriginalFilename=$name"; do
    grep -qxF "$fact" <<<"$facts" || fail "$name lacks \"$fact\": $facts"
  done
  grep -q '^icon .*256' <<<"$facts" || fail "$name has no 256-pixel icon: $facts"
  grep -q '^manifest dpiAwareness=PerMonitorV2' <<<"$facts" || fail "$name is not per-monitor DPI aware: $facts"
done
pass "every .exe carries an icon, version $version and a manifest (UTF-8, DPI aware): $(cd "$folder" && ls *.exe | tr '\n' ' ')"

# ---- The console twin ----
out="$(cd "$folder" && wine tarsk-cli.exe --version 2>&1 | tr -d '\r')" || fail "tarsk-cli.exe --version: $out"
[[ "$out" == *"$version"* ]] || fail "tarsk-cli.exe --version says: $out"
out="$(cd "$folder" && wine tarsk-cli.exe --help 2>/dev/null | tr -d '\r')" || fail "tarsk-cli.exe --help failed"
grep -q '^Usage: tarsk' <<<"$out" || fail "tarsk-cli.exe --help says: $(head -n 3 <<<"$out")"
pass "tarsk-cli.exe --version and --help print to the console"

# ---- The game from the Cyrillic folder ----
ref="$work/ref"
mkdir -p "$ref"
cp -r "$folder/assets" "$ref/"
printf '2\n1 F12\n' >"$ref/script.txt"
(cd "$ref" && "$linux_bin/tarsk-sim" --script script.txt) || fail "tarsk-sim failed"
mv "$ref/screenshot.bmp" "$work/sim-start.bmp"

game_pid=""
window=""
find_window() {  # find_window: the game's window id, or nothing
  xdotool search --name "^$(sed 's/[][\.*^$]/\\&/g' <<<"$title")\$" 2>/dev/null | head -n 1 || true
}
start_game() {  # start_game ARG...: tarsk.exe started in its own folder, until its window has the focus
  rm -f "$folder/screenshot.bmp"
  (cd "$folder" && exec wine tarsk.exe "$@") </dev/null >/dev/null 2>&1 &
  game_pid=$!
  started+=("$game_pid")
  window=""
  for _ in $(seq 300); do
    window="$(find_window)"
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "tarsk.exe ended before its window appeared"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "no window titled '$title' within 30 s"
  for _ in $(seq 100); do
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$window" ]] && return 0
    sleep 0.1
  done
  fail "the game window does not take the focus"
}
tap() {  # tap KEY: held long enough for the game's poll to see it
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}
game_shot() {  # game_shot OUT: the game's F12 screenshot (a press in its first focused pass counts for nothing)
  for _ in $(seq 10); do
    tap F12
    for _ in $(seq 20); do
      if [[ -f "$folder/screenshot.bmp" && "$(stat -c %s "$folder/screenshot.bmp")" == "$screenshot_bytes" ]]; then
        sleep 0.2  # written whole: the size is the whole file's
        mv "$folder/screenshot.bmp" "$1"
        return 0
      fi
      sleep 0.1
    done
  done
  fail "F12 wrote no screenshot in $winfolder"
}
stop_game() {  # stop_game: the pause menu's quit item, then waits up to 15 s for the end
  tap Escape
  sleep 0.3
  tap 5
  for _ in $(seq 150); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end within 15 s of its quit item"
  wait "$game_pid" || fail "the game ended with $?"
}

start_game
game_shot "$work/game-start.bmp"
stop_game
cmp -s "$work/game-start.bmp" "$work/sim-start.bmp" ||
  fail "the game started in $winfolder does not show the episode's start as tarsk-sim does"
pass "tarsk.exe started in $winfolder plays the episode: its F12 shot equals tarsk-sim's"

# ---- Problems without a standard error ----
# Started as Explorer starts it: through the shell (wine's start), with no standard handles and no console.
printf 'not a level' >"$folder/assets/плохой.dat"
rm -rf "$localappdata/tarsk"
(cd "$folder" && wine start /d "$winfolder" /unix "$folder/tarsk.exe" 'assets\плохой.dat') </dev/null >/dev/null 2>&1
log="$localappdata/tarsk/tarsk.log"
for _ in $(seq 300); do
  window="$(find_window)"
  [[ -n "$window" && -s "$log" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "tarsk.exe started through the shell opened no window"
[[ -s "$log" ]] || fail "the refused level was not written to %LOCALAPPDATA%\\tarsk\\tarsk.log"
# Its parent is the shell, which has ended: the window's end is the game's.
for _ in $(seq 50); do
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  [[ "$(xdotool getactivewindow 2>/dev/null || true)" == "$window" ]] && break
  sleep 0.1
done
# The message line names the log; the rest of the picture is the built-in level's, as tarsk-sim shows it.
game_shot "$work/game-refused.bmp"
cp "$folder/assets/плохой.dat" "$ref/assets/"
(cd "$ref" && "$linux_bin/tarsk-sim" --script script.txt -- 'assets\плохой.dat' 2>/dev/null) || fail "tarsk-sim failed"
python3 - "$work/game-refused.bmp" "$ref/screenshot.bmp" <<'PY' || fail "the message line does not name the log"
import sys
game, sim = (open(path, 'rb').read()[54:] for path in sys.argv[1:3])
row = lambda shot, y: shot[y * 1280:(y + 1) * 1280]  # rows of 320 pixels, top first
box = range(16, 30)  # the message line's box
diff = [y for y in range(240) if row(game, y) != row(sim, y)]
assert all(y in box for y in diff), 'differs outside the message line, rows %s' % diff
assert any(row(game, y) != row(sim, y) for y in box), 'no message line'
PY
tap Escape
sleep 0.3
tap 5
for _ in $(seq 150); do
  [[ -z "$(find_window)" ]] && break
  sleep 0.1
done
[[ -z "$(find_window)" ]] || fail "the game started through the shell did not end within 15 s of its quit item"
grep -q 'плохой.dat' "$log" || fail "the log does not name the level readably: $(cat "$log")"
pass "a refused level, with no standard error, goes to %LOCALAPPDATA%\\tarsk\\tarsk.log ($(head -n 1 "$log" | tr -d '\r')), and the message line says so"
rm -f "$folder/assets/плохой.dat"

# ---- A Cyrillic caption ----
caption='Привет, мир'
(cd "$work" && "$linux_bin/tarsk-preview" --level "$folder/assets/map.dat" --caption "$caption" --out linux-caption.png \
  >"$work/preview-linux.log" 2>&1) || fail "the Linux tarsk-preview: $(cat "$work/preview-linux.log")"
(cd "$folder" && wine tarsk-preview.exe --level 'assets\map.dat' --caption "$caption" \
  --out "C:\\users\\$user\\caption.png" >"$work/preview.log" 2>&1) ||
  fail "tarsk-preview.exe --caption: $(tr -d '\r' <"$work/preview.log")"
cmp -s "$users/caption.png" "$work/linux-caption.png" ||
  fail "tarsk-preview.exe draws the caption '$caption' otherwise than the Linux tarsk-preview"
pass "tarsk-preview.exe --caption '$caption' draws the Linux frame"

# ---- Levels under Cyrillic paths ----
levels="$users/Мои уровни"
mkdir -p "$levels"
cp -r "$root/assets/src" "$levels/src"
(cd "$folder" && wine tarsk-level.exe build "C:\\users\\$user\\Мои уровни\\src\\map.toml" \
  -o "C:\\users\\$user\\Мои уровни\\map.dat" >"$work/level.log" 2>&1) ||
  fail "tarsk-level.exe build under a Cyrillic path: $(tr -d '\r' <"$work/level.log")"
cmp -s "$levels/map.dat" "$root/assets/map.dat" || fail "the level built under a Cyrillic path differs from assets/map.dat"
(cd "$folder" && wine tarsk-level.exe dump 'assets\map.dat' -o "C:\\users\\$user\\Мои уровни\\dumped.toml") ||
  fail "tarsk-level.exe dump -o"
(cd "$folder" && wine tarsk-level.exe dump 'assets\map.dat') >"$work/stdout.toml" || fail "tarsk-level.exe dump"
cmp -s "$levels/dumped.toml" "$work/stdout.toml" || fail "dump -o FILE writes otherwise than standard output gets"
grep -q $'\r$' "$work/stdout.toml" || fail "dump writes no Windows line ends"
pass "tarsk-level.exe builds C:\\users\\$user\\Мои уровни\\src\\map.toml into assets/map.dat's bytes; dump -o writes what standard output gets"

# ---- The controls file as Notepad and PowerShell write it ----
mkdir -p "$appdata/tarsk"
controls_check() {  # controls_check WHAT: tarsk-cli.exe --controls takes the file as written
  (cd "$folder" && wine tarsk-cli.exe --controls >"$work/controls.out" 2>"$work/controls.err") ||
    fail "tarsk-cli.exe --controls with $1"
  tr -d '\r' <"$work/controls.out" | grep -qx 'fire = J' || fail "$1: fire is not rebound to J"
  tr -d '\r' <"$work/controls.out" | grep -qx 'forward = Q' || fail "$1: forward is not rebound to Q"
  [[ ! -s "$work/controls.err" ]] || fail "$1: $(tr -d '\r' <"$work/controls.err")"
}
text=$'# мои клавиши\r\nforward = Q\r\nfire = J\r\n'
{ printf '\xEF\xBB\xBF'; printf '%s' "$text"; } >"$appdata/tarsk/controls.cfg"
controls_check "a UTF-8 file with a byte-order mark"
{ printf '\xFF\xFE'; printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE; } >"$appdata/tarsk/controls.cfg"
controls_check "a UTF-16 LE file"
pass "the controls file with a UTF-8 byte-order mark and as UTF-16 LE rebinds the keys"

echo "test-windows-program: all $passed checks passed"
