#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten, offline, into build-web/dist/: index.html with its
# style and script, tarsk.js, tarsk.wasm and tarsk.data (the sample episode packed into the file store). The
# folder is ready for any static web server (scripts/serve-web.sh serves it for a local try).
#
#   scripts/build-web.sh
#
# Debian's emscripten ships its system libraries prebuilt in a frozen cache (/usr/share/emscripten/cache):
# nothing is fetched or built into it, and no emscripten port (such as SDL) is used.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
dist="$out/dist"
jobs="$(nproc 2>/dev/null || echo 2)"

for tool in em++ c++; do
  if ! command -v "$tool" > /dev/null; then
    echo "build-web: $tool is missing; run scripts/setup.sh web" >&2
    exit 1
  fi
done
# emscripten's JavaScript tools use Debian's node modules (acorn), which a node from elsewhere does not look for.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

mkdir -p "$out/obj" "$out/generated" "$dist"
version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
sed "s/@PROJECT_VERSION@/$version/g" "$root/app/tarsk_version.h.in" > "$out/generated/tarsk_version.h.new"
cmp -s "$out/generated/tarsk_version.h.new" "$out/generated/tarsk_version.h" ||
  mv "$out/generated/tarsk_version.h.new" "$out/generated/tarsk_version.h"
rm -f "$out/generated/tarsk_version.h.new"

# The engine's layers (the desktop entry and the preview server stay out), the POSIX files, paths and command
# line over the file store, the web back end and the browser entry.
cd "$root"
sources=()
for folder in world light cutscene game render app; do
  for file in "$folder"/*.cpp; do
    [[ "$file" == app/main.cpp ]] || sources+=("$file")
  done
done
sources+=(platform/posix/files.cpp platform/posix/content_path.cpp platform/posix/command_line.cpp)
sources+=(platform/web/*.cpp program/web_main.cpp)

flags=(-std=c++20 -Os -flto -fno-exceptions -Wall -Wextra -Werror -I"$root" -I"$out/generated")
objects=()
for source in "${sources[@]}"; do
  objects+=("$out/obj/${source//\//__}.o")
done
# Each object is rebuilt when its source or any project header is newer (a simple rule; headers are few).
newest_header="$(find "$root" -path "$out" -prune -o -name '*.h' -newer "$out/obj" -print -quit 2>/dev/null || true)"
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
  source="$1"; shift; out="$1"; shift; force="$1"; shift
  object="$out/obj/$(printf %s "$source" | sed "s|/|__|g").o"
  if [ -n "$force" ] || [ ! -e "$object" ] || [ "$source" -nt "$object" ]; then
    em++ "$@" -c "$source" -o "$object"
  fi' _ {} "$out" "$newest_header" "${flags[@]}"
touch "$out/obj"

# The sample episode: the levels, the texture pack and the sounds, at the paths the game names them by.
content="$out/content"
rm -rf "$content"
mkdir -p "$content/assets/textures" "$content/assets/sounds"
cp assets/*.dat "$content/assets/"
cp assets/textures/texturepack.bin "$content/assets/textures/"
cp assets/sounds/*.wav "$content/assets/sounds/"

exports=_main,_tarsk_web_key,_tarsk_web_mouse_button,_tarsk_web_release_keys,_tarsk_web_hand_level
em++ "${flags[@]}" "${objects[@]}" -o "$dist/tarsk.js" \
  --js-library platform/web/web_platform.js \
  -sENVIRONMENT=web -sEXPORTED_FUNCTIONS="$exports" -sEXPORTED_RUNTIME_METHODS=ccall,FS \
  -sINITIAL_MEMORY=32MB --preload-file "$content/assets@/assets"

# The page, with the key table made from the game's action table.
c++ -std=c++20 -O1 -I"$root" web/key_table.cpp -o "$out/web_key_table"
"$out/web_key_table" > "$out/key_rows.html"
grep -qx '@KEY_ROWS@' web/index.html || { echo "build-web: web/index.html has no @KEY_ROWS@ line" >&2; exit 1; }
sed -e "/^@KEY_ROWS@\$/{r $out/key_rows.html" -e 'd}' web/index.html > "$dist/index.html"
cp web/page.js web/page.css "$dist/"

code_bytes=$(( $(stat -c %s "$dist/tarsk.js") + $(stat -c %s "$dist/tarsk.wasm") ))
echo "build-web: $dist (tarsk.js + tarsk.wasm: $(( code_bytes / 1024 )) KiB; content $(( $(stat -c %s "$dist/tarsk.data") / 1024 )) KiB)"
