// A PixPak loaded at 8 or 32 bits, a delta frame applied to it and the
// picture saved again: the input's first byte picks the depth, the next four
// (big-endian) how many of the rest are the PixPak; what follows is the delta.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/screen_bitmap.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "media/offscreen.h"
#include "media/pixpak.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"
#include "player_window.h"

namespace {

void Prepare() { fuzz::MakePlayerWindow("FuzzPixPak", 32, 32); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (Prepare(), true);
    (void)prepared;
    if (size < 5) return 0;
    int depth = data[0] & 1 ? 8 : 32;
    win::SetDisplayDepth(depth);
    SetScreenDepth(depth);
    uint32_t length = GetBE32(data + 1);
    data += 5, size -= 5;
    if (length > size) length = uint32_t(size);
    // Sizes up to the limit are valid; only their time is not worth spending.
    if (length >= pixpak::kHeaderSize &&
        uint32_t(GetBE16(data + pixpak::kWidth)) * GetBE16(data + pixpak::kHeight) > 512 * 512)
        return 0;
    uint32_t handles = HandleCount();
    std::vector<uint8_t> pixpak(data, data + length);
    Handle record = 0;
    if (LoadPixPak(pixpak.data(), length, &record) == 0) {
        Offscreen* r = LockOffscreen(record);
        ApplyFrameDelta(r, data + length, uint32_t(size - length));
        Handle saved = 0;
        uint32_t savedLength = 0;
        if (SavePixPak(r, 4, &saved, &savedLength) == 0) {
            if (savedLength != GetHandlSize(saved)) std::abort();
            DisposeHandle(saved);
        }
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
    }
    if (HandleCount() != handles) std::abort();
    return 0;
}
