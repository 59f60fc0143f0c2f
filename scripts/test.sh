#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds everything as a unity build and runs every test.
# TARVEK_SANITIZE=1 builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build
flags=(-DCMAKE_UNITY_BUILD=ON)
if [ "${TARVEK_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  flags+=(-DTARVEK_SANITIZE=ON)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
