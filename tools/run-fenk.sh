#!/usr/bin/env bash
# Sets up, builds one edition's program and its sample data disc (nothing
# else: no tests, fuzz targets or benchmarks) and runs it on that disc, whose
# files the build copies beside the program: the intro, then the design
# scene, which the user leaves by closing the window.
#
#   run-fenk.sh [fenk|korvad|plinkoro|tavik|zibs] [project file]
#
# The edition is edition Fenk (the program fenk) when none is named; what
# follows goes to the program.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build's jobs (else one a
# processor).
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."

edition=fenk
case "${1:-}" in
  fenk|korvad|plinkoro|tavik|zibs) edition=$1; shift ;;
esac

bash tools/install-deps.sh

build=${BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Edition Zibs' program target is zibs-program (the library is zibs).
target=$edition
[ "$edition" = zibs ] && target=zibs-program
cmake --build "$build" --target "$target" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-fenk: no display; running headless" >&2
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
exec "$build/editions/$edition/$edition" "$@"
