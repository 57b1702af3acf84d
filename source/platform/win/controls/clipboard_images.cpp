/*
 * Converts picture files to packed DIBs and packed DIBs to picture files, all in memory and
 * without shared state. On the way in, PictureFileToDIB looks at the first bytes and passes the
 * file to the PNG or BMP reader. On the way out, both writers first let ReadPlain check the block;
 * the PNG writer then unpacks it row by row through RowRgb, while the BMP writer only puts a file
 * header in front. The caller's picture string is assigned only once a conversion has succeeded.
 */
#include "platform/win/controls/clipboard_images.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/imagelib/imagelib.h"

namespace win::clipboard_images {

namespace {

constexpr uint32_t kInfoHeader = 40, kFileHeader = 14;
constexpr uint32_t kRgb = 0, kBitfields = 3;

// Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes. The product is taken in 64 bits so that it cannot overflow.
uint32_t RowBytes(uint32_t bpp, uint32_t width) { return uint32_t((uint64_t(bpp) * width + 31) / 32 * 4); }

// The plain form's parts, checked against the block.
struct Plain {
    int32_t width = 0, height = 0;  // height as stored: negative is top-down
    uint32_t bpp = 0;
    // This and bits point into the string given to ReadPlain, which must outlive them unchanged.
    const uint8_t* table = nullptr;
    uint32_t colours = 0;
    const uint8_t* bits = nullptr;
    uint32_t rowBytes = 0;
};

// Fills the parts as it goes, so they may be used only when it answers true. Fields are read by
// byte offset in the 40-byte header: planes at 12, depth at 14, compression at 16, colours used at
// 32.
bool ReadPlain(const std::string& dib, Plain* p) {
    const auto* d = reinterpret_cast<const uint8_t*>(dib.data());
    if (dib.size() < kInfoHeader || GetLE32(d) != kInfoHeader || GetLE16(d + 12) != 1 || GetLE32(d + 16) != kRgb)
        return false;
    p->width = int32_t(GetLE32(d + 4));
    p->height = int32_t(GetLE32(d + 8));
    p->bpp = GetLE16(d + 14);
    const int64_t rows = p->height < 0 ? -int64_t(p->height) : p->height;
    if (p->width <= 0 || rows == 0 || !SizeAllowed(p->width, rows)) return false;
    if (p->bpp != 1 && p->bpp != 4 && p->bpp != 8 && p->bpp != 16 && p->bpp != 24 && p->bpp != 32) return false;
    // A zero count in the header means a full table: 2, 16 or 256 colours for 1, 4 or 8 bits, and
    // none above that.
    const uint32_t full = p->bpp <= 8 ? 1u << p->bpp : 0;
    const uint32_t used = GetLE32(d + 32);
    if (used > 256) return false;
    p->colours = used ? used : full;
    p->table = d + kInfoHeader;
    p->rowBytes = RowBytes(p->bpp, uint32_t(p->width));
    // A table is skipped at any depth if the header counts one. For 10 x 10 pixels of 8 bits with
    // a full table, the rows start at 40 + 1024 = 1064 and take 12 * 10 bytes, so the block needs
    // at least 1184.
    const uint64_t at = kInfoHeader + uint64_t(p->colours) * 4;
    if (at + uint64_t(p->rowBytes) * uint64_t(rows) > dib.size()) return false;
    p->bits = d + at;
    return true;
}

// Row y from the top as R, G, B triples.
void RowRgb(const Plain& p, int y, uint8_t* out) {
    const int rows = p.height < 0 ? -p.height : p.height;
    // Bottom-up pictures store the last row first: of 10 rows, row 0 from the top is stored row 9.
    const uint8_t* row = p.bits + size_t(p.height < 0 ? y : rows - 1 - y) * p.rowBytes;
    for (int x = 0; x < p.width; ++x, out += 3) {
        uint32_t index = 0;
        switch (p.bpp) {
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 5.
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        // Even pixels are in the high half of the byte, odd ones in the low half.
        case 4: index = (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15; break;
        case 8: index = row[x]; break;
        case 16: {
            // Five bits per colour, red highest, are stretched to the full range: 31 becomes 255
            // and 16 becomes 131.
            const uint16_t v = GetLE16(row + 2 * x);
            out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
            out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
            out[2] = uint8_t((v & 31) * 255 / 31);
            // Goes on to the next pixel, past the table lookup below; the loop header still
            // advances out.
            continue;
        }
        // 24 and 32 bits store blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        default: {
            const uint8_t* px = row + size_t(x) * (p.bpp / 8);
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
            continue;
        }
        }
        // An index beyond a shortened table gives black instead of a read outside it: with 16
        // colours, pixel value 200 is black.
        if (index < p.colours) {
            const uint8_t* q = p.table + 4 * index;
            out[0] = q[2];
            out[1] = q[1];
            out[2] = q[0];
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

}  // namespace

// The signs are checked first, since the casts below would turn a negative side into a huge one.
bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= imagelib::kMaxSide && height <= imagelib::kMaxSide &&
           uint64_t(width) * uint64_t(height) <= imagelib::kMaxPixels;
}

bool PngToDIB(const uint8_t* data, size_t size, std::string* dib) {
    if (!data || !dib) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (!SizeAllowed(image.width, image.height)) {
        // The reader opened by the successful begin call has to be released when the picture is
        // given up here.
        png_image_free(&image);
        return false;
    }
    // Matches the DIB's byte order, so libpng can decode straight into the rows.
    image.format = PNG_FORMAT_BGR;
    const uint32_t row = RowBytes(24, image.width);
    std::string out(kInfoHeader + size_t(row) * image.height, '\0');
    auto* d = reinterpret_cast<uint8_t*>(out.data());
    // Fields not written here stay zero from the fill above, which means no compression and no
    // colour table.
    PutLE32(d, kInfoHeader);
    PutLE32(d + 4, image.width);
    PutLE32(d + 8, image.height);
    PutLE16(d + 12, 1);
    PutLE16(d + 14, 24);
    PutLE32(d + 20, row * image.height);
    // The output format has no alpha channel, so libpng needs a background to blend transparent
    // pixels with.
    const png_color white{255, 255, 255};
    // A negative stride puts the bottom row first, as the DIB keeps them.
    if (!png_image_finish_read(&image, &white, d + kInfoHeader, -png_int_32(row), nullptr)) {
        png_image_free(&image);
        return false;
    }
    *dib = std::move(out);
    return true;
}

bool BmpToDIB(const uint8_t* data, size_t size, std::string* dib) {
    if (!data || !dib || size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t bitsAt = GetLE32(data + 10);
    const uint8_t* h = data + kFileHeader;
    const uint32_t headerSize = GetLE32(h);
    uint64_t table = 0;
    // The old 12-byte header has its depth at offset 10 and 3-byte table entries: 8 bits give 3 <<
    // 8 = 768 bytes.
    if (headerSize == 12) {
        const uint32_t bpp = GetLE16(h + 10);
        table = bpp <= 8 ? uint64_t(3) << bpp : 0;
    } else {
        // At least 40 header bytes must be present before the fields up to offset 32 are read.
        if (headerSize < kInfoHeader || headerSize > size - kFileHeader) return false;
        const uint32_t bpp = GetLE16(h + 14), used = GetLE32(h + 32);
        if (used > 256) return false;
        table = 4 * uint64_t(used ? used : bpp <= 8 ? 1u << (bpp & 15) : 0);
        // With a 40-byte header the three 4-byte colour masks follow it; longer headers hold them
        // inside.
        if (headerSize == kInfoHeader && GetLE32(h + 16) == kBitfields) table += 12;
    }
    const uint64_t head = uint64_t(headerSize) + table;
    if (kFileHeader + head > size || bitsAt < kFileHeader + head || bitsAt >= size) return false;
    // A packed DIB has its rows directly after the table, so a gap in the file is dropped. With a
    // 40-byte header and 256 colours the rows can start at 14 + 1064 = 1078; if the file says
    // 1100, the 22 bytes between are left out.
    std::string out(reinterpret_cast<const char*>(h), size_t(head));
    out.append(reinterpret_cast<const char*>(data) + bitsAt, size - bitsAt);
    *dib = std::move(out);
    return true;
}

// The content decides, not a file name. The reason is prepared before the outcome counts, but why
// is written only on failure.
bool PictureFileToDIB(const std::string& file, std::string* dib, std::string* why) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* d = reinterpret_cast<const uint8_t*>(file.data());
    std::string reason;
    bool ok = false;
    if (file.size() >= 8 && std::memcmp(d, kPngSignature, 8) == 0) {
        ok = PngToDIB(d, file.size(), dib);
        reason = "is not a PNG picture that can be read";
    } else if (file.size() >= 2 && d[0] == 'B' && d[1] == 'M') {
        ok = BmpToDIB(d, file.size(), dib);
        reason = "is not a BMP picture that can be read";
    } else {
        reason = "is neither a PNG nor a BMP picture";
    }
    if (!ok && why) *why = reason;
    return ok;
}

bool DIBToPng(const std::string& dib, std::string* png) {
    Plain p;
    if (!png || !ReadPlain(dib, &p)) return false;
    const int rows = p.height < 0 ? -p.height : p.height;
    std::vector<uint8_t> rgb(size_t(p.width) * size_t(rows) * 3);
    for (int y = 0; y < rows; ++y) RowRgb(p, y, &rgb[size_t(y) * size_t(p.width) * 3]);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(rows);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size needed; the second one writes the file.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return false;
    std::string out(size, '\0');
    const int ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return false;
    // The second call sets size to the bytes really written.
    out.resize(size);
    *png = std::move(out);
    return true;
}

bool DIBToBmp(const std::string& dib, std::string* bmp) {
    Plain p;
    if (!bmp || !ReadPlain(dib, &p)) return false;
    const uint64_t total = kFileHeader + uint64_t(dib.size());
    // The file size field has 32 bits.
    if (total > 0xFFFFFFFFu) return false;
    std::string out(kFileHeader, '\0');
    auto* h = reinterpret_cast<uint8_t*>(out.data());
    h[0] = 'B';
    h[1] = 'M';
    PutLE32(h + 2, uint32_t(total));
    // Where the rows start, counted from the file's beginning: 14 + 40 = 54 for 24 bits without a
    // table.
    PutLE32(h + 10, uint32_t(kFileHeader + (p.bits - reinterpret_cast<const uint8_t*>(dib.data()))));
    out += dib;
    *bmp = std::move(out);
    return true;
}

}  // namespace win::clipboard_images
