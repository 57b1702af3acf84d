/*
 * Turns GIF files into global packed 8-bit DIBs, or counts their images without decoding them. A
 * file is read whole; WalkGif steps through its blocks and hands a callback the position after
 * each image introducer, which the callback must move past the image's data. ParseGifBytes uses
 * ReadGifImage there: it picks a colour table, has GifLZWDecode fill top-down rows, and copies
 * them bottom-up behind a DIB header. CountGifImages uses a callback that only skips.
 */
#include "display/gif_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/dib.h"
#include "host/file_kinds.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"

namespace {

// A file named by a stack is read whole, up to a bound.
constexpr long kMaxGifBytes = 64L << 20;
constexpr int kMaxSide = 16384;
// The side limit alone would allow 2^28 pixels; with this one, an image 16384 wide can be at most
// 4096 high.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
constexpr int kTypeGif = 3;

// An empty file succeeds with an empty vector, so callers check the size before they index.
bool ReadWhole(const char* hostPath, std::vector<uint8_t>* out) {
    FILE* f = hostPath ? std::fopen(hostPath, "rb") : nullptr;
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && size <= kMaxGifBytes;
    if (ok) {
        out->resize(size_t(size));
        std::rewind(f);
        ok = size == 0 || std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A colour table of n three-byte entries into blue, green, red, 0 quads.
bool ReadTable(const std::vector<uint8_t>& b, size_t* at, int n, uint8_t* quads) {
    // *at must not be past the end, or the unsigned difference wraps.
    if (size_t(n) * 3 > b.size() - *at) return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = &b[*at + size_t(i) * 3];
        quads[4 * i] = e[2];
        quads[4 * i + 1] = e[1];
        quads[4 * i + 2] = e[0];
        quads[4 * i + 3] = 0;
    }
    *at += size_t(n) * 3;
    return true;
}

// Data sub-blocks up to the zero length; false when the file ends first.
bool SkipSubBlocks(const std::vector<uint8_t>& b, size_t* at) {
    while (*at < b.size()) {
        uint8_t n = b[(*at)++];
        if (n == 0) return true;
        // A block ending exactly at the file's end passes here, but the loop then fails for want
        // of the zero length.
        if (n > b.size() - *at) return false;
        *at += n;
    }
    return false;
}

// The sub-blocks' bytes, read least significant bit first.
class CodeReader {
public:
    CodeReader(const uint8_t* bytes, size_t size, size_t* at) : b_(bytes), size_(size), at_(at) {}
    // -1 when the data ends (a zero-length block or the file's end).
    int Next(int width) {
        // New bytes go in above the bits still held. With codes of at most 12 bits, a byte is
        // added only while 11 or fewer are held, so at most 19 of the buffer's 32 bits are in use.
        while (bits_ < width) {
            if (left_ == 0) {
                if (*at_ >= size_) return -1;
                left_ = b_[(*at_)++];
                // The whole block is checked against the bytes left here, so its data bytes need
                // no check of their own.
                if (left_ == 0 || left_ > size_ - *at_) return -1;
            }
            buffer_ |= uint32_t(b_[(*at_)++]) << bits_;
            bits_ += 8;
            --left_;
        }
        int code = int(buffer_ & ((1u << width) - 1));
        buffer_ >>= width;
        bits_ -= width;
        return code;
    }
    // After the end code: the rest of the sub-blocks.
    void Finish() {
        *at_ += std::min<size_t>(left_, size_ - *at_);
        left_ = 0;
        while (*at_ < size_) {
            uint8_t n = b_[(*at_)++];
            if (n == 0 || n > size_ - *at_) return;
            *at_ += n;
        }
    }

private:
    const uint8_t* b_;
    size_t size_;
    size_t* at_;
    uint32_t buffer_ = 0;
    int bits_ = 0;
    size_t left_ = 0;
};

// The rows of each pass of an interlaced image: start and step.
constexpr int kPassStart[4] = {0, 4, 2, 1}, kPassStep[4] = {8, 8, 4, 2};

// One image: its descriptor at *at, after the 0x2C.
win::HGLOBAL ReadGifImage(const std::vector<uint8_t>& b, size_t* at, const uint8_t* globalTable, bool haveGlobal) {
    // Bytes 0 to 3, the image's place on the canvas, are not used: each image is decoded at its
    // own size.
    if (b.size() - *at < 9) return 0;
    const int width = LE16(&b[*at + 4]), height = LE16(&b[*at + 6]);
    const uint8_t packed = b[*at + 8];
    *at += 9;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > kMaxPixels)
        return 0;
    uint8_t table[1024];
    if (packed & 0x80) {
        // A local table can have as few as 2 entries; indexes above it stay black.
        std::memset(table, 0, sizeof table);
        if (!ReadTable(b, at, 1 << ((packed & 7) + 1), table)) return 0;
    } else if (haveGlobal) {
        std::memcpy(table, globalTable, sizeof table);
    } else {
        // No table anywhere: a grey ramp.
        for (int i = 0; i < 256; ++i)
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i), table[4 * i + 3] = 0;
    }
    if (*at >= b.size()) return 0;
    const int codeSize = b[(*at)++];
    const int32_t rowBytes = DIBRowBytes(8, width);
    std::vector<uint8_t> rows;
    try {
        // The decoder expects the rows at full size. Pixels not reached before the end code keep
        // index 0.
        rows.assign(size_t(rowBytes) * size_t(height), 0);
    } catch (const std::bad_alloc&) { return 0; }
    if (GifLZWDecode(b.data(), b.size(), at, &rows, codeSize, height, width, (packed & 0x40) != 0) != 0) return 0;
    const size_t image = size_t(rowBytes) * size_t(height);
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, 40 + 1024 + image);
    if (!block) return 0;
    auto* dib = static_cast<uint8_t*>(win::GlobalLock(block));
    WriteDIBHeader(dib, width, height, 8, uint32_t(image));
    std::memcpy(dib + 40, table, 1024);
    // Bottom-up: the first row last.
    for (int y = 0; y < height; ++y)
        std::memcpy(dib + 40 + 1024 + size_t(height - 1 - y) * size_t(rowBytes), &rows[size_t(y) * size_t(rowBytes)],
                    size_t(rowBytes));
    win::GlobalUnlock(block);
    return block;
}

// The block walk over a whole file: each image to see(), until the trailer.
template <typename See>
bool WalkGif(const std::vector<uint8_t>& b, int* transparentIndex, See see) {
    // The signature and screen descriptor take 13 bytes; the signature is not compared here. Low
    // bits of 7 in byte 10 mean 1 << 8 = 256 global colours.
    if (b.size() < 13) return false;
    const uint8_t packed = b[10];
    size_t at = 13;
    uint8_t global[1024] = {};
    const bool haveGlobal = (packed & 0x80) != 0;
    if (haveGlobal && !ReadTable(b, &at, 1 << ((packed & 7) + 1), global)) return false;
    if (transparentIndex) *transparentIndex = -1;
    bool transparentSeen = false;
    while (at < b.size()) {
        const uint8_t introducer = b[at++];
        // Only the trailer gives success: a file that stops without it returns false. Bytes that
        // are no known introducer are stepped over one at a time.
        if (introducer == 0x3B) return true;
        if (introducer == 0x21) {
            if (at >= b.size()) return false;
            const uint8_t label = b[at++];
            // at stays on the block's length byte, so at + 1 is the flags, at + 4 the transparent
            // index, and SkipSubBlocks can still start from the length. The first control block
            // with the transparency bit wins.
            if (label == 0xF9 && b.size() - at >= 5 && b[at] >= 4) {
                if (!transparentSeen && (b[at + 1] & 1)) {
                    transparentSeen = true;
                    if (transparentIndex) *transparentIndex = b[at + 4];
                }
            }
            // Every extension's sub-blocks are passed over, whatever its label.
            if (!SkipSubBlocks(b, &at)) return false;
        } else if (introducer == 0x2C) {
            if (!see(b, &at, global, haveGlobal)) return false;
        }
    }
    return false;
}

}  // namespace

// Each table entry is a prefix code and one last byte, so a string is found back to front and
// turned round on the stack. The width must be positive, and after -50 the rows may be partly
// filled.
int GifLZWDecode(const uint8_t* bytes, size_t size, size_t* at, std::vector<uint8_t>* rows, int minimumCodeSize,
                 int height, int width, int interlaced) {
    if (minimumCodeSize < 2 || minimumCodeSize > 8) return -1;
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    // For a minimum code size of 8, clear is 256, end is 257, the first free entry is 258 and
    // codes start 9 bits wide. previous is -1 while there is no string to extend.
    int next = clear + 2, codeWidth = minimumCodeSize + 1, previous = -1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack(4097), line(static_cast<size_t>(width));
    for (int i = 0; i < clear; ++i) suffix[size_t(i)] = uint8_t(i);
    const size_t rowBytes = size_t(DIBRowBytes(8, width));
    int column = 0, row = 0, pass = 0;
    uint8_t first = 0;
    CodeReader reader(bytes, size, at);
    auto emit = [&](uint8_t pixel) {
        line[size_t(column++)] = pixel;
        if (column < width) return;
        column = 0;
        if (row >= 0 && row < height) std::memcpy(rows->data() + size_t(row) * rowBytes, line.data(), size_t(width));
        if (!interlaced) {
            ++row;
            return;
        }
        // At a height of 5 the rows come as 0, 4, 2, 1, 3: row 8 is past the end, so pass 1 starts
        // at 4, and so on. Low images can skip several passes at once, hence the loop.
        row += kPassStep[pass];
        while (row >= height && pass < 3) row = kPassStart[++pass];
        if (row >= height) row = height;  // every pass done: later rows are dropped
    };
    for (;;) {
        const int code = reader.Next(codeWidth);
        if (code < 0) return -50;
        if (code == end) {
            // Leaves *at after the zero length, where the block walk expects the next introducer.
            reader.Finish();
            return 0;
        }
        if (code == clear) {
            // Old entries stay in the arrays but cannot be reached, since codes above next are
            // refused.
            next = clear + 2;
            codeWidth = minimumCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code > next || (code == next && previous < 0)) return -50;
        // Unwind the string through the prefixes.
        size_t depth = 0;
        int c = code;
        // The code names the entry about to be made: the previous string plus its own first byte.
        // That byte is pushed first and so comes out last; after the string 5 7 the result is 5 7
        // 5.
        if (code == next) {
            stack[depth++] = first;
            c = previous;
        }
        while (c >= clear) {
            if (depth >= stack.size()) return -50;
            stack[depth++] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        stack[depth++] = uint8_t(c);
        first = uint8_t(c);
        while (depth) emit(stack[--depth]);
        if (previous >= 0 && next < 4096) {
            prefix[size_t(next)] = uint16_t(previous);
            suffix[size_t(next)] = first;
            ++next;
            // When next reaches 512, codes go from 9 to 10 bits. At 4096 entries the table stops
            // growing and the width stays 12 until a clear code.
            if (next == (1 << codeWidth) && codeWidth < 12) ++codeWidth;
        }
        previous = code;
    }
}

int ParseGifBytes(const std::vector<uint8_t>& b, std::vector<win::HGLOBAL>* images, int* count, int* transparentIndex) {
    if (!images) return 0;
    images->clear();
    bool ok = WalkGif(b, transparentIndex,
                      [&](const std::vector<uint8_t>& bytes, size_t* at, const uint8_t* global, bool haveGlobal) {
                          win::HGLOBAL image = ReadGifImage(bytes, at, global, haveGlobal);
                          if (image) images->push_back(image);
                          return image != 0;
                      });
    // One bad image or a missing trailer drops the whole file, with the images already decoded. On
    // success the caller owns the blocks.
    if (!ok) {
        for (win::HGLOBAL image : *images) win::GlobalFree(image);
        images->clear();
        return 0;
    }
    if (count) *count = int(images->size());
    return 1;
}

int ParseGifFile(const char* hostPath, std::vector<win::HGLOBAL>* images, int* count, int* transparentIndex) {
    std::vector<uint8_t> b;
    if (!images || !ReadWhole(hostPath, &b)) return 0;
    return ParseGifBytes(b, images, count, transparentIndex);
}

// All images are decoded though only the first is kept, so damage in a later one fails the call
// too.
int ReadGifFile(const char* hostPath, win::HGLOBAL* globalDIB) {
    if (globalDIB) *globalDIB = 0;
    std::vector<win::HGLOBAL> images;
    int count = 0;
    if (!globalDIB || !ParseGifFile(hostPath, &images, &count, nullptr) || images.empty()) return 0;
    *globalDIB = images[0];
    for (size_t i = 1; i < images.size(); ++i) win::GlobalFree(images[i]);
    return 1;
}

// The walk's result is ignored: images before any damage still count, and so does one whose data
// is cut short, since the count goes up before the skip.
int CountGifImages(const char* hostPath) {
    std::vector<uint8_t> b;
    if (!ReadWhole(hostPath, &b)) return 0;
    int count = 0;
    WalkGif(b, nullptr, [&](const std::vector<uint8_t>& bytes, size_t* at, const uint8_t*, bool) {
        // Descriptor, local table, code size, then the data's sub-blocks.
        if (bytes.size() - *at < 10) return false;
        const uint8_t packed = bytes[*at + 8];
        *at += 9;
        if (packed & 0x80) {
            // Low bits of 7 give 3 << 8 = 768 bytes, three for each of 256 colours.
            const size_t table = size_t(3) << ((packed & 7) + 1);
            if (table > bytes.size() - *at) return false;
            *at += table;
        }
        if (*at >= bytes.size()) return false;
        ++*at;
        ++count;
        return SkipSubBlocks(bytes, at);
    });
    return count;
}

int IsAnimatedGif(const char* windowsPath) {
    if (!windowsPath || GetFileTypeIndex(windowsPath) != kTypeGif) return 0;
    char host[1024];
    if (!win::MapToHostPath(windowsPath, host, sizeof host)) return 0;
    std::vector<uint8_t> b;
    // A GIF87 file is never animated here, however many images it has.
    if (!ReadWhole(host, &b) || b.size() < 5 || std::memcmp(b.data(), "GIF89", 5) != 0) return 0;
    return CountGifImages(host) > 1 ? 1 : 0;
}
