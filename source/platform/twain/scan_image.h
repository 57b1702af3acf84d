// A scanner's frames as a packed device-independent bitmap: the checks of
// the sizes the scanner announces, and the conversion of its lines (top row
// first, samples in scanner order) into bottom-up DIB rows: 24-bit colour,
// 8-bit grey with a grey colour table, or 1-bit with two entries (white,
// black). 16-bit samples keep their high byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"

namespace twain {

// The largest scan taken: pixels per side and the bytes of one frame.
constexpr int32_t kMaxScanSide = 32768;
constexpr uint64_t kMaxScanBytes = uint64_t(1) << 30;

// Frame kinds as the scanner names them.
enum class ScanFrame { Gray, Rgb, Red, Green, Blue };

// One frame's parameters as the scanner announces them; lines -1 when the
// height is known only at the end.
struct ScanParameters {
    ScanFrame frame = ScanFrame::Gray;
    bool lastFrame = true;
    int32_t bytesPerLine = 0;
    int32_t pixelsPerLine = 0;
    int32_t lines = 0;
    int32_t depth = 0;
};

// Whether the parameters describe a frame this system can take: depth 1
// (grey only), 8 or 16; lines that hold their pixels; at most kMaxScanSide
// pixels a side and kMaxScanBytes bytes, lines -1 allowed.
bool ScanParametersUsable(const ScanParameters& p);

// The frames of one image, read whole, then turned into a DIB.
class ScanImage {
public:
    // A new frame; false when its parameters are unusable or do not match
    // the frames before it (an image is one grey or colour frame, or one
    // red, green and blue frame each).
    bool BeginFrame(const ScanParameters& p);
    // The frame's next bytes; false when they run past a known height or
    // past kMaxScanBytes.
    bool Add(const uint8_t* bytes, size_t count);
    // Bytes still expected in the frame, 0 when its height is unknown.
    size_t Remaining() const;
    // Whether the frames so far make a whole image.
    bool Complete() const;
    // The image as a packed DIB in a new global block, resolution in dots
    // per inch (0 unknown); 0 when no whole line came or out of memory. An
    // unknown or short height takes the whole lines that came.
    win::HGLOBAL ToDIB(int dotsPerInch) const;

private:
    struct Frame {
        ScanParameters p;
        std::vector<uint8_t> bytes;
    };
    std::vector<Frame> frames_;
};

}  // namespace twain
