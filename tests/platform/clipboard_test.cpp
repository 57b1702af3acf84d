// The clipboard's formats: text, a DIB and a bitmap each made from the
// other, registered formats, the list of formats on offer; and pictures
// between DIBs and the PNG and BMP files other programs exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "support/picture_bits.h"

using namespace win;

namespace {

using picture_bits::Dib24;

// Puts blocks and bitmaps on the clipboard, reads them back in the same or the other picture
// format, and sends DIBs through PNG and BMP bytes. Gradient supplies the pictures: red grows by
// 40 a column, green by 50 a row, blue stays 0x33, so a flip or a swapped channel changes a
// checked colour. Columns above 6 or rows above 5 would overflow their byte. Block wraps bytes in
// the global memory that SetClipboardData takes. The tests share one clipboard, so they open and
// empty it before setting data and close it afterwards.
uint32_t Gradient(int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | 0x33; }

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // A movable block has no fixed address until it is locked, so the copy goes through the locked
    // pointer.
    std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
    GlobalUnlock(g);
    return g;
}

TEST(Clipboard, ADIBPutIsAlsoABitmapAndABitmapPutIsAlsoADIB) {
    const std::string dib = Dib24(5, 3, Gradient);
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_DIB, Block(dib)), 0u);
    // Enumeration starts from 0 and goes on from the last format returned. The format put comes
    // first, then the one made from it, and 0 ends the list.
    EXPECT_EQ(EnumClipboardFormats(0), CF_DIB);
    EXPECT_EQ(EnumClipboardFormats(CF_DIB), CF_BITMAP);
    EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), 0u);
    EXPECT_EQ(CountClipboardFormats(), 2);
    HBITMAP made = HBITMAP(GetClipboardData(CF_BITMAP));
    ASSERT_NE(made, 0u);
    // Column 4 gives red 4 * 40 = 160, and row 2 below gives green 2 * 50 = 100. Upside down, this
    // pixel would have green 100 instead of 0.
    EXPECT_EQ(win::testing::SurfaceColor(made, 4, 0), RGB(160, 0, 0x33));
    EXPECT_EQ(win::testing::SurfaceColor(made, 0, 2), RGB(0, 100, 0x33));
    // The bitmap put alone comes back as a DIB of its pixels.
    HBITMAP copy = CreateBitmap(5, 3, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, 5, 3, 0, 0, 0, WHITENESS);
    SetPixel(dc, 1, 2, RGB(10, 20, 30));
    // The bitmap has to leave the DC before it is handed to the clipboard, which owns it from then
    // on.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Drops the earlier DIB, so a DIB found below can only come from the bitmap.
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_BITMAP, copy), 0u);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    HGLOBAL back = GetClipboardData(CF_DIB);
    ASSERT_NE(back, 0u);
    const std::string bytes(static_cast<const char*>(GlobalLock(back)), GlobalSize(back));
    GlobalUnlock(back);
    std::string png;
    EXPECT_TRUE(clipboard_images::DIBToPng(bytes, &png));
    EXPECT_TRUE(CloseClipboard());
    // Outside an open clipboard nothing is set or listed.
    EXPECT_EQ(SetClipboardData(CF_TEXT, Block("x")), 0u);
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
}

TEST(Clipboard, RegisteredFormatsKeepTheirNamesAndBytes) {
    const UINT a = RegisterClipboardFormat("Stack Object");
    EXPECT_GE(a, kFirstRegisteredFormat);
    // Names match without regard to case, so this is the same format and not a new one.
    EXPECT_EQ(RegisterClipboardFormat("stack object"), a);
    EXPECT_NE(RegisterClipboardFormat("Other"), a);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    char name[6];
    // Six bytes hold five characters and the terminator. The name is cut to fit, and the count
    // leaves the terminator out.
    EXPECT_EQ(GetClipboardFormatName(a, name, sizeof name), 5);
    EXPECT_STREQ(name, "Stack");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    ASSERT_NE(SetClipboardData(a, Block(std::string("\0\1\2", 3))), 0u);
    EXPECT_EQ(SetClipboardData(a + 100, Block("unknown")), 0u);
    HGLOBAL got = GetClipboardData(a);
    ASSERT_NE(got, 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(got)), GlobalSize(got)), std::string("\0\1\2", 3));
    GlobalUnlock(got);
    CloseClipboard();
}

TEST(ClipboardImages, PngAndBmpCarryTheDIBsPixels) {
    const std::string dib = Dib24(7, 4, Gradient);
    std::string png, bmp, back;
    ASSERT_TRUE(clipboard_images::DIBToPng(dib, &png));
    ASSERT_TRUE(clipboard_images::PngToDIB(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &back));
    EXPECT_EQ(back, dib);
    ASSERT_TRUE(clipboard_images::DIBToBmp(dib, &bmp));
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // A BMP file is a 14-byte file header followed by the DIB unchanged.
    EXPECT_EQ(bmp.substr(14), dib);
    std::string why;
    ASSERT_TRUE(clipboard_images::PictureFileToDIB(bmp, &back, &why));
    EXPECT_EQ(back, dib);
    EXPECT_FALSE(clipboard_images::PictureFileToDIB("GIF89a", &back, &why));
    EXPECT_EQ(why, "is neither a PNG nor a BMP picture");
    // Cut before the end of the pixels, neither reads.
    for (size_t cut = 0; cut + 12 < png.size(); cut += 7)
        EXPECT_FALSE(clipboard_images::PngToDIB(reinterpret_cast<const uint8_t*>(png.data()), cut, &back)) << cut;
    for (size_t cut = 0; cut < 14 + 40; ++cut)
        EXPECT_FALSE(clipboard_images::BmpToDIB(reinterpret_cast<const uint8_t*>(bmp.data()), cut, &back)) << cut;
    // A file header that puts the rows inside the header is refused.
    std::string bad = bmp;
    // Byte 10 is the low byte of the offset to the rows. It goes from 14 + 40 = 54 to 20, which
    // lies inside the DIB's header.
    bad[10] = 20;
    EXPECT_FALSE(clipboard_images::BmpToDIB(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &back));
}

}  // namespace
