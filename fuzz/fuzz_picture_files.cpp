// Any bytes as each picture file the image library reads (BMP, PCX, TGA,
// BIF, TIFF, JPEG): a load either fails or makes an image of its stated
// size, and each reader answers its info call the same way.
#include <cstddef>
#include <cstdint>

#include "platform/imagelib/imagelib_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imagelib;
    for (const char* name : {"bmp", "pcx", "tga", "bif", "tif", "jpg"}) {
        const Format* f = FindFormat(name);
        if (!f || !f->load) continue;
        ImageDes image;
        if (f->load(data, size, &image) == IMG_OK) {
            if (!ValidImage(&image)) __builtin_trap();
            if (f->info) {
                ImageInfo info;
                if (f->info(data, size, &info) != IMG_OK || info.width != image.width || info.height != image.height)
                    __builtin_trap();
            }
            // What was read writes out again.
            if (f->save) {
                std::vector<uint8_t> out;
                f->save(&image, 0, &out);
            }
            freeimage(&image);
        }
    }
    return 0;
}
