#!/usr/bin/env bash
# Builds the shipped content under assets/ from its sources with the tools in build/bin/ (scripts/build.sh
# makes them), one line per built file. Run from anywhere; the tools' own messages name any fault.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/bin"

"$bin/tarsk-level" build "$root/assets/src/map.toml" -o "$root/assets/map.dat"
"$bin/tarsk-level" build "$root/assets/src/cellar.toml" -o "$root/assets/cellar.dat"
"$bin/tarsk-level" build "$root/assets/src/finale.toml" -o "$root/assets/finale.dat"
