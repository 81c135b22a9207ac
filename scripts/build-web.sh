#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten, offline, into build-web/dist/: index.html with its
# style and script, tarsk.js, tarsk.wasm and tarsk.data (the sample episode packed into the file store), the
# licence and the third-party notices the page links to, and beside each file its gzip-compressed copy
# (NAME.gz, for a server that sends those as they are). The folder is ready for any static web server
# (scripts/serve-web.sh serves it for a local try). The same sources give the same bytes.
#
#   scripts/build-web.sh
#
# The CMake build (web/CMakeLists.txt, the back end in platform/CMakeLists.txt) is configured with emscripten
# into build-web/, the engine's layers as for the desktop; the page's key table comes from a small host program
# on the help's key table (web/key_table.cpp). Debian's emscripten ships its system libraries prebuilt in a
# frozen cache (/usr/share/emscripten/cache): nothing is fetched or built into it, and no emscripten port (such
# as SDL) is used.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
dist="$out/dist"
jobs="${TARSK_JOBS:-$(nproc 2>/dev/null || echo 2)}"

for tool in emcmake em++ cmake c++; do
  if ! command -v "$tool" > /dev/null; then
    echo "build-web: $tool is missing; run scripts/setup.sh web" >&2
    exit 1
  fi
done
# emscripten's JavaScript tools use Debian's node modules (acorn), which a node from elsewhere does not look for.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

mkdir -p "$out"
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-flto -fno-exceptions -msimd128 -msse2 -ffile-prefix-map=$root=." \
  -DCMAKE_EXE_LINKER_FLAGS="-flto -msimd128" \
  -DTARSK_BUILD_GAME=OFF -DTARSK_BUILD_TOOLS=OFF -DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF \
  -DTARSK_WERROR=ON -DTARSK_REQUIRE_DEPENDENCIES=ON > "$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out" -j "$jobs" --target tarsk_web
# emscripten names the packed content with a random UUID (the key of a browser's cache of it); a name made
# from the content's own digest serves the same and keeps the same sources giving the same bytes.
digest="$(sha256sum "$dist/tarsk.data" | cut -c1-32)"
uuid="${digest:0:8}-${digest:8:4}-${digest:12:4}-${digest:16:4}-${digest:20:12}"
sed -i -E "s/\"package_uuid\":\"[0-9a-f-]{36}\"/\"package_uuid\":\"$uuid\"/" "$dist/tarsk.js"
grep -q "\"package_uuid\":\"$uuid\"" "$dist/tarsk.js" ||
  { echo "build-web: tarsk.js names its content differently than expected" >&2; exit 1; }

# The page, with the key table of the help (the action table's rows and Alt+Enter).
c++ -std=c++20 -O1 -I"$root" -I"$out/generated" "$root/web/key_table.cpp" "$root/app/usage.cpp" \
  "$root/platform/posix/config_path.cpp" \
  -o "$out/web_key_table"
"$out/web_key_table" > "$out/key_rows.html"
grep -qx '@KEY_ROWS@' "$root/web/index.html" ||
  { echo "build-web: web/index.html has no @KEY_ROWS@ line" >&2; exit 1; }
sed -e "/^@KEY_ROWS@\$/{r $out/key_rows.html" -e 'd}' "$root/web/index.html" > "$dist/index.html"
cp "$root/web/page.js" "$root/web/page.css" "$dist/"
# The list of a published episode's files (tarsk-edit's "publish web" writes one); the player's own names none,
# so the page plays the episode packed in tarsk.data.
printf '# TARSK ENGINE 3D episode: none; the page plays the sample episode of tarsk.data\n' > "$dist/episode.txt"
cp "$root/LICENSE" "$dist/LICENSE.txt"
cp "$root/THIRD-PARTY-NOTICES.txt" "$dist/"
# The precompressed copies, made afresh: no name and no time in them, so the same file gives the same bytes.
find "$dist" -name '*.gz' -delete
for file in "$dist"/*; do
  gzip -9 -n -c "$file" > "$file.gz"
done

# The sizes docs/web.md speaks of, as built: build-web/sizes.md.
size() { stat -c %s "$1"; }
{
  echo "| File | Bytes | gzip |"
  echo "|---|---|---|"
  for name in tarsk.js tarsk.wasm tarsk.data index.html page.js page.css; do
    echo "| \`$name\` | $(size "$dist/$name") | $(size "$dist/$name.gz") |"
  done
  echo "| \`tarsk.js\` + \`tarsk.wasm\` | $(( $(size "$dist/tarsk.js") + $(size "$dist/tarsk.wasm") )) |" \
    "$(( $(size "$dist/tarsk.js.gz") + $(size "$dist/tarsk.wasm.gz") )) |"
} > "$out/sizes.md"
code_bytes=$(( $(stat -c %s "$dist/tarsk.js") + $(stat -c %s "$dist/tarsk.wasm") ))
echo "build-web: $dist (tarsk.js + tarsk.wasm: $(( code_bytes / 1024 )) KiB; content" \
  "$(( $(stat -c %s "$dist/tarsk.data") / 1024 )) KiB)"
