#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's mingw-w64 into build-windows/ (RelWithDebInfo as the Linux
# build, warnings as errors) and writes dist/tarsk-VERSION-windows.zip: tarsk.exe, the tools, the sample
# episode under assets\, the README for Windows players (and the licence, when the repository has one),
# the programs without their symbols. Every program links its runtime statically; the build stops when one
# would need a DLL that is not Windows' own.
#
#   scripts/build-windows.sh          build and write the zip (scripts/setup.sh windows installs what it needs)
#   scripts/build-windows.sh --no-zip build only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
jobs="$(nproc 2>/dev/null || echo 2)"
zip=1
for arg in "$@"; do
  case "$arg" in
    --no-zip) zip=0 ;;
    *)
      echo "usage: scripts/build-windows.sh [--no-zip]" >&2
      exit 2
      ;;
  esac
done

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSK_WERROR=ON -DTARSK_REQUIRE_DEPENDENCIES=ON >/dev/null
cmake --build "$build" -j "$jobs"

programs=(tarsk tarsk-sim tarsk-level tarsk-texpack tarsk-preview)
# The DLLs every Windows has; anything else would have to ship beside the programs.
system_dlls=" kernel32.dll user32.dll gdi32.dll winmm.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll "
for program in "${programs[@]}" tarsk_tests; do
  while read -r dll; do
    if [[ "$system_dlls" != *" ${dll,,} "* ]]; then
      echo "build-windows: $program.exe needs $dll, which Windows does not have" >&2
      exit 1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$build/bin/$program.exe" | sed -n 's/^\s*DLL Name: //p')
done
(( zip )) || exit 0

version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="tarsk-$version-windows"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage/assets"
# Without their symbols: a player needs none of them.
for program in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build/bin/$program.exe"
done
# The episode as the game reads it; its sources (assets/src/) are for building it, not for playing.
cp "$root"/assets/*.dat "$stage/assets/"
cp -r "$root/assets/textures" "$root/assets/sounds" "$stage/assets/"
# Windows' own line ends for the texts a player opens.
sed 's/$/\r/' "$root/dist/windows/README.txt" > "$stage/README.txt"
for licence in "$root"/LICENSE* "$root"/COPYING*; do
  [[ -f "$licence" ]] && sed 's/$/\r/' "$licence" > "$stage/$(basename "$licence").txt"
done

# The same sources give the same zip: fixed times, sorted names, no extra attributes.
find "$stage" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
mkdir -p "$root/dist"
out="$root/dist/$name.zip"
rm -f "$out"
(cd "$build/zip" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -D "$out" -@)
echo "build-windows: wrote ${out#"$root/"} ($(du -k "$out" | cut -f1) KiB)"
