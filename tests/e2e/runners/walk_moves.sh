#!/bin/sh
# The demo walk really moves: Next shows other cards, Back returns to the
# card it came from, Previous to the first.
# usage: walk_moves.sh program stack script folder [option...]
set -eu
player=$1 stack=$2 script=$3 work=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$player" --events "$script" "$@" "$stack"
differ() { if cmp -s "$1" "$2"; then echo "$1 and $2 are the same card" >&2; exit 1; fi; }
differ walk_0_first.png walk_2_next.png
differ walk_2_next.png walk_3_next.png
cmp walk_2_next.png walk_4_back.png
cmp walk_0_first.png walk_5_previous.png
echo "the walk moves"
