/*
 * Decodes a PCX file held in memory into a newly allocated bottom-up image: 24-bit for three or
 * four planes of 8 bits, 8-bit indexed otherwise. The header is checked before anything is
 * allocated. Then the palette is filled, and each scan line is unpacked into a buffer with its
 * planes one after another before the pixels are put together. The caller's descriptor is written
 * last, so a failure leaves it as it was.
 */
#include "plain_pcx.h"

#include <vector>

using namespace imagelib;

namespace {

unsigned Little16(const uint8_t* p) { return p[0] + 256u * p[1]; }

// A colour of a stored palette: red, green, blue.
win::RGBQUAD Colour(const uint8_t* rgb) { return win::RGBQUAD{rgb[2], rgb[1], rgb[0], 0}; }

}  // namespace

int PlainPcxLoad(const uint8_t* file, size_t size, ImageDes* image) {
    if (!file || !image) return IMG_BADARG;
    if (size < 128 || file[0] != 10) return IMG_BADFILE;
    if (file[2] != 1) return IMG_UNSUPPORTED;  // only run-length encoded
    const int bits = file[3], planes = file[65];
    // The window's corners are inclusive: 0 to 319 is 320 pixels. Signed 64-bit arithmetic lets a
    // reversed window come out as zero or less instead of wrapping round.
    const int64_t width = int64_t(Little16(file + 8)) - Little16(file + 4) + 1;
    const int64_t height = int64_t(Little16(file + 10)) - Little16(file + 6) + 1;
    const size_t lineBytes = Little16(file + 66);
    // A fourth plane is unpacked with the line, but its bytes are not used.
    const bool rgb = bits == 8 && (planes == 3 || planes == 4);
    const bool indexed = bits * planes <= 8 && ((bits == 1 && planes >= 1 && planes <= 4) ||
                                                (planes == 1 && (bits == 2 || bits == 4 || bits == 8)));
    if (!rgb && !indexed) return IMG_UNSUPPORTED;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || uint64_t(width * height) > kMaxPixels)
        return IMG_BADFILE;
    // Keeps the plane lookups below inside the line: 10 pixels of 1 bit need lineBytes of 2, and 1
    // is refused. It also means the line is never empty.
    if (lineBytes * 8 < uint64_t(width) * unsigned(bits)) return IMG_BADFILE;
    // 256 colours: the palette is the file's last 768 bytes, after a 12.
    const bool trailingPalette = bits == 8 && planes == 1;
    // The size is tested first, so that size - 769 cannot wrap.
    if (trailingPalette && (size < 128 + 769 || file[size - 769] != 12)) return IMG_BADFILE;
    const size_t dataEnd = trailingPalette ? size - 769 : size;

    ImageDes made;
    if (int r = allocimage(&made, int(width), int(height), rgb ? 24 : 8)) return r;
    if (trailingPalette) {
        for (int i = 0; i < 256; ++i) made.palette[i] = Colour(file + size - 768 + 3 * i);
    } else if (indexed && bits * planes == 1) {
        made.palette[1] = win::RGBQUAD{255, 255, 255, 0};
    } else if (indexed) {
        for (int i = 0; i < 16; ++i) made.palette[i] = Colour(file + 16 + 3 * i);
    }
    if (indexed) made.colors = 256;

    std::vector<uint8_t> line(lineBytes * size_t(planes));
    size_t at = 128;
    for (size_t y = 0; y < size_t(height); ++y) {
        // A run stops at the scan line's end.
        size_t filled = 0;
        while (filled < line.size()) {
            if (at == dataEnd) {
                freeimage(&made);
                return IMG_BADFILE;
            }
            unsigned repeat = 1;
            uint8_t value = file[at++];
            // C5 07 stands for five bytes of 7. C0 is a run of none: its value byte is read and
            // dropped.
            if (value >= 0xC0) {
                repeat = value - 0xC0u;
                if (at == dataEnd) {
                    freeimage(&made);
                    return IMG_BADFILE;
                }
                value = file[at++];
            }
            for (; repeat && filled < line.size(); --repeat) line[filled++] = value;
        }
        // Rows are kept bottom first.
        uint8_t* row = made.pixels + made.rowBytes * (size_t(height) - 1 - y);
        for (size_t x = 0; x < size_t(width); ++x) {
            if (rgb) {
                row[3 * x] = line[2 * lineBytes + x];
                row[3 * x + 1] = line[lineBytes + x];
                row[3 * x + 2] = line[x];
                continue;
            }
            // Plane p holds bits p * bits up of the index, pixels packed
            // from each byte's top bit.
            unsigned index = 0;
            for (int p = 0; p < planes; ++p) {
                const size_t bit = x * size_t(bits);
                const uint8_t byte = line[size_t(p) * lineBytes + bit / 8];
                // With 2 bits and x = 1, byte 1B shifted left by 2 and cut to 8 bits is 6C, and
                // its top two bits give 1.
                const unsigned field = unsigned(byte << (bit % 8) & 0xFF) >> (8 - bits);
                // With four planes of 1 bit, a pixel set in planes 0 and 2 gets index 1 + 4 = 5.
                index += field << (p * bits);
            }
            row[x] = uint8_t(index);
        }
    }
    *image = made;
    return IMG_OK;
}
