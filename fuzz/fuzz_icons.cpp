// Draws any bytes as an 'Icon' resource: measured, drawn in colour at 8 or
// 32 bits and drawn as a shape into a one-bit bitmap.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "display/icons.h"
#include "host/handles.h"
#include "platform/win/drawing/gdi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitHandles();
    // The handle table goes before the memory registry's own statics do, so
    // the leak check at exit sees only what the inputs left behind.
    std::atexit([] { DisposeAllHandles(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Handle icon = NewHandle(uint32_t(size));
    if (!icon) return 0;
    {
        HandleLock l(icon);
        if (size) std::memcpy(l.get(), data, size);
    }
    GetIconSize(icon);
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HBITMAP colour = win::CreateBitmap(48, 48, 1, size & 1 ? 8 : 32, nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, colour);
    DrawIconImage(dc, icon, int(size % 7) - 3, int(size % 5) - 2);
    win::SelectObject(dc, old);
    win::HBITMAP mono = win::CreateBitmap(48, 48, 1, 1, nullptr);
    old = win::SelectObject(dc, mono);
    DrawIconMask(dc, icon, 1, 1);
    win::SelectObject(dc, old);
    win::DeleteObject(mono);
    win::DeleteObject(colour);
    win::DeleteDC(dc);
    DisposeHandle(icon);
    return 0;
}
