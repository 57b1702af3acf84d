#!/bin/sh
# The libraries only some stacks need are not loaded at start-up: the demo's
# first card is shown without FFmpeg's, SDL's or the picture codecs', and
# the player loads the movie libraries once it reaches the movies card.
# usage: first_use_libraries.sh program stack script folder
set -eu
player=$1 stack=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
LD_DEBUG=files "$player" --png first.png "$stack" 2>start.log >/dev/null
grep -q 'file=libfreetype' start.log || { echo "the loader's list was not written" >&2; exit 1; }
for lib in libavformat libavcodec libswscale libswresample libavutil libavdevice libSDL2 libSDL2_image \
           libtiff libjpeg libgif libimagequant; do
  if grep -q "file=$lib[.-]" start.log; then
    echo "$lib was loaded at start-up" >&2
    exit 1
  fi
done
LD_DEBUG=files "$player" --events "$script" "$stack" 2>walk.log >/dev/null
for lib in libavformat libavcodec libswscale libswresample libavutil; do
  grep -q "file=$lib[.]" walk.log || { echo "$lib was not loaded for the movie" >&2; exit 1; }
done
echo "started without them, loaded the movie libraries for the movie"
