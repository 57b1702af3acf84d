// The image library: descriptors and DIBs, JPEG in memory and in files,
// PNG writing, colour reduction and palette matching.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/imagelib/imagelib.h"
#include "platform/win/system/memory.h"
#include "support/temp_folder.h"

using namespace imagelib;

namespace {

// Pixels lie blue, green, red in memory, and rowBytes rather than width * 3 steps between rows
// because rows are padded. y counts rows in memory order, so y = 0 is the bottom row of the
// picture. Only a 24-bit image fits this arithmetic, and nothing checks the range.
void SetRGB(ImageDes& im, int x, int y, int r, int g, int b) {
    uint8_t* p = im.pixels + im.rowBytes * size_t(y) + size_t(x) * 3;
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
}

// Reads what SetRGB stored, but hands it out as red, green, blue; rgb must have room for three
// ints.
void GetRGB(const ImageDes& im, int x, int y, int* rgb) {
    const uint8_t* p = im.pixels + im.rowBytes * size_t(y) + size_t(x) * 3;
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
}

// Red grows along x and green along y, while blue stays at 128. w and h must be at least 2, since
// w - 1 and h - 1 are divisors. With w = 32, x = 1 gives red 8 and x = 31 gives 255. The caller
// frees the image.
ImageDes Gradient(int w, int h) {
    ImageDes im;
    EXPECT_EQ(allocimage(&im, w, h, 24), IMG_OK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetRGB(im, x, y, x * 255 / (w - 1), y * 255 / (h - 1), 128);
    return im;
}

// The folder is made at the first call and kept until the program ends, so all callers share it
// and must use different file names.
std::string TempPath(const char* name) {
    static swtest::TempFolder folder;
    return folder / name;
}

}  // namespace

TEST(ImageLib, AllocAndFree) {
    ImageDes im;
    ASSERT_EQ(allocimage(&im, 3, 2, 8), IMG_OK);
    EXPECT_NE(im.header, nullptr);
    // Three 8-bit pixels take 3 bytes, padded to a multiple of 4; two such rows make the 8 bytes
    // of biSizeImage.
    EXPECT_EQ(im.rowBytes, 4u);
    EXPECT_EQ(im.colors, 256);
    EXPECT_EQ(im.header->biSizeImage, 8u);
    EXPECT_EQ(freeimage(&im), IMG_OK);
    EXPECT_EQ(im.pixels, nullptr);
    EXPECT_EQ(allocimage(&im, 0, 2, 8), IMG_BADARG);
    // At three bytes a pixel this would be 30,000,000,000 bytes, more than 32 bits can count.
    EXPECT_EQ(allocimage(&im, 100000, 100000, 24), IMG_BADARG);
    EXPECT_EQ(allocimage(&im, 2, 2, 7), IMG_BADARG);
}

TEST(ImageLib, DibInAndOut) {
    // A top-down 8-bit DIB of 2 x 2 with three colours.
    uint8_t dib[40 + 12 + 8] = {};
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = 2;
    // A negative height marks a top-down DIB, so loading has to turn the rows over. The copy
    // written by imagetodib has height 2, bottom row first.
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 3;
    // RGBQUAD runs blue, green, red: 9 is the blue checked in the copy and 7 the red checked after
    // loading.
    info.bmiColors[2] = win::RGBQUAD{9, 8, 7, 0};
    // A header of 40 bytes and three colours of 4 bytes make 52, which is also where the pixels
    // start.
    ASSERT_EQ(win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, dib, sizeof dib), 52u);
    dib[52] = 2;  // top-left
    // Each row of two pixels is padded to 4 bytes, so the second pixel of the second row is at 52
    // + 4 + 1.
    dib[57] = 1;  // bottom-right
    ImageDes im;
    ASSERT_EQ(dibtoimage(dib, sizeof dib, &im), IMG_OK);
    EXPECT_EQ(im.colors, 3);
    EXPECT_EQ(im.pixels[4], 2);  // top row is last in memory
    EXPECT_EQ(im.pixels[1], 1);
    EXPECT_EQ(im.palette[2].rgbRed, 7);
    win::HGLOBAL g = 0;
    ASSERT_EQ(imagetodib(&im, &g), IMG_OK);
    auto* p = static_cast<uint8_t*>(win::GlobalLock(g));
    win::BITMAPINFO back;
    size_t head = win::ReadBitmapInfo(p, win::GlobalSize(g), win::DIB_RGB_COLORS, &back);
    ASSERT_EQ(head, 52u);
    EXPECT_EQ(back.bmiHeader.biHeight, 2);
    EXPECT_EQ(back.bmiColors[2].rgbBlue, 9);
    EXPECT_EQ(p[head + 4], 2);
    // p points into the locked block, so the unlocking waits until the last look at it. The block
    // made by imagetodib is the caller's to free.
    win::GlobalUnlock(g);
    win::GlobalFree(g);
    freeimage(&im);
    // In place needs bottom-up rows; a short buffer is refused.
    EXPECT_EQ(setupimgdes(dib, sizeof dib, &im), IMG_UNSUPPORTED);
    // The DIB needs all 60 bytes: 52 before the pixels and two rows of 4.
    EXPECT_EQ(dibtoimage(dib, sizeof dib - 1, &im), IMG_BADFILE);
}

TEST(ImageLib, SetupDescribesTheDibInPlace) {
    uint8_t dib[40 + 8] = {};
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, dib, sizeof dib);
    ImageDes im;
    // 2 rows of 8 bytes do not fit in 8.
    EXPECT_EQ(setupimgdes(dib, sizeof dib, &im), IMG_BADFILE);
    uint8_t big[40 + 16] = {};
    win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, big, sizeof big);
    ASSERT_EQ(setupimgdes(big, sizeof big, &im), IMG_OK);
    // A 24-bit DIB has no colour table here, so the pixels follow the 40-byte header at once.
    EXPECT_EQ(im.pixels, big + 40);
    // allocimage sets header; a descriptor over the caller's memory leaves it null.
    EXPECT_EQ(im.header, nullptr);
    EXPECT_EQ(freeimage(&im), IMG_OK);  // frees nothing of the caller's
}

TEST(ImageLib, JpegRoundTripInMemory) {
    ImageDes im = Gradient(32, 16);
    win::HGLOBAL g = 0;
    ASSERT_EQ(savejpgtobuffer(&g, &im, 100), IMG_OK);
    size_t size = win::GlobalSize(g);
    // bytes stays in use for the whole test, also for the truncated load, so the block is unlocked
    // and freed only at the end.
    auto* bytes = static_cast<const uint8_t*>(win::GlobalLock(g));
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    ImageInfo info;
    ASSERT_EQ(jpeginfofrombuffer(bytes, size, &info), IMG_OK);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.bitsPerPixel, 24);
    ImageDes back;
    ASSERT_EQ(loadjpgfrombuffer(bytes, size, &back), IMG_OK);
    ASSERT_EQ(back.width, 32);
    // JPEG loses detail, so the pictures are compared by the largest difference of any one
    // channel, not for equality.
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            int a[3], b[3];
            GetRGB(im, x, y, a);
            GetRGB(back, x, y, b);
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
        }
    EXPECT_LE(worst, 8);
    // Damaged data fails cleanly.
    // Truncated data may decode in part; a failure leaves no image.
    ImageDes part;
    // Either outcome is accepted, so the freeimage after it must also cope with a descriptor that
    // never got an image.
    if (loadjpgfrombuffer(bytes, size / 3, &part) != IMG_OK) { EXPECT_EQ(part.pixels, nullptr); }
    freeimage(&part);
    // A run of 5A bytes lacks the opening FF D8, so both the decoder and the header reader must
    // refuse it.
    std::vector<uint8_t> junk(size, 0x5A);
    ImageDes none;
    EXPECT_EQ(loadjpgfrombuffer(junk.data(), junk.size(), &none), IMG_BADFILE);
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(jpeginfofrombuffer(junk.data(), junk.size(), &info), IMG_BADFILE);
    win::GlobalUnlock(g);
    win::GlobalFree(g);
    freeimage(&im);
    freeimage(&back);
}

TEST(ImageLib, JpegAndPngFiles) {
    ImageDes im = Gradient(8, 8);
    std::string jpg = TempPath("a.jpg"), png = TempPath("a.png");
    ASSERT_EQ(savejpg(jpg.c_str(), &im, 90), IMG_OK);
    ImageInfo info;
    ASSERT_EQ(jpeginfo(jpg.c_str(), &info), IMG_OK);
    EXPECT_EQ(info.width, 8);
    ImageDes back;
    ASSERT_EQ(loadjpg(jpg.c_str(), &back), IMG_OK);
    EXPECT_EQ(back.height, 8);
    ASSERT_EQ(savepng(png.c_str(), &im), IMG_OK);
    // Binary mode matters: the signature holds both a CR LF pair and a lone LF, which text mode
    // could alter on some platforms.
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8];
    ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(loadjpg("/nonexistent/dir/x.jpg", &back), IMG_NOFILE);
    // The file exists but holds a JPEG, hence IMG_BADFILE and not IMG_NOFILE.
    EXPECT_EQ(loadbmp(jpg.c_str(), &back), IMG_BADFILE);
    std::remove(jpg.c_str());
    std::remove(png.c_str());
    freeimage(&im);
    freeimage(&back);
}

TEST(ImageLib, FewColoursAreReducedExactly) {
    ImageDes im;
    ASSERT_EQ(allocimage(&im, 4, 4, 24), IMG_OK);
    // Two reds (0, 200) and four greens (0, 60, 120, 180) with one blue make exactly 8 colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetRGB(im, x, y, (x % 2) * 200, y * 60, 7);
    ImageDes out;
    ASSERT_EQ(convertrgbtopal(256, &im, &out), IMG_OK);
    EXPECT_EQ(out.colors, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The order of the palette is left open, so the test follows each index to its colour
            // and compares that.
            const win::RGBQUAD& q = out.palette[out.pixels[out.rowBytes * y + x]];
            EXPECT_EQ(q.rgbRed, (x % 2) * 200);
            EXPECT_EQ(q.rgbGreen, y * 60);
        }
    freeimage(&im);
    freeimage(&out);
}

TEST(ImageLib, ManyColoursAreReducedToAtMostTheCount) {
    ImageDes im = Gradient(64, 64);  // 4096 colours
    ImageDes out;
    ASSERT_EQ(convertrgbtopal(256, &im, &out), IMG_OK);
    EXPECT_LE(out.colors, 256);
    // The lower bound catches a reduction that keeps within 256 by throwing nearly everything
    // away.
    EXPECT_GT(out.colors, 16);
    long total = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int a[3];
            GetRGB(im, x, y, a);
            const win::RGBQUAD& q = out.palette[out.pixels[out.rowBytes * y + x]];
            total += std::abs(a[0] - q.rgbRed) + std::abs(a[1] - q.rgbGreen) + std::abs(a[2] - q.rgbBlue);
        }
    // The total sums three channels, so an average below 12 a pixel is about 4 a channel.
    EXPECT_LT(total / (64 * 64), 12);
    ImageDes wrong;
    allocimage(&wrong, 3, 3, 8);
    EXPECT_EQ(convertrgbtopal(256, &im, &wrong), IMG_BADARG);
    freeimage(&wrong);
    freeimage(&im);
    freeimage(&out);
}

TEST(ImageLib, MatchingIntoAPalette) {
    win::LOGPALETTE lp;
    lp.palNumEntries = 2;
    lp.palPalEntry[0] = win::PALETTEENTRY{0, 0, 0, 0};
    lp.palPalEntry[1] = win::PALETTEENTRY{255, 255, 255, 0};
    win::HPALETTE pal = win::CreatePalette(&lp);
    ImageDes grey;
    ASSERT_EQ(allocimage(&grey, 16, 16, 24), IMG_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetRGB(grey, x, y, 128, 128, 128);
    ImageDes dst;
    ASSERT_EQ(allocimage(&dst, 16, 16, 8), IMG_OK);
    // The palette goes into dst first, because matching picks among the colours dst already has.
    ASSERT_EQ(wintovicpal(pal, &dst), IMG_OK);
    EXPECT_EQ(dst.colors, 2);
    ASSERT_EQ(matchcolorimageex(&grey, &dst, 0), IMG_OK);
    // Black is index 0 and white index 1, so adding up the indexes counts the white pixels.
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) white += dst.pixels[dst.rowBytes * y + x];
    EXPECT_EQ(white, 256);  // 128 is nearer white than black
    ASSERT_EQ(matchcolorimageex(&grey, &dst, 1), IMG_OK);
    white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) white += dst.pixels[dst.rowBytes * y + x];
    // 128 / 255 of 256 pixels is about 128.5, so roughly half must turn white although every
    // source pixel is the same.
    EXPECT_NEAR(white, 128, 8);  // diffusion keeps the average
    win::HPALETTE back = 0;
    // The way back makes a new Windows palette, which has to be deleted apart from the first.
    ASSERT_EQ(victowinpal(&dst, &back), IMG_OK);
    win::PALETTEENTRY e[2];
    EXPECT_EQ(win::GetPaletteEntries(back, 0, 2, e), 2u);
    EXPECT_EQ(e[1].peGreen, 255);
    ImageDes small;
    allocimage(&small, 4, 4, 8);
    EXPECT_EQ(matchcolorimage(&grey, &small), IMG_BADARG);
    win::DeleteObject(pal);
    win::DeleteObject(back);
    freeimage(&grey);
    freeimage(&dst);
    freeimage(&small);
}
