#!/usr/bin/env bash
# Serves the browser build (build-web/dist/, made by scripts/build-web.sh), or a site tarsk-edit published
# (publish web DIR), on 127.0.0.1 for a local try; precompressed copies (NAME.gz) go to clients that accept gzip.
#
#   scripts/serve-web.sh [DIR] [PORT]     PORT defaults to 8000; open http://127.0.0.1:PORT/ in a browser
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="$root/build-web/dist"
if [[ $# -ge 1 && ! "$1" =~ ^[0-9]+$ ]]; then
  site="$1"
  shift
fi
if [[ ! -f "$site/index.html" ]]; then
  if [[ "$site" == "$root/build-web/dist" ]]; then
    echo "serve-web: no build-web/dist/index.html; run scripts/build-web.sh first" >&2
  else
    echo "serve-web: $site has no index.html (a site tarsk-edit's publish web wrote has one)" >&2
  fi
  exit 1
fi
exec node "$root/web/serve.mjs" "$site" "${1:-8000}"
