// A card record's picture block as a stack would carry it: every length,
// count and the LZRW1 block are the input's.
#include <cstdint>
#include <vector>

#include "display/card_picture.h"
#include "host/handles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // A fresh handle table per input, so nothing outlives the run.
    if (InitHandles() != 1) return 0;
    static const int kDepths[] = {1, 4, 8, 16, 24, 32};
    int depth = kDepths[data[0] % 6];
    int32_t width = 1 + data[1] % 80, height = 1 + data[2] % 40;
    int flip = data[3] & 1;
    std::vector<uint8_t> record(data + 4, data + size);
    DIBHandle dib = 0;
    UnpackCardPictureRecord(record.data(), uint32_t(record.size()), width, height, depth, flip, &dib);
    if (dib) DisposeHandle(dib);
    uint32_t length = 0;
    CardColorTable(record.data(), uint32_t(record.size()), &length);
    if (length > record.size()) __builtin_trap();
    DisposeAllHandles();
    return 0;
}
