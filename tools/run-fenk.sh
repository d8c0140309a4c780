#!/usr/bin/env bash
# Sets up, builds the program fenk and its sample data disc (nothing else:
# no tests, fuzz targets or benchmarks) and runs edition Fenk on that disc,
# whose files the build copies beside the program: the intro, then the
# design scene, which the user leaves by closing the window.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs (else one a
# processor).
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

build=${BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fenk -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-fenk: no display; running headless" >&2
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
exec "$build/editions/fenk/fenk" "$@"
