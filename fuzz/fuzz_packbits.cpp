// PackBits streams and row blocks of graphic-object pictures: decoding into a
// DIB of a size the input chooses must stay inside the DIB.
#include <cstdint>

#include "display/compression.h"
#include "display/packbits.h"
#include "host/handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // A fresh handle table per input, so nothing outlives the run.
    if (InitHandles() != 1) return 0;
    static const int kDepths[] = {1, 2, 4, 8, 16, 24, 32};
    int bpp = kDepths[data[0] % 7];
    win::RECT r{0, 0, 1 + data[1] % 64, 1 + data[2] % 32};
    bool rowBlocks = data[0] & 0x80;
    data += 3;
    size -= 3;
    DIBHandle dib = NewDIB(&r, bpp);
    if (!dib) {
        DisposeAllHandles();
        return 0;
    }
    {
        HandleLock l(dib);
        if (rowBlocks)
            DecompressDIBRows(l.get(), data, size);
        else
            UnpackBitsToDIB(l.get(), data, size);
    }
    DisposeHandle(dib);
    DisposeAllHandles();
    return 0;
}
