#!/usr/bin/env bash
# The house checks that are not tests: every C++ file formatted as .clang-format says, and the clang-tidy set of
# .clang-tidy clean over the engine, the program and the tools. Exits non-zero on the first finding.
#
#   scripts/check-style.sh [BUILD_DIR]     BUILD_DIR: a configured build with compile_commands.json
#                                          (default build-clang/, else build/)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-}"
if [[ -z "$build" ]]; then
  if [[ -f build-clang/compile_commands.json ]]; then build=build-clang; else build=build; fi
fi

echo "== check: clang-format =="
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== check: clang-tidy ($build) =="
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "check: $build/compile_commands.json is missing; configure $build first (scripts/build.sh does)" >&2
  exit 1
fi
tidy="$(command -v run-clang-tidy-14 || command -v run-clang-tidy)"
# The folders of our own code that ship; tests and benchmarks are held to the compiler's warnings only.
"$tidy" -p "$build" -quiet -j "$(nproc 2>/dev/null || echo 2)" \
  "$root/(app|audio|cutscene|game|light|platform|preview|render|world|program|tools)/" > "$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u >&2 || cat "$build/clang-tidy.log" >&2
  echo "check: clang-tidy found the above (full output in $build/clang-tidy.log)" >&2
  exit 1
}
echo "check: clean"
