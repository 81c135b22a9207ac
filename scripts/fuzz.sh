#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (clang). Inputs the fuzzer finds are kept in build-fuzz/corpus/TARGET/
# (the checked-in seeds of fuzz/corpus/ are never written), so every later run resumes from them; crashes go
# to build-fuzz/artifacts/ (a campaign's to build-fuzz/campaign/). Exits non-zero when any target finds a fault.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#       each target for SECONDS (default 20) in the sanitizer build (AddressSanitizer and
#       UndefinedBehaviorSanitizer, build-fuzz/), several targets at once; CI's short run
#   scripts/fuzz.sh --long [HOURS [TARGET...]]
#       a campaign of HOURS (default 1, fractions allowed) of wall time: every target at once in the fast build
#       (the fuzzer's coverage without the sanitizers, build-fuzz-fast/), first one process each for a
#       calibration, then the processes shared out by each target's runs a second, so the slow ones get more;
#       the processes of a target share its corpus. Then the corpus is merged down, and every input in it and
#       every crash is run again in the sanitizer build. Prints the runs per target.
#   scripts/fuzz.sh --coverage [TARGET...]
#       the line coverage of each target's own code (the files its "// Fuzzed code:" line names) over its
#       corpus, from a build with clang's source coverage (build-fuzz-coverage/)
#
# TARSK_FUZZ_JOBS sets how many fuzzing processes run at once (default: half the cores for the short run,
# all of them for a campaign; a campaign with a goal of runs may ask for more processes than cores, as the
# fast targets end early). TARSK_FUZZ_RUNS stops each target after that many runs, SECONDS or HOURS still
# bounding it: CI's short run sets it, and for a campaign it is the goal of runs per target.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() {
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]] | --long [HOURS [TARGET...]] | --coverage [TARGET...]" >&2
  exit 2
}

mode=short
case "${1:-}" in
  --long)
    mode=long
    shift
    hours="${1:-1}"
    [[ "$hours" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
    shift $(( $# > 0 ? 1 : 0 ))
    ;;
  --coverage)
    mode=coverage
    shift
    ;;
  --*) usage ;;
  *)
    seconds="${1:-20}"
    if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then usage; fi
    shift $(( $# > 0 ? 1 : 0 ))
    ;;
esac

cores="$(nproc 2>/dev/null || echo 2)"
if [[ "$mode" == long ]]; then
  jobs="${TARSK_FUZZ_JOBS:-$cores}"
else
  jobs="${TARSK_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}"
fi
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
runs_limit=()
if [[ -n "${TARSK_FUZZ_RUNS:-}" ]]; then
  [[ "$TARSK_FUZZ_RUNS" =~ ^[1-9][0-9]*$ ]] || usage
  runs_limit=(-runs="$TARSK_FUZZ_RUNS")
fi

dir="$root/build-fuzz"
fast="$root/build-fuzz-fast"
# configure BUILD_DIR [CMAKE_OPTION...]: the fuzz targets alone, built with clang.
configure() {
  local build="$1"
  shift
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" -DTARSK_FUZZ=ON \
    -DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF -DTARSK_BUILD_GAME=OFF -DTARSK_BUILD_TOOLS=OFF \
    -DTARSK_WERROR=ON "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
}

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  if [[ ! -f "$root/fuzz/$target.cpp" ]]; then
    echo "fuzz: no target $target" >&2
    exit 2
  fi
done

# final_stat LOG NAME: the last value of libFuzzer's closing statistic NAME in LOG.
final_stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }
# last_cov LOG...: the highest coverage a log reported.
last_cov() { grep -ho 'cov: [0-9]*' "$@" 2>/dev/null | sed 's/cov: //' | sort -n | tail -n 1; }

# ---- Coverage of each target's own code ----
if [[ "$mode" == coverage ]]; then
  cov="$root/build-fuzz-coverage"
  configure "$cov" -DTARSK_FUZZ_SANITIZE=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_C_FLAGS="-fprofile-instr-generate -fcoverage-mapping"
  rows=()
  for target in "${targets[@]}"; do
    own="$(sed -n 's|^// Fuzzed code: *||p' "$root/fuzz/$target.cpp" | head -n 1)"
    [[ -n "$own" ]] || { echo "fuzz: fuzz/$target.cpp names no fuzzed code" >&2; exit 2; }
    files=()
    for file in $own; do files+=("$root/$file"); done
    rm -rf "$cov/profiles/$target"
    mkdir -p "$cov/profiles/$target" "$dir/corpus/$target"
    LLVM_PROFILE_FILE="$cov/profiles/$target/%p.profraw" "$cov/bin/fuzz/fuzz-$target" -runs=0 -rss_limit_mb=2048 \
      "$dir/corpus/$target" "$root/fuzz/corpus/$target" >"$cov/fuzz-$target.log" 2>&1
    llvm-profdata merge -sparse "$cov/profiles/$target"/*.profraw -o "$cov/profiles/$target.profdata"
    total="$(llvm-cov report "$cov/bin/fuzz/fuzz-$target" -instr-profile="$cov/profiles/$target.profdata" \
      "${files[@]}" | awk '$1 == "TOTAL" { print $8, $9, $10 }')"
    read -r lines missed percent <<<"$total"
    inputs="$(find "$dir/corpus/$target" "$root/fuzz/corpus/$target" -type f | wc -l)"
    rows+=("$(printf '%-16s lines %5s of %5s  %7s  inputs %6s  (%s)' "$target" "$(( lines - missed ))" "$lines" \
      "$percent" "$inputs" "$own")")
  done
  echo "== fuzz: line coverage of each target's own code, over its corpus =="
  printf '  %s\n' "${rows[@]}"
  exit 0
fi

mkdir -p "$dir/artifacts"

# ---- The short run: each target for SECONDS in the sanitizer build ----
if [[ "$mode" == short ]]; then
  configure "$dir"
  (( jobs > ${#targets[@]} )) && jobs=${#targets[@]}
  run_target() {
    local target="$1" corpus="$dir/corpus/$1" log="$dir/fuzz-$1.log" status=0
    mkdir -p "$corpus"
    "$dir/bin/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${runs_limit[@]}" -artifact_prefix="$dir/artifacts/$target-" "$corpus" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1 || status=$?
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
    runs="$(final_stat "$log" number_of_executed_units)"
    rate="$(final_stat "$log" average_exec_per_sec)"
    corpus="$(find "$dir/corpus/$target" -type f | wc -l)"
    line="$(printf '%-16s %12s runs %7s/s  cov %6s  corpus %5s' "$target" "${runs:-?}" "${rate:-?}" \
      "$(last_cov "$log")" "$corpus")"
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
fi

# ---- A campaign ----
configure "$fast" -DTARSK_FUZZ_SANITIZE=OFF
configure "$dir"
campaign="$dir/campaign"
rm -rf "$campaign"
mkdir -p "$campaign"
total="$(awk -v h="$hours" 'BEGIN { s = int(h * 3600); print (s < 60 ? 60 : s) }')"
calibration=$(( total / 12 < 30 ? 30 : (total / 12 > 300 ? 300 : total / 12) ))
(( calibration > total / 2 )) && calibration=$(( total / 2 ))

# fuzz_process TARGET N SECONDS [OPTION...]: one fuzzing process of the fast build, its log campaign/TARGET-N.log.
fuzz_process() {
  local target="$1" n="$2" time="$3" status=0
  shift 3
  mkdir -p "$dir/corpus/$target"
  "$fast/bin/fuzz/fuzz-$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
    -reload=10 -artifact_prefix="$campaign/crash-$target-" "$dir/corpus/$target" "$root/fuzz/corpus/$target" \
    >"$campaign/$target-$n.log" 2>&1 || status=$?
  echo "$status" >"$campaign/$target-$n.status"
}

echo "== fuzz: a campaign of ${total}s over ${#targets[@]} targets, $jobs processes (calibration ${calibration}s) =="
for target in "${targets[@]}"; do fuzz_process "$target" 0 "$calibration" & done
wait

# Each target's share of the processes is its cost, the inverse of its rate: every target at least one.
declare -A share
while read -r target count; do share[$target]=$count; done < <(
  for target in "${targets[@]}"; do
    echo "$target $(final_stat "$campaign/$target-0.log" average_exec_per_sec)"
  done | awk -v jobs="$jobs" '
    { name[NR] = $1; rate = ($2 > 0 ? $2 : 1); cost[NR] = 1 / rate; sum += cost[NR] }
    END {
      spare = jobs - NR
      for (i = 1; i <= NR; ++i) print name[i], 1 + (spare > 0 ? int(spare * cost[i] / sum + 0.5) : 0)
    }')
rest=$(( total - calibration ))
for target in "${targets[@]}"; do
  # With a goal of runs, each process stops at its part of what the calibration left, and its core goes to
  # the targets still running.
  part=()
  if [[ -n "${TARSK_FUZZ_RUNS:-}" ]]; then
    done_runs="$(final_stat "$campaign/$target-0.log" number_of_executed_units)"
    left=$(( TARSK_FUZZ_RUNS - ${done_runs:-0} ))
    (( left > 0 )) || continue
    part=(-runs="$(( (left + ${share[$target]} - 1) / ${share[$target]} ))")
  fi
  for (( n = 1; n <= ${share[$target]}; ++n )); do fuzz_process "$target" "$n" "$rest" "${part[@]}" & done
done
wait

failed=0
summary=()
for target in "${targets[@]}"; do
  runs=0
  crashed=0
  for log in "$campaign/$target"-*.log; do
    units="$(final_stat "$log" number_of_executed_units)"
    runs=$(( runs + ${units:-0} ))
    [[ "$(cat "${log%.log}.status" 2>/dev/null || echo 1)" == 0 ]] || crashed=1
  done
  # The corpus merged down to the inputs that reach new coverage; it stays in place when the merge fails.
  merged="$dir/corpus/$target.merged"
  rm -rf "$merged"
  mkdir -p "$merged"
  if "$fast/bin/fuzz/fuzz-$target" -merge=1 -rss_limit_mb=2048 -timeout=30 "$merged" "$dir/corpus/$target" \
    >"$campaign/$target-merge.log" 2>&1; then
    rm -rf "$dir/corpus/$target"
    mv "$merged" "$dir/corpus/$target"
  else
    rm -rf "$merged"
  fi
  # Every input of the corpus, and every crash found, once more in the sanitizer build.
  replay=0
  "$dir/bin/fuzz/fuzz-$target" -runs=0 -rss_limit_mb=2048 -timeout=30 -artifact_prefix="$campaign/replay-$target-" \
    "$dir/corpus/$target" "$root/fuzz/corpus/$target" >"$campaign/$target-sanitizers.log" 2>&1 || replay=1
  shopt -s nullglob
  crashes=("$campaign/crash-$target-"*)
  shopt -u nullglob
  for crash in "${crashes[@]}"; do
    "$dir/bin/fuzz/fuzz-$target" -rss_limit_mb=2048 -timeout=30 -artifact_prefix="$campaign/replay-$target-" \
      "$crash" >>"$campaign/$target-sanitizers.log" 2>&1 || replay=1
  done
  corpus="$(find "$dir/corpus/$target" -type f | wc -l)"
  line="$(printf '%-16s %12s runs %7s/s  processes %2s  cov %6s  corpus %5s' "$target" "$runs" \
    "$(( runs / total ))" "${share[$target]}" "$(last_cov "$campaign/$target"-[0-9]*.log)" "$corpus")"
  if (( crashed || replay || ${#crashes[@]} > 0 )); then
    failed=1
    summary+=("$line  FAILED (logs: $campaign/$target-*.log, crashes: ${#crashes[@]})")
  else
    summary+=("$line  clean")
  fi
done
echo "== fuzz: the campaign's runs per target (${total}s of wall time; the corpus run again with the sanitizers) =="
printf '  %s\n' "${summary[@]}"
exit "$failed"
