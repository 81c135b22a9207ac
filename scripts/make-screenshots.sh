#!/usr/bin/env bash
# Makes the README's screenshots with tarsk-sim from the shipped content, each a frame twice enlarged:
# the game's start, a fight, a lit room in the baked and in the dynamic mode, a cutscene caption.
#   scripts/make-screenshots.sh        (after scripts/build.sh; needs ImageMagick's convert)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sim="$root/build/bin/tarsk-sim"
work="$(mktemp -d /tmp/tarsk_shots_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$root"

# shot NAME PASS SCRIPT [LEVEL]: the frame of pass PASS of the script (one step a line) as docs/NAME.png.
shot() {
  printf '%b' "$3" >"$work/$1.sim"
  "$sim" --script "$work/$1.sim" --frames "$work/$1" --frame-at "$2" ${4:+-- "$4"} >/dev/null
  convert "$work/$1/frame-$(printf '%06d' "$2").png" -sample 200% -strip "docs/$1.png"
}

shot screenshot-start 1 '1\n'
shot episode-fight 609 '145 W\n1 E\n175 W\n32 RIGHT\n120 W\n1 E\n70 S\n1 L\n60\n1 CTRL\n30\n'
shot episode-baked 359 '1\n1 TAB\n300 W\n32 LEFT\n20 W\n1 F\n5\n' finale.dat
shot episode-dynamic 493 '400 W\n32 RIGHT\n20 W\n1 F\n40\n' cellar.dat
shot episode-caption 300 '400\n' finale.dat

# docs/episode-lighting.png: every room of the episode in each lighting mode (off, baked, dynamic), one row a
# room, rendered by the preview server at a fixed pose so that a change of the lightmaps shows side by side.
preview="$root/build/bin/tarsk-preview"
rooms=(
  "map.dat 160 992 0 checkpoint: start room"
  "map.dat 416 992 0 checkpoint: corridor to the hall"
  "map.dat 1000 900 96 checkpoint: the hall"
  "map.dat 1120 1536 128 checkpoint: fight room"
  "map.dat 1700 992 0 checkpoint: east corridor"
  "cellar.dat 160 288 0 cellar: corridor"
  "cellar.dat 500 600 0 cellar: storeroom"
  "cellar.dat 1100 544 0 cellar: boiler room"
  "cellar.dat 1696 1200 128 cellar: south corridor"
  "finale.dat 1000 1000 384 radio room"
)
tiles=()
for i in "${!rooms[@]}"; do
  read -r level x y angle label <<<"${rooms[$i]}"
  for mode in 0 1 2; do
    tile="$work/room-$(printf '%02d' "$i")-$mode.png"
    "$preview" --level "assets/$level" --x "$x" --y "$y" --angle "$angle" --mode "$mode" --out "$tile" >/dev/null
    tiles+=(-label "$label, mode $mode" "$tile")
  done
done
montage "${tiles[@]}" -tile 3x -geometry 320x240+4+4 -pointsize 12 -strip docs/episode-lighting.png
