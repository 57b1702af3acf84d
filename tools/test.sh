#!/usr/bin/env bash
# Builds every suite and runs it. --sanitize builds with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  opts=(-DCMAKE_BUILD_TYPE=Debug -DSW_SANITIZE=ON -DSW_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 600

# Each suite once more in one process, in a shuffled order, so that a test
# that leans on what an earlier one left shows. SW_SHUFFLE_SEED repeats an
# order.
seed=${SW_SHUFFLE_SEED:-$(( $(date +%s) % 99999 + 1 ))}
echo "Shuffled suites, seed $seed"
for suite in "$dir"/tests/test_*; do
  [ -f "$suite" ] && [ -x "$suite" ] || continue
  SW_SOURCE_DIR="$PWD" timeout 600 "$suite" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
done
