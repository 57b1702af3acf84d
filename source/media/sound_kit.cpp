#include "media/sound_kit.h"

int InitSoundKit() { return 0; }
