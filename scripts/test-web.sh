#!/usr/bin/env bash
# The browser build in a real browser: builds it (scripts/build-web.sh) and, when build/ has none, tarsk-sim and
# tarsk-edit (scripts/build.sh, which needs scripts/setup.sh full); installs playwright-core into tests/web/ (npm
# ci, from its package-lock.json; no browser is downloaded); then plays the page in Debian's headless Chromium
# from a local server (tests/web/browser_test.mjs), and an episode tarsk-edit publishes from another. Exits non-zero on any failure; the test stops every process it
# starts.
#
#   scripts/test-web.sh
#   scripts/test-web.sh --repeat N  the browser test N times over on the one build (each round all of it,
#                                   whatever the round before gave); every failed round's output is kept in
#                                   build-web/repeat-ROUND.log, and the run fails when any round did
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --repeat)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "test-web: --repeat takes a count of rounds" >&2; exit 2; }
      rounds="$2"
      shift 2
      ;;
    *)
      echo "usage: scripts/test-web.sh [--repeat N]" >&2
      exit 2
      ;;
  esac
done
chromium="${TARSK_CHROMIUM:-/usr/bin/chromium}"
if [[ ! -x "$chromium" ]]; then
  echo "test-web: no Chromium at $chromium; run scripts/setup.sh web" >&2
  exit 1
fi

"$root/scripts/build-web.sh"
if [[ ! -x "$root/build/bin/tarsk-sim" || ! -x "$root/build/bin/tarsk-edit" ]]; then
  "$root/scripts/build.sh"
fi

cd "$root/tests/web"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

cd "$root"
browser_test() {
  TARSK_WEB_DIST="$root/build-web/dist" TARSK_SIM="$root/build/bin/tarsk-sim" \
    TARSK_EDIT="$root/build/bin/tarsk-edit" TARSK_ASSETS="$root/assets" \
    TARSK_CHROMIUM="$chromium" timeout 240 node tests/web/browser_test.mjs
}
if (( rounds == 1 )); then
  browser_test
  exit 0
fi
rm -f "$root"/build-web/repeat-*.log
failed=0
for (( round = 1; round <= rounds; ++round )); do
  start="$(date +%s)"
  log="$root/build-web/repeat-$round.log"
  if browser_test >"$log" 2>&1; then
    echo "test-web: round $round of $rounds: passed ($(( $(date +%s) - start )) s," \
      "$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log") steps)"
    rm -f "$log"
  else
    failed=$(( failed + 1 ))
    echo "test-web: round $round of $rounds: FAILED ($(( $(date +%s) - start )) s): $(grep -m 1 '^not ok' "$log")"
  fi
done
if (( failed > 0 )); then
  echo "test-web: FAIL: $failed of $rounds rounds failed (their logs: $root/build-web/repeat-*.log)" >&2
  exit 1
fi
echo "test-web: ok: $rounds rounds of the browser test passed"
