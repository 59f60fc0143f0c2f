#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (in build-fuzz/) and runs one for N minutes:
#   scripts/fuzz.sh TARGET [MINUTES] [more libFuzzer flags...]
# TARGET is one of the targets in tests/fuzz (tests/fuzz/fuzz_TARGET.cpp; the usage line lists
# them); MINUTES defaults to 10. The run starts from the seed corpus and the reproducers in tests/fuzz,
# keeps the inputs it finds in build-fuzz/corpus/TARGET and leaves crashes, timeouts and leaks
# in build-fuzz/artifacts/TARGET.
# The run-time's own diagnostic lines are closed off (-close_fd_mask=2), sanitizer reports with
# them: replay a left input to see its report, build-fuzz/tests/fuzz/fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
# The targets: every tests/fuzz/fuzz_NAME.cpp but the shared entry and support.
targets=$(cd tests/fuzz && ls fuzz_*.cpp | sed -e 's/^fuzz_//' -e 's/\.cpp$//' \
          | grep -vx -e entry -e support | paste -sd'|')
target=${1:?usage: scripts/fuzz.sh $targets [minutes] [flags...]}
minutes=${2:-10}
shift $(($# >= 2 ? 2 : 1))
bash scripts/install-deps.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_UNITY_BUILD=ON \
      -DTARVEK_FUZZ=ON -DTARVEK_TESTS=OFF -DTARVEK_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$target"
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/artifacts/$target"
# Absolute paths: the target works in a scratch directory of its own.
here=$PWD
# Inputs up to 16 KiB (most seeds are small, and libFuzzer would keep to their size), or up to
# the largest seed where one is larger (a longer seed would be cut short); the ELF target's
# reproducers are larger and set its own.
largest=$(find "tests/fuzz/corpus/$target" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -1)
[ "$target" = elf ] || set -- -max_len=$(( ${largest:-0} > 16384 ? largest : 16384 )) "$@"
# A target without findings yet has no reproducers.
repro=()
[ -d "tests/fuzz/repro/$target" ] && repro=("$here/tests/fuzz/repro/$target")
exec "$here/build-fuzz/tests/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -timeout=25 \
     -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$here/build-fuzz/artifacts/$target/" \
     "$@" "$here/build-fuzz/corpus/$target" "$here/tests/fuzz/corpus/$target" "${repro[@]}"
