#!/bin/sh
# Plays one event script on the plug-in page (swhost) and in the player
# (swplayer) on the same stack, each in its own folder, and compares every
# file the script wrote there.
# usage: same_output.sh swhost swplayer stack script folder [option...]
set -eu
host=$1 player=$2 stack=$3 script=$4 work=$5
shift 5
rm -rf "$work"
mkdir -p "$work/host" "$work/player"
(cd "$work/host" && "$host" --events "$script" "$@" "$stack")
(cd "$work/player" && "$player" --events "$script" "$@" "$stack")
n=0
for f in "$work/host"/*; do
  [ -e "$f" ] || break
  cmp "$f" "$work/player/$(basename "$f")"
  n=$((n + 1))
done
if [ "$n" -eq 0 ] || [ "$(ls "$work/player" | wc -l)" -ne "$n" ]; then
  echo "the two runs wrote different files:" >&2
  ls "$work/host" "$work/player" >&2
  exit 1
fi
echo "$n files the same"
