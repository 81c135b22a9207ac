#!/usr/bin/env bash
# The Windows build proven under wine: the Windows unit suite, then the window cases of the Linux test program
# run on the Windows programs from the zip (ctest -L wine: the same cases as the Linux programs', each compared
# byte for byte with the Linux tarsk-sim and tarsk-preview, which are the reference; see tests/test_e2e_window.cpp).
#
#   scripts/test-windows.sh             needs build-windows/ and its zip (scripts/build-windows.sh) and build/
#                                       (scripts/build.sh); scripts/setup.sh windows installs the packages
#   scripts/test-windows.sh --repeat N  the window cases N times over in the one prefix (each round all of them,
#                                       whatever the round before gave); every failed round's log is kept in
#                                       build-windows/repeat-ROUND.log, and the run fails when any round did
#
# This script only makes what those need: a private wine prefix (with a home whose ALSA output is a null device
# that also keeps every stream in a file, so a sound cue can play and the game's sound be found), the unpacked
# zip, and the folder the run works in. Every process the run starts is stopped at the end, whatever happened:
# the cases stop their own, and the prefix's wine server is ended here.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
linux_build="$root/build"
version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/dist/tarsk-$version-windows.zip"
rounds=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --repeat)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "test-windows: --repeat takes a count of rounds" >&2; exit 2; }
      rounds="$2"
      shift 2
      ;;
    *)
      echo "usage: scripts/test-windows.sh [--repeat N]" >&2
      exit 2
      ;;
  esac
done

for tool in wine wineboot wineserver unzip ctest Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "test-windows: $tool is missing (scripts/setup.sh windows)" >&2; exit 1; }
done
for file in "$build/bin/tarsk_tests.exe" "$zip" "$linux_build/tarsk_tests" "$linux_build/bin/tarsk-sim"; do
  [[ -f "$file" ]] || { echo "test-windows: $file is missing: build it first" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tarsk-wine.XXXXXX)"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$work/home"
# wine's one sound output is a null device whose every stream is also written to a file of its own under
# $work/audio (wine does not mix: the game's stream is one file, each cue another), named by its rate, channels
# and bits; the window cases look for what the game emitted there.
export TARSK_WINE_AUDIO_DIR="$work/audio"
mkdir -p "$HOME" "$TARSK_WINE_AUDIO_DIR"
cat >"$work/capture.sh" <<CAPTURE
#!/bin/sh
exec cat >"$TARSK_WINE_AUDIO_DIR/stream-\$\$-\$1-\$2-\$3.raw"
CAPTURE
chmod +x "$work/capture.sh"
printf 'pcm.!default { type file slave.pcm "null" file "|%s %%r %%c %%b" format "raw" }\n' "$work/capture.sh" \
  >"$HOME/.asoundrc"

cleanup() {
  # The prefix is this run's own: this ends the wine processes of the run and no others.
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "test-windows: FAIL: $*" >&2
  exit 1
}

# ---- The prefix ----
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -n 5 "$work/wineboot.log")"
wineserver -w
[[ -f "$WINEPREFIX/system.reg" ]] || fail "wineboot made no prefix: $(tail -n 5 "$work/wineboot.log")"

# ---- The unit suite ----
(cd "$work" && wine "$build/bin/tarsk_tests.exe" --gtest_brief=1) >"$work/unit.log" 2>&1 ||
  fail "the unit suite under wine: $(tail -n 30 "$work/unit.log")"
# The last result line is the suite's (a test runs this program once more as a child, running nothing).
unit="$(tr -d '\r' <"$work/unit.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' | tail -n 1)"
[[ -n "$unit" ]] || fail "the unit suite printed no result: $(tail -n 10 "$work/unit.log")"
echo "test-windows: ok: the unit suite under wine: $unit tests passed"

# ---- The programs as a player gets them, in the window cases ----
unzip -q "$zip" -d "$work/zip"
export TARSK_WINDOWS_BIN="$work/zip/tarsk-$version-windows"
# Given the programs and the prefix, no case may skip: a skip here is a failure.
run_cases() {
  ctest --test-dir "$linux_build" -L wine --output-on-failure --no-tests=error -j2 | tee "$work/ctest.log"
  local status="${PIPESTATUS[0]}"
  if grep -q '(Skipped)' "$work/ctest.log"; then
    echo "test-windows: FAIL: cases were skipped though the Windows programs were given" >&2
    return 1
  fi
  return "$status"
}
if (( rounds == 1 )); then
  run_cases || exit 1
  exit 0
fi
rm -f "$build"/repeat-*.log
failed=0
for (( round = 1; round <= rounds; ++round )); do
  start="$(date +%s)"
  if run_cases >/dev/null; then
    echo "test-windows: round $round of $rounds: passed ($(( $(date +%s) - start )) s)"
  else
    failed=$(( failed + 1 ))
    cp "$work/ctest.log" "$build/repeat-$round.log"
    echo "test-windows: round $round of $rounds: FAILED ($(( $(date +%s) - start )) s):" \
      "$(sed -En 's/^[[:space:]]+[0-9]+ - (.*)$/\1/p' "$work/ctest.log" | tr '\n' ' ')"
  fi
  # Nothing of one round's programs may outlive it into the next: the prefix's server ends once they are gone.
  timeout 120 wineserver -w || fail "wine processes of round $round still run 2 minutes after it"
done
(( failed == 0 )) || fail "$failed of $rounds rounds failed (their logs: $build/repeat-*.log)"
echo "test-windows: ok: $rounds rounds of the window cases passed"
