// The raster formats read and written by the image library's own code
// (BMP, PCX, TGA, BIF), TIFF read through libtiff and GIF written through
// giflib: files made here byte by byte from the formats' layouts, round
// trips, and damaged files refused.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "oracles/plain_pcx.h"
#include "platform/imagelib/imagelib.h"
#include "support/temp_folder.h"

using namespace imagelib;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks image readers and writers against one 3 x 2 picture and against second decoders. Small
// functions build each file's bytes in memory, Write puts them in a shared temporary folder, a
// loader turns the file into an ImageDes, and ExpectPicture compares that with kPixels. The random
// tests instead generate many files, some damaged, and require two readers to agree on both the
// result code and the pixels. Pixel rows in an ImageDes run from the bottom up, with 24-bit pixels
// stored blue, green, red, so each helper that touches them flips y. Every image loaded
// successfully is released with freeimage.
struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
const RGB kPixels[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}};

// The folder is made at the first call and shared by all tests in the process, so one name always
// gives one path and a later write replaces the earlier file.
std::string Temp(const std::string& name) {
    static swtest::TempFolder folder;
    return folder / name;
}

std::string Write(const std::string& name, const Bytes& b) {
    std::string path = Temp(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty vector may have a null data pointer, so nothing is passed to fwrite and the file
    // stays empty. The cut to 0 bytes relies on this.
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
}

// Appends the low byte first: 0x1234 becomes 34 12.
void Le16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first as well: 0x12345678 becomes 78 56 34 12.
void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

// The colour at (x, y), y counted from the top.
RGB At(const ImageDes& im, int x, int y) {
    // The bottom row is stored first, so in a picture of height 2, y 0 reads stored row 1. Nothing
    // checks the range: x and y must lie inside the picture.
    const uint8_t* row = im.pixels + im.rowBytes * size_t(im.height - 1 - y);
    // An 8-bit pixel is an index into the palette; anything else is read as three bytes.
    if (im.bitsPerPixel == 8) {
        win::RGBQUAD q = im.palette[row[x]];
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    const uint8_t* p = row + 3 * x;
    return {p[2], p[1], p[0]};
}

void ExpectPicture(const ImageDes& im, const char* what) {
    // The size checks are fatal because At would read outside a smaller image. They leave only
    // this function, so the caller carries on after a failure.
    ASSERT_EQ(im.width, 3) << what;
    ASSERT_EQ(im.height, 2) << what;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_TRUE(At(im, x, y) == kPixels[y][x]) << what << " at " << x << "," << y;
}

Bytes Bmp24(bool topDown) {
    Bytes b = {'B', 'M'};
    const uint32_t row = 12;  // 9 bytes padded to 12
    // The two headers take 14 + 40 = 54 bytes, which is also where the pixels start; with two rows
    // the file is 78 bytes.
    Le32(b, 54 + row * 2);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, 3);
    // A negative height marks rows stored from the top down.
    Le32(b, topDown ? uint32_t(-2) : 2u);
    Le16(b, 1);
    Le16(b, 24);
    // Six zero fields end the header: compression, image size, two resolutions and two colour
    // counts.
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    for (int r = 0; r < 2; ++r) {
        // Picks the picture row that belongs at this place in the file: row 1 comes first unless
        // the file is top-down.
        int y = topDown ? r : 1 - r;
        for (int x = 0; x < 3; ++x) {
            b.push_back(uint8_t(kPixels[y][x].b));
            b.push_back(uint8_t(kPixels[y][x].g));
            b.push_back(uint8_t(kPixels[y][x].r));
        }
        b.insert(b.end(), 3, 0);
    }
    return b;
}

// 4 bits a pixel: indices 0-5 name the six colours.
Bytes Bmp4() {
    Bytes b = {'B', 'M'};
    Le32(b, 0);
    Le32(b, 0);
    // The pixels start after the headers and a palette of 16 entries of 4 bytes: 54 + 64 = 118.
    Le32(b, 54 + 64);
    Le32(b, 40);
    Le32(b, 3);
    Le32(b, 2);
    Le16(b, 1);
    Le16(b, 4);
    Le32(b, 0);
    // Three 4-bit pixels need 2 bytes, padded to 4, so two rows take 8.
    Le32(b, 8);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 16);
    Le32(b, 0);
    for (int i = 0; i < 16; ++i) {
        // Index i names picture row i / 3 and column i % 3: 4 gives row 1, column 1, black.
        // Entries 6 to 15 are black filler.
        RGB c = i < 6 ? kPixels[i / 3][i % 3] : RGB{0, 0, 0};
        b.push_back(uint8_t(c.b));
        b.push_back(uint8_t(c.g));
        b.push_back(uint8_t(c.r));
        b.push_back(0);
    }
    // Bottom row (indices 3 4 5) first.
    b.insert(b.end(), {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0});
    return b;
}

// 4 bits a pixel, run-length encoded (no program here writes those): the
// bottom row as an encoded run of 3 and 4 and one of a 5, the top row as an
// absolute run; each row ends with its mark, the picture with its own.
Bytes Bmp4Rle() {
    // 02 34 is two pixels alternating 3 and 4, and 01 50 is one pixel 5. 00 03 opens an absolute
    // run of three pixels, held in 01 20 as 0, 1, 2. 00 00 ends a row and 00 01 the picture.
    const Bytes pixels = {0x02, 0x34, 0x01, 0x50, 0x00, 0x00, 0x00, 0x03, 0x01, 0x20, 0x00, 0x00, 0x00, 0x01};
    Bytes b = Bmp4();
    // Keeps the headers and palette of Bmp4 and drops its plain rows, so that the encoded ones
    // start at the same offset, 118.
    b.resize(54 + 64);
    b[30] = 2;  // BI_RLE4
    // The image size field, 34 bytes in, now counts the 14 encoded bytes; its upper bytes are
    // already zero.
    b[34] = uint8_t(pixels.size());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes Tga(bool rle) {
    Bytes b(18, 0);
    // Type 2 is plain true colour and 10 the same with run lengths.
    b[2] = rle ? 10 : 2;
    b[12] = 3;
    b[14] = 2;
    b[16] = 24;
    // The descriptor byte, b[17], stays 0, which means that the bottom row comes first.
    for (int y = 1; y >= 0; --y) {
        // A clear top bit marks a raw packet and the low seven bits hold the count less one, so 2
        // means three pixels.
        if (rle) b.push_back(0x02);  // a raw packet of three pixels
        for (int x = 0; x < 3; ++x) {
            b.push_back(uint8_t(kPixels[y][x].b));
            b.push_back(uint8_t(kPixels[y][x].g));
            b.push_back(uint8_t(kPixels[y][x].r));
        }
    }
    return b;
}

Bytes Pcx8() {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    // The header gives the last column and row, not the size: with the left edge at 0, a right of
    // 2 makes a width of 3.
    b[8] = 2;   // right 2
    b[10] = 1;  // bottom 1
    b[65] = 1;
    b[66] = 4;  // bytes per line
    // Row 0: indices 0 1 2 and a pad, the pad as a run of one (0xC1).
    b.insert(b.end(), {0, 1, 2, 0xC1, 0});
    // Row 1 writes its pad as a plain 0. Bytes below 0xC0 stand for themselves, so both ways of
    // writing the pad are covered.
    b.insert(b.end(), {3, 4, 5, 0});
    // This mark announces the 256-colour palette, which takes the last 768 bytes of the file in
    // red, green, blue order.
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        RGB c = i < 6 ? kPixels[i / 3][i % 3] : RGB{0, 0, 0};
        b.push_back(uint8_t(c.r));
        b.push_back(uint8_t(c.g));
        b.push_back(uint8_t(c.b));
    }
    return b;
}

ImageDes Picture24() {
    ImageDes im;
    // ASSERT cannot be used in a function that returns a value, so a failed allocation is only
    // recorded here. The caller owns the image and must free it.
    EXPECT_EQ(allocimage(&im, 3, 2, 24), IMG_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = im.pixels + im.rowBytes * size_t(1 - y) + 3 * x;
            p[0] = uint8_t(kPixels[y][x].b);
            p[1] = uint8_t(kPixels[y][x].g);
            p[2] = uint8_t(kPixels[y][x].r);
        }
    return im;
}

}  // namespace

TEST(ImageFormats, FilesMadeFromTheLayoutsReadBack) {
    struct Case {
        const char* name;
        Bytes bytes;
        int (*load)(const char*, ImageDes*);
        int (*info)(const char*, ImageInfo*);
        // Set to 4 for the run-length BMP, whose last four bytes only end the row and the picture.
        // Its 132 bytes are cut to 132 - 1 - 4 = 127, which loses the byte holding the last pixel
        // of the top row.
        size_t unneeded = 0;  // bytes at the end a reader may do without
    } cases[] = {
        {"a.bmp", Bmp24(false), loadbmp, bmpinfo}, {"b.bmp", Bmp24(true), loadbmp, bmpinfo},
        {"c.bmp", Bmp4(), loadbmp, bmpinfo},       {"d.bmp", Bmp4Rle(), loadbmp, bmpinfo, 4},
        {"a.tga", Tga(false), loadtga, tgainfo},   {"b.tga", Tga(true), loadtga, tgainfo},
        {"a.pcx", Pcx8(), loadpcx, pcxinfo},
    };
    for (const Case& c : cases) {
        std::string path = Write(c.name, c.bytes);
        ImageInfo info;
        ASSERT_EQ(c.info(path.c_str(), &info), IMG_OK) << c.name;
        EXPECT_EQ(info.width, 3) << c.name;
        ImageDes im;
        ASSERT_EQ(c.load(path.c_str(), &im), IMG_OK) << c.name;
        ExpectPicture(im, c.name);
        freeimage(&im);
        // Every cut short of the whole file is refused.
        for (size_t n : {size_t(0), size_t(17), c.bytes.size() / 2, c.bytes.size() - 1 - c.unneeded}) {
            if (n >= c.bytes.size()) continue;
            std::string cut = Write(std::string("cut_") + c.name, Bytes(c.bytes.begin(), c.bytes.begin() + long(n)));
            ImageDes none;
            EXPECT_NE(c.load(cut.c_str(), &none), IMG_OK) << c.name << " cut at " << n;
        }
    }
}

// The codecs' libraries load at the first picture that needs them; without
// one, its pictures answer IMG_NOLIBRARY and say which is missing, and
// they read (or write) again once it is back.
TEST(ImageFormats, AMissingCodecLibraryIsNamedAndWorksAgainOnceBack) {
    // Run-length files are used because plain 24-bit BMP and TGA files can be read directly,
    // without the codec library whose absence is tested.
    const std::string bmp = Write("lib.bmp", Bmp4Rle()), tga = Write("lib.tga", Tga(true));
    ImageDes deep = Picture24();
    // More colours than a palette holds, so that the reduction needs the library.
    ImageDes many;
    ASSERT_EQ(allocimage(&many, 32, 32, 24), IMG_OK);
    for (int i = 0; i < 32 * 32; ++i) {
        uint8_t* p = many.pixels + many.rowBytes * size_t(i / 32) + 3 * size_t(i % 32);
        // Blue holds the low eight bits of i and green bits 2 to 9, so all 1024 pixels differ.
        // Pixels 1 and 257 share blue 1, but their greens are 0 and 64.
        p[0] = uint8_t(i);
        p[1] = uint8_t(i >> 2);
        p[2] = uint8_t(i * 7);
    }
    const std::string jpg = Temp("lib.jpg"), tif = Temp("lib.tif"), gif = Temp("lib.gif");
    // The inputs are made while every library is available. This also means that libjpeg has
    // already been used once before it is hidden below.
    ASSERT_EQ(savejpg(jpg.c_str(), &deep, 90), IMG_OK);
    {
        TIFF* t = TIFFOpen(tif.c_str(), "w");
        ASSERT_NE(t, nullptr);
        uint8_t row[3] = {1, 2, 3};
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFWriteScanline(t, row, 0, 0);
        // Closing writes out the directory, without which the file could not be read.
        TIFFClose(t);
    }
    struct Case {
        const char* library;
        // Each use runs twice, once with the library hidden and once with it back, so it must
        // leave nothing behind; the loading ones free their image even when the load failed.
        std::function<int()> use;
    } cases[] = {
        {"libSDL2_image-2.0.so.0",
         [&] {
             ImageInfo i;
             return bmpinfo(bmp.c_str(), &i);
         }},
        {"libSDL2-2.0.so.0",
         [&] {
             ImageDes im;
             int r = loadtga(tga.c_str(), &im);
             freeimage(&im);
             return r;
         }},
        {"libtiff.so.6",
         [&] {
             ImageDes im;
             int r = loadtif(tif.c_str(), &im);
             freeimage(&im);
             return r;
         }},
        {"libjpeg.so.62",
         [&] {
             ImageDes im;
             int r = loadjpg(jpg.c_str(), &im);
             freeimage(&im);
             return r;
         }},
        {"libjpeg.so.62", [&] { return savejpg(jpg.c_str(), &deep, 50); }},
        {"libgif.so.7", [&] { return savegif(gif.c_str(), &deep); }},
        {"libimagequant.so.0",
         [&] {
             ImageDes im;
             int r = convertrgbtopal(256, &many, &im);
             freeimage(&im);
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        imagelib::testing::HideCodecLibrary(c.library);
        // The checks up to the restoring call do not stop the test. A fatal one would return with
        // the library still hidden, and later tests in the process would miss it too.
        EXPECT_EQ(c.use(), IMG_NOLIBRARY);
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the library's name and may go on after it.
        EXPECT_EQ(MissingCodecLibrary().rfind(c.library, 0), 0u) << MissingCodecLibrary();
        imagelib::testing::HideCodecLibrary(nullptr);
        EXPECT_EQ(c.use(), IMG_OK);
    }
    freeimage(&many);
    freeimage(&deep);
}

TEST(ImageFormats, OurWritersReadBackAtEightAndTwentyFourBits) {
    ImageDes deep = Picture24();
    struct Case {
        const char* name;
        int (*save)(const char*, const ImageDes*, int);
        int (*load)(const char*, ImageDes*);
    } cases[] = {{"r.bmp", savebmp, loadbmp}, {"r.tga", savetga, loadtga}};
    for (const Case& c : cases) {
        std::string path = Temp(c.name);
        ASSERT_EQ(c.save(path.c_str(), &deep, 0), IMG_OK);
        ImageDes back;
        ASSERT_EQ(c.load(path.c_str(), &back), IMG_OK) << c.name;
        ExpectPicture(back, c.name);
        freeimage(&back);
    }
    std::string pcx = Temp("r.pcx");
    ASSERT_EQ(savepcx(pcx.c_str(), &deep), IMG_OK);
    ImageDes back;
    ASSERT_EQ(loadpcx(pcx.c_str(), &back), IMG_OK);
    // Matching colours would not reveal a file written at another depth, so the depth is checked
    // as well.
    EXPECT_EQ(back.bitsPerPixel, 24);
    ExpectPicture(back, "pcx 24");
    freeimage(&back);
    // Through 8 bits: the reduction keeps six colours exactly.
    ImageDes eight;
    // Six colours fit easily in 256 entries, which is why the exact comparison with kPixels still
    // holds for the 8-bit files.
    ASSERT_EQ(convertrgbtopal(256, &deep, &eight), IMG_OK);
    for (const Case& c : {Case{"e.bmp", savebmp, loadbmp}, Case{"e.tga", savetga, loadtga}}) {
        std::string path = Temp(c.name);
        ASSERT_EQ(c.save(path.c_str(), &eight, 0), IMG_OK);
        // The one ImageDes serves every load in turn, so it must be freed before the next.
        ASSERT_EQ(c.load(path.c_str(), &back), IMG_OK);
        EXPECT_EQ(back.bitsPerPixel, 8) << c.name;
        ExpectPicture(back, c.name);
        freeimage(&back);
    }
    ASSERT_EQ(savepcx(pcx.c_str(), &eight), IMG_OK);
    ASSERT_EQ(loadpcx(pcx.c_str(), &back), IMG_OK);
    ExpectPicture(back, "pcx 8");
    freeimage(&back);
    freeimage(&eight);
    freeimage(&deep);
}

TEST(ImageFormats, BifIsAGreyPageOfFiveHundredTwelveByFourHundredEighty) {
    ImageDes deep = Picture24();
    std::string path = Temp("a.bif");
    ASSERT_EQ(savebif(path.c_str(), &deep), IMG_OK);
    ImageDes page;
    ASSERT_EQ(loadbif(path.c_str(), &page), IMG_OK);
    EXPECT_EQ(page.width, 512);
    EXPECT_EQ(page.height, 480);
    // Red weighs 0.299 in the usual luminance formula: 0.299 x 255 is about 76.
    EXPECT_TRUE(At(page, 0, 0) == (RGB{76, 76, 76}));  // red's grey
    EXPECT_TRUE(At(page, 1, 1) == (RGB{0, 0, 0}));
    // The picture covers only the top left 3 x 2 pixels of the page; the rest is expected to be
    // white.
    EXPECT_TRUE(At(page, 100, 100) == (RGB{255, 255, 255}));
    freeimage(&page);
    // A page has 512 x 480 = 245760 pixels, far more than these 1000 bytes could hold at a byte
    // each.
    std::string wrong = Write("b.bif", Bytes(1000, 7));
    EXPECT_EQ(loadbif(wrong.c_str(), &page), IMG_BADFILE);
    freeimage(&deep);
}

TEST(ImageFormats, TiffReadsWhatLibtiffWrote) {
    std::string path = Temp("a.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    for (int y = 0; y < 2; ++y) {
        uint8_t row[9];
        for (int x = 0; x < 3; ++x) {
            // TIFF scanlines go top row first with red first, the reverse of an ImageDes in both
            // respects, so a loader that misses either flip fails the comparison.
            row[3 * x] = uint8_t(kPixels[y][x].r);
            row[3 * x + 1] = uint8_t(kPixels[y][x].g);
            row[3 * x + 2] = uint8_t(kPixels[y][x].b);
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row, uint32_t(y), 0), 1);
    }
    TIFFClose(tif);
    ImageInfo info;
    ASSERT_EQ(tiffinfo(path.c_str(), &info), IMG_OK);
    EXPECT_EQ(info.height, 2);
    ImageDes im;
    ASSERT_EQ(loadtif(path.c_str(), &im), IMG_OK);
    ExpectPicture(im, "tiff");
    freeimage(&im);
    // The header is a valid little-endian one, but it places the directory at offset 200 in a file
    // of 8 bytes.
    std::string junk = Write("junk.tif", Bytes{'I', 'I', 42, 0, 200, 0, 0, 0});
    EXPECT_NE(loadtif(junk.c_str(), &im), IMG_OK);
}

TEST(ImageFormats, GifWrittenDecodesInGiflibToThePicture) {
    ImageDes deep = Picture24();
    std::string path = Temp("a.gif");
    ASSERT_EQ(savegif(path.c_str(), &deep), IMG_OK);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& image = gif->SavedImages[0];
    ASSERT_EQ(image.ImageDesc.Width, 3);
    // An image's own colour map takes precedence over the file's shared one, and either may be the
    // one written.
    ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The decoded raster has one index per pixel, rows from the top and no padding, so (x,
            // y) is at y * 3 + x.
            GifColorType c = map->Colors[image.RasterBits[y * 3 + x]];
            EXPECT_TRUE((RGB{c.Red, c.Green, c.Blue}) == kPixels[y][x]) << x << "," << y;
        }
    DGifCloseFile(gif, &error);
    freeimage(&deep);
}

namespace {

// Two reads of one file: the same image, pixels, row fill and colours.
void ExpectSameImage(const ImageDes& a, const ImageDes& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.bitsPerPixel, b.bitsPerPixel);
    ASSERT_EQ(a.colors, b.colors);
    ASSERT_EQ(a.rowBytes, b.rowBytes);
    // Equal height and rowBytes, checked first, keep this inside both buffers. It compares whole
    // rows, so differing fill bytes fail too.
    ASSERT_TRUE(std::equal(a.pixels, a.pixels + a.rowBytes * size_t(a.height), b.pixels));
    if (a.bitsPerPixel == 8) {
        // All 256 entries count, including those that no pixel uses.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(std::memcmp(&a.palette[i], &b.palette[i], sizeof a.palette[i]), 0);
    }
}

// Random 24-bit BMP and TGA files, most of them of the kind read directly
// (bottom-up or top-down, odd widths, extra bytes before or after the
// pixels), then damaged: a header byte changed, bytes cut off the end.
Bytes RandomRaster(std::mt19937& rng, bool tga) {
    const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 12);
    const bool topFirst = rng() % 2;
    Bytes b;
    // TGA rows have no padding, while BMP rows round up to a multiple of 4: a width of 5 gives 15
    // bytes, stored as 16.
    size_t stride = tga ? 3 * size_t(w) : (3 * size_t(w) + 3) / 4 * 4;
    if (tga) {
        // About a third of the TGA files draw an identification field of 0 to 19 bytes, which
        // shifts the pixels by that much.
        const size_t id = rng() % 3 ? 0 : rng() % 20;
        b.assign(18, 0);
        b[0] = uint8_t(id);
        b[2] = 2;
        b[12] = uint8_t(w);
        b[14] = uint8_t(h);
        b[16] = 24;
        b[17] = topFirst ? 0x20 : 0;
        for (size_t i = 0; i < id; ++i) b.push_back(uint8_t(rng()));
    } else {
        const uint32_t gap = rng() % 3 ? 0 : rng() % 9;
        b = {'B', 'M'};
        Le32(b, uint32_t(54 + gap + stride * size_t(h)));
        Le32(b, 0);
        Le32(b, 54 + gap);
        Le32(b, 40);
        Le32(b, uint32_t(w));
        Le32(b, topFirst ? uint32_t(-h) : uint32_t(h));
        Le16(b, 1);
        Le16(b, 24);
        for (int i = 0; i < 6; ++i) Le32(b, 0);
        for (uint32_t i = 0; i < gap; ++i) b.push_back(uint8_t(rng()));
    }
    // The row fill holds junk too, which the image must not keep.
    for (size_t i = 0; i < stride * size_t(h); ++i) b.push_back(uint8_t(rng()));
    // About a quarter of the files draw up to seven extra bytes after the pixels, so a later cut
    // may remove only those and leave a complete picture.
    if (rng() % 4 == 0) b.insert(b.end(), rng() % 8, uint8_t(rng()));
    // Case 0 leaves the file whole. Case 1 sets a random header byte, sometimes to 0 to 3, case 2
    // shortens the file by up to 12 bytes, and case 3 flips one header bit.
    switch (rng() % 4) {
    case 1: b[rng() % (tga ? 18 : 54)] = uint8_t(rng() % 3 ? rng() : rng() % 4); break;
    case 2: b.resize(b.size() - std::min<size_t>(b.size(), 1 + rng() % 12)); break;
    case 3: b[rng() % (tga ? 18 : 54)] ^= uint8_t(1u << (rng() % 8)); break;
    }
    return b;
}

}  // namespace

TEST(ImageFormats, DirectBmpAndTgaReadsMatchTheCodecLibrary) {
    // The fixed seed makes a failing round repeatable by its number.
    std::mt19937 rng(36);
    int direct = 0;
    for (int round = 0; round < 600; ++round) {
        const bool tga = round % 2;
        std::string path = Write(tga ? "r.tga" : "r.bmp", RandomRaster(rng, tga));
        ImageDes a, b;
        const int ra = tga ? loadtga(path.c_str(), &a) : loadbmp(path.c_str(), &a);
        const int rb = tga ? loadtgacodec(path.c_str(), &b) : loadbmpcodec(path.c_str(), &b);
        SCOPED_TRACE(::testing::Message() << (tga ? "tga" : "bmp") << ", round " << round);
        // Both readers must also refuse the same files, with the same code.
        ASSERT_EQ(ra, rb);
        ImageInfo info;
        // The info call has to give the code of a full read, so a file whose pixels are cut short
        // is refused here too, even if its header is whole.
        ASSERT_EQ(tga ? tgainfo(path.c_str(), &info) : bmpinfo(path.c_str(), &info), rb == IMG_OK ? IMG_OK : rb);
        if (rb != IMG_OK) continue;
        // Counts the rounds in which both reads succeeded.
        ++direct;
        EXPECT_EQ(info.width, b.width);
        EXPECT_EQ(info.height, b.height);
        EXPECT_EQ(info.bitsPerPixel, b.bitsPerPixel);
        ExpectSameImage(a, b);
        freeimage(&a);
        freeimage(&b);
        // A fatal failure inside ExpectSameImage returns only from that function. This stops the
        // loop, after both images have been freed.
        if (HasFatalFailure()) return;
    }
    // Refused files compare no pixels, so a floor on the count keeps the test from passing on
    // refusals alone.
    EXPECT_GT(direct, 200);
}

namespace {

// A random PCX file of 8 bits in one, three or four planes: runs of every
// length (0 to 63, some past the line's end), bytes with the top bits set
// as runs of one, plain spans, then maybe damaged or cut.
Bytes RandomPcx(std::mt19937& rng) {
    const int planes = (int[]){1, 3, 4}[rng() % 3];
    const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 10);
    // A stored line may be up to two bytes longer than the picture is wide; readers must skip
    // those bytes.
    const int perLine = w + int(rng() % 3);
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = uint8_t(w - 1);
    b[9] = uint8_t((w - 1) >> 8);
    b[10] = uint8_t(h - 1);
    b[65] = uint8_t(planes);
    b[66] = uint8_t(perLine);
    // The planes follow one another within a line: a perLine of 10 with three planes makes 30
    // bytes to fill.
    const size_t line = size_t(perLine) * size_t(planes);
    for (int y = 0; y < h; ++y)
        for (size_t n = 0; n < line;) {
            switch (rng() % 4) {
            case 0: {
                size_t count = rng() % 5 == 0 ? rng() % 64 : 1 + rng() % 20;
                // The two top bits mark a run and the low six hold its length: 20 is written as
                // 0xD4.
                b.push_back(uint8_t(0xC0 | count));
                b.push_back(uint8_t(rng()));
                // A run past the end keeps its full length in the file but counts only up to the
                // line's end. With 2 bytes left, a run of 5 adds 2. A run of 0 adds nothing and
                // the loop goes on.
                n += std::min(count, line - n);
                break;
            }
            case 1:
                b.push_back(0xC1);
                // A value of 0xC0 or more would be taken for a run mark if written bare.
                b.push_back(uint8_t(0xC0 | rng()));
                ++n;
                break;
            default:
                for (size_t k = 1 + rng() % 40; k && n < line; --k, ++n) b.push_back(uint8_t(rng() % 0xC0));
            }
        }
    // Only the single-plane files hold indices and need a palette; with three or four planes the
    // bytes are the colours themselves.
    if (planes == 1) {
        b.push_back(0x0C);
        for (int i = 0; i < 768; ++i) b.push_back(uint8_t(rng()));
    }
    // Two cases in five leave the file whole. The others cut up to 40 bytes off the end, or change
    // one byte after the header or within it.
    switch (rng() % 5) {
    case 1: b.resize(b.size() - std::min<size_t>(b.size(), 1 + rng() % 40)); break;
    // There is at least one encoded byte after the header, as width and height are at least 1, so
    // the remainder is never taken by zero.
    case 2: b[128 + rng() % (b.size() - 128)] = uint8_t(rng()); break;
    case 3: b[rng() % 128] = uint8_t(rng()); break;
    }
    return b;
}

}  // namespace

TEST(ImageFormats, SpanAtATimePcxReadsMatchTheByteByByteRead) {
    std::mt19937 rng(37);
    int read = 0;
    for (int round = 0; round < 600; ++round) {
        const Bytes file = RandomPcx(rng);
        std::string path = Write("r.pcx", file);
        ImageDes a, b;
        // One reader opens the file and the other decodes the same bytes from memory, so a
        // difference comes from the decoding.
        const int ra = loadpcx(path.c_str(), &a), rb = PlainPcxLoad(file.data(), file.size(), &b);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(ra, rb);
        if (rb != IMG_OK) continue;
        ++read;
        ExpectSameImage(a, b);
        freeimage(&a);
        freeimage(&b);
        if (HasFatalFailure()) return;
    }
    // As with the BMP and TGA rounds, enough files must decode for the comparison to mean
    // something.
    EXPECT_GT(read, 250);
}
