#!/usr/bin/env bash
# The real game's soak in a window: the window test E2eSoak of the build's test program, lengthened. It starts
# Xvfb and openbox on a free display, the game (bin/tarsk) in a working folder of its own with the episode
# copied in and configuration and data folders of its own (the user's saves and controls are never touched),
# and for SECONDS sends seeded random presses of the game's default keys, pointer motion and buttons, and now
# and then a spell in fullscreen, sampling the game's resident size every 2 s. It fails, naming the reason,
# when the game ends or its window stops answering, or when the resident size grew after the 15 s warm-up by
# more than the test's bound; it ends with a summary line (keys, pointer moves and buttons sent, the resident
# size first/max/last, the game's CPU). The short form (45 s) runs in `ctest -L window`.
#
#   scripts/soak-window.sh [--build DIR] [--seed N] [SECONDS]   SECONDS default 600; DIR default build/
#                                                               (build-asan/ for the sanitizer build)
# Every process it starts (the test program, and through it Xvfb, openbox and the game) is stopped on every
# way out, an interrupt included.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
  echo "usage: scripts/soak-window.sh [--build DIR] [--seed N] [SECONDS]" >&2
  exit 2
}
build="$root/build"
seed=1
seconds=600
while (( $# > 0 )); do
  case "$1" in
    --build) build="${2:-}"; [[ -n "$build" ]] || usage; shift 2 ;;
    --seed) seed="${2:-}"; [[ "$seed" =~ ^[1-9][0-9]*$ ]] || usage; shift 2 ;;
    *) [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage; seconds="$1"; shift ;;
  esac
done
if [[ ! -x "$build/tarsk_tests" ]]; then
  echo "soak-window: no $build/tarsk_tests (build it first: scripts/build.sh)" >&2
  exit 2
fi
tests="$(cd "$build" && pwd)/tarsk_tests"

# The test program's temporary folders (its working folder, the desktop's logs) go into one of ours, removed
# at the end whatever happens; the test program is stopped first, and its children die with it.
work="$(mktemp -d "${TMPDIR:-/tmp}/tarsk_soak_window_XXXXXX")"
pid=""
finish() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

TMPDIR="$work" TARSK_WINDOW_SOAK_SECONDS="$seconds" TARSK_WINDOW_SOAK_SEED="$seed" \
  "$tests" --gtest_filter='E2eSoak.*' --gtest_output="xml:$work/result.xml" &
pid=$!
status=0
wait "$pid" || status=$?
pid=""
# A soak that could not run (no Xvfb, openbox or xdotool here) is skipped by the test, and fails here.
if (( status == 0 )) && ! grep -q 'result="completed"' "$work/result.xml" 2>/dev/null; then
  echo "soak-window: the soak did not run (see the reason above)" >&2
  status=1
fi
exit "$status"
