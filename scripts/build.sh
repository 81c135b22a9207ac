#!/usr/bin/env bash
# Configures and builds, used by play.sh and test.sh.
#
#   scripts/build.sh [--game] [--clang] [--asan] [--werror]
#     (default)  everything (game, tools, tests, benchmarks) with GCC into build/, RelWithDebInfo
#     --game     only the game: no tests, benchmarks or tools, and only the target tarsk (needs no
#                GoogleTest, Google Benchmark, stb or toml++)
#     --clang    with clang into build-clang/, Release
#     --asan     with AddressSanitizer and UndefinedBehaviorSanitizer (TARSK_SANITIZE=ON) into build-asan/,
#                RelWithDebInfo, no benchmarks, with GCC (or clang with --clang too, into build-asan-clang/)
#     --werror   compiler warnings are errors (TARSK_WERROR=ON); without it the folder keeps its setting
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

game=0
clang=0
asan=0
werror=0
for arg in "$@"; do
  case "$arg" in
    --game) game=1 ;;
    --clang) clang=1 ;;
    --asan) asan=1 ;;
    --werror) werror=1 ;;
    *)
      echo "usage: scripts/build.sh [--game] [--clang] [--asan] [--werror]" >&2
      exit 2
      ;;
  esac
done

if (( clang )); then
  dir="$root/build-clang"
  args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$(command -v clang)"
        -DCMAKE_CXX_COMPILER="$(command -v clang++)")
else
  dir="$root/build"
  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$(command -v gcc)"
        -DCMAKE_CXX_COMPILER="$(command -v g++)")
fi
if (( game )); then
  args+=(-DTARSK_BUILD_TESTS=OFF -DTARSK_BUILD_BENCH=OFF -DTARSK_BUILD_TOOLS=OFF)
  target=(--target tarsk)
else
  args+=(-DTARSK_BUILD_TESTS=ON -DTARSK_BUILD_BENCH=ON -DTARSK_BUILD_TOOLS=ON)
  target=()
fi
if (( asan )); then
  if (( clang )); then dir="$root/build-asan-clang"; else dir="$root/build-asan"; fi
  args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSK_SANITIZE=ON -DTARSK_BUILD_BENCH=OFF)
fi
if (( werror )); then args+=(-DTARSK_WERROR=ON); fi
# What the chosen parts need must be there: a missing package stops the configure, naming it.
args+=(-DTARSK_REQUIRE_DEPENDENCIES=ON)

# compile_commands.json, for clang-tidy (scripts/check-style.sh).
args+=(-DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
cmake -S "$root" -B "$dir" "${args[@]}"
cmake --build "$dir" -j"$jobs" "${target[@]}"
