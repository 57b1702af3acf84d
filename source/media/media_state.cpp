#include "media/media_state.h"

#include "media/sound_formats.h"
#include "media/sound_player.h"

void ResetMediaState() {
    gSoundKitRate = 22050;
    gSoundAlertHook = nullptr;
    ResetSoundPlayer();
}
