// The simple raster formats written by our own code (BMP, PCX, TGA), and
// PCX and BIF read here too. Every length in a file is checked against the
// file before it is used; images are made at 8 bits with a colour table or
// at 24 bits.
#include <algorithm>
#include <cstring>

#include "imagelib_internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SW_PCX_SPANS 1
#else
#define SW_PCX_SPANS 0
#endif

namespace imagelib {

namespace {

void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint8_t* Row(ImageDes& im, int y) { return im.pixels + im.rowBytes * size_t(y); }

// The image as 8-bit indices or 24-bit pixels, bottom row first; images of
// other depths are widened to 24 bits.
struct Pixels8or24 {
    int bits = 0;
    std::vector<uint8_t> rows;  // width (8) or 3 x width (24) per row, bottom first
    std::vector<win::RGBQUAD> palette;
};

Pixels8or24 Flatten(const ImageDes& im) {
    Pixels8or24 p;
    const size_t w = size_t(im.width);
    if (im.bitsPerPixel == 8) {
        p.bits = 8;
        p.rows.resize(w * size_t(im.height));
        for (int y = 0; y < im.height; ++y) std::memcpy(&p.rows[w * size_t(y)], im.pixels + im.rowBytes * size_t(y), w);
        p.palette.assign(256, win::RGBQUAD{});
        for (int i = 0; i < std::min(im.colors, 256); ++i) p.palette[size_t(i)] = im.palette[i];
        return p;
    }
    p.bits = 24;
    p.rows.resize(3 * w * size_t(im.height));
    for (int y = 0; y < im.height; ++y) {
        uint8_t* rgb = &p.rows[3 * w * size_t(y)];
        ReadRowRGB(im, y, rgb);
        for (size_t x = 0; x < w; ++x) std::swap(rgb[3 * x], rgb[3 * x + 2]);  // to blue, green, red
    }
    return p;
}

}  // namespace

// ---- BMP and TGA are read through SDL2_image (imagelib_surfaces.cpp) and
// written here; their uncompressed 24-bit kind, what most programs write,
// is read here without it.

namespace {

uint32_t LE32(const uint8_t* p) { return uint32_t(LE16(p)) | uint32_t(LE16(p + 2)) << 16; }

// Rows of width 24-bit pixels, stride bytes apart from rows, the bottom row
// first unless topFirst, as the image (its row fill cleared).
int DirectRows(const uint8_t* rows, size_t stride, int width, int height, bool topFirst, ImageDes* image) {
    ImageDes out;
    if (int r = AllocImageUncleared(&out, width, height, 24)) return r;
    const size_t used = 3 * size_t(width);
    if (!topFirst && stride == out.rowBytes) {
        std::memcpy(out.pixels, rows, stride * size_t(height));
        if (used != stride)
            for (int y = 0; y < height; ++y) std::memset(Row(out, y) + used, 0, stride - used);
    } else {
        for (int y = 0; y < height; ++y) {
            uint8_t* d = Row(out, topFirst ? height - 1 - y : y);
            std::memcpy(d, rows + stride * size_t(y), used);
            std::memset(d + used, 0, out.rowBytes - used);
        }
    }
    *image = out;
    return IMG_OK;
}

}  // namespace

bool BmpDirect(const uint8_t* b, size_t size, ImageDes* image, ImageInfo* info, int* result) {
    // A 40-byte header, one plane, 24 bits, no compression, no colour count.
    if (size < 54 || b[0] != 'B' || b[1] != 'M' || LE32(b + 14) != 40 || LE16(b + 26) != 1 || LE16(b + 28) != 24 ||
        LE32(b + 30) != 0 || LE32(b + 46) != 0)
        return false;
    const int64_t width = int32_t(LE32(b + 18)), rawHeight = int32_t(LE32(b + 22));
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (!SizeAllowed(width, height)) return false;
    const uint64_t offset = LE32(b + 10), stride = (3 * uint64_t(width) + 3) / 4 * 4;
    if (offset < 54 || offset > size || stride * uint64_t(height) > size - offset) return false;
    if (info) {
        *info = ImageInfo{int(width), int(height), 24, 0};
        *result = IMG_OK;
    } else {
        *result = DirectRows(b + offset, size_t(stride), int(width), int(height), rawHeight < 0, image);
    }
    return true;
}

bool TgaDirect(const uint8_t* b, size_t size, ImageDes* image, ImageInfo* info, int* result) {
    // No colour map, uncompressed true colour, 24 bits, no alpha bits, rows
    // left to right from the bottom or the top.
    if (size < 18 || b[1] != 0 || b[2] != 2 || b[16] != 24 || (b[17] & ~0x20) != 0) return false;
    for (int i = 3; i < 8; ++i)
        if (b[i]) return false;
    const int64_t width = LE16(b + 12), height = LE16(b + 14);
    if (!SizeAllowed(width, height)) return false;
    const uint64_t offset = 18 + uint64_t(b[0]), stride = 3 * uint64_t(width);
    if (offset > size || stride * uint64_t(height) > size - offset) return false;
    if (info) {
        *info = ImageInfo{int(width), int(height), 24, 0};
        *result = IMG_OK;
    } else {
        *result = DirectRows(b + offset, size_t(stride), int(width), int(height), (b[17] & 0x20) != 0, image);
    }
    return true;
}

// BMP: a 40-byte header, uncompressed, 8 bits with a colour table or 24 bits.
int BmpSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    Pixels8or24 p = Flatten(*image);
    const size_t w = size_t(image->width), h = size_t(image->height);
    const size_t pixel = size_t(p.bits / 8), row = (w * pixel + 3) / 4 * 4;
    const uint32_t table = p.bits == 8 ? 1024 : 0, offset = 54 + table;
    out->clear();
    out->push_back('B');
    out->push_back('M');
    Put32(*out, uint32_t(offset + row * h));
    Put32(*out, 0);
    Put32(*out, offset);
    Put32(*out, 40);
    Put32(*out, uint32_t(w));
    Put32(*out, uint32_t(h));
    Put16(*out, 1);
    Put16(*out, unsigned(p.bits));
    Put32(*out, 0);
    Put32(*out, uint32_t(row * h));
    Put32(*out, 2835);
    Put32(*out, 2835);
    Put32(*out, p.bits == 8 ? 256 : 0);
    Put32(*out, 0);
    for (const win::RGBQUAD& q : p.palette) {
        out->push_back(q.rgbBlue);
        out->push_back(q.rgbGreen);
        out->push_back(q.rgbRed);
        out->push_back(0);
    }
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* s = &p.rows[w * pixel * y];
        out->insert(out->end(), s, s + w * pixel);
        out->insert(out->end(), row - w * pixel, 0);
    }
    return IMG_OK;
}

// ---- PCX: run-length encoded rows of one to four planes. Read: one bit in
// one plane (black and white), one bit in up to four planes or 2 or 4 bits
// in one (the header's 16 colours), 8 bits in one plane (the 256 colours
// after the pixels), 8 bits in three or four planes (24 bits; a fourth
// plane is dropped). Written: 8 bits in one plane or 24 bits in three.

namespace {

struct PcxHead {
    int width, height, bits, planes, bytesPerLine;
};

int ParsePcx(const uint8_t* b, size_t size, PcxHead* h) {
    if (size < 128 || b[0] != 0x0A) return IMG_BADFILE;
    if (b[2] != 1) return IMG_UNSUPPORTED;
    h->bits = b[3];
    h->planes = b[65];
    h->width = int(LE16(b + 8)) - int(LE16(b + 4)) + 1;
    h->height = int(LE16(b + 10)) - int(LE16(b + 6)) + 1;
    h->bytesPerLine = LE16(b + 66);
    const bool indexed = (h->bits == 1 && h->planes >= 1 && h->planes <= 4) ||
                         ((h->bits == 2 || h->bits == 4 || h->bits == 8) && h->planes == 1);
    if (!indexed && !(h->bits == 8 && (h->planes == 3 || h->planes == 4))) return IMG_UNSUPPORTED;
    if (!SizeAllowed(h->width, h->height) || uint64_t(h->bytesPerLine) * 8 < uint64_t(h->width) * uint64_t(h->bits))
        return IMG_BADFILE;
    if (h->bits == 8 && h->planes == 1 && (size < 128 + 769 || b[size - 769] != 0x0C)) return IMG_BADFILE;
    return IMG_OK;
}

bool PcxIndexed(const PcxHead& h) { return h.bits * h.planes <= 8; }

}  // namespace

int PcxInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (!b || !info) return IMG_BADARG;
    PcxHead h;
    if (int r = ParsePcx(b, size, &h)) return r;
    info->width = h.width;
    info->height = h.height;
    info->bitsPerPixel = PcxIndexed(h) ? 8 : 24;
    info->colors = PcxIndexed(h) ? 1 << (h.bits * h.planes) : 0;
    return IMG_OK;
}

namespace {

// Byte by byte and pixel by pixel; PcxLoad hands it the kinds of fewer than
// 8 bits a plane.
int PcxLoadPlain(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    PcxHead h;
    if (int r = ParsePcx(b, size, &h)) return r;
    const bool indexed = PcxIndexed(h);
    ImageDes out;
    if (int r = allocimage(&out, h.width, h.height, indexed ? 8 : 24)) return r;
    const size_t end = h.bits == 8 && h.planes == 1 ? size - 769 : size;
    if (h.bits == 8 && h.planes == 1) {
        const uint8_t* t = b + size - 768;
        for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{t[3 * i + 2], t[3 * i + 1], t[3 * i], 0};
    } else if (indexed && h.bits * h.planes == 1) {
        out.palette[1] = win::RGBQUAD{255, 255, 255, 0};
    } else if (indexed) {
        const uint8_t* t = b + 16;
        for (int i = 0; i < 16; ++i) out.palette[i] = win::RGBQUAD{t[3 * i + 2], t[3 * i + 1], t[3 * i], 0};
    }
    if (indexed) out.colors = 256;
    std::vector<uint8_t> line(size_t(h.bytesPerLine) * size_t(h.planes));
    size_t at = 128;
    for (int y = 0; y < h.height; ++y) {
        // Runs may cross the end of a plane's line but not the scan line.
        for (size_t n = 0; n < line.size();) {
            if (at >= end) {
                freeimage(&out);
                return IMG_BADFILE;
            }
            uint8_t c = b[at++];
            size_t count = 1;
            if ((c & 0xC0) == 0xC0) {
                count = c & 0x3F;
                if (at >= end) {
                    freeimage(&out);
                    return IMG_BADFILE;
                }
                c = b[at++];
            }
            count = std::min(count, line.size() - n);
            std::memset(&line[n], c, count);
            n += count;
        }
        uint8_t* d = Row(out, h.height - 1 - y);
        const size_t perLine = size_t(h.bytesPerLine);
        for (int x = 0; x < h.width; ++x) {
            if (!indexed) {
                d[3 * x + 2] = line[size_t(x)];
                d[3 * x + 1] = line[perLine + size_t(x)];
                d[3 * x] = line[2 * perLine + size_t(x)];
                continue;
            }
            // Each plane gives the next bits of the index, lowest first; a
            // plane's pixels are packed from the top bit of each byte.
            unsigned index = 0;
            for (int plane = 0; plane < h.planes; ++plane) {
                const size_t bit = size_t(x) * size_t(h.bits);
                const unsigned v =
                    (line[size_t(plane) * perLine + bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                index |= v << (plane * h.bits);
            }
            d[x] = uint8_t(index);
        }
    }
    *image = out;
    return IMG_OK;
}

// One scan line of size bytes from b[at] (runs cut at its end), at moved on:
// false when the file ends first. Bytes without the two top bits set are
// themselves, so spans of them move 16 at a time; a move may write past
// the bytes decoded, never past the line, and the bytes after it fix them.
bool PcxLine(const uint8_t* b, size_t& at, size_t end, uint8_t* line, size_t size) {
    size_t n = 0;
    while (n < size) {
#if SW_PCX_SPANS
        if (end - at >= 16 && size - n >= 16) {
            const __m128i top = _mm_set1_epi8(char(0xC0));
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
            unsigned runs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), top)));
            unsigned plain = runs ? unsigned(__builtin_ctz(runs)) : 16;
            if (plain) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n), v);
                at += plain;
                n += plain;
                continue;
            }
        }
#endif
        if (at >= end) return false;
        uint8_t c = b[at++];
        size_t count = 1;
        if ((c & 0xC0) == 0xC0) {
            count = c & 0x3F;
            if (at >= end) return false;
            c = b[at++];
        }
        count = std::min(count, size - n);
#if SW_PCX_SPANS
        if (size - n >= 64) {
            // A run is at most 63 bytes: four moves, the bytes past it fixed later.
            const __m128i fill = _mm_set1_epi8(char(c));
            for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n + 16 * k), fill);
            n += count;
            continue;
        }
#endif
        std::memset(line + n, c, count);
        n += count;
    }
    return true;
}

// Three planes of a line (red, green, blue, perLine apart) as the blue,
// green, red pixels of a row.
void PcxMerge(uint8_t* d, const uint8_t* line, size_t perLine, int width) {
    const uint8_t *r = line, *g = line + perLine, *bl = line + 2 * perLine;
    for (int x = 0; x < width; ++x) {
        d[3 * x] = bl[x];
        d[3 * x + 1] = g[x];
        d[3 * x + 2] = r[x];
    }
}

#if SW_PCX_SPANS
// The same, 16 pixels a step by byte shuffles, where the processor has them.
__attribute__((target("ssse3"))) int PcxMergeWide(uint8_t* d, const uint8_t* line, size_t perLine, int width) {
    // Byte j of output block k: pixel (16k + j) / 3 of plane (16k + j) % 3
    // (blue, green, red); 0x80 takes nothing.
    alignas(16) static const auto kPick = [] {
        struct {
            uint8_t at[3][3][16];
        } t{};
        for (int k = 0; k < 3; ++k)
            for (int plane = 0; plane < 3; ++plane)
                for (int j = 0; j < 16; ++j) {
                    int o = 16 * k + j;
                    t.at[k][plane][j] = o % 3 == plane ? uint8_t(o / 3) : 0x80;
                }
        return t;
    }();
    const uint8_t *r = line, *g = line + perLine, *bl = line + 2 * perLine;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i planes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(bl + x)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x))};
        for (int k = 0; k < 3; ++k) {
            __m128i out = _mm_setzero_si128();
            for (int plane = 0; plane < 3; ++plane)
                out = _mm_or_si128(
                    out, _mm_shuffle_epi8(planes[plane],
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kPick.at[k][plane]))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x + 16 * k), out);
        }
    }
    return x;
}

bool HasShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

// Eight-bit lines in one plane or three or four (a fourth dropped) decoded a
// span at a time; other kinds as above.
int PcxLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    PcxHead h;
    if (int r = ParsePcx(b, size, &h)) return r;
    if (h.bits != 8) return PcxLoadPlain(b, size, image);
    const bool indexed = h.planes == 1;
    ImageDes out;
    if (int r = AllocImageUncleared(&out, h.width, h.height, indexed ? 8 : 24)) return r;
    const size_t end = indexed ? size - 769 : size;
    if (indexed) {
        const uint8_t* t = b + size - 768;
        for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{t[3 * i + 2], t[3 * i + 1], t[3 * i], 0};
        out.colors = 256;
    }
    const size_t perLine = size_t(h.bytesPerLine), used = size_t(h.width) * (indexed ? 1 : 3);
    std::vector<uint8_t> line(perLine * size_t(h.planes));
    size_t at = 128;
    for (int y = 0; y < h.height; ++y) {
        if (!PcxLine(b, at, end, line.data(), line.size())) {
            freeimage(&out);
            return IMG_BADFILE;
        }
        uint8_t* d = Row(out, h.height - 1 - y);
        if (indexed) {
            std::memcpy(d, line.data(), used);
        } else {
            int x = 0;
#if SW_PCX_SPANS
            if (HasShuffles()) x = PcxMergeWide(d, line.data(), perLine, h.width);
#endif
            PcxMerge(d + 3 * size_t(x), line.data() + x, perLine, h.width - x);
        }
        std::memset(d + used, 0, out.rowBytes - used);
    }
    *image = out;
    return IMG_OK;
}

namespace {

void PcxRun(std::vector<uint8_t>* out, const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && s[i + run] == s[i]) ++run;
        if (run > 1 || (s[i] & 0xC0) == 0xC0) out->push_back(uint8_t(0xC0 | run));
        out->push_back(s[i]);
        i += run;
    }
}

}  // namespace

int PcxSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    Pixels8or24 p = Flatten(*image);
    const int w = image->width, h = image->height, planes = p.bits == 8 ? 1 : 3;
    const int perLine = (w + 1) / 2 * 2;
    out->assign(128, 0);
    uint8_t* head = out->data();
    head[0] = 0x0A;
    head[1] = 5;
    head[2] = 1;
    head[3] = 8;
    head[8] = uint8_t(w - 1);
    head[9] = uint8_t((w - 1) >> 8);
    head[10] = uint8_t(h - 1);
    head[11] = uint8_t((h - 1) >> 8);
    head[12] = head[14] = 72;
    head[65] = uint8_t(planes);
    head[66] = uint8_t(perLine);
    head[67] = uint8_t(perLine >> 8);
    head[68] = 1;
    std::vector<uint8_t> line(static_cast<size_t>(perLine));
    for (int y = h - 1; y >= 0; --y) {
        for (int plane = 0; plane < planes; ++plane) {
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = planes == 1 ? p.rows[size_t(y) * size_t(w) + size_t(x)]
                                              : p.rows[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(2 - plane)];
            PcxRun(out, line.data(), line.size());
        }
    }
    if (planes == 1) {
        out->push_back(0x0C);
        for (const win::RGBQUAD& q : p.palette) {
            out->push_back(q.rgbRed);
            out->push_back(q.rgbGreen);
            out->push_back(q.rgbBlue);
        }
    }
    return IMG_OK;
}

// TGA: type 1 (colour-mapped, 8 bits, a 24-bit map) or 2 (24 bits).
int TgaSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    Pixels8or24 p = Flatten(*image);
    const size_t w = size_t(image->width), h = size_t(image->height);
    out->assign(18, 0);
    uint8_t* head = out->data();
    if (p.bits == 8) {
        head[1] = 1;
        head[2] = 1;
        head[5] = 0;
        head[6] = 1;  // 256 entries
        head[7] = 24;
    } else {
        head[2] = 2;
    }
    head[12] = uint8_t(w);
    head[13] = uint8_t(w >> 8);
    head[14] = uint8_t(h);
    head[15] = uint8_t(h >> 8);
    head[16] = uint8_t(p.bits);
    if (p.bits == 8)
        for (const win::RGBQUAD& q : p.palette) {
            out->push_back(q.rgbBlue);
            out->push_back(q.rgbGreen);
            out->push_back(q.rgbRed);
        }
    out->insert(out->end(), p.rows.begin(), p.rows.end());
    return IMG_OK;
}

// ---- BIF: a 512 x 480 grey picture of one byte a pixel, top row first,
// with no header: 245,760 bytes.

namespace {

constexpr int kBifWidth = 512, kBifHeight = 480;
constexpr size_t kBifSize = size_t(kBifWidth) * kBifHeight;

}  // namespace

int BifLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    if (size != kBifSize) return IMG_BADFILE;
    ImageDes out;
    if (int r = allocimage(&out, kBifWidth, kBifHeight, 8)) return r;
    for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    out.colors = 256;
    for (int y = 0; y < kBifHeight; ++y)
        std::memcpy(Row(out, kBifHeight - 1 - y), b + size_t(y) * kBifWidth, kBifWidth);
    *image = out;
    return IMG_OK;
}

// The image's grey levels on a white page of the format's size.
int BifSave(const ImageDes* image, int, std::vector<uint8_t>* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    out->assign(kBifSize, 255);
    std::vector<uint8_t> rgb(size_t(image->width) * 3);
    for (int y = 0; y < std::min(image->height, kBifHeight); ++y) {
        ReadRowRGB(*image, image->height - 1 - y, rgb.data());
        for (int x = 0; x < std::min(image->width, kBifWidth); ++x) {
            const uint8_t* c = &rgb[size_t(x) * 3];
            (*out)[size_t(y) * kBifWidth + size_t(x)] = uint8_t((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
        }
    }
    return IMG_OK;
}

}  // namespace imagelib
