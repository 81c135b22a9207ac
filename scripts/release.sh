#!/usr/bin/env bash
# Writes the release into dist/ (or DIR): the Debian package tarsk_VERSION_amd64.deb (scripts/build-deb.sh),
# the Windows zip tarsk-VERSION-windows.zip (scripts/build-windows.sh), the browser build's static site as
# tarsk-VERSION-web.zip (scripts/build-web.sh), and SHA256SUMS of the three. VERSION is project(VERSION) of
# CMakeLists.txt. Reproducible: the same commit gives the same bytes on any machine set up by
# scripts/setup.sh release, every date being the last commit's (SOURCE_DATE_EPOCH, unless it is set).
#
#   scripts/release.sh [--out DIR]      scripts/setup.sh release installs what it needs
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/dist"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out) out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: scripts/release.sh [--out DIR]" >&2; exit 2 ;;
  esac
done
for tool in git zip sha256sum; do
  command -v "$tool" > /dev/null || { echo "release: $tool is missing (scripts/setup.sh release)" >&2; exit 1; }
done

version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "release: no project(tarsk VERSION ...) in CMakeLists.txt" >&2; exit 1; }
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
export TZ=UTC
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null || true)" ]]; then
  echo "release: note: the working tree has uncommitted changes; the release is of them, dated by the last commit" >&2
fi

deb="tarsk_${version}_amd64.deb"
windows="tarsk-$version-windows.zip"
web="tarsk-$version-web.zip"
rm -f "$out/$deb" "$out/$windows" "$out/$web" "$out/SHA256SUMS"

"$root/scripts/build-deb.sh" --out "$out"
"$root/scripts/build-windows.sh" --out "$out"
"$root/scripts/build-web.sh"

# The site in a folder of its own name, as the Windows zip is.
site="$root/build-web/release/tarsk-$version-web"
rm -rf "$root/build-web/release"
mkdir -p "$site"
cp -r "$root/build-web/dist/." "$site/"
find "$site" -type d -exec chmod 0755 {} +
find "$site" -type f -exec chmod 0644 {} +
find "$site" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$root/build-web/release" && find "tarsk-$version-web" -print | LC_ALL=C sort |
  zip -X -q -D "$out/$web" -@)
echo "release: wrote $out/$web ($(du -k "$out/$web" | cut -f1) KiB)"

(cd "$out" && sha256sum "$deb" "$windows" "$web" > SHA256SUMS)
echo "release: $out/SHA256SUMS"
cat "$out/SHA256SUMS"
