#!/usr/bin/env bash
# Builds the player with the desktop backend and plays the demo stack (or the
# stack file given).
set -euo pipefail
# The stack path is the caller's: it is made absolute before the build moves
# to the repository root.
args=()
prev=""
for a in "$@"; do
  if [[ "$a" != -* && "$a" != /* && "$prev" != --depth ]]; then a="$PWD/$a"; fi
  args+=("$a")
  prev=$a
done
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The same settings as the test command's desktop build, so neither undoes
# the other's configuration.
cmake -S . -B build-desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_DESKTOP=ON -DSW_TESTS=ON -DSW_BENCH=ON >/dev/null
cmake --build build-desktop -j "$(nproc)" --target swplayer
exec ./build-desktop/apps/swplayer "${args[@]}"
