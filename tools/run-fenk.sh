#!/usr/bin/env bash
# Sets up and runs the main program on the sample data. Until edition Fenk
# starts as a program, this builds the tree and runs the scheduler's console
# demo instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

build=${BUILD_DIR:-build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target scheduler-demo
"$build/foundation/scheduler-demo"
