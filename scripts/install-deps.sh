#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when any is missing: `run` for the program,
# `test` (the default) for the program, its tests and benchmarks, `fuzz` for the program and the
# fuzz targets built with clang's libFuzzer (scripts/fuzz.sh).
set -euo pipefail
# libvulkan-dev (the Vulkan headers and loader), glslang-tools and spirv-tools (the GS compute
# program is compiled to SPIR-V and validated at build time) and mesa-vulkan-drivers (Vulkan on
# AMD and Intel GPUs, and lavapipe, the CPU implementation the GPU rasterizer's tests run on).
# FFmpeg's libraries decode the game's movies (runtime/movie) and write the tests' movies.
packages=(g++ cmake ninja-build python3 libboost-context-dev libsdl2-dev libsdl2-ttf-dev
          fonts-dejavu-core libdw-dev ccache libvulkan-dev glslang-tools spirv-tools
          mesa-vulkan-drivers libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
          libavutil-dev)
if [ "${1:-test}" = test ]; then
  # gcc-mips-linux-gnu builds a small MIPS executable for a boot test; the self-contained check
  # compiles with clang, the fuzz build's compiler.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb libx11-dev gcc-mips-linux-gnu clang)
elif [ "$1" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
