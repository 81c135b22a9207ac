#!/usr/bin/env bash
# Sets up and builds only what the game needs, then starts it in the repository root (content such as
# assets\ and project.tarskproj is looked up from the working directory), passing every argument through:
#   scripts/play.sh [LEVEL] [noweapons|adventure|action|debug-hud|clean-hud ...]     (build/bin/tarsk --help)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" game
"$root/scripts/build.sh" --game
cd "$root"
exec "$root/build/bin/tarsk" "$@"
