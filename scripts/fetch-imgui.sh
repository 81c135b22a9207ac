#!/usr/bin/env bash
# Fetches the Dear ImGui core and back-end sources the Windows editor is built from: Debian's source package
# imgui, at the version of the installed libimgui-dev, through an apt configuration of our own (deb-src entries
# made from the machine's Debian sources, kept under build-deps/; the machine's apt sources are not changed).
# The .dsc is checked against a SHA-256 pinned here and every file it lists against the .dsc, then it is
# unpacked with dpkg-source into build-deps/imgui-VERSION/. Does nothing when that folder is already there.
#
#   scripts/fetch-imgui.sh            prints the folder on standard output
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="1.86+ds-1"
dsc="imgui_${version}.dsc"
dsc_sha256="a8023a69501688316566ecd615fe98ecc53b11d305205a6636593f7066bdb7c3"
deps="${TARSK_DEPS_DIR:-$root/build-deps}"
out="$deps/imgui-$version"

fail() {
  echo "fetch-imgui: $*" >&2
  exit 1
}

# The Linux editor links the installed library; the Windows one must be built from the same sources.
installed="$(dpkg-query -W -f='${source:Version}' libimgui-dev 2>/dev/null || true)"
if [[ -n "$installed" && "$installed" != "$version" ]]; then
  fail "libimgui-dev is built from imgui $installed, but this script fetches $version: set version and" \
    "dsc_sha256 in scripts/fetch-imgui.sh to the new source package (its .dsc's SHA-256) and rebuild"
fi

if [[ -f "$out/imgui.cpp" && -f "$out/backends/imgui_impl_win32.cpp" ]]; then
  echo "$out"
  exit 0
fi

for tool in apt-get dpkg-source sha256sum; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh windows installs it)"
done

apt="$deps/apt"
rm -rf "$apt" "$out.part"
mkdir -p "$apt/etc/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/download"
: > "$apt/etc/sources.list"
# deb-src twins of the machine's Debian entries, in both of apt's formats.
found=0
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$list" ]] || continue
  if grep -E '^deb [^#]*debian' "$list" | sed 's/^deb /deb-src /' >> "$apt/etc/sources.list"; then found=1; fi
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$sources" ]] || continue
  if grep -q 'debian' "$sources"; then
    sed -E 's/^Types:.*/Types: deb-src/' "$sources" > "$apt/etc/sources.list.d/$(basename "$sources")"
    found=1
  fi
done
(( found )) || fail "no Debian entry in /etc/apt/sources.list or /etc/apt/sources.list.d to take deb-src from"

options=(-o "Dir::Etc::SourceList=$apt/etc/sources.list" -o "Dir::Etc::SourceParts=$apt/etc/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)")
apt-get "${options[@]}" -qq update > "$apt/update.log" 2>&1 || fail "apt-get update failed: $(tail -n 3 "$apt/update.log")"
(cd "$apt/download" && apt-get "${options[@]}" -qq source --download-only "imgui=$version" > ../source.log 2>&1) ||
  fail "apt-get source imgui=$version failed: $(tail -n 3 "$apt/source.log")"

cd "$apt/download"
echo "$dsc_sha256  $dsc" | sha256sum --check --quiet - ||
  fail "$dsc does not have the pinned SHA-256 $dsc_sha256"
# Every file the .dsc lists, against its SHA-256 there.
listed=0
while read -r sum size name; do
  [[ -n "$name" ]] || continue
  echo "$sum  $name" | sha256sum --check --quiet - || fail "$name does not match the SHA-256 in $dsc"
  [[ "$(stat -c %s "$name")" == "$size" ]] || fail "$name is not $size bytes as $dsc says"
  listed=$((listed + 1))
done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
(( listed > 0 )) || fail "$dsc lists no files"

dpkg-source --no-copy -x "$dsc" "$out.part" > "$apt/unpack.log" 2>&1 || fail "dpkg-source -x failed: $(tail -n 3 "$apt/unpack.log")"
mv "$out.part" "$out"
echo "$out"
