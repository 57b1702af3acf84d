#!/usr/bin/env bash
# The programs on paths a user may hand them: things that are not stack files,
# relative names, a relative temporary folder, and two players sharing one
# temporary folder.
# usage: odd_paths.sh <swhost> <swplayer> <demo.skx>
set -uo pipefail
swhost=$(realpath "$1") swplayer=$(realpath "$2") demo=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/swpaths.XXXXXX" 2>/dev/null || mktemp -d /tmp/swpaths.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The programs' own temporary files go to a folder that exists.
mkdir tmp
export TMPDIR="$work/tmp"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Refused with a message and status 1, each within a bounded time.
refuses() {
  local what=$1 expect=$2
  local out rc
  out=$(timeout 20 "$swhost" --run 10 "$what" 2>&1)
  rc=$?
  [ "$rc" -eq 1 ] || fail "swhost $what: status $rc, not 1"
  [[ "$out" == *"$expect"* ]] || fail "swhost $what: said '$out'"
}
mkdir folder
refuses folder "not a regular file"
refuses /dev/zero "not a regular file"
mkfifo pipe
refuses pipe "not a regular file"
truncate -s 4294967297 huge.skx
refuses huge.skx "too large"
refuses missing.skx "cannot read"

# A regular file that is no stack: the plug-in's alert, then status 1 and no
# picture of a page that shows nothing; the player says the same, the file
# and the reason on standard error.
head -c 9000 /dev/urandom > noise.skx
printf 'short' > short.skx
for bad in noise.skx short.skx; do
  out=$(timeout 20 "$swhost" --run 10 --png "$bad.png" "$bad" 2>&1)
  rc=$?
  [ "$rc" -eq 1 ] || fail "swhost $bad: status $rc, not 1"
  [[ "$out" == *"alert:"* ]] || fail "swhost $bad: no alert in '$out'"
  [ ! -e "$bad.png" ] || fail "swhost $bad: wrote a picture"
done
out=$(timeout 20 "$swhost" --run 10 short.skx 2>&1)
[[ "$out" == *"not a stack"* ]] || fail "swhost short.skx: said '$out'"
out=$(timeout 20 "$swplayer" --png short_p.png short.skx 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "swplayer short.skx: status $rc, not 1"
[[ "$out" == *"$work/short.skx: it is not a stack"* ]] || fail "swplayer short.skx: said '$out'"
out=$(timeout 20 "$swplayer" --png folder_p.png folder 2>&1)
[[ "$out" == *"$work/folder: Is a directory"* ]] || fail "swplayer on a folder: said '$out'"

# Relative stack paths name files in the caller's folder.
mkdir -p stacks/tmp
cp "$demo" stacks/demo.skx
"$swhost" --png "$work/absolute.png" "$demo" >/dev/null 2>&1 || fail "swhost on the demo stack"
(cd stacks && "$swhost" --png relative.png demo.skx >/dev/null 2>&1) || fail "swhost on a relative path"
cmp -s absolute.png stacks/relative.png || fail "swhost on a relative path shows another picture"
(cd stacks && "$swplayer" --png player.png demo.skx >/dev/null 2>&1) || fail "swplayer on a relative path"
[ -s stacks/player.png ] || fail "swplayer wrote no picture"

# A relative temporary folder still plays the stack.
(cd stacks && TMPDIR=tmp "$swhost" --png reltmp.png "$demo" >/dev/null 2>&1) || fail "swhost with a relative TMPDIR"
cmp -s absolute.png stacks/reltmp.png || fail "swhost with a relative TMPDIR shows another picture"

# Two players on one temporary folder: the second one's start-up leaves the
# first one's stream alone.
mkdir shared
TMPDIR="$work/shared" "$swhost" --block 1 --run 100000000 --png first.png "$demo" >/dev/null 2>&1 &
first=$!
stream=""
for _ in $(seq 1 200); do
  stream=$(find shared -mindepth 1 -maxdepth 1 -type d -name 'skx*.TMP' | head -n 1)
  [ -n "$stream" ] && break
  sleep 0.05
done
if [ -z "$stream" ]; then
  fail "the first player made no stream folder"
else
  TMPDIR="$work/shared" "$swhost" --png second.png "$demo" >/dev/null 2>&1 || fail "the second player"
  if kill -0 "$first" 2>/dev/null; then
    [ -n "$(ls -A "$stream" 2>/dev/null)" ] || fail "the second player deleted the first one's stream"
  else
    echo "note: the first player ended before the second one started"
  fi
fi
wait "$first" || fail "the first player"
cmp -s absolute.png first.png || fail "the first player shows another picture"
cmp -s absolute.png second.png || fail "the second player shows another picture"

[ "$failures" -eq 0 ] && echo "all programs handled their paths"
exit $((failures > 0))
