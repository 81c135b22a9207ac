#!/usr/bin/env bash
# Rebuilds the committed content under assets/ from its sources under assets/src/, or checks that it matches.
#
#   scripts/build-assets.sh [--bin DIR]           rebuild every file listed at the end, in place
#   scripts/build-assets.sh [--bin DIR] --check   rebuild into a temporary folder and compare byte for byte
#                                                 with the committed files (the CTest test assets_match_sources)
#
# --bin names the folder of the built tools (default build/bin). Each built file is one line at the end of
# this script; a new file is a new line.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"
check=0
while (( $# )); do
  case "$1" in
    --bin) bin="$(cd "$2" && pwd)"; shift 2 ;;
    --check) check=1; shift ;;
    *) echo "usage: scripts/build-assets.sh [--bin DIR] [--check]" >&2; exit 2 ;;
  esac
done
cd "$root"

out="$root"
if (( check )); then
  out="$(mktemp -d /tmp/tarsk_assets_XXXXXX)"
  trap 'rm -rf "$out"' EXIT
fi
failed=0

# The file was built into $out/$1: when checking, it must equal the committed one.
compare() {
  if (( check )) && ! cmp -s "$out/$1" "$root/$1"; then
    echo "$1: differs from what its sources build (run scripts/build-assets.sh and commit the result)" >&2
    failed=1
  fi
}

# pictures DIR: the painted billboards (tarsk-texpack art) as DIR/NN-name.png. PNG bytes depend on the zlib at
# hand, so the check compares their pixels instead: a pack built with them in place of the committed ones
# must equal the pack built from the committed ones. (A picture painted by hand is dropped from the art
# table in tools/texpack/episode_art.cpp first.)
pictures() {
  if (( check )); then
    mkdir -p "$out/painted"
    cp "$root/$1"/*.png "$out/painted/"
    "$bin/tarsk-texpack" art -o "$out/painted" >/dev/null
    "$bin/tarsk-texpack" build --from "$root/$1" -o "$out/committed.bin" >/dev/null
    "$bin/tarsk-texpack" build --from "$out/painted" -o "$out/painted.bin" >/dev/null
    if ! cmp -s "$out/committed.bin" "$out/painted.bin"; then
      echo "$1: the pictures differ from what tarsk-texpack art paints" >&2
      failed=1
    fi
  else
    "$bin/tarsk-texpack" art -o "$root/$1"
  fi
}

# texture_pack FILE DIR: FILE from the generated textures and the PNGs of DIR.
texture_pack() {
  mkdir -p "$(dirname "$out/$1")"
  "$bin/tarsk-texpack" build --from "$root/$2" -o "$out/$1" >/dev/null
  compare "$1"
}

# sound FILE: one sound of assets/src/sounds/synth.py, by its file name.
sound() {
  mkdir -p "$(dirname "$out/$1")"
  python3 "$root/assets/src/sounds/synth.py" "$(dirname "$out/$1")" "$(basename "$1")"
  compare "$1"
}

# level FILE SOURCE: a level file from its TOML source (tarsk-level build).
level() {
  mkdir -p "$(dirname "$out/$1")"
  "$bin/tarsk-level" build "$root/$2" -o "$out/$1" >/dev/null
  compare "$1"
}

# ---- The built files, one line each ----
pictures assets/src/textures
texture_pack assets/textures/texturepack.bin assets/src/textures
sound assets/sounds/ambient.wav
sound assets/sounds/machine.wav
sound assets/sounds/alarm.wav
sound assets/sounds/radio.wav
sound assets/sounds/knife_swing.wav
sound assets/sounds/knife_hit.wav
sound assets/sounds/pistol.wav
sound assets/sounds/shotgun.wav
sound assets/sounds/dry_fire.wav
sound assets/sounds/door_open.wav
sound assets/sounds/door_close.wav
sound assets/sounds/switch.wav
sound assets/sounds/pickup_health.wav
sound assets/sounds/pickup_ammo.wav
sound assets/sounds/pickup_key.wav
sound assets/sounds/enemy_wake.wav
sound assets/sounds/enemy_hurt.wav
sound assets/sounds/enemy_die.wav
sound assets/sounds/explosion.wav
sound assets/sounds/player_hurt.wav
sound assets/sounds/player_die.wav
sound assets/sounds/portal.wav
level assets/map.dat assets/src/map.toml
level assets/cellar.dat assets/src/cellar.toml
level assets/finale.dat assets/src/finale.toml

exit "$failed"
