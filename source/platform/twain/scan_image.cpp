/*
 * Collects the raw lines of a scan, either one grey or RGB frame or three separate colour frames,
 * and turns them into a device-independent bitmap in a global memory block. BeginFrame checks a
 * frame's parameters and opens it, and Add then appends bytes to the frame opened last. ToDIB
 * needs Complete to hold and builds the header, the colour table and the rows from the frames'
 * buffers. The limits checked on the way in keep the later size sums and line lookups within
 * range.
 */
#include "platform/twain/scan_image.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/win/system/memory.h"

namespace twain {

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int32_t kMaxLineBytes = 1 << 24;
constexpr size_t kReserveBytes = size_t(64) << 20;

int Channels(ScanFrame f) { return f == ScanFrame::Rgb ? 3 : 1; }
bool OneColour(ScanFrame f) { return f == ScanFrame::Red || f == ScanFrame::Green || f == ScanFrame::Blue; }

// Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, which take 32
// bytes.
uint32_t DibRowBytes(int bpp, int32_t width) { return uint32_t((uint64_t(width) * bpp + 31) / 32 * 4); }

// Sample i of a line as 8 bits: 16-bit samples are in host order.
inline uint8_t Sample(const uint8_t* line, int depth, size_t i) {
    return depth == 16 ? uint8_t(GetNative16(line + 2 * i) >> 8) : line[i];
}

// Whole lines that came for a frame, at most its announced height.
int32_t LinesOf(const ScanParameters& p, size_t bytes) {
    // A last line that came only in part is dropped. The division needs bytesPerLine above 0,
    // which ScanParametersUsable has checked.
    uint64_t got = bytes / uint64_t(p.bytesPerLine);
    if (p.lines > 0) got = std::min<uint64_t>(got, uint64_t(p.lines));
    return int32_t(std::min<uint64_t>(got, uint64_t(kMaxScanSide)));
}

void PutHeader(uint8_t* dib, int32_t width, int32_t height, int bpp, uint32_t colours, uint32_t imageBytes,
               int dotsPerInch) {
    // Fields not set below stay 0, among them the compression, which means plain pixels. The
    // positive height means that the bottom row comes first.
    std::memset(dib, 0, kInfoHeaderBytes);
    PutLE32(dib, kInfoHeaderBytes);
    PutLE32(dib + 4, uint32_t(width));
    PutLE32(dib + 8, uint32_t(height));
    PutLE16(dib + 12, 1);
    PutLE16(dib + 14, uint16_t(bpp));
    PutLE32(dib + 20, imageBytes);
    // Dots per inch as pixels per metre, rounded.
    const uint32_t perMetre = dotsPerInch > 0 ? uint32_t((uint64_t(dotsPerInch) * 10000 + 127) / 254) : 0;
    PutLE32(dib + 24, perMetre);
    PutLE32(dib + 28, perMetre);
    PutLE32(dib + 32, colours);
    PutLE32(dib + 36, colours);
}

}  // namespace

bool ScanParametersUsable(const ScanParameters& p) {
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
    if (p.depth == 1 && p.frame != ScanFrame::Gray) return false;
    if (p.pixelsPerLine < 1 || p.pixelsPerLine > kMaxScanSide) return false;
    // A height of -1 means not known in advance; Add then applies the limits as the bytes arrive.
    if (p.lines != -1 && (p.lines < 1 || p.lines > kMaxScanSide)) return false;
    if (p.bytesPerLine < 1 || p.bytesPerLine > kMaxLineBytes) return false;
    // A line may be longer than its pixels need, but not shorter: 100 RGB pixels of 16 bits need
    // 600 bytes.
    const uint64_t needed = (uint64_t(p.pixelsPerLine) * Channels(p.frame) * uint64_t(p.depth) + 7) / 8;
    if (needed > uint64_t(p.bytesPerLine)) return false;
    if (p.lines > 0 && uint64_t(p.bytesPerLine) * uint64_t(p.lines) > kMaxScanBytes) return false;
    return true;
}

bool ScanImage::BeginFrame(const ScanParameters& p) {
    if (!ScanParametersUsable(p)) return false;
    if (!frames_.empty()) {
        const ScanParameters& first = frames_.front().p;
        // Only single-colour frames can follow one another, each colour once and in any order.
        // Their bytesPerLine may differ, so ToDIB uses each frame's own.
        if (!OneColour(p.frame) || !OneColour(first.frame) || frames_.size() >= 3) return false;
        for (const Frame& f : frames_)
            if (f.p.frame == p.frame) return false;
        if (p.pixelsPerLine != first.pixelsPerLine || p.depth != first.depth || p.lines != first.lines) return false;
    }
    Frame f;
    f.p = p;
    // Room for what is announced, up to a bound: the bytes must come first.
    if (p.lines > 0) f.bytes.reserve(std::min<size_t>(size_t(p.bytesPerLine) * size_t(p.lines), kReserveBytes));
    frames_.push_back(std::move(f));
    return true;
}

bool ScanImage::Add(const uint8_t* bytes, size_t count) {
    if (frames_.empty()) return false;
    if (count == 0) return true;
    if (!bytes) return false;
    Frame& f = frames_.back();
    const uint64_t total = uint64_t(f.bytes.size()) + count;
    if (f.p.lines > 0) {
        // A chunk that would overrun is refused whole, and the frame keeps what it had.
        if (total > uint64_t(f.p.bytesPerLine) * uint64_t(f.p.lines)) return false;
    } else if (total > kMaxScanBytes || total / uint64_t(f.p.bytesPerLine) > uint64_t(kMaxScanSide)) {
        return false;
    }
    f.bytes.insert(f.bytes.end(), bytes, bytes + count);
    return true;
}

size_t ScanImage::Remaining() const {
    if (frames_.empty()) return 0;
    const Frame& f = frames_.back();
    if (f.p.lines < 1) return 0;
    // Cannot drop below 0, because Add never lets the bytes pass this product. An answer of 0 may
    // also mean no frame or an unknown height.
    return size_t(f.p.bytesPerLine) * size_t(f.p.lines) - f.bytes.size();
}

bool ScanImage::Complete() const {
    if (frames_.empty()) return false;
    // Counts frames, not bytes, so a frame cut short still passes.
    if (!OneColour(frames_.front().p.frame)) return frames_.size() == 1;
    return frames_.size() == 3;
}

win::HGLOBAL ScanImage::ToDIB(int dotsPerInch) const {
    if (!Complete()) return 0;
    const ScanParameters& p = frames_.front().p;
    int32_t lines = kMaxScanSide;
    // The shortest frame sets the height, so that each row has data from every frame.
    for (const Frame& f : frames_) lines = std::min(lines, LinesOf(f.p, f.bytes.size()));
    if (lines < 1) return 0;
    const int32_t width = p.pixelsPerLine;
    const int bpp = p.frame == ScanFrame::Gray ? (p.depth == 1 ? 1 : 8) : 24;
    const uint32_t colours = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
    const uint32_t rowBytes = DibRowBytes(bpp, width);
    const uint64_t image = uint64_t(rowBytes) * uint64_t(lines);
    const uint64_t total = kInfoHeaderBytes + uint64_t(colours) * 4 + image;
    if (total > kMaxScanBytes + 4096) return 0;
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, size_t(total));
    if (!block) return 0;
    auto* dib = static_cast<uint8_t*>(win::GlobalLock(block));
    if (!dib) {
        win::GlobalFree(block);
        return 0;
    }
    PutHeader(dib, width, lines, bpp, colours, uint32_t(image), dotsPerInch);
    uint8_t* table = dib + kInfoHeaderBytes;
    if (bpp == 1) {
        // A set bit is black, as the scanner sends it.
        PutLE32(table, 0x00FFFFFF);
        PutLE32(table + 4, 0);
    } else if (bpp == 8) {
        for (uint32_t i = 0; i < 256; ++i) PutLE32(table + 4 * i, i * 0x010101u);
    }
    uint8_t* bits = table + colours * 4;
    const size_t bpl = size_t(p.bytesPerLine);
    for (int32_t y = 0; y < lines; ++y) {
        uint8_t* out = bits + size_t(lines - 1 - y) * rowBytes;
        if (bpp == 1) {
            const size_t n = (size_t(width) + 7) / 8;
            std::memcpy(out, frames_[0].bytes.data() + y * bpl, n);
            // Clears the bits past the width: with 10 pixels the second byte keeps its top 2 bits
            // (0xC0).
            if (width % 8) out[n - 1] &= uint8_t(0xFF << (8 - width % 8));
        } else if (bpp == 8) {
            const uint8_t* line = frames_[0].bytes.data() + y * bpl;
            for (int32_t x = 0; x < width; ++x) out[x] = Sample(line, p.depth, size_t(x));
        } else if (p.frame == ScanFrame::Rgb) {
            const uint8_t* line = frames_[0].bytes.data() + y * bpl;
            for (int32_t x = 0; x < width; ++x) {
                // The bitmap holds blue, green, red, the reverse of the scanner's order.
                out[3 * x] = Sample(line, p.depth, size_t(3 * x + 2));
                out[3 * x + 1] = Sample(line, p.depth, size_t(3 * x + 1));
                out[3 * x + 2] = Sample(line, p.depth, size_t(3 * x));
            }
        } else {
            for (const Frame& f : frames_) {
                // Each colour frame fills every third byte, so the order in which the frames came
                // does not matter.
                const int offset = f.p.frame == ScanFrame::Blue ? 0 : f.p.frame == ScanFrame::Green ? 1 : 2;
                const uint8_t* line = f.bytes.data() + y * size_t(f.p.bytesPerLine);
                for (int32_t x = 0; x < width; ++x) out[3 * x + offset] = Sample(line, p.depth, size_t(x));
            }
        }
    }
    win::GlobalUnlock(block);
    // The block now belongs to the caller.
    return block;
}

}  // namespace twain
