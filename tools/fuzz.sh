#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time
# (seconds per target as the first argument, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
secs="${1:-30}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSW_FUZZ=ON -DSW_TESTS=OFF -DSW_BENCH=OFF -DSW_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for t in build-fuzz/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  echo "== $name (${secs}s)"
  if [ -d "$seeds" ]; then
    "$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus" "$seeds"
  else
    "$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus"
  fi
done
