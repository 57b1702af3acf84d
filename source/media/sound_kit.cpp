/*
 * Keeps the kit's life in a few globals: InitSoundKit detects the hardware and fills the settings,
 * StartSoundKit hands both records to the kit, and CloseSoundKit ends it. A start without a
 * successful detection does nothing and returns 0. A start also makes the silence tail if there is
 * none, and the tail stays until the close. gSoundStartRate outlives the close, so
 * StartSoundKitNow uses the last class again.
 */
#include "media/sound_kit.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"

int gSoundHardware = 0;
int gSoundKitStarted = 0;
uint16_t gSoundStartRate = 0;
Handle gSilenceTail = 0;
SoundKitDetect gSoundKitDetect = {};
SoundKitSettings gSoundKitSettings = {};

namespace {

constexpr uint32_t kLowestKitRate = 2000;
constexpr uint32_t kSettingsAfterDetection = 128;
constexpr uint16_t kSettingsSounds = 10;

}  // namespace

int InitSoundKit() {
    // No wave-out device of the player's own is ever open here.
    if (gSoundKitStarted) {
        dws_Kill();
        gSoundKitStarted = 0;
    }
    std::memset(gSoundKitDetect, 0, sizeof gSoundKitDetect);
    if (!dws_DetectHardWare(gSoundKitDetect)) return 0;
    gSoundHardware = 1;
    gSoundKitRate = std::max(GetLE32(gSoundKitDetect + 8), kLowestKitRate);
    std::memset(gSoundKitSettings, 0, sizeof gSoundKitSettings);
    PutLE32(gSoundKitSettings + 8, kSettingsAfterDetection);
    PutLE16(gSoundKitSettings + 12, kSettingsSounds);
    return 1;
}

int StartSoundKit(uint16_t outputRate) {
    if (!gSoundHardware) return 0;
    if (dws_Init(gSoundKitDetect, gSoundKitSettings)) {
        gSoundKitStarted = 1;
        if (!gSilenceTail) gSilenceTail = MakeSilenceTail(outputRate);
    } else if (dws_ErrNo() != soundkit::kErrAlreadyStarted) {
        gSoundKitStarted = 0;
    }
    return gSoundKitStarted;
}

int StartSoundKitNow() {
    if (!gSoundStartRate) gSoundStartRate = 22050;
    return StartSoundKit(gSoundStartRate);
}

void CloseSoundKit() {
    if (gSoundKitStarted) {
        dws_Kill();
        gSoundKitStarted = 0;
    }
    DisposeHandleAndClear(&gSilenceTail);
}

uint16_t ChooseOutputRate(const SoundInfo& info, uint16_t* rate) {
    // The class limits are 1.1 times the lower classes, in single precision.
    const double r = info.rate;
    // 16-bit stereo at 44100 gives 4 * 2 * 256 = 2048, 8-bit mono at 11025 gives 1. A rate
    // slightly over a class still falls in it: 12000 is below 11025 * 1.1 = 12127.5 and stays in
    // 11025, while 12500 goes to 22050.
    uint16_t factor = uint16_t((info.bits == 16 ? 4 : 1) * info.channels);
    if (r <= 11025.0 * double(1.1f)) {
        *rate = 11025;
    } else if (r <= 22050.0 * double(1.1f)) {
        *rate = 22050;
        factor = uint16_t(factor * 16);
    } else {
        *rate = 44100;
        factor = uint16_t(factor * 256);
    }
    return factor;
}

void ResetSoundKitState() {
    gSoundHardware = gSoundKitStarted = 0;
    gSoundStartRate = 0;
    gSilenceTail = 0;
    std::memset(gSoundKitDetect, 0, sizeof gSoundKitDetect);
    std::memset(gSoundKitSettings, 0, sizeof gSoundKitSettings);
}
