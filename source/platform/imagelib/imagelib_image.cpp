// Image descriptors, their buffers, DIBs in and out, palettes and colour
// matching.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "imagelib_internal.h"
#include "platform/win/system/memory.h"

namespace imagelib {

// The sides are bounded before they are multiplied, and in 64 bits, so the product cannot
// overflow. 32768 by 4096 is exactly the 2^27 pixels allowed; one more row is refused.
bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           uint64_t(width) * uint64_t(height) <= kMaxPixels;
}

// The stride must be the one that the depth and width give, because other code copies whole rows
// or blocks on that assumption. The palette is not checked here.
bool ValidImage(const ImageDes* image) {
    return image && image->pixels && image->width > 0 && image->height > 0 &&
           image->rowBytes == win::DIBRowBytes(image->bitsPerPixel, image->width);
}

// Writes width * 3 bytes, red first, whatever the depth. y counts rows as stored, so 0 is the
// bottom of the picture.
void ReadRowRGB(const ImageDes& im, int y, uint8_t* rgb) {
    const uint8_t* row = im.pixels + im.rowBytes * size_t(y);
    for (int x = 0; x < im.width; ++x, rgb += 3) {
        switch (im.bitsPerPixel) {
        case 1:
        case 4:
        case 8: {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x =
            // 1 shift 0; at 1 bit, x = 10 is in byte 1 with shift 5.
            int shift = 8 - im.bitsPerPixel - (x * im.bitsPerPixel) % 8;
            int bit = x * im.bitsPerPixel;
            unsigned v = (row[bit / 8] >> shift) & ((1u << im.bitsPerPixel) - 1);
            // An index beyond the colour table reads as black instead of running past the table.
            win::RGBQUAD q = im.palette && int(v) < im.colors ? im.palette[v] : win::RGBQUAD{};
            rgb[0] = q.rgbRed;
            rgb[1] = q.rgbGreen;
            rgb[2] = q.rgbBlue;
            break;
        }
        case 16: {
            unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            // Fills the low three bits with the top ones, so that the 5-bit range reaches both
            // ends: 0 stays 0, 16 becomes 132 and 31 becomes 255.
            auto expand = [](unsigned n) { return uint8_t((n << 3) | (n >> 2)); };
            rgb[0] = expand((v >> 10) & 31);
            rgb[1] = expand((v >> 5) & 31);
            rgb[2] = expand(v & 31);
            break;
        }
        default: {
            // 24- and 32-bit pixels store blue first; the fourth byte of a 32-bit one is skipped.
            const uint8_t* p = row + size_t(x) * (im.bitsPerPixel / 8);
            rgb[0] = p[2];
            rgb[1] = p[1];
            rgb[2] = p[0];
        }
        }
    }
}

namespace {

// Without clear the pixels hold no defined value until the caller writes them. A failure leaves
// the descriptor untouched; success overwrites it without freeing a buffer it had, so the caller
// must free that first.
int AllocImage(ImageDes* image, int width, int height, int bitsPerPixel, bool clear) {
    if (!image) return IMG_BADARG;
    if (!SizeAllowed(width, height)) return IMG_BADARG;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return IMG_BADARG;
    auto* buf = new (std::nothrow) ImageBuffer;
    if (!buf) return IMG_NOMEM;
    size_t row = win::DIBRowBytes(bitsPerPixel, width);
    buf->pixels.reset(clear ? new (std::nothrow) uint8_t[row * size_t(height)]()
                            : new (std::nothrow) uint8_t[row * size_t(height)]);
    if (!buf->pixels) {
        delete buf;
        return IMG_NOMEM;
    }
    win::BITMAPINFOHEADER& h = buf->header;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = win::WORD(bitsPerPixel);
    h.biSizeImage = win::DWORD(row * size_t(height));
    *image = ImageDes();
    image->buffer = buf;
    image->header = &buf->header;
    image->pixels = buf->pixels.get();
    // The colour table lies in the buffer like the pixels, so copies of the descriptor share both.
    image->palette = buf->palette;
    image->colors = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    image->width = width;
    image->height = height;
    image->bitsPerPixel = bitsPerPixel;
    image->rowBytes = row;
    return IMG_OK;
}

}  // namespace

int allocimage(ImageDes* image, int width, int height, int bitsPerPixel) {
    return AllocImage(image, width, height, bitsPerPixel, true);
}

int AllocImageUncleared(ImageDes* image, int width, int height, int bitsPerPixel) {
    return AllocImage(image, width, height, bitsPerPixel, false);
}

// A descriptor over a caller's DIB has a null buffer, and deleting null does nothing. Buffers are
// not counted: after this call, other descriptors made by copyimgdes point to freed memory and
// must be neither used nor freed.
int freeimage(ImageDes* image) {
    if (!image) return IMG_BADARG;
    delete image->buffer;
    *image = ImageDes();
    return IMG_OK;
}

int copyimgdes(const ImageDes* source, ImageDes* dest) {
    if (!source || !dest) return IMG_BADARG;
    *dest = *source;
    return IMG_OK;
}

// The descriptor points into dib, which must outlive it. The const is cast away, so writing
// through the image changes the caller's bytes.
int setupimgdes(const uint8_t* dib, size_t size, ImageDes* image) {
    if (!dib || !image) return IMG_BADARG;
    win::BITMAPINFO info;
    size_t head = win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &info);
    if (!head) return IMG_BADFILE;
    const win::BITMAPINFOHEADER& h = info.bmiHeader;
    // In place only for bottom-up rows after a 40-byte header's table.
    if (h.biHeight < 0 || (dib[0] | (dib[1] << 8)) != 40) return IMG_UNSUPPORTED;
    size_t row = win::DIBRowBytes(h.biBitCount, h.biWidth);
    if (!SizeAllowed(h.biWidth, h.biHeight) || row * size_t(h.biHeight) > size - head) return IMG_BADFILE;
    *image = ImageDes();
    uint8_t* base = const_cast<uint8_t*>(dib);
    image->pixels = base + head;
    // The colour table is used where it stands, right behind the 40-byte header.
    image->palette = h.biBitCount <= 8 ? reinterpret_cast<win::RGBQUAD*>(base + 40) : nullptr;
    image->colors = int(win::DIBColorCount(h));
    image->width = h.biWidth;
    image->height = h.biHeight;
    image->bitsPerPixel = h.biBitCount;
    image->rowBytes = row;
    return IMG_OK;
}

int dibtoimage(const uint8_t* dib, size_t size, ImageDes* image) {
    if (!dib || !image) return IMG_BADARG;
    win::BITMAPINFO info;
    size_t head = win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &info);
    if (!head) return IMG_BADFILE;
    const win::BITMAPINFOHEADER& h = info.bmiHeader;
    // A negative height marks a DIB whose rows run from the top down.
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    size_t row = win::DIBRowBytes(h.biBitCount, h.biWidth);
    if (!SizeAllowed(h.biWidth, height) || row * size_t(height) > size - head) return IMG_BADFILE;
    // Built apart and handed over at the end, so that a failure leaves the caller's descriptor as
    // it was.
    ImageDes out;
    int r = allocimage(&out, h.biWidth, height, h.biBitCount);
    if (r) return r;
    const uint8_t* bits = dib + head;
    for (int y = 0; y < height; ++y) {
        // Rows end bottom-up whatever order the DIB had.
        int from = h.biHeight < 0 ? height - 1 - y : y;
        // Both sides have the same stride, so a row is copied with its padding. For a top-down DIB
        // of 3 rows, y = 0 takes row 2.
        std::memcpy(out.pixels + row * size_t(y), bits + row * size_t(from), row);
    }
    if (h.biBitCount <= 8) {
        // allocimage has set the full count for the depth; the DIB may have fewer colours.
        out.colors = int(win::DIBColorCount(h));
        for (int i = 0; i < out.colors; ++i) out.palette[i] = info.bmiColors[i];
    }
    *image = out;
    return IMG_OK;
}

int imagetodib(const ImageDes* image, win::HGLOBAL* out) {
    if (!ValidImage(image) || !out) return IMG_BADARG;
    win::BITMAPINFO info;
    win::BITMAPINFOHEADER& h = info.bmiHeader;
    h.biWidth = image->width;
    h.biHeight = image->height;
    h.biBitCount = win::WORD(image->bitsPerPixel);
    h.biSizeImage = win::DWORD(image->rowBytes * size_t(image->height));
    if (image->bitsPerPixel <= 8) {
        int full = 1 << image->bitsPerPixel;
        // A count that is missing or too large stands for the full table. A full table is recorded
        // as 0 in biClrUsed, as DIBs do: a 4-bit image with 10 colours stores 10, one with 16
        // stores 0.
        int n = image->colors > 0 && image->colors < full ? image->colors : full;
        h.biClrUsed = n < full ? win::DWORD(n) : 0;
        for (int i = 0; i < n && image->palette; ++i) info.bmiColors[i] = image->palette[i];
    }
    size_t head = win::BitmapInfoBytes(info, win::DIB_RGB_COLORS);
    size_t total = head + size_t(h.biSizeImage);
    win::HGLOBAL mem = win::GlobalAlloc(win::GHND, total);
    if (!mem) return IMG_NOMEM;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(mem));
    win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, p, total);
    // One copy is enough, as the image's rows are already bottom-up and ValidImage has confirmed
    // their stride.
    std::memcpy(p + head, image->pixels, h.biSizeImage);
    win::GlobalUnlock(mem);
    *out = mem;
    return IMG_OK;
}

int victowinpal(const ImageDes* image, win::HPALETTE* out) {
    if (!image || !out || !image->palette || image->colors <= 0) return IMG_BADARG;
    win::LOGPALETTE lp;
    lp.palNumEntries = win::WORD(std::min(image->colors, 256));
    for (int i = 0; i < lp.palNumEntries; ++i) {
        const win::RGBQUAD& q = image->palette[i];
        // RGBQUAD keeps blue first and PALETTEENTRY red first, so the channels are moved by name.
        lp.palPalEntry[i] = win::PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    win::HPALETTE pal = win::CreatePalette(&lp);
    if (!pal) return IMG_NOMEM;
    *out = pal;
    return IMG_OK;
}

// Overwrites the colour table of an existing image and leaves its pixels alone. Entries the
// palette lacks turn black, and colors becomes the number it really had.
int wintovicpal(win::HPALETTE palette, ImageDes* image) {
    if (!image || !image->palette || image->bitsPerPixel > 8) return IMG_BADARG;
    win::PALETTEENTRY entries[256];
    int full = 1 << image->bitsPerPixel;
    win::UINT n = win::GetPaletteEntries(palette, 0, win::UINT(full), entries);
    if (n == 0) return IMG_BADARG;
    for (int i = 0; i < full; ++i) {
        win::PALETTEENTRY e = i < int(n) ? entries[i] : win::PALETTEENTRY{};
        image->palette[i] = win::RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    image->colors = int(n);
    return IMG_OK;
}

namespace {

// Finds the palette entry closest to a colour, remembering answers because pictures repeat their
// colours. It copies the palette when made, so later changes to the image's table are not seen.
class Nearest {
public:
    explicit Nearest(const ImageDes& dest) {
        int n = dest.colors > 0 ? dest.colors : 1 << dest.bitsPerPixel;
        for (int i = 0; i < n; ++i) table_.push_back(dest.palette[i]);
    }
    // The channels must lie in 0 to 255, since the key gives each one 8 bits.
    uint8_t Find(int r, int g, int b) {
        uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        // The starting distance exceeds the largest possible, 3 * 255 * 255 = 195075, so some
        // entry is always chosen. On a tie the lower index stays.
        int best = 0, bestDist = 1 << 30;
        for (size_t i = 0; i < table_.size(); ++i) {
            int dr = r - table_[i].rgbRed, dg = g - table_[i].rgbGreen, db = b - table_[i].rgbBlue;
            int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = int(i);
                if (d == 0) break;
            }
        }
        cache_[key] = uint8_t(best);
        return uint8_t(best);
    }
    const win::RGBQUAD& Color(int i) const { return table_[size_t(i)]; }

private:
    std::vector<win::RGBQUAD> table_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

// Changes just the bits of pixel x and keeps its neighbours in the same byte: at 4 bits, putting 5
// at x = 1 turns 0xA3 into 0xA5.
void PutIndex(ImageDes& im, int x, int y, unsigned v) {
    uint8_t* row = im.pixels + im.rowBytes * size_t(y);
    int bpp = im.bitsPerPixel;
    int bit = x * bpp, shift = 8 - bpp - bit % 8;
    uint8_t mask = uint8_t(((1u << bpp) - 1) << shift);
    row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((v << shift) & mask));
}

}  // namespace

// Writes the destination's pixels only; its palette is the given one to match. Both images must
// exist already and be of the same size.
int matchcolorimageex(const ImageDes* source, ImageDes* dest, int mode) {
    if (!ValidImage(source) || !ValidImage(dest) || dest->bitsPerPixel > 8 || !dest->palette ||
        source->width != dest->width || source->height != dest->height || mode < 0 || mode > 3)
        return IMG_BADARG;
    Nearest nearest(*dest);
    int w = source->width;
    std::vector<uint8_t> rgb(size_t(w) * 3);
    // Error carried to this row and the next, per channel.
    std::vector<int> err(size_t(w + 2) * 3, 0), next(size_t(w + 2) * 3, 0);
    bool diffuse = mode == 1;
    // Rows from the top of the picture down, so that the error runs as the
    // eye reads.
    for (int y = source->height - 1; y >= 0; --y) {
        ReadRowRGB(*source, y, rgb.data());
        std::fill(next.begin(), next.end(), 0);
        // Pixel x has its error in slot x + 1. The spare slot at either end takes what falls
        // outside the row, so the edges need no test.
        for (int x = 0; x < w; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k) {
                int v = rgb[size_t(x) * 3 + k];
                // Errors are summed in sixteenths and divided when used, which loses less than
                // rounding each share.
                if (diffuse) v += err[size_t(x + 1) * 3 + k] / 16;
                // Keeps the channels in the range that Find needs.
                c[k] = std::clamp(v, 0, 255);
            }
            uint8_t i = nearest.Find(c[0], c[1], c[2]);
            PutIndex(*dest, x, y, i);
            if (!diffuse) continue;
            const win::RGBQUAD& q = nearest.Color(i);
            int e[3] = {c[0] - q.rgbRed, c[1] - q.rgbGreen, c[2] - q.rgbBlue};
            // The shares are 7 to the right, 3 below left, 5 below and 1 below right, 16 in all
            // (Floyd-Steinberg). For a value of 100 matched by 90 the error is 10, and the right
            // neighbour gets 70, which adds 70 / 16 = 4 there.
            for (int k = 0; k < 3; ++k) {
                err[size_t(x + 2) * 3 + k] += e[k] * 7;
                next[size_t(x) * 3 + k] += e[k] * 3;
                next[size_t(x + 1) * 3 + k] += e[k] * 5;
                next[size_t(x + 2) * 3 + k] += e[k];
            }
        }
        // The errors gathered for the next row become the current ones; the used array is cleared
        // at the start of that row.
        std::swap(err, next);
    }
    return IMG_OK;
}

int matchcolorimage(const ImageDes* source, ImageDes* dest) { return matchcolorimageex(source, dest, 0); }

}  // namespace imagelib
