#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/
# and runs each for a bounded time from its seed corpus in fuzz/corpus/, several at once; prints the runs made
# and the coverage reached per target. Inputs the fuzzer finds are kept in build-fuzz/corpus/ (the checked-in
# seeds are never written), so a later run resumes from them; crashes go to build-fuzz/artifacts/. Exits
# non-zero when any target finds a fault.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]      SECONDS per target (default 20); TARGET e.g. level_file
#   scripts/fuzz.sh --long [HOURS [TARGET...]] a campaign: HOURS (default 1, fractions allowed) of wall time
#                                              over every target, each resuming its corpus
# TARSK_FUZZ_JOBS sets how many targets run at once (default: half the cores, at least 1); TARSK_FUZZ_RUNS
# stops each target after that many runs (SECONDS still bounds it), as CI's short run does.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]] | scripts/fuzz.sh --long [HOURS [TARGET...]]" >&2
  exit 2
}

long=0
if [[ "${1:-}" == "--long" ]]; then
  long=1
  shift
  hours="${1:-1}"
  [[ "$hours" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
  shift $(( $# > 0 ? 1 : 0 ))
else
  seconds="${1:-20}"
  if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then usage; fi
  shift $(( $# > 0 ? 1 : 0 ))
fi

cores="$(nproc 2>/dev/null || echo 2)"
jobs="${TARSK_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
runs_limit=()
if [[ -n "${TARSK_FUZZ_RUNS:-}" ]]; then
  [[ "$TARSK_FUZZ_RUNS" =~ ^[1-9][0-9]*$ ]] || usage
  runs_limit=(-runs="$TARSK_FUZZ_RUNS")
fi

dir="$root/build-fuzz"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" -DTARSK_FUZZ=ON \
  -DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF -DTARSK_BUILD_GAME=OFF -DTARSK_BUILD_TOOLS=OFF \
  -DTARSK_WERROR=ON >/dev/null
cmake --build "$dir" -j"$jobs"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  if [[ ! -x "$dir/bin/fuzz/fuzz-$target" ]]; then
    echo "fuzz: no target $target" >&2
    exit 2
  fi
done
(( jobs > ${#targets[@]} )) && jobs=${#targets[@]}

# A campaign shares its wall time out: T targets, J at once, run in ceil(T / J) rounds of HOURS / rounds.
if (( long )); then
  seconds="$(awk -v h="$hours" -v j="$jobs" -v t="${#targets[@]}" \
    'BEGIN { r = int((t + j - 1) / j); s = int(h * 3600 / r); print (s < 1 ? 1 : s) }')"
fi

mkdir -p "$dir/artifacts"
run_target() {
  local target="$1" corpus="$dir/corpus/$1" log="$dir/fuzz-$1.log" status=0
  mkdir -p "$corpus"
  "$dir/bin/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${runs_limit[@]}" -artifact_prefix="$dir/artifacts/$target-" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  echo "$status" >"$dir/fuzz-$target.status"
}

echo "== fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at once =="
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$(( running + 1 ))
  if (( running >= jobs )); then
    wait -n || true
    running=$(( running - 1 ))
  fi
done
wait

failed=0
summary=()
for target in "${targets[@]}"; do
  log="$dir/fuzz-$target.log"
  status="$(cat "$dir/fuzz-$target.status" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | sed 's/cov: //')"
  corpus="$(find "$dir/corpus/$target" -type f | wc -l)"
  line="$(printf '%-16s %12s runs %7s/s  cov %6s  corpus %5s' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$corpus")"
  if (( status != 0 )); then
    failed=1
    echo "== fuzz: $target failed =="
    tail -n 40 "$log"
    summary+=("$line  FAILED (log: $log)")
  else
    summary+=("$line  clean")
  fi
done

echo "== fuzz: runs per target (${seconds}s each) =="
printf '  %s\n' "${summary[@]}"
exit "$failed"
