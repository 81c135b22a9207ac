#!/usr/bin/env bash
# Measures what a player's machine spends on the game, as the player would see it, for this tree's build and,
# side by side in the same run, for another build (--before DIR, e.g. an older version's build folder):
#   - the game process (all its threads) on the episode's still start view, and while turning (Left held),
#     as a share of one core, under Xvfb with openbox (no GPU: SDL's GL renderer there is Mesa's llvmpipe);
#   - process start to the first frame on screen (the first SDL_RenderPresent or SDL_UpdateWindowSurface*,
#     seen by a small preload library this script compiles), and the peak resident memory;
#   - the preview round trip (BM_PreviewRoundTrip of each build's tarsk_bench, with its own engine);
#   - with --wine: tarsk.exe and wineserver on the still view (each build folder's build-windows/ beside it,
#     or --before-windows DIR), in a private wine prefix;
#   - with --browser: every Chromium process on the page's still view (build-web/dist, or --before-web DIR),
#     and one pass of the page against tarsk-sim's (scripts/measure-web-pass.mjs).
# Each figure is the mean of --runs runs (default 1) of --seconds seconds (default 10).
#
#   scripts/measure.sh [--before BUILD_DIR] [--wine] [--before-windows DIR] [--browser] [--before-web DIR]
#                      [--seconds N] [--runs N]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
after_dir="$root/build"
before_dir=""
before_windows=""
before_web=""
wine_too=0
browser_too=0
seconds=10
runs=1
usage() {
  echo "usage: scripts/measure.sh [--before BUILD_DIR] [--wine] [--before-windows DIR] [--browser]" \
    "[--before-web DIR] [--seconds N] [--runs N]" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --before) [[ $# -ge 2 ]] || usage; before_dir="$(cd "$2" && pwd)"; shift 2 ;;
    --before-windows) [[ $# -ge 2 ]] || usage; before_windows="$(cd "$2" && pwd)"; shift 2 ;;
    --before-web) [[ $# -ge 2 ]] || usage; before_web="$(cd "$2" && pwd)"; shift 2 ;;
    --wine) wine_too=1; shift ;;
    --browser) browser_too=1; shift ;;
    --seconds) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || usage; seconds="$2"; shift 2 ;;
    --runs) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || usage; runs="$2"; shift 2 ;;
    *) usage ;;
  esac
done
for tool in Xvfb openbox xdotool cc awk; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is missing (scripts/setup.sh desktop)" >&2; exit 1; }
done
[[ -x "$after_dir/bin/tarsk" ]] || { echo "measure: no $after_dir/bin/tarsk (scripts/build.sh)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  sleep 0.3
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  if [[ -n "${WINEPREFIX:-}" ]]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The first-frame probe: the time of the first present, on standard error ----
cat >"$work/first_frame.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
static int shown;
static void note(void) {
  if (shown++) return;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  fprintf(stderr, "first-frame-us %lld\n", (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000);
}
void SDL_RenderPresent(void *r) {
  static void (*real)(void *);
  if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(r);
  note();
}
int SDL_UpdateWindowSurface(void *w) {
  static int (*real)(void *);
  if (!real) real = (int (*)(void *))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int result = real(w);
  note();
  return result;
}
int SDL_UpdateWindowSurfaceRects(void *w, const void *rects, int n) {
  static int (*real)(void *, const void *, int);
  if (!real) real = (int (*)(void *, const void *, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int result = real(w, rects, n);
  note();
  return result;
}
EOF
cc -shared -fPIC -O1 -o "$work/first_frame.so" "$work/first_frame.c" -ldl

# ---- The desktop: Xvfb on a display it picks, openbox ----
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1400x1100x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "measure: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# On-CPU nanoseconds of every thread of a process (and of its children, for a process tree), now.
cpu_ns() {  # cpu_ns PID...
  local total=0 pid task v
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*/schedstat; do
      v="$(awk '{print $1}' "$task" 2>/dev/null || echo 0)"
      total=$((total + ${v:-0}))
    done
  done
  echo "$total"
}
percent() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.2f", n / (s * 1e7) }'; }
mean() { awk '{ s += $1; n += 1 } END { if (n) printf "%.2f", s / n; else printf "-" }'; }
peak_mb() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

declare -A result

# The game of one build folder: still view, turning, first frame, peak memory (one run).
measure_game() {  # measure_game LABEL BUILD_DIR
  local label="$1" bin="$2/bin/tarsk" dir="$work/game-$1"
  rm -rf "$dir"
  mkdir -p "$dir/cfg"
  ln -s "$root/assets" "$dir/assets"
  local t0 pid wid first
  t0="$(date +%s%6N)"
  (cd "$dir" && XDG_CONFIG_HOME="$dir/cfg" LD_PRELOAD="$work/first_frame.so" exec "$bin") 2>"$dir/err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do grep -q '^first-frame-us' "$dir/err" 2>/dev/null && break; sleep 0.05; done
  first="$(awk '/^first-frame-us/ { print $2; exit }' "$dir/err")"
  [[ -n "$first" ]] || { echo "measure: $label: no first frame: $(cat "$dir/err")" >&2; exit 1; }
  echo "$(( (first - t0) / 1000 ))" >>"$work/$label.first"
  wid="$(xdotool search --sync --onlyvisible --name 'TARSK ENGINE 3D' | head -n 1)"
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
  sleep 2
  local a b
  a="$(cpu_ns "$pid")"; sleep "$seconds"; b="$(cpu_ns "$pid")"
  percent $((b - a)) >>"$work/$label.still"
  xdotool keydown Left
  sleep 1
  a="$(cpu_ns "$pid")"; sleep "$seconds"; b="$(cpu_ns "$pid")"
  xdotool keyup Left
  percent $((b - a)) >>"$work/$label.turn"
  peak_mb "$pid" >>"$work/$label.rss"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

measure_round_trip() {  # measure_round_trip LABEL BUILD_DIR
  local label="$1" bench="$2/tarsk_bench"
  if [[ ! -x "$bench" ]]; then echo "-" >>"$work/$1.trip"; return; fi
  TARSK_ENGINE="$2/bin/tarsk" "$bench" --benchmark_filter='^BM_PreviewRoundTrip/' --benchmark_format=csv \
    2>/dev/null | awk -F, '/BM_PreviewRoundTrip/ { printf "%.3f\n", $3 / 1e6 }' >>"$work/$label.trip"
}

labels=(after)
declare -A dirs=([after]="$after_dir")
if [[ -n "$before_dir" ]]; then labels=(before after); dirs[before]="$before_dir"; fi
for ((run = 1; run <= runs; ++run)); do
  for label in "${labels[@]}"; do
    measure_game "$label" "${dirs[$label]}"
    measure_round_trip "$label" "${dirs[$label]}"
  done
done

# ---- wine: tarsk.exe and wineserver on the still view ----
measure_wine() {  # measure_wine LABEL WINDOWS_BUILD_DIR
  local label="$1" exe="$2/bin/tarsk.exe" dir="$work/wine-$1"
  if [[ ! -f "$exe" ]]; then echo "-" >>"$work/$label.wine"; return; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$exe" "$dir/"
  cp -r "$root/assets" "$dir/assets"
  local pid wid server a b
  (cd "$dir" && exec wine tarsk.exe) >"$dir/log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wid="$(xdotool search --sync --onlyvisible --name 'TARSK ENGINE 3D' | head -n 1)"
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid" || true
  sleep 3
  server="$(pgrep -u "$(id -u)" -x wineserver | head -n 1 || true)"
  a="$(cpu_ns "$pid" $server)"; sleep "$seconds"; b="$(cpu_ns "$pid" $server)"
  percent $((b - a)) >>"$work/$label.wine"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}
if ((wine_too)); then
  export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >"$work/wineboot.log" 2>&1
  wineserver -w
  [[ -z "$before_windows" && -n "$before_dir" && -d "$before_dir/../build-windows" ]] &&
    before_windows="$(cd "$before_dir/../build-windows" && pwd)"
  for ((run = 1; run <= runs; ++run)); do
    [[ -n "$before_windows" ]] && measure_wine before "$before_windows"
    measure_wine after "$root/build-windows"
  done
fi

# ---- Chromium: every process of a headless browser on the page's still view ----
measure_browser() {  # measure_browser LABEL DIST_DIR
  local label="$1" dist="$2" port profile pid a b
  if [[ ! -f "$dist/index.html" ]]; then echo "-" >>"$work/$label.browser"; return; fi
  port=$((20000 + RANDOM % 20000))
  (cd "$dist" && exec python3 -m http.server "$port" --bind 127.0.0.1) >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  profile="$work/chromium-$label"
  chromium --headless=new --no-sandbox --disable-gpu --user-data-dir="$profile" --window-size=1400,1100 \
    "http://127.0.0.1:$port/index.html" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 8  # the page loaded, the game running
  local tree
  tree="$(pgrep -f -- "--user-data-dir=$profile" | tr '\n' ' ')"
  a="$(cpu_ns $tree)"; sleep "$seconds"; b="$(cpu_ns $tree)"
  percent $((b - a)) >>"$work/$label.browser"
  kill -TERM $tree 2>/dev/null || true
  sleep 1
}
if ((browser_too)); then
  command -v chromium >/dev/null || { echo "measure: chromium is missing (scripts/setup.sh web)" >&2; exit 1; }
  [[ -z "$before_web" && -n "$before_dir" && -d "$before_dir/../build-web/dist" ]] &&
    before_web="$(cd "$before_dir/../build-web/dist" && pwd)"
  for ((run = 1; run <= runs; ++run)); do
    [[ -n "$before_web" ]] && measure_browser before "$before_web"
    measure_browser after "$root/build-web/dist"
  done
fi

# ---- The table ----
row() {  # row TITLE SUFFIX
  local line
  line="$(printf '%-58s' "$1")"
  for label in "${labels[@]}"; do
    if [[ -f "$work/$label.$2" ]]; then
      line+="$(printf '%14s' "$(mean <"$work/$label.$2")")"
    else
      line+="$(printf '%14s' -)"
    fi
  done
  echo "$line"
}
echo "measure: $(nproc) cores, $seconds s per figure, $runs run(s), $(date -u '+%Y-%m-%d %H:%M UTC')"
header="$(printf '%-58s' "figure (Linux under Xvfb unless named)")"
for label in "${labels[@]}"; do header+="$(printf '%14s' "$label")"; done
echo "$header"
row "game process on a still view, % of a core" still
row "game process while turning, % of a core" turn
row "process start to the first frame, ms" first
row "game peak memory (VmHWM), MB" rss
row "preview round trip (BM_PreviewRoundTrip), ms" trip
if ((wine_too)); then row "tarsk.exe + wineserver on a still view, % of a core" wine; fi
if ((browser_too)); then row "Chromium, all processes, still view, % of a core" browser; fi
# One pass of the browser build against tarsk-sim's (needs playwright-core in tests/web: scripts/test-web.sh).
if ((browser_too)) && [[ -d "$root/tests/web/node_modules/playwright-core" ]]; then
  node "$root/scripts/measure-web-pass.mjs" "$root/build-web/dist" "$after_dir/bin/tarsk-sim" "$root/assets" \
    "$seconds" | sed 's/^/  /'
fi
