/*
 * Checks how scanned frames become a picture. A ScanImage is given a frame's announced sizes
 * through BeginFrame, then its bytes through Add, and ToDIB turns what was collected into a global
 * memory block holding a bitmap. The sizes are also tested on their own through
 * ScanParametersUsable. The cases concentrate on the limits: bytes beyond the announced height,
 * scans of unknown height, separate colour frames and a shortage of global memory.
 */
#include "platform/twain/scan_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/byte_order.h"
#include "platform/win/system/memory.h"

using namespace twain;

namespace {

// The frame counts as the last one unless told otherwise, which suits scans of a single frame;
// separate colour planes pass false until the final plane.
ScanParameters Params(ScanFrame frame, int bpl, int ppl, int lines, int depth, bool last = true) {
    ScanParameters p;
    p.frame = frame;
    p.lastFrame = last;
    p.bytesPerLine = bpl;
    p.pixelsPerLine = ppl;
    p.lines = lines;
    p.depth = depth;
    return p;
}

TEST(ScanImage, TheAnnouncedSizesAreCheckedBeforeAnythingIsMade) {
    struct Case {
        const char* what;
        ScanParameters p;
        bool usable;
    };
    // A line may be longer than its pixels need but not shorter. Ten 8-bit colour pixels need 30
    // bytes, so 30 and 40 pass and 29 fails; nine 1-bit pixels need 2 bytes. Only a height of -1
    // stands for unknown.
    const Case cases[] = {
        {"colour", Params(ScanFrame::Rgb, 30, 10, 5, 8), true},
        {"lines longer than their pixels", Params(ScanFrame::Rgb, 40, 10, 5, 8), true},
        {"unknown height", Params(ScanFrame::Gray, 10, 10, -1, 8), true},
        {"bits", Params(ScanFrame::Gray, 2, 9, 3, 1), true},
        {"16-bit colour", Params(ScanFrame::Rgb, 60, 10, 5, 16), true},
        {"lines shorter than their pixels", Params(ScanFrame::Rgb, 29, 10, 5, 8), false},
        {"16-bit lines of 8-bit length", Params(ScanFrame::Gray, 10, 10, 5, 16), false},
        {"bits of colour", Params(ScanFrame::Rgb, 4, 10, 5, 1), false},
        {"a depth of 4", Params(ScanFrame::Gray, 10, 10, 5, 4), false},
        {"no pixels", Params(ScanFrame::Gray, 10, 0, 5, 8), false},
        {"no bytes", Params(ScanFrame::Gray, 0, 0, 5, 8), false},
        {"negative bytes", Params(ScanFrame::Gray, -30, 10, 5, 8), false},
        {"no lines", Params(ScanFrame::Gray, 10, 10, 0, 8), false},
        {"lines of -2", Params(ScanFrame::Gray, 10, 10, -2, 8), false},
        {"too wide", Params(ScanFrame::Gray, 40000, 40000, 5, 8), false},
        {"too many lines", Params(ScanFrame::Gray, 10, 10, 40000, 8), false},
        // Bytes per line x lines past 32 bits, and past the largest scan.
        {"a frame past 4 GB", Params(ScanFrame::Rgb, 16 << 20, 30000, 300, 16), false},
        {"a frame past 1 GB", Params(ScanFrame::Rgb, 98304, 32768, 11000, 8), false},
        {"a frame under 1 GB", Params(ScanFrame::Rgb, 98304, 32768, 10000, 8), true},
    };
    // The 4 GB case needs a 64-bit product: 16777216 x 300 is 5033164800, which would wrap to
    // 738197504 in 32 bits and seem to fit. Around 1 GB, 98304 x 10000 is 983040000 and passes,
    // while 98304 x 11000 is 1081344000 and fails.
    for (const Case& c : cases) EXPECT_EQ(ScanParametersUsable(c.p), c.usable) << c.what;
}

TEST(ScanImage, BytesPastTheAnnouncedHeightAreRefused) {
    ScanImage image;
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Gray, 4, 4, 2, 8)));
    std::vector<uint8_t> bytes(9, 7);
    // The frame holds 4 x 2 = 8 bytes. Nine are refused as a whole, so the next call still finds
    // room for all eight.
    EXPECT_FALSE(image.Add(bytes.data(), 9));
    EXPECT_TRUE(image.Add(bytes.data(), 8));
    EXPECT_EQ(image.Remaining(), 0u);
    EXPECT_FALSE(image.Add(bytes.data(), 1));
}

TEST(ScanImage, AnUnknownHeightTakesTheWholeLinesThatCame) {
    ScanImage image;
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Gray, 3, 2, -1, 8)));
    const uint8_t bytes[] = {1, 2, 0, 3, 4, 0, 5};  // two lines and a part
    ASSERT_TRUE(image.Add(bytes, sizeof bytes));
    win::HGLOBAL dib = image.ToDIB(0);
    ASSERT_NE(dib, 0u);
    auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
    EXPECT_EQ(GetLE32(p + 8), 2u);  // height
    // The pixels follow the 40-byte header and a palette of 256 entries of 4 bytes.
    const uint8_t* bits = p + 40 + 1024;
    // Bottom-up: the second line first, rows of 4 bytes.
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[1], 4);
    // The first scanned line starts at offset 4: its two pixels are padded to a 4-byte row, and
    // the third byte of each scanned line is left out.
    EXPECT_EQ(bits[4], 1);
    EXPECT_EQ(bits[5], 2);
    win::GlobalUnlock(dib);
    win::GlobalFree(dib);
}

TEST(ScanImage, NoWholeLineMakesNoPicture) {
    ScanImage image;
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Gray, 3, 2, -1, 8)));
    const uint8_t bytes[] = {1, 2};
    ASSERT_TRUE(image.Add(bytes, 2));
    // Two bytes of a 3-byte line make no whole line, so the height would be 0.
    EXPECT_EQ(image.ToDIB(0), 0u);
}

TEST(ScanImage, ColourFramesComeOnceEachAndAlike) {
    ScanImage image;
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Green, 2, 2, 1, 8, false)));
    EXPECT_FALSE(image.BeginFrame(Params(ScanFrame::Green, 2, 2, 1, 8, false)));  // twice
    EXPECT_FALSE(image.BeginFrame(Params(ScanFrame::Red, 2, 3, 1, 8, false)));    // wider
    EXPECT_FALSE(image.BeginFrame(Params(ScanFrame::Gray, 2, 2, 1, 8)));          // not a colour
    // The refused grey frame was marked as last, yet it must not complete the image.
    EXPECT_FALSE(image.Complete());
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Red, 2, 2, 1, 8, false)));
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Blue, 2, 2, 1, 8)));
    EXPECT_TRUE(image.Complete());
    ScanImage grey;
    ASSERT_TRUE(grey.BeginFrame(Params(ScanFrame::Gray, 2, 2, 1, 8)));
    EXPECT_FALSE(grey.BeginFrame(Params(ScanFrame::Red, 2, 2, 1, 8)));
}

TEST(ScanImage, OutOfMemoryMakesNoPicture) {
    ScanImage image;
    ASSERT_TRUE(image.BeginFrame(Params(ScanFrame::Rgb, 300, 100, 100, 8)));
    std::vector<uint8_t> bytes(30000, 1);
    ASSERT_TRUE(image.Add(bytes.data(), bytes.size()));
    // The limit is set after the bytes are in, so that ToDIB is the call that fails: 1000 spare
    // bytes cannot hold 30000 bytes of pixels.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 1000);
    EXPECT_EQ(image.ToDIB(0), 0u);
    // The limit outlives the image, so it is put back before later tests allocate.
    win::testing::SetGlobalMemoryLimit(0);
}

}  // namespace
