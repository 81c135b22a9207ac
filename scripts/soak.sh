#!/usr/bin/env bash
# A soak of the engine: tarsk-sim plays seeded random input over the episode in rounds of 1,000 passes, four
# rounds on each of the episode's levels in turn (each level with a save folder of its own): the first from
# the level's start, the others from the quick save the round before took (F5 at its end, --load=quick); the input walks, turns, fires, uses doors,
# plays and skips cutscenes, pauses, restarts after a death, and saves (F5) and loads (F9) in between. After
# every round the state dump is checked: the player inside the grid and in an enterable cell, the counts within
# their tables, health and ammunition within their maxima, every number a plain integer. Meant for the
# sanitizer build, where any fault the sanitizers see ends the run.
#
#   scripts/soak.sh [--build DIR] [--seed N] [PASSES]   PASSES (default 1000000) in rounds of 1,000;
#                                                       DIR default build-asan/ (else build/)
# Exits non-zero at the first round that fails, naming it and keeping its script, save and state in the work
# folder it prints.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
  echo "usage: scripts/soak.sh [--build DIR] [--seed N] [PASSES]" >&2
  exit 2
}
build=""
seed=1
passes=1000000
while (( $# > 0 )); do
  case "$1" in
    --build) build="${2:-}"; [[ -n "$build" ]] || usage; shift 2 ;;
    --seed) seed="${2:-}"; [[ "$seed" =~ ^[0-9]+$ ]] || usage; shift 2 ;;
    *) [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage; passes="$1"; shift ;;
  esac
done
if [[ -z "$build" ]]; then
  build="$root/build-asan"
  [[ -x "$build/bin/tarsk-sim" ]] || build="$root/build"
fi
sim="$(cd "$build" && pwd)/bin/tarsk-sim"
[[ -x "$sim" ]] || { echo "soak: no $sim (build it first)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tarsk_soak_XXXXXX")"
ln -s "$root/assets" "$work/assets"
cd "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

python3 - "$sim" "$seed" "$passes" <<'EOF'
import json, os, random, subprocess, sys

sim, seed, passes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
levels = ["map.dat", "cellar.dat", "finale.dat"]
# Keys by weight: mostly walking and turning, now and then everything else the game reads (never ESC's menu
# quit, key 5, nor F12's screenshot).
keys = [("W", 30), ("W SHIFT", 10), ("S", 4), ("A", 4), ("D", 4), ("LEFT", 12), ("RIGHT", 12),
        ("W LEFT", 8), ("W RIGHT", 8), ("CTRL", 6), ("SPACE", 3), ("E", 8), ("W E", 6), ("R", 2), ("C", 2),
        ("TAB", 2), ("M", 1), ("F", 1), ("L", 1), ("1", 1), ("2", 1), ("3", 1), ("ESC", 1), ("4", 1),
        ("F5", 1), ("F9", 1), ("UNFOCUSED", 1), ("", 4)]
names = [k for k, _ in keys]
weights = [w for _, w in keys]
rounds = max(1, passes // 1000)
limit = 2 ** 31


def fail(round_, why):
    print(f"soak: round {round_}: {why} (work folder {os.getcwd()})", file=sys.stderr)
    sys.exit(1)


def numbers(value, path, round_):
    if isinstance(value, dict):
        for k, v in value.items():
            numbers(v, f"{path}.{k}", round_)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            numbers(v, f"{path}[{i}]", round_)
    elif isinstance(value, float):
        fail(round_, f"{path} is not an integer: {value}")
    elif isinstance(value, int) and not -limit <= value < limit:
        fail(round_, f"{path} is out of range: {value}")


have_save = set()
totals = {"passes": 0, "levels": set(), "deaths": 0, "cutscenes": 0, "loads": 0}
for round_ in range(rounds):
    lines, left = [], 999
    while left > 0:
        n = min(left, rng.randint(1, 40))
        lines.append(f"{n} {rng.choices(names, weights)[0]}".rstrip())
        left -= n
    lines.append("1 F5")  # the round's end: the quick save the next round starts from
    with open("round.txt", "w") as f:
        f.write("\n".join(lines) + "\n")
    level = levels[(round_ // 4) % len(levels)]
    saves = "saves-" + level
    if saves in have_save and round_ % 4 != 0:
        launch = ["--load=quick"]
        totals["loads"] += 1
    else:
        launch = [level]
    run = subprocess.run([sim, "--script", "round.txt", "--saves", saves, "--state", "state.json", "--"] +
                         launch, capture_output=True, text=True)
    if run.returncode != 0:
        fail(round_, f"tarsk-sim exited with {run.returncode}: {(run.stderr or run.stdout)[-2000:]}")
    with open("state.json") as f:
        state = json.load(f)
    numbers(state, "state", round_)
    p = state["player"]
    grid = state["grid"]
    if not (0 <= p["x"] < 2048 and 0 <= p["y"] < 2048):
        fail(round_, f"the player is outside the grid at ({p['x']}, {p['y']})")
    cell = grid[p["y"] // 64][p["x"] // 64]
    if cell not in "06aA":
        fail(round_, f"the player stands in cell ({p['x'] // 64}, {p['y'] // 64}) of code {cell}")
    if not (0 <= p["health"] <= p["maxHealth"] and 0 <= p["ammo"] <= p["maxAmmo"]):
        fail(round_, f"health {p['health']}/{p['maxHealth']} or ammo {p['ammo']}/{p['maxAmmo']} off limits")
    if len(state["entities"]) > 32 or len(state["portals"]) > 16 or len(state["lighting"]["lights"]) > 64:
        fail(round_, "a table holds more than its capacity")
    if state["running"] != 1:
        fail(round_, "the game stopped running")
    if os.path.exists(saves + "/quick.sav"):
        have_save.add(saves)
    totals["passes"] += 1000
    totals["levels"].add(state["level"])
    totals["deaths"] += p["dead"]
    totals["cutscenes"] += 1 if state["cutscene"]["active"] else 0
print(f"soak: {totals['passes']} passes in {rounds} rounds of 1,000, seed {seed}: clean; "
      f"{totals['loads']} rounds from a quick save, levels seen {sorted(totals['levels'])}, "
      f"{totals['deaths']} rounds ended dead, {totals['cutscenes']} in a cutscene")
EOF
status=$?
cd /
rm -rf "$work"
exit "$status"
