// Any bytes as a WAV for the sound kit (its length as given), and as a
// sound in the kit's own form in global memory: the kit converts or refuses,
// plays or refuses, and mixes within its sounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/memory.h"

namespace {

void PlayBlock(const uint8_t* bytes, size_t size, uint16_t pitch, bool pitched) {
    const win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
    if (!block) return;
    if (size) std::memcpy(win::GlobalLock(block), bytes, size);
    win::GlobalUnlock(block);
    uint8_t play[soundkit::kPlaySize] = {};
    PutLE32(play, soundkit::kFlagSound | soundkit::kFlagVolumes | (pitched ? soundkit::kFlagPitch : 0));
    PutLE32(play + soundkit::kPlaySound, block);
    PutLE16(play + soundkit::kPlayLeft, 300);
    PutLE16(play + soundkit::kPlayRight, 100);
    PutLE16(play + soundkit::kPlayPitch, pitch);
    if (dws_DPlay(play)) {
        std::vector<int16_t> out(2 * 4096);
        soundkit::testing::MixNext(out.data(), 4096);
        dws_DDiscard(GetLE16(play + soundkit::kPlayNumber));
    }
    win::GlobalFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint8_t detect[soundkit::kDetectSize] = {}, settings[soundkit::kSettingsSize] = {};
    PutLE32(settings + 8, data[0] & 1 ? 256 : 16);
    dws_DetectHardWare(detect);
    dws_Init(detect, settings);
    const uint16_t pitch = uint16_t(data[1] | (data[2] << 8));
    const bool pitched = data[3] & 1;
    data += 4;
    size -= 4;

    std::vector<uint8_t> wav(data, data + size);
    uint32_t length = uint32_t(wav.size());
    if (dws_WAV2DWD(wav.data(), &length, nullptr)) {
        std::vector<uint8_t> dwd(length + 1, 0xA5);
        uint32_t again = uint32_t(wav.size());
        if (!dws_WAV2DWD(wav.data(), &again, dwd.data()) || again != length || dwd[length] != 0xA5) __builtin_trap();
        PlayBlock(dwd.data(), length, pitch, pitched);
    }
    PlayBlock(data, size, pitch, pitched);
    dws_Kill();
    return 0;
}
