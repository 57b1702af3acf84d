#!/bin/sh
# Walks every card of the demo in the player (swplayer, the stack opened
# from its folder beside the movie) and on the plug-in page (swhost, the
# stack streamed, the movie named in the page's dialog), and compares each
# card's picture; each card must also differ from the one before it.
# usage: every_card.sh swhost swplayer stack movie script folder [option...]
set -eu
host=$1 player=$2 stack=$3 movie=$4 script=$5 work=$6
shift 6
rm -rf "$work"
mkdir -p "$work/host/tmp" "$work/player"
grep -v '^#page ' "$script" >"$work/player/walk.txt"
sed 's/^#page //' "$script" >"$work/host/walk.txt"
cp "$movie" "$work/host/"
(cd "$work/player" && "$player" --events walk.txt "$@" "$stack")
# The stream's folder is the temporary one, where no movie lies.
(cd "$work/host" && TMPDIR="$work/host/tmp" "$host" --events walk.txt "$@" "$stack")
n=1 before=
while [ -e "$work/player/card_$n.png" ]; do
  cmp "$work/player/card_$n.png" "$work/host/card_$n.png"
  if [ -n "$before" ] && cmp -s "$before" "$work/player/card_$n.png"; then
    echo "card $n shows what card $((n - 1)) showed" >&2
    exit 1
  fi
  before=$work/player/card_$n.png
  n=$((n + 1))
done
[ "$n" -eq 12 ] || { echo "the walk wrote $((n - 1)) cards, not 11" >&2; exit 1; }
echo "every card the same on the page and in the player"
