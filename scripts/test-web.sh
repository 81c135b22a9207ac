#!/usr/bin/env bash
# The browser build in a real browser: builds it (scripts/build-web.sh) and, when build/ has none, tarsk-sim and
# tarsk-edit (scripts/build.sh, which needs scripts/setup.sh full); installs playwright-core into tests/web/ (npm
# ci, from its package-lock.json; no browser is downloaded); then plays the page in Debian's headless Chromium
# from a local server (tests/web/browser_test.mjs), and an episode tarsk-edit publishes from another. Exits non-zero on any failure; the test stops every process it
# starts.
#
#   scripts/test-web.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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
TARSK_WEB_DIST="$root/build-web/dist" TARSK_SIM="$root/build/bin/tarsk-sim" TARSK_EDIT="$root/build/bin/tarsk-edit" \
  TARSK_ASSETS="$root/assets" \
  TARSK_CHROMIUM="$chromium" timeout 240 node tests/web/browser_test.mjs
