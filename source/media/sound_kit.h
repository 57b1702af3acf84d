// The sound kit's detection of the sound hardware. Filled by the sound code.
#pragma once

// 1 when sound hardware is detected, else 0.
int InitSoundKit();
