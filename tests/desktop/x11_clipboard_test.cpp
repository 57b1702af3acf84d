// The X clipboard with other programs (xclip) under Xvfb: a PNG another
// program offers is pasted as the player's floating picture, the player's
// copied picture is read by another program as the same PNG pixels (a
// large one in pieces), and text goes both ways as UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/screen_bitmap.h"
#include "host/player_globals.h"
#include "objects/clipboard.h"
#include "objects/selection.h"
#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/picture_bits.h"
#include "support/png_picture.h"
#include "support/reset.h"
#include "support/temp_folder.h"
#include "xvfb_server.h"

using namespace win;

namespace {

bool HaveXclip() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

// A noisy picture, which a PNG keeps large.
std::string NoisyDIB(int w, int h) {
    // A fixed seed gives the same picture on every run. The unsigned product wraps at 32 bits, and
    // the upper 24 bits become the colour: the first seed is 0xD3DC167E, the first pixel 0xD3DC16.
    uint32_t seed = 12345;
    return picture_bits::Dib24(w, h, [&](int, int) {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8 & 0xFFFFFF;
    });
}

// Adds xclip to the X desktop fixture as the other program. One offer runs at a time, as xclip_
// holds a single process.
class XClipboard : public DesktopOnX {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp runs. TearDown is still called, and Stop then
        // finds no process to end.
        if (!HaveXclip()) GTEST_SKIP() << "xclip is not installed (tools/setup.sh installs it)";
        DesktopOnX::SetUp();
    }
    void TearDown() override {
        // The other program is ended before the base fixture takes its desktop down.
        Stop();
        DesktopOnX::TearDown();
    }
    // Another program offering a file's bytes as the clipboard, until Stop.
    void Offer(const std::string& path, const char* type) {
        // -quiet keeps xclip in the foreground. Otherwise it would fork and exit, and xclip_ would
        // no longer name the process that owns the clipboard.
        const char* argv[] = {"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", path.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawnp(&xclip_, "xclip", &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    void Stop() {
        // Zero means no offer is running, so Stop may be called at any time and more than once.
        if (!xclip_) return;
        kill(xclip_, SIGTERM);
        waitpid(xclip_, nullptr, 0);
        xclip_ = 0;
    }
    // Waits for another program's offer to show.
    static bool Offered(UINT format) {
        // The spawn returns before xclip owns the clipboard, so this polls for up to about five
        // seconds.
        for (int i = 0; i < 100; ++i) {
            std::vector<UINT> formats;
            if (backend::Current().clipboardFormats(&formats))
                for (UINT f : formats)
                    if (f == format) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // What another program reads of the clipboard as type.
    std::string Read(const char* type) {
        const std::string out = folder_ / "read.out";
        const std::string command =
            std::string("xclip -o -selection clipboard -t ") + type + " > '" + out + "' 2>/dev/null";
        // This thread is blocked until xclip ends, so the player's side has to serve the request
        // without it. A failed read gives an empty string.
        if (std::system(command.c_str()) != 0) return {};
        return swtest::TempFolder::Read(out);
    }
    pid_t xclip_ = 0;
    swtest::TempFolder folder_;
};

TEST_F(XClipboard, AnotherProgramsPngIsPastedAsTheFloatingPicture) {
    // The odd width matters: 37 pixels take 111 bytes, and a 24-bit DIB pads each row to 112, so a
    // mistake in the row length would show.
    const int w = 37, h = 21;
    const std::string dib = NoisyDIB(w, h);
    std::string png;
    ASSERT_TRUE(clipboard_images::DIBToPng(dib, &png));
    Offer(folder_.Write("in.png", png), "image/png");
    // The other program offers only image/png, yet it must be listed as CF_DIB, the format a paste
    // looks for.
    ASSERT_TRUE(Offered(CF_DIB));
    // A player window and card picture on the desktop.
    SetDisplayDepth(32);
    HWND window = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    gPlayerWindow = window;
    ASSERT_EQ(InitDataBase(window, 120, 80, 32, 0), 1);
    DoPaste(window);
    ASSERT_NE(gFloating.picture, 0u);
    EXPECT_EQ(gFloating.pictureWidth, w);
    // The picture is centred in the card, rounded down: (120 - 37) / 2 is 41.
    EXPECT_EQ(gFloating.selRect.left, (120 - w) / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = win::testing::SurfaceColor(gFloating.picture, x, y);
            // A COLORREF has red in its low byte, so the channels are put back in 0xRRGGBB order
            // to compare with the DIB's pixel.
            ASSERT_EQ(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c),
                      picture_bits::Dib24At(dib, x, y))
                << x << "," << y;
        }
    ResetPlayer();
}

TEST_F(XClipboard, ThePlayersCopyIsReadAsTheSamePngAndBmpPixels) {
    // Large enough to go in pieces.
    const int w = 420, h = 300;
    const std::string dib = NoisyDIB(w, h);
    ASSERT_TRUE(backend::Current().emptyClipboard());
    ASSERT_TRUE(backend::Current().putClipboard(CF_DIB, dib));
    const std::string png = Read("image/png");
    // Guards the test's own premise: the pixels take 378000 bytes and noise hardly compresses, so
    // the PNG must exceed 262144 bytes to be a large transfer.
    ASSERT_GT(png.size(), size_t(1) << 18);
    const std::string path = folder_.Write("out.png", png);
    png_picture::Picture seen;
    ASSERT_TRUE(png_picture::ReadPng(path, &seen));
    ASSERT_EQ(seen.width, w);
    ASSERT_EQ(seen.height, h);
    // Differences are counted, so a bad picture gives one failure and not up to 126000.
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differ += seen.At(x, y) != picture_bits::Dib24At(dib, x, y);
    EXPECT_EQ(differ, 0);
    const std::string bmp = Read("image/bmp");
    // A BMP file is a 14-byte file header followed by the DIB. The size is checked first because
    // substr throws when it starts past the end.
    ASSERT_GT(bmp.size(), 14u);
    EXPECT_EQ(bmp.substr(14), dib);
    const std::string targets = Read("TARGETS");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
}

TEST_F(XClipboard, TextGoesBothWaysAsUtf8) {
    ASSERT_TRUE(backend::Current().emptyClipboard());
    // CF_TEXT holds one byte per character and CR LF line ends; the other program must see é as
    // the two bytes C3 A9 and a bare LF.
    ASSERT_TRUE(backend::Current().putClipboard(CF_TEXT, "caf\xE9\r\nnext"));
    EXPECT_EQ(Read("UTF8_STRING"), "caf\xC3\xA9\nnext");
    Offer(folder_.Write("in.txt", "gr\xC3\xBC\xC3\x9F\nzwei"), "UTF8_STRING");
    // Once the other program owns it, its text is the clipboard's.
    std::string text;
    // Offered can't tell here, as the player's own copy was text too. The loop waits for the new
    // words themselves, and each read must succeed even while the owner changes.
    for (int i = 0; i < 100 && text != "gr\xFC\xDF\r\nzwei"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(backend::Current().getClipboard(CF_TEXT, &text));
    }
    EXPECT_EQ(text, "gr\xFC\xDF\r\nzwei");
    std::vector<UINT> formats;
    ASSERT_TRUE(backend::Current().clipboardFormats(&formats));
    // The earlier copy is gone with its owner, and UTF8_STRING is listed once, as CF_TEXT.
    EXPECT_EQ(formats, std::vector<UINT>{CF_TEXT});
}

}  // namespace
