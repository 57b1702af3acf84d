// Any bytes as a GIF file from a web stack: the block walk and the LZW
// decoder must stay inside the file and the rows, and every image made is
// a whole DIB.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/dib.h"
#include "display/gif_reader.h"
#include "platform/win/system/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<win::HGLOBAL> images;
    int count = 0, transparent = 0;
    if (ParseGifBytes(bytes, &images, &count, &transparent)) {
        if (count != int(images.size())) __builtin_trap();
        for (win::HGLOBAL image : images) {
            auto* dib = static_cast<const uint8_t*>(win::GlobalLock(image));
            if (!DIBIsWhole(dib, win::GlobalSize(image))) __builtin_trap();
            win::GlobalUnlock(image);
        }
    }
    for (win::HGLOBAL image : images) win::GlobalFree(image);
    return 0;
}
