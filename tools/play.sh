#!/usr/bin/env bash
# Builds the player with the desktop backend and plays the demo stack (or the
# stack file given).
set -euo pipefail
# The stack path is the caller's: it is made absolute before the build moves
# to the repository root.
args=()
for a in "$@"; do
  if [[ "$a" != -* && "$a" != /* ]]; then a="$PWD/$a"; fi
  args+=("$a")
done
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_DESKTOP=ON -DSW_TESTS=OFF -DSW_BENCH=OFF >/dev/null
cmake --build build-desktop -j "$(nproc)"
exec ./build-desktop/apps/swplayer "${args[@]}"
