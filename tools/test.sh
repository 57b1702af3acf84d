#!/usr/bin/env bash
# Builds every suite and runs it. --sanitize builds with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/. Without it the desktop backend
# is built too (build-desktop/: the library, its suite, its benchmark and the
# programs) and its suite runs on SDL's offscreen video and dummy audio
# drivers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  opts=(-DCMAKE_BUILD_TYPE=Debug -DSW_SANITIZE=ON -DSW_BENCH=OFF -DSW_WERROR=ON)
fi
cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 600

# Each suite once more in one process, in a shuffled order, so that a test
# that leans on what an earlier one left shows. SW_SHUFFLE_SEED repeats an
# order. The sanitizer build leaves this to the plain one.
if [ "$dir" = build ]; then
  seed=${SW_SHUFFLE_SEED:-$(( $(date +%s) % 99999 + 1 ))}
  echo "Shuffled suites, seed $seed"
  pids=()
  for suite in "$dir"/tests/test_*; do
    [ -f "$suite" ] && [ -x "$suite" ] || continue
    SW_SOURCE_DIR="$PWD" timeout 600 "$suite" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || { echo "A shuffled suite failed (seed $seed)"; exit 1; }
fi

if [ "$dir" = build ]; then
  cmake -S . -B build-desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW_DESKTOP=ON -DSW_TESTS=ON -DSW_BENCH=ON -DSW_WERROR=ON >/dev/null
  cmake --build build-desktop -j "$(nproc)" --target test_desktop bench_desktop swplayer swhost demo_stack
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ctest --test-dir build-desktop -L desktop -LE x11 -j "$(nproc)" --output-on-failure --timeout 600

  # The player on real X servers: one with a window manager (openbox), one
  # without, each in a folder of its own, stopped when the tests end.
  xdir=$(mktemp -d "${TMPDIR:-/tmp}/swxservers.XXXXXX")
  xpids=()
  stop_x() { for p in "${xpids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$xdir"; }
  trap stop_x EXIT
  # Starts a server for $1 and sets the variable $1 to its display.
  start_x() {
    printf -v "$1" ''
    command -v Xvfb >/dev/null || return 0
    mkdir -p "$xdir/$1"
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$xdir/$1/display" 2>"$xdir/$1/log" &
    xpids+=($!)
    for _ in $(seq 100); do [ -s "$xdir/$1/display" ] && break; sleep 0.1; done
    [ -s "$xdir/$1/display" ] && printf -v "$1" ':%s' "$(head -1 "$xdir/$1/display")"
    return 0
  }
  start_x wm
  start_x bare
  if [ -n "$wm" ] && command -v openbox >/dev/null; then
    HOME="$xdir/wm" XDG_CONFIG_HOME="$xdir/wm" DISPLAY="$wm" openbox >"$xdir/wm/openbox.log" 2>&1 &
    xpids+=($!)
    sleep 1
  else
    wm=""
  fi
  SW_X11_WM="$wm" SW_X11_BARE="$bare" \
    ctest --test-dir build-desktop -L x11 -j 2 --output-on-failure --timeout 300
  stop_x
  trap - EXIT
fi
