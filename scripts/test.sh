#!/usr/bin/env bash
# Sets up, builds and runs every test, with compiler warnings as errors; exits non-zero on any failure.
#
#   scripts/test.sh           GCC into build/ (RelWithDebInfo)
#   scripts/test.sh --clang   and then clang into build-clang/ (Release); CI (CI=true) always does this
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

clang=0
for arg in "$@"; do
  case "$arg" in
    --clang) clang=1 ;;
    *)
      echo "usage: scripts/test.sh [--clang]" >&2
      exit 2
      ;;
  esac
done
if [[ "${CI:-}" == "true" ]]; then clang=1; fi

"$root/scripts/setup.sh" full
# The end-to-end tests play the real game under Xvfb; without the desktop packages they are skipped.
"$root/scripts/setup.sh" desktop || echo "test: the end-to-end window tests will be skipped" >&2

echo "== test: $(g++ --version | head -n 1), build/ =="
"$root/scripts/build.sh" --werror
ctest --test-dir "$root/build" --output-on-failure -j2

if (( clang )); then
  echo "== test: $(clang++ --version | head -n 1), build-clang/ =="
  "$root/scripts/build.sh" --clang --werror
  ctest --test-dir "$root/build-clang" --output-on-failure -j2
fi
