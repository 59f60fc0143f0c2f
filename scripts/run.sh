#!/usr/bin/env bash
# Installs what the program needs (Debian 12), builds it and runs it with the given arguments
# (optionally the path to the game's KTAX_590.47).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build-run" -G Ninja -DCMAKE_UNITY_BUILD=ON -DTARVEK_TESTS=OFF -DTARVEK_BENCH=OFF
cmake --build "$here/build-run" --target tarvek
exec "$here/build-run/tarvek" "$@"
