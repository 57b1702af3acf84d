#!/bin/sh
# Clicks the demo's Chime button in the player and checks the sound it
# wrote: silence until the click at 200 ms, the chime's triangle at 11025 Hz
# with each sample four times at 44100 Hz, a second of the kit's rate of
# silence, then the near-silent tail (127, one below the middle).
# usage: sound_button.sh player stack script folder
set -eu
player=$1 stack=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && "$player" --events "$script" "$stack")
python3 - "$work/chime.wav" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', 'not a WAV'
rate, = struct.unpack('<I', data[24:28])
assert rate == 44100 and struct.unpack('<HH', data[22:24] + data[34:36]) == (2, 16), 'not 44100 Hz 16-bit stereo'
frames = (len(data) - 44) // 4
assert frames == 3200 * 441 // 10, f'{frames} frames for 3200 ms'
samples = struct.unpack(f'<{2 * frames}h', data[44:44 + 4 * frames])
click = 200 * 441 // 10
chime = [32 + 24 * (p if p < 8 else 16 - p) for p in (i % 16 for i in range(2756))]
silence_end = click + 4 * (2756 + 22050)
for k in range(frames):
    if k < click or click + 4 * 2756 <= k < silence_end:
        want = 0
    elif k < click + 4 * 2756:
        want = (chime[(k - click) // 4] - 128) * 256
    else:
        want = -256
    got = samples[2 * k:2 * k + 2]
    assert got == (want, want), f'frame {k}: {got}, wanted {want}'
print('chime heard at 200 ms,', frames, 'frames as expected')
PY
