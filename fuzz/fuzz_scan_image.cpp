// A scanner's frames as it announces and sends them: any parameters and
// bytes either are refused or make a whole DIB, never touching memory past
// what was sent.
#include <cstdint>

#include "display/dib.h"
#include "platform/byte_order.h"
#include "platform/twain/scan_image.h"
#include "platform/win/system/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twain::ScanImage image;
    // Up to three frames: a 12-byte header (kind and last, depth, bytes per
    // line, pixels per line, lines; small sizes so that runs stay short),
    // a 2-byte length, then that many bytes.
    for (int frame = 0; frame < 3 && size >= 14; ++frame) {
        twain::ScanParameters p;
        p.frame = twain::ScanFrame(data[0] % 5);
        p.lastFrame = data[0] & 0x80;
        p.depth = int8_t(data[1]);
        p.bytesPerLine = int16_t(GetLE16(data + 2));
        p.pixelsPerLine = int16_t(GetLE16(data + 4));
        p.lines = int16_t(GetLE16(data + 6));
        size_t count = GetLE16(data + 12);
        data += 14;
        size -= 14;
        if (count > size) count = size;
        if (!image.BeginFrame(p)) break;
        image.Add(data, count);
        data += count;
        size -= count;
        if (p.lastFrame) break;
    }
    if (win::HGLOBAL dib = image.ToDIB(300)) {
        const auto* bytes = static_cast<const uint8_t*>(win::GlobalLock(dib));
        if (!DIBIsWhole(bytes, win::GlobalSize(dib))) __builtin_trap();
        win::GlobalUnlock(dib);
        win::GlobalFree(dib);
    }
    return 0;
}
