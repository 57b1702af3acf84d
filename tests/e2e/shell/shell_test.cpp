// The player's shell end to end: the Preferences dialog typed into and
// saved, its gate on a locked stack's password, the About box's credits and
// its close, the presentation background in a colour and in the tiled
// wallpaper at 8 and 32 bits and off again, and the display-mode switcher.
// Each run plays a copy of the player in a folder of its own, so that its
// settings file and WIN.INI lie beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
using Image = png_picture::Picture;

constexpr int kW = 512, kH = 342;
// The demo's colours, which keep the static colours at both ends of the
// table: an 8-bit player shows them as they are.
using demo_stack::kGreen;
using demo_stack::kSkyTop;
constexpr uint32_t kGreenRgb = 0x1EAA3C, kRedRgb = 0xDC1E1E;

// One sky-blue card with the menu bar, in the framed window.
stack_builder::Stack ShellStack() {
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.depth = 8;
    s.presentFlags = 1;
    stack_builder::Card& card = s.AddCard(1);
    card.bkgndKind = 1;
    card.menuBar = 1;
    card.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int, int) { return kSkyTop; }), demo_stack::ColourTable());
    return s;
}

// An 8-bit BMP file of the colours, pixel(x, y) their index.
std::string BmpFile(int width, int height, const std::vector<pb::Colour>& colours,
                    const std::function<uint8_t(int, int)>& pixel) {
    const int rowBytes = (width + 3) / 4 * 4;
    const uint32_t table = uint32_t(4 * colours.size()), offset = 14 + 40 + table;
    const uint32_t size = offset + uint32_t(rowBytes * height);
    std::string f;
    auto u16 = [&f](uint32_t v) { f += char(v & 0xFF), f += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    f += "BM";
    u32(size), u32(0), u32(offset);
    u32(40), u32(uint32_t(width)), u32(uint32_t(height)), u16(1), u16(8), u32(0), u32(uint32_t(rowBytes * height));
    u32(2835), u32(2835), u32(uint32_t(colours.size())), u32(0);
    for (const pb::Colour& c : colours) f += char(c.b), f += char(c.g), f += char(c.r), f += char(0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < rowBytes; ++x) f += char(x < width ? pixel(x, y) : 0);
    return f;
}

// Big-endian words and the password of a stack file's header.
struct Header {
    std::string bytes;
    int Word(int at) const { return (uint8_t(bytes[size_t(at)]) << 8) | uint8_t(bytes[size_t(at) + 1]); }
    std::string Password() const { return std::string(bytes.c_str() + 32, strnlen(bytes.c_str() + 32, 16)); }
};

class ShellEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The player's own folder holds its settings and the Windows folder.
        const std::string copy = "cp '" SW_SWPLAYER "' '" + folder_.path() + "swplayer'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    void WriteStack(const stack_builder::Stack& s) {
        const stack_builder::Built built = stack_builder::Build(s);
        folder_.Write("shell.skx", std::string(built.bytes.begin(), built.bytes.end()));
    }
    // Plays the script; its standard error is kept in err.txt.
    int Play(const std::string& script, const std::string& options = "") {
        folder_.Write("script.txt", script);
        const std::string command =
            "cd '" + folder_.path() + "' && ./swplayer --events script.txt " + options + " shell.skx 2> err.txt";
        return std::system(command.c_str());
    }
    Image Shot(const std::string& name) const {
        Image im;
        EXPECT_TRUE(png_picture::ReadPng(folder_ / name, &im)) << name;
        return im;
    }
    std::string Errors() const { return swtest::TempFolder::Read(folder_ / "err.txt"); }
    Header SavedHeader() const { return Header{swtest::TempFolder::Read(folder_ / "shell.skx").substr(0, 128)}; }
    swtest::TempFolder folder_;
};

TEST_F(ShellEndToEnd, PreferencesTypedIntoAndSavedGoIntoTheHeaderAndTheSettingsFile) {
    stack_builder::Stack s = ShellStack();
    s.timersOn = 1;
    WriteStack(s);
    // The focus starts in the password box and comes back to it after each
    // box is checked; the compression box is disabled at 8 bits.
    ASSERT_EQ(Play("wait 200\n"
                   "menu Edit | Preferences\n"
                   "type secret\n"
                   "key Tab\nkey Space\n"
                   "key Tab\nkey Tab\nkey Space\n"
                   "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Space\n"
                   "key Enter\n"
                   "wait 100\nkey ctrl+s\nwait 300\n"),
              0)
        << Errors();
    const Header h = SavedHeader();
    EXPECT_EQ(h.Password(), "secret");
    EXPECT_EQ(h.Word(24), 1);  // locked: kept in the header as well
    EXPECT_EQ(h.Word(26), 1);  // the card number in the title
    EXPECT_EQ(h.Word(2), 1);   // an experienced user
    EXPECT_EQ(h.Word(20), 1);  // the timers as they were
    EXPECT_EQ(h.Word(0), 0);
    EXPECT_EQ(h.Word(48), 0);
    EXPECT_EQ(h.Word(54) & 1, 1);
    EXPECT_NE(swtest::TempFolder::Read(folder_ / "SWPREFS.INI").find("AdvancedUser=Yes"), std::string::npos);
}

TEST_F(ShellEndToEnd, ALockedStacksSettingsWaitForItsPasswordLetterCaseCounting) {
    stack_builder::Stack s = ShellStack();
    s.locked = 1;
    s.password = "Sesame";
    WriteStack(s);
    // With the wrong password only the experienced-user box can change (the
    // first box Tab reaches): OK keeps the stored password and the lock.
    ASSERT_EQ(Play("wait 200\nmenu Edit | Preferences\ntype sesame\nkey Tab\nkey Space\nkey Enter\n"
                   "wait 100\nkey ctrl+s\nwait 300\n"),
              0)
        << Errors();
    Header h = SavedHeader();
    EXPECT_EQ(h.Password(), "Sesame");
    EXPECT_EQ(h.Word(24), 1);
    EXPECT_EQ(h.Word(2), 1);
    // The right one opens them: the lock is taken off.
    ASSERT_EQ(Play("wait 200\nmenu Edit | Preferences\ntype Sesame\nkey Tab\nkey Space\nkey Enter\n"
                   "wait 100\nkey ctrl+s\nwait 300\n"),
              0)
        << Errors();
    h = SavedHeader();
    EXPECT_EQ(h.Word(24), 0);
    EXPECT_EQ(h.Password(), "Sesame");
}

TEST_F(ShellEndToEnd, TheAboutBoxScrollsItsCreditsAndAClickClosesIt) {
    WriteStack(ShellStack());
    ASSERT_EQ(Play("wait 200\nscreen before.png\nmenu Help | About Stackwright Player...\nwait 300\n"
                   "screen first.png\nwait 700\nscreen later.png\nclick 256 171\nwait 100\nscreen after.png\n"),
              0)
        << Errors();
    const Image before = Shot("before.png"), first = Shot("first.png"), later = Shot("later.png"),
                after = Shot("after.png");
    // The box covers part of the card; between the two pictures only its
    // credits moved, inside their small black panel.
    int covered = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) covered += before.At(x, y) != first.At(x, y);
    EXPECT_GT(covered, 300 * 200);
    int left = before.width, right = -1, top = before.height, bottom = -1;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            if (first.At(x, y) != later.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the credits did not move";
    EXPECT_LE(right - left, 180);
    EXPECT_LE(bottom - top, 70);
    // The click closed it: the screen is as before.
    EXPECT_TRUE(after == before);
}

TEST_F(ShellEndToEnd, ThePresentationBackgroundShowsAColourOrTheTiledWallpaperBehindThePlayer) {
    for (const char* depth : {"32", "8"}) {
        SCOPED_TRACE(depth);
        stack_builder::Stack colour = ShellStack();
        colour.presentMode = 2;
        colour.presentValue = kGreen + 1;
        WriteStack(colour);
        ASSERT_EQ(Play("wait 200\nscreen colour.png\n", std::string("--depth ") + depth), 0) << Errors();
        const Image c = Shot("colour.png");
        EXPECT_EQ(c.At(3, 3), kGreenRgb);
        EXPECT_EQ(c.At(c.width - 3, c.height - 3), kGreenRgb);

        // A wallpaper without a folder lies in the Windows folder: a red and
        // white checker of 8 x 8 squares, tiled from the screen's corner.
        folder_.Write("WIN.INI", "[Desktop]\r\nWallpaper=tile.bmp\r\n");
        std::vector<pb::Colour> two = {{255, 255, 255}, {220, 30, 30}};
        folder_.Write("tile.bmp", BmpFile(16, 16, two, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2); }));
        stack_builder::Stack wallpaper = ShellStack();
        wallpaper.presentMode = 3;
        WriteStack(wallpaper);
        ASSERT_EQ(Play("wait 200\nscreen wallpaper.png\n", std::string("--depth ") + depth), 0) << Errors();
        const Image w = Shot("wallpaper.png");
        EXPECT_EQ(w.At(2, 2), 0xFFFFFFu);
        EXPECT_EQ(w.At(10, 2), kRedRgb);
        EXPECT_EQ(w.At(10, 10), 0xFFFFFFu);
        EXPECT_EQ(w.At(16 * 20 + 9, 16 * 2 + 1), kRedRgb);
        folder_.Write("WIN.INI", "[Desktop]\r\nWallpaper=(None)\r\n");
    }
}

TEST_F(ShellEndToEnd, ThePresentationIsTurnedOffThroughTheUnlockedPreferences) {
    stack_builder::Stack s = ShellStack();
    s.presentMode = 2;
    s.presentValue = kGreen + 1;
    s.locked = 1;
    s.password = "open";
    WriteStack(s);
    // The right password opens the gated boxes, the presentation's too:
    // five Tabs reach it from the password box.
    ASSERT_EQ(Play("wait 200\nscreen on.png\nmenu Edit | Preferences\ntype open\n"
                   "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Space\nkey Enter\nwait 200\nscreen off.png\n"),
              0)
        << Errors();
    EXPECT_EQ(Shot("on.png").At(3, 3), kGreenRgb);
    EXPECT_NE(Shot("off.png").At(3, 3), kGreenRgb);
}

TEST_F(ShellEndToEnd, TheDisplayModeSwitcherChangesTheScreenOrSaysWhyNot) {
    WriteStack(ShellStack());
    const struct {
        const char* line;
        const char* depth;
        int width, height;
        const char* told;
    } cases[] = {
        {"SWDISPMODE,32,800,600", "32", 800, 600, nullptr},
        // The first mode listed is found too.
        {"SWDISPMODE,32,640,480", "32", 640, 480, nullptr},
        {"SWDISPMODE,16,1280,1024", "16", 1280, 1024, nullptr},
        // At 8 bits the size asked is the screen's.
        {"SWDISPMODE,8,9999,9999", "8", 1024, 768, nullptr},
        {"SWDISPMODE,8,640,480", "32", 1024, 768, "Requested video setting does not exist."},
        {"SWDISPMODE,32,1000,700", "32", 1024, 768,
         "Requested video setting does not exist.  Change setting from control panel"},
        {"SWDISPMODE,32,800,600,5", "32", 1024, 768, "Program not called correctly from Stackwright"},
        {"SOMEONEELS,32,800,600", "32", 1024, 768, "This program must only be called by Stackwright"},
        {"SWDISPMODE,r", "32", 1024, 768, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(
            Play("wait 100\nscreen mode.png\n", std::string("--depth ") + c.depth + " --display-mode '" + c.line + "'"),
            0)
            << Errors();
        const Image shot = Shot("mode.png");
        EXPECT_EQ(shot.width, c.width);
        EXPECT_EQ(shot.height, c.height);
        const std::string err = Errors();
        if (c.told)
            EXPECT_NE(err.find(std::string("alert: ") + c.told), std::string::npos) << err;
        else
            EXPECT_EQ(err.find("alert:"), std::string::npos) << err;
    }
}

}  // namespace
