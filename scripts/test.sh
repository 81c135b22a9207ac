#!/usr/bin/env bash
# Sets up, builds and runs every test, with compiler warnings as errors; exits non-zero on any failure.
#
#   scripts/test.sh           GCC into build/ (RelWithDebInfo)
#   scripts/test.sh --clang   and then clang into build-clang/ (Release), and the style checks
#                             (scripts/check-style.sh: clang-format and clang-tidy); CI (CI=true) always does this
#   scripts/test.sh --asan    and then the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer in
#                             build-asan/, and every fuzz target for 15,000 runs (scripts/fuzz.sh, at most 30 s
#                             each); CI always does this too
#   scripts/test.sh --windows and then the Windows cross build (scripts/build-windows.sh, build-windows/) and its
#                             proof under wine (scripts/test-windows.sh: the unit suite, then the window cases
#                             of build/ on the Windows programs, ctest -L wine; scripts/test-windows-program.sh);
#                             CI does this when the packages of scripts/setup.sh windows can be installed, and
#                             says so when they cannot
#   scripts/test.sh --web     and then the browser build in headless Chromium (scripts/test-web.sh); CI does
#                             this whenever `scripts/setup.sh web` can install its packages, and says so when not
#   scripts/test.sh --release and then the release twice, its contents, lintian and the package installed and
#                             removed (scripts/test-release.sh, reusing build-windows/ and build-web/); CI does
#                             this after the Windows and browser steps, when scripts/setup.sh release can
#                             install its packages
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

clang=0
asan=0
windows=0
web=0
release=0
for arg in "$@"; do
  case "$arg" in
    --clang) clang=1 ;;
    --asan) asan=1 ;;
    --windows) windows=1 ;;
    --web) web=1 ;;
    --release) release=1 ;;
    *)
      echo "usage: scripts/test.sh [--clang] [--asan] [--windows] [--web] [--release]" >&2
      exit 2
      ;;
  esac
done
if [[ "${CI:-}" == "true" ]]; then
  clang=1
  asan=1
  if "$root/scripts/setup.sh" windows; then
    windows=1
  else
    echo "test: the Windows build and its tests under wine are skipped: scripts/setup.sh windows failed" >&2
  fi
elif (( windows )); then
  "$root/scripts/setup.sh" windows
fi
if [[ "${CI:-}" == "true" ]]; then
  if "$root/scripts/setup.sh" web; then
    web=1
  else
    echo "test: the browser tests will be skipped: the web packages cannot be installed" >&2
  fi
elif (( web )); then
  "$root/scripts/setup.sh" web
fi
if [[ "${CI:-}" == "true" ]]; then
  if (( windows && web )) && "$root/scripts/setup.sh" release; then
    release=1
  else
    echo "test: the release check is skipped: it needs the Windows and web builds and scripts/setup.sh release" >&2
  fi
elif (( release )); then
  "$root/scripts/setup.sh" release
fi

"$root/scripts/setup.sh" full
# The end-to-end tests play the real game under Xvfb; without the desktop packages they are skipped.
"$root/scripts/setup.sh" desktop || echo "test: the end-to-end window tests will be skipped" >&2

echo "== test: $(g++ --version | head -n 1), build/ =="
"$root/scripts/build.sh" --werror
ctest --test-dir "$root/build" --output-on-failure -j2

if (( windows )); then
  echo "== test: Windows, $(x86_64-w64-mingw32-g++-posix --version | head -n 1), build-windows/, $(wine --version) =="
  "$root/scripts/build-windows.sh"
  "$root/scripts/test-windows.sh"
  "$root/scripts/test-windows-program.sh"
fi

if (( web )); then
  echo "== test: the browser build in headless Chromium, build-web/ =="
  "$root/scripts/test-web.sh"
fi

if (( release )); then
  echo "== test: the release (scripts/release.sh twice, lintian, the package installed and removed) =="
  "$root/scripts/test-release.sh"
fi

if (( clang )); then
  echo "== test: $(clang++ --version | head -n 1), build-clang/ =="
  "$root/scripts/build.sh" --clang --werror
  ctest --test-dir "$root/build-clang" --output-on-failure -j2
  # The formatting and the clang-tidy set, over the clang build's compile commands.
  "$root/scripts/check-style.sh" "$root/build-clang"
fi

if (( asan )); then
  echo "== test: AddressSanitizer and UndefinedBehaviorSanitizer, build-asan/ =="
  "$root/scripts/build.sh" --asan --werror
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir "$root/build-asan" --output-on-failure -j2
  TARSK_FUZZ_RUNS=15000 "$root/scripts/fuzz.sh" 30
fi
