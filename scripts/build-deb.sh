#!/usr/bin/env bash
# Builds the Debian package tarsk_VERSION_amd64.deb with dpkg-deb: the game, the tools and the editor (built
# into build-release/ with Debian's build flags, stripped), their man pages, the menu entry and icons, the
# sample episode as the game's data in /usr/share/tarsk/assets, the documents, and the copyright file (the
# licence and the notices of what the programs carry) in Debian's machine-readable format. Depends comes from
# dpkg-shlibdeps, so the libraries are named by Debian's own package names. The same sources give the same
# bytes: every file dated SOURCE_DATE_EPOCH (the last commit's by default), fixed owners and modes,
# build paths mapped away.
#
#   scripts/build-deb.sh [--out DIR]    DIR: where the package goes (default dist/)
#   TARSK_RELEASE_BUILD=DIR             build there instead of build-release/
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARSK_RELEASE_BUILD:-$root/build-release}"  # another folder (a fresh one) gives the same bytes
out="$root/dist"
jobs="${TARSK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out) out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *) echo "usage: scripts/build-deb.sh [--out DIR]" >&2; exit 2 ;;
  esac
done
for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags python3 strip gzip; do
  command -v "$tool" > /dev/null || { echo "build-deb: $tool is missing (scripts/setup.sh release)" >&2; exit 1; }
done

version="$(sed -n 's/^project(tarsk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
export TZ=UTC LC_ALL=C.UTF-8
# The maintainer the package names; a distributor sets their own.
maintainer="${TARSK_MAINTAINER:-The TARSK ENGINE 3D authors <tarsk@tarsk-engine.invalid>}"

# Debian's hardening flags, and the build folder's path left out of what the compiler writes.
map="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build"  # the later one wins where both match
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS) $map -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $map -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,--build-id=sha1" \
  -DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF -DTARSK_BUILD_TOOLS=ON -DTARSK_BUILD_GAME=ON \
  -DTARSK_WERROR=ON -DTARSK_REQUIRE_DEPENDENCIES=ON > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" > "$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 1; }

stage="$build/package"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" > /dev/null
test -x "$stage/usr/bin/tarsk-edit" || { echo "build-deb: the editor was not built" >&2; exit 1; }
for program in "$stage"/usr/bin/*; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
done
gzip -9n "$stage"/usr/share/man/man*/*
doc="$stage/usr/share/doc/tarsk"
mkdir -p "$doc"
python3 "$root/dist/make_copyright.py" "$doc/copyright"
cp "$root/README.md" "$root/HACKING.md" "$doc/"
cp -r "$root/docs" "$doc/docs"
gzip -9n "$doc"/*.md "$doc"/docs/*.md
cat > "$doc/changelog" <<END
tarsk ($version) unstable; urgency=medium

  * Release $version.

 -- $maintainer  $(date -u -d "@$SOURCE_DATE_EPOCH" -R)
END
gzip -9n "$doc/changelog"

# Debian's package names of the shared libraries the programs link.
mkdir -p "$build/shlibdeps/debian"
printf 'Source: tarsk\n\nPackage: tarsk\nArchitecture: amd64\n' > "$build/shlibdeps/debian/control"
depends="$(cd "$build/shlibdeps" && dpkg-shlibdeps -O "$stage"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" ]] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
# Sizes and modes as dpkg would set them, whatever the umask of the build was.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/md5sums"
installed_kib=$(( ($(find "$stage/usr" -type f -printf '%s\n' | awk '{ s += int(($1 + 1023) / 1024) } END { print s }')) ))
cat > "$stage/DEBIAN/control" <<END
Package: tarsk
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $installed_kib
Depends: $depends
Section: misc
Priority: optional
Description: small first-person engine and player for grid levels
 TARSK ENGINE 3D draws grid levels with a software raycaster at 320x240,
 shown four times enlarged: walls, doors, see-through panes, portals between
 level files, enemies, pickups, weapons, three lighting modes and cutscenes.
 .
 The package holds the game with its sample episode of three levels, the
 level editor tarsk-edit and the tools for level files, texture packs,
 recorded runs and frames.
END
chmod 0644 "$stage/DEBIAN/control"
# Every file dated by the last commit, whenever it was checked out or made.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb="$out/tarsk_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "build-deb: wrote $deb ($(du -k "$deb" | cut -f1) KiB)"
