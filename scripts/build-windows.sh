#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's mingw-w64 into build-windows/ (RelWithDebInfo as the Linux
# build, warnings as errors) and writes dist/tarsk-VERSION-windows.zip: tarsk.exe and its console twin
# tarsk-cli.exe, the level editor tarsk-edit.exe, the tools, the sample episode under assets\, the README for
# Windows players with the documents it names, the licence and the third-party notices, the programs without
# their symbols. Every program links its runtime statically; the build stops when one would need a DLL that
# is not Windows' own.
# The same sources give the same zip: the build folder's path is mapped away in what the compiler writes,
# file dates are SOURCE_DATE_EPOCH (the last commit's by default), names sorted, modes fixed.
#
#   scripts/build-windows.sh            build and write the zip (scripts/setup.sh windows installs what it needs)
#   scripts/build-windows.sh --no-zip   build only
#   scripts/build-windows.sh --out DIR  the zip into DIR (default dist/)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
jobs="${TARSK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
zip=1
out="$root/dist"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --no-zip) zip=0; shift ;;
    --out) out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *)
      echo "usage: scripts/build-windows.sh [--no-zip] [--out DIR]" >&2
      exit 2
      ;;
  esac
done

# The editor's Dear ImGui sources (Debian's source package, checked and unpacked once; nothing to do after).
imgui="$("$root/scripts/fetch-imgui.sh")"
cmake -S "$root" -B "$build" -DTARSK_IMGUI_SOURCE_DIR="$imgui" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSK_WERROR=ON -DTARSK_REQUIRE_DEPENDENCIES=ON \
  -DCMAKE_C_FLAGS="-ffile-prefix-map=$root=." -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$root=." >/dev/null
cmake --build "$build" -j "$jobs"

programs=(tarsk tarsk-cli tarsk-edit tarsk-sim tarsk-level tarsk-texpack tarsk-preview)
# The DLLs every Windows has; anything else would have to ship beside the programs.
system_dlls=" kernel32.dll user32.dll gdi32.dll winmm.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll opengl32.dll"
system_dlls+=" dwmapi.dll imm32.dll "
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
# Windows' own line ends for the texts a player opens: the README, the documents it names, the licences.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
crlf "$root/dist/windows/README.txt" "$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$root/THIRD-PARTY-NOTICES.txt" "$stage/THIRD-PARTY-NOTICES.txt"
mkdir -p "$stage/docs"
for doc in level-format demo-format compatibility; do
  crlf "$root/docs/$doc.md" "$stage/docs/$doc.md"
done

# The same sources give the same zip: the last commit's time, sorted names, fixed modes, no extra attributes.
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
mkdir -p "$out"
zipfile="$out/$name.zip"
rm -f "$zipfile"
(cd "$build/zip" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -q -D "$zipfile" -@)
echo "build-windows: wrote $zipfile ($(du -k "$zipfile" | cut -f1) KiB)"
