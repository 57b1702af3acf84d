#!/usr/bin/env bash
# Builds the player with the desktop backend and plays the demo stack (or the
# stack file given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_DESKTOP=ON -DSW_TESTS=OFF -DSW_BENCH=OFF >/dev/null
cmake --build build-desktop -j "$(nproc)"
exec ./build-desktop/apps/swplayer "$@"
