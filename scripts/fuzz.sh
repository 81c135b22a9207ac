#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/
# and runs each for a bounded time from its seed corpus in fuzz/corpus/; prints the runs made per target.
# Inputs the fuzzer finds are kept in build-fuzz/corpus/ (the checked-in seeds are never written), crashes in
# build-fuzz/artifacts/. Exits non-zero when any target finds a fault.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]   SECONDS per target (default 20); TARGET e.g. level_file
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))

dir="$root/build-fuzz"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" -DTARSK_FUZZ=ON \
  -DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF -DTARSK_BUILD_GAME=OFF -DTARSK_BUILD_TOOLS=OFF \
  -DTARSK_WERROR=ON >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

failed=0
summary=()
for target in "${targets[@]}"; do
  program="$dir/bin/fuzz/fuzz-$target"
  if [[ ! -x "$program" ]]; then
    echo "fuzz: no target $target" >&2
    exit 2
  fi
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus" "$dir/artifacts"
  log="$dir/fuzz-$target.log"
  echo "== fuzz: $target, ${seconds}s =="
  status=0
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if (( status != 0 )); then
    failed=1
    tail -n 40 "$log"
    summary+=("$target: FAILED after ${runs:-?} runs (log: $log)")
  else
    summary+=("$target: ${runs:-?} runs, clean")
  fi
done

echo "== fuzz: runs per target (${seconds}s each) =="
printf '  %s\n' "${summary[@]}"
exit "$failed"
