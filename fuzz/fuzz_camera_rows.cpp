// A camera driver's picture rows and the size it gives for them: a buffer
// shorter than its rows is refused, any other becomes a whole DIB.
#include <cstdint>
#include <cstring>

#include "display/dib.h"
#include "host/handles.h"
#include "media/camera.h"
#include "platform/byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    if (InitHandles() != 1) return 0;
    // Sizes as the driver's 16-bit fields, kept small for short runs.
    const int32_t width = int16_t(GetLE16(data)) % 512, height = int16_t(GetLE16(data + 2)) % 512;
    data += 4;
    size -= 4;
    Handle rgb = NewHandle(uint32_t(size));
    if (rgb) {
        {
            HandleLock l(rgb);
            if (size) std::memcpy(l.get(), data, size);
        }
        DIBHandle dib = CameraRowsToDIB(rgb, width, height);
        if (dib) {
            if (uint64_t(width) * 3 * uint64_t(height) > size) __builtin_trap();
            HandleLock l(dib);
            if (!DIBIsWhole(l.get(), GetHandlSize(dib))) __builtin_trap();
        }
        DisposeHandle(dib);
        DisposeHandle(rgb);
    }
    DisposeAllHandles();
    return 0;
}
