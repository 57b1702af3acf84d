#!/bin/sh
# The fields walk changes the card at every step, and its linked word leads
# where the card's Next button does.
# usage: fields_walk.sh program stack walk next folder [option...]
set -eu
player=$1 stack=$2 walk=$3 next=$4 work=$5
shift 5
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$player" --events "$walk" "$@" "$stack"
"$player" --events "$next" "$@" "$stack"
differ() { if cmp -s "$1" "$2"; then echo "$1 and $2 are the same" >&2; exit 1; fi; }
differ fields_0_shown.png fields_1_typed.png
differ fields_1_typed.png fields_2_dragged.png
differ fields_2_dragged.png fields_3_scrolled.png
cmp fields_4_linked.png fields_next.png
echo "the fields take the mouse and the keys"
