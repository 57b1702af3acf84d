// A graphic object's stored picture and a mask block as a stack would carry
// them: the picture's size, depth, form and bytes, the mask's sizes and rows
// are the input's.
#include <cstdint>
#include <vector>

#include "display/dib_gdi.h"
#include "display/graphic_record.h"
#include "host/handles.h"
#include "platform/win/drawing/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A fresh handle table and drawing layer per input, so nothing outlives the run.
    if (InitHandles() != 1) return 0;
    win::testing::ResetGdi();
    static const int kDisplays[] = {8, 16, 32};
    win::SetDisplayDepth(kDisplays[data[0] % 3]);
    bool asMask = data[1] & 1;
    std::vector<uint8_t> bytes(data + 2, data + size);
    if (asMask) {
        win::HBITMAP mask = 0;
        uint16_t x = 0, y = 0;
        if (UnpackMask(bytes.data(), bytes.size(), &mask, &x, &y) == 0 && mask) {
            PtInMask(0, mask, x, y);
            win::HBITMAP outline = CreateOutlineMask(mask, 1 + y % 4);
            if (outline) win::DeleteObject(outline);
            win::DeleteObject(mask);
        }
    } else {
        // Keep the picture small: the fuzzer looks for bad reads, not big pictures.
        // The high bytes of the bounds' right and bottom, held little-endian.
        constexpr uint32_t kRight = graphic_record::kBounds + 4, kBottom = graphic_record::kBounds + 6;
        if (bytes.size() >= kBottom + 2) {
            bytes[kRight + 1] = 0;
            bytes[kBottom + 1] = 0;
        }
        win::HBITMAP bm = GraphicToBitmapFrom(bytes.data(), bytes.size(), nullptr, 0, 0);
        if (bm) win::DeleteObject(bm);
    }
    DisposeAllHandles();
    return 0;
}
