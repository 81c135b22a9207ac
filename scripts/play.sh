#!/usr/bin/env bash
# Sets up, builds, and starts the game from the repository root (where assets/ and project.tarskproj are),
# passing every argument through: scripts/play.sh [level file] [noweapons|action|debug-hud|clean-hud ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root"
exec "$root/build/bin/tarsk" "$@"
