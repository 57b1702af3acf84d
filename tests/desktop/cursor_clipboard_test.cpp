// The desktop's cursor files and clipboard text: decoding checked against
// the file's parts, the code page and line ends between the system and SDL,
// and a round trip through a real X clipboard under Xvfb.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/window.h"
#include "xvfb_server.h"

extern char** environ;

using namespace win;

namespace {

std::vector<uint8_t> CursorFile(const char* name) {
    size_t size = 0;
    const uint8_t* data = FindResourceData("CURSOR", name, &size);
    EXPECT_NE(data, nullptr) << name;
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{};
}

TEST(DesktopCursor, ALibraryCursorDecodesWithItsHotSpotMaskAndColours) {
    std::vector<uint8_t> file = CursorFile("#28016");
    desktop::CursorImage img;
    ASSERT_TRUE(desktop::DecodeCursor(file.data(), file.size(), &img));
    EXPECT_EQ(img.width, 32);
    EXPECT_EQ(img.height, 32);
    EXPECT_EQ(img.hotX, int(file[10] | file[11] << 8));
    EXPECT_EQ(img.hotY, int(file[12] | file[13] << 8));
    ASSERT_EQ(img.argb.size(), 32u * 32u);
    // Every pixel is clear, opaque black or opaque white; some of each.
    int clear = 0, black = 0, white = 0;
    for (uint32_t p : img.argb) {
        clear += p == 0;
        black += p == 0xFF000000u;
        white += p == 0xFFFFFFFFu;
    }
    EXPECT_EQ(clear + black + white, 32 * 32);
    EXPECT_GT(clear, 0);
    EXPECT_GT(black + white, 0);
}

TEST(DesktopCursor, APixelOfTheTopRowComesFromTheLastRowOfTheFile) {
    // A 1-bit 8 x 2 cursor: colour 1 is red; the file's last XOR row (the
    // top row) has its first pixel set, the AND mask clears only that pixel.
    std::vector<uint8_t> f(6 + 16 + 40 + 8 + 2 * 4 + 2 * 4, 0);
    f[2] = 2, f[4] = 1;
    f[6] = 8, f[7] = 2, f[10] = 3, f[12] = 1;  // hot spot 3,1
    f[14] = uint8_t(f.size() - 22), f[18] = 22;
    uint8_t* bmp = &f[22];
    bmp[0] = 40, bmp[4] = 8, bmp[8] = 4, bmp[12] = 1, bmp[14] = 1;
    bmp[40 + 4 + 2] = 0xFF;  // colour 1: red (BGRX)
    bmp[48 + 4] = 0x80;      // XOR row 1 (the top row)
    bmp[56] = 0xFF;          // AND row 0 (bottom): all clear where XOR is 0
    bmp[60] = 0x7F;          // AND row 1 (top): first pixel opaque
    desktop::CursorImage img;
    ASSERT_TRUE(desktop::DecodeCursor(f.data(), f.size(), &img));
    EXPECT_EQ(img.hotX, 3);
    EXPECT_EQ(img.hotY, 1);
    EXPECT_EQ(img.argb[0], 0xFFFF0000u);
    EXPECT_EQ(img.argb[1], 0u);
    EXPECT_EQ(img.argb[8], 0u);
}

TEST(DesktopCursor, PartsOutsideTheFileAreRefused) {
    const std::vector<uint8_t> good = CursorFile("#28016");
    ASSERT_GT(good.size(), 62u);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"not a cursor or icon", 2, 3},
        {"no images", 4, 0},
        {"image length past the end", 15, 0x10},
        {"image offset past the end", 19, 0x10},
        {"header larger than the image", 23, 0x10},
        {"height of zero", 30, 0},
        {"width past the largest", 27, 0x10},
        {"unknown depth", 36, 3},
        {"compressed", 38, 1},
        {"rows past the image", 26, 0x40},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        desktop::CursorImage img;
        EXPECT_FALSE(desktop::DecodeCursor(bad.data(), bad.size(), &img)) << c.what;
    }
    desktop::CursorImage img;
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(desktop::DecodeCursor(good.data(), cut, &img)) << "cut at " << cut;
}

TEST(DesktopClipboard, TextConvertsBetweenTheCodePageWithCrLfAndUtf8WithLf) {
    struct Case {
        std::string system, utf8;
    };
    const Case both[] = {
        {"plain", "plain"},
        {"caf\xE9 \x80 5\r\nnext\r\n", "caf\xC3\xA9 \xE2\x82\xAC 5\nnext\n"},
        {"\r\n\r\n", "\n\n"},
        {"", ""},
    };
    for (const Case& c : both) {
        EXPECT_EQ(desktop::ClipboardToUtf8(c.system), c.utf8);
        EXPECT_EQ(desktop::ClipboardFromUtf8(c.utf8), c.system);
    }
    // One way only: a lone CR stays, CR LF from outside is not doubled, and
    // what the code page lacks (or is not UTF-8) becomes '?'.
    EXPECT_EQ(desktop::ClipboardToUtf8("a\rb"), "a\rb");
    EXPECT_EQ(desktop::ClipboardFromUtf8("a\r\nb"), "a\r\nb");
    EXPECT_EQ(desktop::ClipboardFromUtf8("\xE4\xB8\xAD!"), "?!");
    EXPECT_EQ(desktop::ClipboardFromUtf8("\xC3"), "?");
}

TEST_F(DesktopOnX, ClipboardTextRoundTripsThroughTheXClipboard) {
    const std::string text = "Caf\xE9 \x80\x39\r\nSecond line \x93quoted\x94";
    EXPECT_TRUE(backend::Current().emptyClipboard());
    EXPECT_TRUE(backend::Current().putClipboard(CF_TEXT, text));
    char* seen = SDL_GetClipboardText();
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen,
                 "Caf\xC3\xA9 \xE2\x82\xAC"
                 "9\nSecond line \xE2\x80\x9Cquoted\xE2\x80\x9D");
    SDL_free(seen);
    std::string back;
    EXPECT_TRUE(backend::Current().getClipboard(CF_TEXT, &back));
    EXPECT_EQ(back, text);

    // Text in SDL's form on the clipboard arrives in the system's.
    // The server hears of SDL's new ownership in its own time.
    ASSERT_EQ(SDL_SetClipboardText("one\ntwo \xC3\xBC"), 0);
    for (int i = 0; i < 100 && back != "one\r\ntwo \xFC"; ++i) {
        SDL_Delay(20);
        EXPECT_TRUE(backend::Current().getClipboard(CF_TEXT, &back));
    }
    EXPECT_EQ(back, "one\r\ntwo \xFC");
}

TEST_F(DesktopOnX, CursorsComeFromTheLibrarysCursorFilesAndTheSystemsOwn) {
    HWND top = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    ASSERT_NE(desktop::SdlWindowOf(top), nullptr);
    SDL_Cursor* standard = SDL_GetCursor();
    SetCursor(LoadCursor(0, IDC_WAIT));
    SDL_Cursor* wait = SDL_GetCursor();
    EXPECT_NE(wait, nullptr);
    EXPECT_NE(wait, standard);
    SetCursor(LoadCursor(0, "#28016"));
    EXPECT_NE(SDL_GetCursor(), wait);
    EXPECT_NE(SDL_GetCursor(), standard);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    ShowCursor(FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ShowCursor(TRUE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
