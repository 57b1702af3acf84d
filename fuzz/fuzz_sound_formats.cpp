// Any bytes as a sound of every kind the player meets: the 'Snd ', WAV,
// AIFF and AU readers and their conversions, and the 'SWCK' expander. Each
// must stay inside its handle; a failure must leave the source as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/handles.h"
#include "media/sound_formats.h"
#include "media/swck_codec.h"

namespace {

Handle Load(const uint8_t* data, size_t size) {
    Handle h = NewHandle(uint32_t(size));
    if (!h) abort();
    HandleLock l(h);
    if (size) std::memcpy(l.get(), data, size);
    return h;
}

bool Same(Handle h, const uint8_t* data, size_t size) {
    HandleLock l(h);
    return GetHandlSize(h) == size && (!size || std::memcmp(l.get(), data, size) == 0);
}

using Convert = Handle (*)(Handle);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        InitHandles();
        // The handle table goes before the memory registry's statics do.
        std::atexit([] { DisposeAllHandles(); });
        gSoundAlertHook = [](int) { return 1; };
        gSoundKitRate = 2000;
        return true;
    }();
    (void)started;
    if (size > 1 << 20) return 0;
    const Convert conversions[] = {
        [](Handle h) { return SndToWav(h, nullptr); },
        [](Handle h) {
            SoundInfo info;
            return AiffToWav(h, &info);
        },
        [](Handle h) {
            SoundInfo info;
            return AuToWav(h, &info);
        },
        WavToSnd,
        AiffToSnd,
        AuToSnd,
        DecompressSound,
        CompressSound,
    };
    for (Convert convert : conversions) {
        Handle h = Load(data, size);
        Handle out = convert(h);
        if (!out && !Same(h, data, size)) __builtin_trap();
        if (out && out != h) {
            if (!HandleTrailerIntact(out)) __builtin_trap();
            DisposeHandle(out);
        }
        if (!HandleTrailerIntact(h)) __builtin_trap();
        DisposeHandle(h);
    }
    Handle h = Load(data, size);
    if (NormalizeWav(h) && GetHandlSize(h) < 44) __builtin_trap();
    DisposeHandle(h);
    return 0;
}
