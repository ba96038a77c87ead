#!/usr/bin/env bash
# Builds into build/ (or $BUILD_DIR): everything, or only the targets named as arguments.
# Every core builds, unless CMAKE_BUILD_PARALLEL_LEVEL says how many jobs. The build
# folder is configured the first time; afterwards the build itself configures
# again when a CMake file changed.
set -euo pipefail
radice=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$radice/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$radice" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
obiettivi=()
for t in "$@"; do obiettivi+=(--target "$t"); done
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${obiettivi[@]}"
