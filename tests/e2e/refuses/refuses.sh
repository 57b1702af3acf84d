#!/bin/sh
# A faulty script stops the program before anything runs: exit status 2 and
# a message naming the line.
# usage: refuses.sh program stack folder
set -eu
program=$1 stack=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failed=0
check() {
  printf "$2" > bad.txt
  set +e
  "$program" --events "$work/bad.txt" "$stack" 2> err.txt
  status=$?
  set -e
  if [ "$status" -ne 2 ] || ! grep -qF "bad.txt: $1" err.txt || [ -e ran.png ]; then
    echo "FAILED: $(tr '\n' '|' < bad.txt) gave status $status and: $(cat err.txt)" >&2
    failed=1
  fi
  rm -f ran.png
}
check 'line 2: unknown command "jump"' 'png ran.png\njump 1 2\n'
check 'line 3: wait takes milliseconds' 'png ran.png\n# soon\nwait soon\n'
check 'line 2: click takes a point X Y' 'png ran.png\nclick 1 y\n'
check 'line 2: dblclick takes only X Y' 'png ran.png\ndblclick 1 2 3\n'
check 'line 2: unknown key "Return"' 'png ran.png\nkey Return\n'
check 'line 2: type takes the text' 'png ran.png\ntype\n'
check 'line 2: answer takes OK, Cancel, Yes, No' 'png ran.png\nanswer Maybe\n'
check 'line 2: file takes a file name' 'png ran.png\nfile\n'
check 'line 2: png takes a file name' 'png ran.png\npng\n'
check 'line 2: wav takes a file name' 'png ran.png\nwav  # none\n'
set +e
"$program" --events "$work/missing.txt" "$stack" 2> err.txt
status=$?
set -e
if [ "$status" -ne 2 ] || ! grep -qF "missing.txt: cannot read the script" err.txt; then
  echo "FAILED: a missing script gave status $status and: $(cat err.txt)" >&2
  failed=1
fi
exit $failed
