#!/usr/bin/env bash
# Serves the browser build (build-web/dist/, made by scripts/build-web.sh) on 127.0.0.1 for a local try.
#
#   scripts/serve-web.sh [PORT]     PORT defaults to 8000; open http://127.0.0.1:PORT/ in a browser
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ ! -f "$root/build-web/dist/index.html" ]]; then
  echo "serve-web: no build-web/dist/index.html; run scripts/build-web.sh first" >&2
  exit 1
fi
exec node "$root/web/serve.mjs" "$root/build-web/dist" "${1:-8000}"
