// Picture files: our GIF reader against files made here code by code and by
// giflib, the deep BMP reader, loading through the image library, exports
// of the card, and graphics that show a piece of an outside file.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "display/dib.h"
#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/gif_reader.h"
#include "display/graphic_record.h"
#include "display/picture_files.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "host/file_slots.h"
#include "platform/byte_order.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"
#include "support/handle_fixture.h"
#include "support/picture_builder.h"
#include "support/temp_folder.h"

namespace pb = picture_builder;
using Bytes = std::vector<uint8_t>;

namespace {

// The folder is a function static, made at the first call and shared by the tests here, so writing
// a name a second time replaces the earlier file, as the loops below do with t.gif and d.bmp.
std::string Temp(const std::string& name) {
    static swtest::TempFolder folder;
    return folder / name;
}

// The stream is a temporary that dies at the end of its statement, so the bytes are flushed and
// the file closed before the path goes back to a caller that opens it.
std::string Write(const std::string& name, const Bytes& b) {
    std::string path = Temp(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

void Le16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A GIF written code by code: 8-bit literal codes, a clear code every 250
// so that they stay 9 bits wide.
struct GifSpec {
    int width = 4, height = 3;
    bool globalTable = true, localTable = false, interlaced = false;
    bool endCode = true, trailer = true;
    // Only the byte in the file follows this; the codes stay 9 bits wide with 256 as the clear
    // code. A value other than 8 therefore makes a file whose header disagrees with its data.
    int codeSize = 8;
    int images = 1;
    bool oddExtension = false;  // a label other than the four known ones
    // The pixel count starts at 0, so -1 matches no pixel and leaves the codes whole.
    int badCodeAt = -1;         // a code past the table's next at this pixel
};

// Values run from 0 to 5, well below the clear code 256, and neighbours in a row differ. Each
// further image shifts the values by one: pixel (1, 1) is 4 in image 0 and 11 % 6 = 5 in image 1,
// so a reader that returns the wrong image is noticed.
uint8_t Pixel(int x, int y, int image) { return uint8_t((x + 3 * y + 7 * image) % 6); }

// The shift moves only red, which tells the two tables apart: entry 1 has red 40 in the global
// table (shift 0) and 140 in a local one (shift 100).
Bytes Colours(int shift) {
    Bytes t;
    for (int i = 0; i < 256; ++i) {
        t.push_back(uint8_t((i * 40 + shift) % 256));
        t.push_back(uint8_t(i * 10));
        t.push_back(uint8_t(255 - i));
    }
    return t;
}

Bytes MakeGif(const GifSpec& s) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, unsigned(s.width));
    Le16(b, unsigned(s.height));
    // The top bit announces the global table and the low three bits, 7, give it 2^(7+1) = 256
    // entries. 0x70 has neither, so no table bytes may follow it.
    b.push_back(s.globalTable ? 0xF7 : 0x70);
    b.push_back(0);
    b.push_back(0);
    if (s.globalTable) {
        Bytes t = Colours(0);
        b.insert(b.end(), t.begin(), t.end());
    }
    // Two data blocks of 3 and 2 bytes, then the zero length that ends them. A reader can get past
    // the unknown label only by walking the lengths.
    if (s.oddExtension) b.insert(b.end(), {0x21, 0x99, 3, 'a', 'b', 'c', 2, 'd', 'e', 0});
    b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, 5, 0});  // graphic control, transparent 5
    for (int image = 0; image < s.images; ++image) {
        b.push_back(0x2C);
        Le16(b, 0);
        Le16(b, 0);
        Le16(b, unsigned(s.width));
        Le16(b, unsigned(s.height));
        // 0x87 is a local table of 256 entries and 0x40 marks interlaced rows; the rows must then
        // be written in the order built below.
        b.push_back(uint8_t((s.localTable ? 0x87 : 0) | (s.interlaced ? 0x40 : 0)));
        if (s.localTable) {
            Bytes t = Colours(100);
            b.insert(b.end(), t.begin(), t.end());
        }
        b.push_back(uint8_t(s.codeSize));
        std::vector<int> order;
        if (s.interlaced) {
            // The four passes of an interlaced GIF. Eleven rows come out as 0, 8, then 4, then 2,
            // 6, 10, then 1, 3, 5, 7, 9; with one row only the first pass yields anything.
            for (int pass = 0; pass < 4; ++pass)
                for (int y = (int[]){0, 4, 2, 1}[pass]; y < s.height; y += (int[]){8, 8, 4, 2}[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < s.height; ++y) order.push_back(y);
        }
        // The data opens with a clear code. After a clear the first free code is 258 and each
        // literal but the first adds one entry, so 250 literals fill the table up to 506. That is
        // short of 512, where codes would grow to 10 bits.
        std::vector<int> codes = {256};
        int n = 0;
        for (int y : order)
            for (int x = 0; x < s.width; ++x) {
                // With 5 pixels written since the clear, the decoder's table ends at 261. It may
                // accept 262, the entry about to be made, but 511 has no meaning yet.
                if (n == s.badCodeAt) codes.push_back(511);
                codes.push_back(Pixel(x, y, image));
                if (++n % 250 == 0) codes.push_back(256);
            }
        if (s.endCode) codes.push_back(257);
        Bytes data;
        uint32_t acc = 0;
        int bits = 0;
        // Codes are packed from the low bit up. The clear code 256 gives the byte 0x00 and leaves
        // one set bit; a literal 0 after it completes the byte 0x01 and leaves two bits. At most 7
        // bits wait when 9 more arrive, so the accumulator needs no more than 16.
        for (int c : codes) {
            acc |= uint32_t(c) << bits;
            bits += 9;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
        // The last code rarely ends on a byte boundary; its remaining bits go out with zeros above
        // them.
        if (bits) data.push_back(uint8_t(acc));
        // A block's length is one byte, so the data is cut at 255. The 300 x 4 case has 1206
        // codes, or 1357 bytes: five full blocks and one of 82.
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t len = std::min<size_t>(255, data.size() - at);
            b.push_back(uint8_t(len));
            b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + len));
        }
        // The zero length ends the image's data, and is written even when the end code was left
        // out.
        b.push_back(0);
    }
    if (s.trailer) b.push_back(0x3B);
    return b;
}

// The pixels of a global 8-bit DIB as indices, top row first.
std::vector<std::vector<int>> Indices(win::HGLOBAL dib) {
    auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
    int32_t w = DIBWidth(p), h = DIBHeight(p);
    std::vector<std::vector<int>> rows(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w)));
    // The DIB is stored bottom row first, so picture row y lies at h - 1 - y. Rows are padded to
    // four bytes: a width of 37 takes 40 bytes a row, which is why the step is DIBRowBytes and not
    // the width.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[size_t(y)][size_t(x)] = DIBBits(p)[size_t(h - 1 - y) * DIBRowBytes(8, w) + size_t(x)];
    win::GlobalUnlock(dib);
    return rows;
}

// Compares with image 0, so for a file of several images it also checks that the first one was
// read. The DIB must have 8 bits a pixel, since Indices takes one byte for each. A failed ASSERT
// leaves this helper only; the calling test goes on.
void ExpectPixels(win::HGLOBAL dib, const GifSpec& s, const char* what) {
    auto rows = Indices(dib);
    ASSERT_EQ(int(rows.size()), s.height) << what;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(rows[size_t(y)][size_t(x)], Pixel(x, y, 0)) << what << " " << x << "," << y;
}

}  // namespace

// Each case starts from a fresh GifSpec and changes one feature, so a failure points at that
// feature. A file that is refused must also leave the handle 0, because the caller has nothing to
// free then.
TEST(GifReader, ReadsItsLayoutsAndRefusesDamage) {
    struct Case {
        const char* name;
        GifSpec spec;
        bool reads;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", {}, true});
    GifSpec s;
    // More than 250 pixels in a row puts clear codes in the middle of rows, and the data spans
    // several blocks, so codes are split across block ends too.
    s.width = 300;
    s.height = 4;
    cases.push_back({"long rows with clears", s, true});
    s = {};
    s.interlaced = true;
    s.height = 11;
    cases.push_back({"interlaced", s, true});
    s = {};
    s.interlaced = true;
    s.height = 1;
    cases.push_back({"interlaced one row", s, true});
    s = {};
    s.images = 3;
    cases.push_back({"three images", s, true});
    s = {};
    s.oddExtension = true;
    cases.push_back({"unknown extension skipped", s, true});
    s = {};
    s.globalTable = false;
    s.localTable = true;
    cases.push_back({"local table", s, true});
    s = {};
    s.globalTable = false;
    cases.push_back({"no table at all", s, true});
    s = {};
    // The pixels are complete here and in the next case; only the closing code or byte is absent,
    // and the reader is still expected to refuse the file.
    s.endCode = false;
    cases.push_back({"no end code", s, false});
    s = {};
    s.trailer = false;
    cases.push_back({"no trailer", s, false});
    s = {};
    s.badCodeAt = 5;
    cases.push_back({"code past the table", s, false});
    s = {};
    // GIF code sizes run from 2 to 8, so 9 and 1 lie just outside either end.
    s.codeSize = 9;
    cases.push_back({"code size 9", s, false});
    s = {};
    s.codeSize = 1;
    cases.push_back({"code size 1", s, false});
    for (const Case& c : cases) {
        std::string path = Write("t.gif", MakeGif(c.spec));
        win::HGLOBAL dib = 0;
        int ok = ReadGifFile(path.c_str(), &dib);
        EXPECT_EQ(ok != 0, c.reads) << c.name;
        if (!ok) {
            EXPECT_EQ(dib, 0u) << c.name;
            continue;
        }
        ExpectPixels(dib, c.spec, c.name);
        auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
        // The colour table follows the 40-byte header in entries of four bytes: blue, green, red
        // and a spare. With no table in the file, entry 3 of the ramp has blue 3. With a local
        // table, red of entry 1 is 40 + 100 = 140.
        if (!c.spec.globalTable && !c.spec.localTable) {
            EXPECT_EQ(p[40 + 4 * 3], 3) << c.name;  // the grey ramp
        } else if (c.spec.localTable) {
            EXPECT_EQ(p[40 + 4 * 1 + 2], 140) << c.name;  // red of entry 1
        }
        win::GlobalUnlock(dib);
        win::GlobalFree(dib);
    }
    GifSpec three;
    three.images = 3;
    std::string path = Write("three.gif", MakeGif(three));
    EXPECT_EQ(CountGifImages(path.c_str()), 3);
    std::vector<win::HGLOBAL> images;
    int count = 0, transparent = 0;
    // Returns a handle for each image, which the test must free, and the transparent index 5 that
    // MakeGif puts in its graphic control block.
    ASSERT_EQ(ParseGifFile(path.c_str(), &images, &count, &transparent), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(transparent, 5);
    for (win::HGLOBAL i : images) win::GlobalFree(i);
}

// MakeGif sends only literals at one width; giflib compresses for real, with strings and growing
// codes. Row 0 begins 0, 0, 0, 1, which an LZW encoder sends as 0 and then 18, the very entry the
// decoder is about to make, so that special case is met at once.
TEST(GifReader, DecodesWhatGiflibEncodes) {
    const int w = 37, h = 23;
    std::string path = Temp("lib.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    ColorMapObject* map = GifMakeMapObject(16, nullptr);
    for (int i = 0; i < 16; ++i) map->Colors[i] = GifColorType{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)};
    ASSERT_NE(EGifPutScreenDesc(gif, w, h, 4, 0, map), GIF_ERROR);
    ASSERT_NE(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_ERROR);
    std::vector<GifPixelType> line(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType((x * y + x / 3) % 16);
        ASSERT_NE(EGifPutLine(gif, line.data(), w), GIF_ERROR);
    }
    // Closing writes the end of the file, so it must come before the read. The screen descriptor
    // holds its own copy of the map, which leaves this one to be freed here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    win::HGLOBAL dib = 0;
    ASSERT_NE(ReadGifFile(path.c_str(), &dib), 0);
    auto rows = Indices(dib);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(rows[size_t(y)][size_t(x)], (x * y + x / 3) % 16) << x << "," << y;
    win::GlobalFree(dib);
}

namespace {

// A 3 x 2 BMP of 16 bits (5-5-5, or 5-6-5 by bit fields), or 32 bits.
Bytes DeepBmp(int bits, bool fields, bool topDown, uint32_t extraGap = 0) {
    Bytes b = {'B', 'M'};
    auto le32 = [&](uint32_t v) {
        Le16(b, v & 0xFFFF);
        Le16(b, v >> 16);
    };
    // Three 16-bit pixels take 6 bytes, padded to 8; three of 32 bits fill 12 exactly. The pixels
    // start after 14 + 40 bytes of headers, 12 more for the masks and then the gap, and that sum
    // goes into the file as the pixel offset.
    const uint32_t row = bits == 16 ? 8 : 12, headers = 54 + (fields ? 12 : 0) + extraGap;
    le32(headers + row * 2);
    le32(0);
    le32(headers);
    le32(40);
    le32(3);
    // A negative height marks rows stored from the top down.
    le32(topDown ? uint32_t(-2) : 2u);
    Le16(b, 1);
    Le16(b, unsigned(bits));
    le32(fields ? 3 : 0);
    for (int i = 0; i < 5; ++i) le32(0);
    if (fields) {
        le32(0xF800);
        le32(0x07E0);
        le32(0x001F);
    }
    // Filler that is no pixel of the picture: a reader that starts right after the headers, and
    // not at the stored offset, picks up 0xEE bytes as colours.
    b.insert(b.end(), extraGap, 0xEE);
    // Top row: red, green, blue; bottom row: white, black, white.
    const int colours[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                  {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}};
    for (int r = 0; r < 2; ++r) {
        // Here r counts rows as stored and y as seen. Bottom-up, the first stored row is y = 1,
        // the white, black, white one.
        int y = topDown ? r : 1 - r;
        for (int x = 0; x < 3; ++x) {
            const int* c = colours[y][x];
            if (bits == 16) {
                // Pure red becomes 31 << 11 = 0xF800 with bit fields and 31 << 10 = 0x7C00
                // without; green keeps six bits in the first form and five in the second.
                unsigned v = fields ? ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3)
                                    : ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3);
                Le16(b, v);
            } else {
                b.insert(b.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0]), 0});
            }
        }
        b.insert(b.end(), row - (bits == 16 ? 6 : 12), 0);
    }
    return b;
}

}  // namespace

using DeepBmpFiles = HandleTest;

TEST_F(DeepBmpFiles, SixteenAndThirtyTwoBitFilesEndAsTwentyFourBits) {
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"16 bottom-up", DeepBmp(16, false, false)},
        {"16 top-down", DeepBmp(16, false, true)},
        {"16 five-six-five", DeepBmp(16, true, false)},
        {"32", DeepBmp(32, false, false)},
        {"32 with a gap before the pixels", DeepBmp(32, false, false, 10)},
    };
    for (const Case& c : cases) {
        std::string path = Write("d.bmp", c.bytes);
        imagelib::ImageDes image;
        ASSERT_EQ(LoadImageFile(&image, path.c_str(), 0), 0) << c.name;
        ASSERT_EQ(image.bitsPerPixel, 24) << c.name;
        ASSERT_EQ(image.width, 3) << c.name;
        // Full and zero components are compared by range, since a 5-bit 31 may widen to anything
        // from 248 to 255 depending on how the low bits are filled.
        const uint8_t* top = image.pixels + image.rowBytes * 1;  // bottom-up image: row 1 is the top
        EXPECT_GE(top[2], 248) << c.name;                        // red
        EXPECT_LE(top[1], 7) << c.name;
        EXPECT_GE(top[3 + 1], 248) << c.name;     // green
        EXPECT_GE(top[6], 248) << c.name;         // blue
        EXPECT_LE(image.pixels[3], 7) << c.name;  // bottom middle black
        imagelib::freeimage(&image);
        // Three bytes reach into the last pixel in each layout: with 16 bits they are the two
        // bytes of row fill and one of the pixel, with 32 bits three of its four.
        Bytes cut(c.bytes.begin(), c.bytes.end() - 3);
        std::string shortPath = Write("short.bmp", cut);
        EXPECT_NE(LoadImageFile(&image, shortPath.c_str(), 0), 0) << c.name << " cut short";
    }
}

namespace {

// Shows one 160 x 120 card and lets a test step in at two points: extra changes the card before
// the stack is built and loaded, and beforeShow runs once the stack is loaded but not yet shown.
// Both must be set before ShowCard is called.
class PictureFileTest : public DisplayTest {
protected:
    void ShowCard(int depth) {
        StartDisplay(depth, 160, 120);
        stack_builder::Stack s;
        s.cardWidth = 160;
        s.cardHeight = 120;
        stack_builder::Card& c = s.AddCard(1);
        c.width = 160;
        c.height = 120;
        c.bkgndKind = plainCard ? 0 : 1;
        std::vector<pb::Colour> colours(256, {0, 0, 0});
        colours[0] = {255, 255, 255};
        colours[1] = {10, 200, 30};
        // The left 32 columns are white and the rest (10, 200, 30), so samples at x = 5 and x = 50
        // fall on either side of the edge.
        c.picture = pb::CardPicture(pb::Rows8(160, 120, [](int x, int) { return uint8_t(x < 32 ? 0 : 1); }),
                                    pb::ColourTable(colours));
        extra(c);
        LoadStack(s);
        // StackFolder asks for slot 1, which is known only after the load, and a graphic's file
        // must be in place before the card is drawn; hence a hook between the two.
        beforeShow();
        gCurCard = GetCardByIndex(1);
        ::ShowCard(gCurCard, 3, 8, 1);
    }
    std::function<void(stack_builder::Card&)> extra = [](stack_builder::Card&) {};
    std::function<void()> beforeShow = [] {};
    bool plainCard = false;
    // The host folder of the loaded stack.
    static std::string StackFolder() {
        char folder[kSlotPathSize];
        GetSlotFolder(1, folder);
        char host[1024];
        EXPECT_TRUE(win::MapToHostPath(folder, host, sizeof host));
        return host;
    }
    // The colour of a picture's pixel, whatever its depth; y from the top.
    static uint32_t ColourAt(const imagelib::ImageDes& im, int x, int y) {
        // Image rows are stored bottom first. The result is 0xRRGGBB, so the card's (10, 200, 30)
        // reads as 0x0AC81E.
        const uint8_t* row = im.pixels + im.rowBytes * size_t(im.height - 1 - y);
        if (im.bitsPerPixel == 8) {
            win::RGBQUAD q = im.palette[row[x]];
            return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        }
        const uint8_t* p = row + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    static std::string WindowsPath(const std::string& host) {
        char out[1024];
        EXPECT_TRUE(win::MapFromHostPath(host.c_str(), out, sizeof out));
        return out;
    }
};

}  // namespace

TEST_F(PictureFileTest, ExportsRefuseWhatTheyCannotWriteAndWriteTheCardAsShown) {
    ShowCard(32);
    struct Refusal {
        const char* name;
        int alert;  // 0: the error box
    } refusals[] = {{"x.pic", 0},
                    {"x.tif", 0},
                    {"x.jpeg", 0},
                    {"x.gif", kStrCannotSaveAtThisDepth},
                    {"x.pcx", kStrCannotSaveAtThisDepth}};
    for (const Refusal& r : refusals) {
        std::string host = Temp(r.name);
        // A file left from an earlier run would look like an export that was not refused.
        std::remove(host.c_str());
        ClearAlerts();
        EXPECT_EQ(SaveGfile(WindowsPath(host).c_str(), window_), 0) << r.name;
        EXPECT_FALSE(std::ifstream(host).good()) << r.name;
        if (r.alert) { EXPECT_EQ(Alerts(), std::vector<int>{r.alert}) << r.name; }
    }
    std::string bmp = Temp("card.bmp");
    ASSERT_EQ(SaveGfile(WindowsPath(bmp).c_str(), window_), 1);
    // The export must not leave its partial file beside the finished one.
    EXPECT_FALSE(std::ifstream(bmp + ".part").good());
    imagelib::ImageDes image;
    ASSERT_EQ(imagelib::loadbmp(bmp.c_str(), &image), imagelib::IMG_OK);
    EXPECT_EQ(image.width, 160);
    EXPECT_EQ(image.height, 120);
    EXPECT_EQ(ColourAt(image, 5, 10), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(image, 50, 10), 0x0AC81Eu);
    imagelib::freeimage(&image);
    // A folder that does not exist: nothing written, no partial file.
    std::string nowhere = Temp("missing/folder/card.bmp");
    EXPECT_EQ(SaveGfile(WindowsPath(nowhere).c_str(), window_), 0);
    // At 8 bits a TGA is refused.
    ShowCard(8);
    ClearAlerts();
    EXPECT_EQ(SaveGfile(WindowsPath(Temp("x.tga")).c_str(), window_), 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrCannotSaveAtThisDepth});
}

TEST_F(PictureFileTest, AGraphicShowsItsPieceOfAnOutsideFile) {
    // A 40 x 30 BMP whose column x has blue x * 6; the graphic shows the
    // 16 x 8 piece at (10, 5).
    imagelib::ImageDes file;
    ASSERT_EQ(imagelib::allocimage(&file, 40, 30, 24), imagelib::IMG_OK);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Here y counts from the bottom, as the rows are stored. The largest values, 39 * 6 =
            // 234 and 29 * 8 = 232, still fit a byte, so each pixel's colour tells its column and
            // row.
            uint8_t* p = file.pixels + file.rowBytes * size_t(y) + 3 * size_t(x);
            p[0] = uint8_t(x * 6);
            p[1] = uint8_t((29 - y) * 8);  // green counts rows from the top
            p[2] = 0;
        }
    extra = [&](stack_builder::Card& c) {
        stack_builder::Object g = stack_builder::Graphic(30, stack_builder::Rect{20, 10, 36, 18});
        g.flags = 0x40;
        // The piece's corner in the file; its size, 16 x 8, equals the graphic's rectangle, so the
        // pixels are shown one to one.
        g.U16(graphic_record::kPieceLeft, 10).U16(graphic_record::kPieceTop, 5);
        g.rects[30] = stack_builder::Rect{0, 0, 16, 8};
        g.body = stack_builder::StoredFileRef(":piece.bmp", "piece.bmp");
        c.Add(g);
    };
    // A card of no picture has no palette to match the file's colours to.
    plainCard = true;
    // The file stands beside the stack, where the search looks first.
    beforeShow = [&] {
        // A failed ASSERT returns from the lambda only. The image is captured by reference and
        // must stay allocated until ShowCard has run.
        ASSERT_EQ(imagelib::savebmp((StackFolder() + "/piece.bmp").c_str(), &file, 0), imagelib::IMG_OK);
    };
    ShowCard(32);
    imagelib::freeimage(&file);
    // The four corners catch a shift, a flip or a stretch. Window (20, 10) shows file pixel (10,
    // 5), blue 60 and green 40; window (35, 17) shows (25, 12), blue 150 and green 96.
    for (int dy : {0, 7})
        for (int dx : {0, 15}) {
            uint32_t c = WindowColour(20 + dx, 10 + dy);
            EXPECT_EQ(c & 0xFF, uint32_t((10 + dx) * 6)) << dx << "," << dy;
            EXPECT_EQ((c >> 8) & 0xFF, uint32_t((5 + dy) * 8)) << dx << "," << dy;
        }
}

// A picture whose codec's library is missing is named in an alert, not
// taken for a damaged file; once the library is back it loads.
TEST_F(PictureFileTest, AMissingCodecLibraryIsNamedInAnAlert) {
    ShowCard(32);
    // Two pixels of colour 1 in run-length encoded 8-bit rows.
    Bytes bmp = {'B', 'M'};
    auto le32 = [&](uint32_t v) {
        Le16(bmp, v & 0xFFFF);
        Le16(bmp, v >> 16);
    };
    // File header, info header, two colours and four bytes of run data: 66 bytes in all, with the
    // pixels at 62.
    le32(14 + 40 + 8 + 4);
    le32(0);
    le32(14 + 40 + 8);
    le32(40);
    le32(2);
    le32(1);
    Le16(bmp, 1);
    Le16(bmp, 8);
    le32(1);  // RLE8
    le32(4);
    le32(2835);
    le32(2835);
    le32(2);
    le32(0);
    for (uint8_t b : {0, 0, 0, 0, 0x40, 0x80, 0xC0, 0}) bmp.push_back(b);
    // A run of two pixels of index 1, then the pair 0, 1 that ends the bitmap.
    for (uint8_t b : {2, 1, 0, 1}) bmp.push_back(b);
    const std::string path = WindowsPath(Write("rle.bmp", bmp));
    imagelib::testing::HideCodecLibrary("libSDL2_image-2.0.so.0");
    ClearAlerts();
    EXPECT_EQ(LoadPictureFile(path.c_str(), window_, nullptr, 0), win::HBITMAP(0));
    ASSERT_EQ(AlertTexts().size(), 1u);
    // rfind from position 0 finds the text only at the very start, so this checks a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(AlertTexts()[0].rfind("Sorry, Stackwright cannot read this picture: libSDL2_image-2.0.so.0", 0), 0u)
        << AlertTexts()[0];
    // The setting outlives the call, so it is undone before the second load and before later
    // tests. The alert count at the end stays 1 because that load adds none.
    imagelib::testing::HideCodecLibrary(nullptr);
    win::HBITMAP loaded = LoadPictureFile(path.c_str(), window_, nullptr, 0);
    EXPECT_NE(loaded, win::HBITMAP(0));
    if (loaded) win::DeleteObject(loaded);
    EXPECT_EQ(AlertTexts().size(), 1u);
}
