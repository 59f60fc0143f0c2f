#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds everything as a unity build, checks that every
# header and source compiles on its own as a build without unity batches needs, and runs every
# test, by ctest and each test program whole. TARVEK_SANITIZE=1 builds and tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (ctest only: the check does not depend on the
# build's flags, and the whole programs run in the default build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build
flags=(-DCMAKE_UNITY_BUILD=ON)
if [ "${TARVEK_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  flags+=(-DTARVEK_SANITIZE=ON)
else
  # The tests need no debug information of the code they test (the sanitizers' reports do).
  flags+=(-DTARVEK_DEBUG_INFO=OFF)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build"
python3 tools/check_called_addresses.py --enforce
# Every translated function reached in play; every game-data address of guest/ with its source.
python3 tools/check_reach.py
python3 tools/check_game_data.py
if [ "$build" = build ]; then
  python3 tools/check_self_contained.py "$build" -j "$(nproc)"
fi
# The tests make their scratch folders under TMPDIR: one of this run's own, which they must leave
# empty however a test's process ended.
scratch=$(mktemp -d)
export TMPDIR="$scratch"
# A test waits for another thread without a deadline of its own: one that hangs is ended here.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 1500
if [ "$build" = build ]; then
  # Each test program once more as a developer runs it: whole, in one process (shuffled, in an
  # order fixed by the seed), which ctest's process per test does not show.
  python3 tools/run_tests_whole.py "$build" -j "$(nproc)" --seeds 1 --no-order
fi
if [ -n "$(ls -A "$scratch")" ]; then
  echo "the tests left these in their temporary directory:" >&2
  ls -A "$scratch" >&2
  exit 1
fi
rmdir "$scratch"
