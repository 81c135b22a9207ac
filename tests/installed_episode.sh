#!/usr/bin/env bash
# The installed tree plays the episode: `cmake --install` into a temporary prefix, moved elsewhere whole, and its
# tarsk-sim run in an empty folder starts the episode's first level from share/tarsk/assets.
#   tests/installed_episode.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/share/tarsk/assets/map.dat" || { echo "no episode in share/tarsk/assets"; exit 1; }
test ! -e "$work/prefix/share/tarsk/assets/src" || { echo "the episode's sources were installed"; exit 1; }
mv "$work/prefix" "$work/moved"
mkdir "$work/empty"
cd "$work/empty"
state=$("$work/moved/bin/tarsk-sim" --state - 2>&1)
grep -q '"level": "assets\\\\map.dat"' <<<"$state" || { echo "the installed tarsk-sim did not load the episode:"; echo "$state" | head -20; exit 1; }
echo "the installed tree plays assets\\map.dat from share/tarsk"
