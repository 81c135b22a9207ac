#!/usr/bin/env bash
# The release proven: scripts/release.sh run twice gives the same bytes, the artefacts hold what they must, the
# Debian package passes lintian without an error, and it installs, works and goes away without a trace.
#
#   scripts/test-release.sh          the second run builds the Debian package's programs afresh in another
#                                    folder; the Windows and browser builds are reused (build-windows/,
#                                    build-web/, as CI's earlier steps left them)
#   scripts/test-release.sh --full   the second run is of a copy of the tree elsewhere, built from nothing
#
# Checks, each stopping the run at its first failure with the reason:
#   - the four files of dist/ are the same, byte for byte, from both runs;
#   - the package's files, its control fields and its copyright file (Debian's machine-readable format, with
#     the licence and the notices); lintian reports no error;
#   - the Windows zip holds every program, README.txt, the documents it names, LICENSE.txt and
#     THIRD-PARTY-NOTICES.txt; the web zip holds the site with both, linked from the page, and beside every
#     file its .gz copy, which unpacks to it;
#   - as root, on a machine without the package: apt-get installs it; tarsk --version; tarsk-sim in an empty
#     folder plays the installed episode; tarsk-level checks an installed level; apt-get purge leaves no file
#     of the package behind (otherwise skipped, saying why).
# The runs' files are kept in a temporary folder, removed at the end, as is the package, whatever happened.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
full=0
for arg in "$@"; do
  case "$arg" in
    --full) full=1 ;;
    *) echo "usage: scripts/test-release.sh [--full]" >&2; exit 2 ;;
  esac
done
for tool in lintian unzip gzip cmp dpkg-deb; do
  command -v "$tool" > /dev/null || { echo "test-release: $tool is missing (scripts/setup.sh release)" >&2; exit 1; }
done

version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
deb="tarsk_${version}_amd64.deb"
windows="tarsk-$version-windows.zip"
web="tarsk-$version-web.zip"

work="$(mktemp -d /tmp/tarsk-release.XXXXXX)"
installed_here=0
cleanup() {
  if (( installed_here )); then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y tarsk > /dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
fail() {
  echo "test-release: FAIL: $*" >&2
  exit 1
}
pass() {
  passed=$((passed + 1))
  echo "test-release: ok: $*"
}

# ---- Two runs, the same bytes ----
"$root/scripts/release.sh" --out "$work/one" > "$work/one.log" 2>&1 || { tail -n 40 "$work/one.log" >&2; fail "release.sh"; }
if (( full )); then
  mkdir "$work/copy"
  (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$work/copy")
  "$work/copy/scripts/release.sh" --out "$work/two" > "$work/two.log" 2>&1 ||
    { tail -n 40 "$work/two.log" >&2; fail "release.sh in a copy of the tree"; }
  what="a copy of the tree built from nothing"
else
  TARSK_RELEASE_BUILD="$work/build-release" "$root/scripts/release.sh" --out "$work/two" > "$work/two.log" 2>&1 ||
    { tail -n 40 "$work/two.log" >&2; fail "release.sh with another build folder"; }
  what="the programs of the package built afresh in another folder"
fi
for file in "$deb" "$windows" "$web" SHA256SUMS; do
  [[ -f "$work/one/$file" ]] || fail "release.sh did not write $file"
  cmp -s "$work/one/$file" "$work/two/$file" || fail "$file differs between the two runs"
done
(cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
pass "two runs give the same four files ($what)"

# ---- The Debian package ----
package="$work/one/$deb"
dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/deb.list"
for path in /usr/bin/tarsk /usr/bin/tarsk-sim /usr/bin/tarsk-level /usr/bin/tarsk-texpack /usr/bin/tarsk-preview \
  /usr/bin/tarsk-frames /usr/bin/tarsk-edit /usr/share/man/man6/tarsk.6.gz /usr/share/man/man1/tarsk-edit.1.gz \
  /usr/share/applications/tarsk.desktop /usr/share/icons/hicolor/256x256/apps/tarsk.png \
  /usr/share/tarsk/assets/map.dat /usr/share/tarsk/assets/textures/texturepack.bin \
  /usr/share/doc/tarsk/copyright /usr/share/doc/tarsk/changelog.gz /usr/share/doc/tarsk/README.md.gz; do
  grep -qx "$path" "$work/deb.list" || fail "the package has no $path"
done
! grep -q '^/usr/share/tarsk/assets/src' "$work/deb.list" || fail "the package holds the episode's sources"
dpkg-deb -f "$package" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends does not name libsdl2-2.0-0"
mkdir "$work/deb"
dpkg-deb -x "$package" "$work/deb"
copyright="$work/deb/usr/share/doc/tarsk/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
for text in 'Copyright: 2026 The TARSK ENGINE 3D authors' 'License: Expat' 'Sean Barrett' 'Mark Gillard' \
  'Omar Cornut' 'Sam Lantinga'; do
  grep -q "$text" "$copyright" || fail "the copyright file lacks \"$text\""
done
lintian --tag-display-limit 0 "$package" > "$work/lintian.log" 2>&1 || true
if grep -q '^E: ' "$work/lintian.log"; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors"
fi
pass "the package's files, Depends ($(dpkg-deb -f "$package" Depends | tr -d '\n')), copyright; lintian: no error ($(grep -c '^W: ' "$work/lintian.log" || true) warnings)"

# ---- The zips ----
unzip -Z1 "$work/one/$windows" > "$work/windows.list"
for path in tarsk.exe tarsk-cli.exe tarsk-edit.exe tarsk-sim.exe tarsk-level.exe tarsk-texpack.exe tarsk-preview.exe \
  README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt docs/level-format.md docs/demo-format.md docs/compatibility.md assets/map.dat; do
  grep -qx "tarsk-$version-windows/$path" "$work/windows.list" || fail "the Windows zip has no $path"
done
mkdir "$work/windows"
unzip -q "$work/one/$windows" -d "$work/windows"
for doc in $(grep -o 'docs\\[a-z-]*\.md' "$work/windows/tarsk-$version-windows/README.txt" | sort -u); do
  [[ -f "$work/windows/tarsk-$version-windows/${doc//\\//}" ]] || fail "README.txt names $doc, which the zip lacks"
done
pass "the Windows zip: the programs, README.txt and the documents it names, LICENSE.txt, THIRD-PARTY-NOTICES.txt"

mkdir "$work/web"
unzip -q "$work/one/$web" -d "$work/web"
site="$work/web/tarsk-$version-web"
for file in index.html tarsk.js tarsk.wasm tarsk.data LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [[ -f "$site/$file" ]] || fail "the web zip has no $file"
done
grep -q 'href="LICENSE.txt"' "$site/index.html" || fail "the page does not link LICENSE.txt"
grep -q 'href="THIRD-PARTY-NOTICES.txt"' "$site/index.html" || fail "the page does not link THIRD-PARTY-NOTICES.txt"
while IFS= read -r -d '' file; do
  [[ -f "$file.gz" ]] || fail "the web zip has no ${file#"$site/"}.gz"
  gzip -dc "$file.gz" | cmp -s - "$file" || fail "${file#"$site/"}.gz does not unpack to ${file#"$site/"}"
done < <(find "$site" -type f ! -name '*.gz' -print0)
pass "the web zip: the site, its licence and notices linked from the page, a .gz beside every file"

# ---- Installed, used, removed ----
if [[ "$(id -u)" -ne 0 ]]; then
  echo "test-release: the install test is skipped: it installs the package with apt-get, which needs root"
elif dpkg-query -W -f='${db:Status-Status}' tarsk 2>/dev/null | grep -qx installed; then
  echo "test-release: the install test is skipped: a tarsk package is installed already, and stays"
else
  export DEBIAN_FRONTEND=noninteractive
  installed_here=1
  apt-get install -y --no-install-recommends "$package" > "$work/install.log" 2>&1 ||
    { tail -n 20 "$work/install.log" >&2; fail "apt-get install"; }
  dpkg -L tarsk > "$work/installed.list"
  [[ "$(tarsk --version)" == *"$version"* ]] || fail "tarsk --version does not say $version: $(tarsk --version)"
  mkdir "$work/empty"
  state="$(cd "$work/empty" && tarsk-sim --state - 2>&1)" || fail "tarsk-sim in an empty folder: $state"
  grep -q '"level": "assets\\\\map.dat"' <<< "$state" || fail "the installed tarsk-sim did not play the episode: $state"
  [[ -z "$(ls -A "$work/empty")" ]] || fail "tarsk-sim left files in the empty folder"
  check="$(tarsk-level check /usr/share/tarsk/assets/cellar.dat)" || fail "tarsk-level check: $check"
  [[ "$check" == "/usr/share/tarsk/assets/cellar.dat: ok"* ]] || fail "tarsk-level check says: $check"
  apt-get purge -y tarsk > "$work/purge.log" 2>&1 || { tail -n 20 "$work/purge.log" >&2; fail "apt-get purge"; }
  installed_here=0
  left=()
  while IFS= read -r path; do
    # Folders the system shares (/usr/bin, /usr/share/man/...) stay; everything of the package's own goes.
    if [[ -f "$path" || -L "$path" ]] || [[ -d "$path" && "$path" == */tarsk* ]]; then left+=("$path"); fi
  done < "$work/installed.list"
  (( ${#left[@]} == 0 )) || fail "apt-get purge left ${left[*]}"
  ! dpkg-query -W tarsk > /dev/null 2>&1 || fail "dpkg still knows the package after the purge"
  pass "installed with apt-get: tarsk --version, tarsk-sim on the installed episode, tarsk-level check; purged without a trace ($(wc -l < "$work/installed.list") paths)"
fi

echo "test-release: all $passed checks passed"
