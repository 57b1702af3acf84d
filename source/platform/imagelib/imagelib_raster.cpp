// The simple raster formats, read and written by our own code: BMP, PCX,
// TGA and BIF. Every length in a file is checked against the file before
// it is used; images are made at 8 bits with a colour table or at 24 bits.
#include <algorithm>
#include <cstring>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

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

// ---- BMP: Windows bitmaps with a 40-byte (or larger) header, uncompressed,
// 1, 4, 8, 24 or 32 bits, bottom-up or top-down.

namespace {

struct BmpHead {
    uint32_t offset, headerSize;
    int32_t width, height;
    int bits;
    uint32_t compression, colours;
    bool topDown;
};

int ParseBmp(const uint8_t* b, size_t size, BmpHead* h) {
    if (size < 54 || b[0] != 'B' || b[1] != 'M') return IMG_BADFILE;
    h->offset = LE32(b + 10);
    h->headerSize = LE32(b + 14);
    if (h->headerSize < 40 || h->headerSize > size - 14) return IMG_BADFILE;
    h->width = int32_t(LE32(b + 18));
    int32_t height = int32_t(LE32(b + 22));
    h->topDown = height < 0;
    h->height = height < 0 ? (height == INT32_MIN ? 0 : -height) : height;
    h->bits = LE16(b + 28);
    h->compression = LE32(b + 30);
    h->colours = LE32(b + 46);
    if (!SizeAllowed(h->width, h->height)) return IMG_BADFILE;
    if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 24 && h->bits != 32) return IMG_UNSUPPORTED;
    if (h->compression != 0) return IMG_UNSUPPORTED;
    if (h->bits <= 8 && (h->colours == 0 || h->colours > (1u << h->bits))) h->colours = 1u << h->bits;
    if (h->bits > 8) h->colours = 0;
    const uint64_t rowBytes = (uint64_t(h->width) * h->bits + 31) / 32 * 4;
    if (h->offset > size || rowBytes * uint64_t(h->height) > size - h->offset) return IMG_BADFILE;
    if (uint64_t(14) + h->headerSize + 4ull * h->colours > size) return IMG_BADFILE;
    return IMG_OK;
}

}  // namespace

int BmpInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (!b || !info) return IMG_BADARG;
    BmpHead h;
    if (int r = ParseBmp(b, size, &h)) return r;
    info->width = h.width;
    info->height = h.height;
    info->bitsPerPixel = h.bits <= 8 ? 8 : 24;
    info->colors = h.bits <= 8 ? int(h.colours) : 0;
    return IMG_OK;
}

int BmpLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    BmpHead h;
    if (int r = ParseBmp(b, size, &h)) return r;
    ImageDes out;
    if (int r = allocimage(&out, h.width, h.height, h.bits <= 8 ? 8 : 24)) return r;
    if (h.bits <= 8) {
        const uint8_t* table = b + 14 + h.headerSize;
        for (uint32_t i = 0; i < h.colours; ++i)
            out.palette[i] = win::RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
        out.colors = 256;
    }
    const size_t fileRow = (size_t(h.width) * size_t(h.bits) + 31) / 32 * 4;
    for (int y = 0; y < h.height; ++y) {
        const uint8_t* s = b + h.offset + fileRow * size_t(h.topDown ? h.height - 1 - y : y);
        uint8_t* d = Row(out, y);
        for (int x = 0; x < h.width; ++x) {
            switch (h.bits) {
            case 1: d[x] = (s[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: d[x] = (s[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
            case 8: d[x] = s[x]; break;
            case 24: std::memcpy(d + 3 * x, s + 3 * x, 3); break;
            default: std::memcpy(d + 3 * x, s + 4 * x, 3); break;
            }
        }
    }
    *image = out;
    return IMG_OK;
}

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

// ---- PCX: version 5, 8 bits in one plane with the 256-colour table at the
// end, or 24 bits in three planes; run-length encoded rows.

namespace {

struct PcxHead {
    int width, height, planes, bytesPerLine;
};

int ParsePcx(const uint8_t* b, size_t size, PcxHead* h) {
    if (size < 128 || b[0] != 0x0A) return IMG_BADFILE;
    if (b[2] != 1 || b[3] != 8) return IMG_UNSUPPORTED;
    h->width = int(LE16(b + 8)) - int(LE16(b + 4)) + 1;
    h->height = int(LE16(b + 10)) - int(LE16(b + 6)) + 1;
    h->planes = b[65];
    h->bytesPerLine = LE16(b + 66);
    if (!SizeAllowed(h->width, h->height) || h->bytesPerLine < h->width) return IMG_BADFILE;
    if (h->planes != 1 && h->planes != 3) return IMG_UNSUPPORTED;
    if (h->planes == 1 && (size < 128 + 769 || b[size - 769] != 0x0C)) return IMG_BADFILE;
    return IMG_OK;
}

}  // namespace

int PcxInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (!b || !info) return IMG_BADARG;
    PcxHead h;
    if (int r = ParsePcx(b, size, &h)) return r;
    info->width = h.width;
    info->height = h.height;
    info->bitsPerPixel = h.planes == 1 ? 8 : 24;
    info->colors = h.planes == 1 ? 256 : 0;
    return IMG_OK;
}

int PcxLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    PcxHead h;
    if (int r = ParsePcx(b, size, &h)) return r;
    ImageDes out;
    if (int r = allocimage(&out, h.width, h.height, h.planes == 1 ? 8 : 24)) return r;
    const size_t end = h.planes == 1 ? size - 769 : size;
    if (h.planes == 1) {
        const uint8_t* t = b + size - 768;
        for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{t[3 * i + 2], t[3 * i + 1], t[3 * i], 0};
        out.colors = 256;
    }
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
        if (h.planes == 1) {
            std::memcpy(d, line.data(), size_t(h.width));
        } else {
            for (int x = 0; x < h.width; ++x) {
                d[3 * x + 2] = line[size_t(x)];
                d[3 * x + 1] = line[size_t(h.bytesPerLine + x)];
                d[3 * x] = line[size_t(2 * h.bytesPerLine + x)];
            }
        }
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

// ---- TGA: types 1 (colour-mapped, 8 bits, 24- or 32-bit map), 2 (true
// colour 24 or 32 bits), 3 (grey) and their run-length forms 9, 10, 11.

namespace {

struct TgaHead {
    int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, bits;
    bool topDown;
};

int ParseTga(const uint8_t* b, size_t size, TgaHead* h) {
    if (size < 18) return IMG_BADFILE;
    h->idLength = b[0];
    h->mapType = b[1];
    h->type = b[2];
    h->mapFirst = LE16(b + 3);
    h->mapLength = LE16(b + 5);
    h->mapBits = b[7];
    h->width = LE16(b + 12);
    h->height = LE16(b + 14);
    h->bits = b[16];
    h->topDown = (b[17] & 0x20) != 0;
    const int base = h->type & 7;
    if ((h->type & ~8) < 1 || (h->type & ~8) > 3) return IMG_UNSUPPORTED;
    if (!SizeAllowed(h->width, h->height)) return IMG_BADFILE;
    if (base == 1 && (h->bits != 8 || h->mapType != 1 || (h->mapBits != 24 && h->mapBits != 32)))
        return IMG_UNSUPPORTED;
    if (base == 2 && h->bits != 24 && h->bits != 32) return IMG_UNSUPPORTED;
    if (base == 3 && h->bits != 8) return IMG_UNSUPPORTED;
    const uint64_t map = h->mapType == 1 ? uint64_t(h->mapLength) * ((h->mapBits + 7) / 8) : 0;
    if (18 + uint64_t(h->idLength) + map > size) return IMG_BADFILE;
    return IMG_OK;
}

}  // namespace

int TgaInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (!b || !info) return IMG_BADARG;
    TgaHead h;
    if (int r = ParseTga(b, size, &h)) return r;
    info->width = h.width;
    info->height = h.height;
    info->bitsPerPixel = (h.type & 7) == 2 ? 24 : 8;
    info->colors = (h.type & 7) == 2 ? 0 : 256;
    return IMG_OK;
}

int TgaLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (!b || !image) return IMG_BADARG;
    TgaHead h;
    if (int r = ParseTga(b, size, &h)) return r;
    const int base = h.type & 7;
    ImageDes out;
    if (int r = allocimage(&out, h.width, h.height, base == 2 ? 24 : 8)) return r;
    size_t at = 18 + size_t(h.idLength);
    if (base == 3) {
        for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    } else if (base == 1) {
        const int entry = h.mapBits / 8;
        for (int i = 0; i < h.mapLength; ++i) {
            const uint8_t* e = b + at + size_t(i) * size_t(entry);
            int index = h.mapFirst + i;
            if (index < 256) out.palette[index] = win::RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    if (h.mapType == 1) at += size_t(h.mapLength) * size_t((h.mapBits + 7) / 8);
    out.colors = base == 2 ? 0 : 256;
    const size_t pixel = size_t(h.bits / 8), count = size_t(h.width) * size_t(h.height);
    std::vector<uint8_t> data(count * pixel);
    if (h.type & 8) {
        size_t n = 0;
        while (n < count && at < size) {
            const uint8_t c = b[at++];
            const size_t run = std::min(size_t(c & 0x7F) + 1, count - n);
            const size_t bytes = (c & 0x80) ? pixel : run * pixel;
            if (bytes > size - at) break;
            if (c & 0x80)
                for (size_t k = 0; k < run; ++k) std::memcpy(&data[(n + k) * pixel], b + at, pixel);
            else
                std::memcpy(&data[n * pixel], b + at, bytes);
            at += bytes;
            n += run;
        }
        if (n < count) {
            freeimage(&out);
            return IMG_BADFILE;
        }
    } else {
        if (data.size() > size - at) {
            freeimage(&out);
            return IMG_BADFILE;
        }
        std::memcpy(data.data(), b + at, data.size());
    }
    for (int y = 0; y < h.height; ++y) {
        const uint8_t* s = &data[size_t(h.topDown ? h.height - 1 - y : y) * size_t(h.width) * pixel];
        uint8_t* d = Row(out, y);
        for (int x = 0; x < h.width; ++x)
            if (base == 2)
                std::memcpy(d + 3 * x, s + size_t(x) * pixel, 3);
            else
                d[x] = s[x];
    }
    *image = out;
    return IMG_OK;
}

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
