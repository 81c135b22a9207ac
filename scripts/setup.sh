#!/usr/bin/env bash
# Installs the Debian packages a part of the work needs, when any is missing.
# As root it installs them with apt-get; otherwise it prints the command to run and fails.
#
#   scripts/setup.sh [GROUP...]     GROUP: game, full (the default), desktop, windows, web, release
#     game     what the game alone needs: a compiler, CMake, SDL2 (scripts/play.sh)
#     full     game, and what the tools, tests and benchmarks need, and clang (with its sanitizer and
#              libFuzzer runtimes, clang-format, clang-tidy, and llvm's coverage report for the fuzz
#              targets) for the clang, sanitizer, fuzz and style checks of CI
#              (scripts/test.sh)
#     desktop  an X server without a screen, a window manager, and what drives and photographs them
#              (the end-to-end window tests, CTest label window)
#     windows  the mingw-w64 cross compiler, wine, and what the Windows build and its proof under wine need
#              (scripts/build-windows.sh, scripts/test-windows.sh), and the Dear ImGui sources of Debian's
#              source package imgui for the Windows editor (scripts/fetch-imgui.sh, into build-deps/)
#     web      the browser build and its test: CMake and emscripten (its system libraries come prebuilt), a host
#              compiler for the page's key table, and Chromium with node and npm to drive it
#              (scripts/build-web.sh, scripts/test-web.sh; playwright-core itself comes from npm)
#     release  windows and web, and what the Debian package needs: the game's, the tools' and the editor's
#              libraries, dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and lintian (scripts/release.sh,
#              scripts/test-release.sh)
set -euo pipefail

game=(cmake g++ make pkg-config libsdl2-dev)
full=("${game[@]}" python3 libstb-dev libtomlplusplus-dev libgtest-dev googletest libbenchmark-dev clang
      libclang-rt-14-dev clang-format clang-tidy llvm libimgui-dev)
desktop=(xvfb xauth openbox xdotool x11-utils imagemagick desktop-file-utils)
windows=(cmake make python3 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
         mingw-w64-x86-64-dev googletest libstb-dev libtomlplusplus-dev zip unzip wine wine64 libasound2 xvfb
         openbox xdotool x11-utils imagemagick dpkg-dev xz-utils debian-archive-keyring)
web=(cmake make g++ emscripten chromium nodejs)
release=("${game[@]}" python3 libstb-dev libtomlplusplus-dev libimgui-dev dpkg-dev lintian zip git)
# Debian's npm, unless the installed node brings its own (a nodejs package from elsewhere bundles npm and
# conflicts with Debian's).
if ! command -v npm > /dev/null; then web+=(npm); fi

packages=()
if [[ $# -eq 0 ]]; then set -- full; fi
for group in "$@"; do
  case "$group" in
    game) packages+=("${game[@]}") ;;
    full) packages+=("${full[@]}") ;;
    desktop) packages+=("${desktop[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    web) packages+=("${web[@]}") ;;
    release) packages+=("${windows[@]}" "${web[@]}" "${release[@]}") ;;
    *)
      echo "usage: scripts/setup.sh [game|full|desktop|windows|web|release]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "installed" && " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done

# The Windows editor's Dear ImGui sources, once the packages are there.
fetch_sources() {
  if [[ " $* " == *" windows "* ]]; then
    "$(dirname "${BASH_SOURCE[0]}")/fetch-imgui.sh" > /dev/null
  fi
}

if [[ ${#missing[@]} -eq 0 ]]; then
  fetch_sources "$@"
  exit 0
fi

if [[ "$(id -u)" -eq 0 ]]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
  fetch_sources "$@"
else
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
