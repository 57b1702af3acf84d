#!/bin/sh
# Saves a copy of the demo stack with Ctrl+S in the player, then opens the
# saved file again: it was rewritten, and its first two cards look as the
# original's do.
# usage: save_stack.sh player stack script folder
set -eu
player=$1 stack=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp "$stack" "$work/original.skx"
cp "$stack" "$work/saved.skx"
cp "$script" "$work/save.txt"
printf 'wait 300\npng first.png\nkey ctrl+.\nwait 500\npng second.png\n' > "$work/look.txt"
cd "$work"
"$player" --events save.txt saved.skx
if cmp -s original.skx saved.skx; then
    echo "the stack was not saved" >&2
    exit 1
fi
mkdir -p before after
(cd before && "$player" --events ../look.txt ../original.skx)
(cd after && "$player" --events ../look.txt ../saved.skx)
cmp before/first.png after/first.png
cmp before/second.png after/second.png
cmp second.png after/second.png
echo "saved and reopened equal"
