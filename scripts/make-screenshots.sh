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
