// Any bytes as each picture file the image library reads (BMP, PCX, TGA,
// BIF, TIFF, JPEG): a load either fails or makes an image of its stated
// size, and each reader answers its info call the same way. The bytes are
// also a file for the system's own reader of 15-, 16- and 32-bit BMPs, and
// the direct BMP and TGA and the span-at-a-time PCX reads must answer as
// the codec library and the byte-by-byte read do.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/picture_files.h"
#include "host/handles.h"
#include "platform/imagelib/imagelib_internal.h"
#include "platform/imagelib/oracles/plain_pcx.h"
#include "platform/win/system/memory.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_picture_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        std::string p = pattern;
        std::atexit([] { std::remove(FilePath().c_str()); });
        return p;
    }();
    return path;
}

void OwnBmpReader(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return;
    static const bool ready = [] {
        InitHandles();
        std::atexit(DisposeAllHandles);
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    win::HGLOBAL dib = 0;
    if (ReadBMPFile(FilePath().c_str(), &dib) == 1 && !dib) __builtin_trap();
    if (dib) win::GlobalFree(dib);
}

}  // namespace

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
    // The direct and span-at-a-time reads as their references.
    const struct {
        int (*fast)(const uint8_t*, size_t, ImageDes*), (*plain)(const uint8_t*, size_t, ImageDes*);
    } pairs[] = {{BmpLoad, BmpLoadCodec}, {TgaLoad, TgaLoadCodec}, {PcxLoad, PlainPcxLoad}};
    for (const auto& pair : pairs) {
        ImageDes a, b;
        const int ra = pair.fast(data, size, &a), rb = pair.plain(data, size, &b);
        if (ra != rb) __builtin_trap();
        if (ra != IMG_OK) continue;
        if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel || a.colors != b.colors ||
            std::memcmp(a.pixels, b.pixels, a.rowBytes * size_t(a.height)) != 0)
            __builtin_trap();
        freeimage(&a);
        freeimage(&b);
    }
    OwnBmpReader(data, size);
    return 0;
}
