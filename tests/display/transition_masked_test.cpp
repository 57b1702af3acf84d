// The masked transitions (Rain, Dissolve, the patterns) and the full-screen
// effect of Print to Video, on the headless display.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/display_fixture.h"
#include "display/palette.h"
#include "display/printing.h"
#include "display/transition_masked.h"
#include "host/background_window.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

using Effect = void (*)(win::HBITMAP);

// The new picture: four colours in 3 x 2 blocks, none of them white.
win::COLORREF NewColour(int x, int y) {
    static const win::COLORREF kColours[4] = {win::RGB(255, 0, 0), win::RGB(0, 0, 255), win::RGB(0, 0, 0),
                                              win::RGB(0, 255, 0)};
    return kColours[(x / 3 + y / 2) % 4];
}

std::vector<std::function<void()>>* gFrames = nullptr;
void RunFrameHooks() {
    if (gFrames && !gFrames->empty()) {
        auto f = gFrames->front();
        gFrames->erase(gFrames->begin());
        f();
    }
}

class MaskedTest : public DisplayTest {
protected:
    void TearDown() override {
        gTransitionFrameHook = nullptr;
        gFrames = nullptr;
        TransitionState = TransitionStateRecord();
        if (source_) win::DeleteObject(source_);
        source_ = 0;
        DisplayTest::TearDown();
    }

    // A window of width x height showing white, and the new picture beside
    // it; plain selects black for the whole picture.
    void Start(int depth, int width = 640, int height = 480, bool plain = false) {
        StartDisplay(depth, width, height);
        width_ = width;
        height_ = height;
        win::HDC dc = win::GetDC(window_);
        source_ = win::CreateCompatibleBitmap(dc, width, height);
        {
            win::MemoryDC memory(dc, source_);
            for (int y = 0; y < height; y += 2)
                for (int x = 0; x < width; x += 3) {
                    win::HBRUSH b = win::CreateSolidBrush(plain ? win::RGB(0, 0, 0) : NewColour(x, y));
                    win::RECT r{x, y, x + 3, y + 2};
                    win::FillRect(memory.get(), &r, b);
                    win::DeleteObject(b);
                }
        }
        win::RECT all{0, 0, width, height};
        win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
        win::ReleaseDC(window_, dc);
    }

    // Runs one effect as the engine does: the window's DC, the rect, speed 8.
    void Run(Effect effect, const win::RECT& rect, int16_t speed = 8) {
        win::HDC dc = win::GetDC(window_);
        TransitionState.dc = dc;
        TransitionState.rect = rect;
        TransitionState.speed = speed;
        TransitionState.fade = 0;
        TransitionState.step = TransitionState.steps = 0;
        effect(source_);
        stepsTaken_ = TransitionState.step;
        FinishTransitionSteps(0);
        TransitionState.dc = 0;
        win::ReleaseDC(window_, dc);
    }

    uint32_t WindowPixel(int x, int y) const {
        win::HDC dc = win::GetDC(window_);
        uint32_t v = win::testing::SurfacePixel(dc, x, y);
        win::ReleaseDC(window_, dc);
        return v;
    }
    uint32_t SourcePixel(int x, int y) const { return win::testing::SurfacePixel(source_, x, y); }
    uint32_t White() const {
        return win::GetDisplayDepth() == 8 ? 255u : win::GetDisplayDepth() == 16 ? 0x7FFFu : 0xFFFFFFu;
    }

    // Pixels of the window that differ from what the rect should show:
    // the new picture inside, white outside.
    int WrongPixels(const win::RECT& r) const {
        win::HDC dc = win::GetDC(window_);
        int wrong = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const uint32_t want = inside ? win::testing::SurfacePixel(source_, x, y) : White();
                if (win::testing::SurfacePixel(dc, x, y) != want) {
                    if (!wrong) firstWrong_ = win::POINT{x, y};
                    ++wrong;
                }
            }
        win::ReleaseDC(window_, dc);
        return wrong;
    }
    // New pixels of the rect, shown now.
    bool IsNew(win::HDC dc, int x, int y) const { return win::testing::SurfacePixel(dc, x, y) != White(); }

    // Runs f after each step, in order.
    void OnFrames(std::vector<std::function<void()>> frames) {
        frames_ = std::move(frames);
        gFrames = &frames_;
        gTransitionFrameHook = RunFrameHooks;
    }

    win::HBITMAP source_ = 0;
    int width_ = 0, height_ = 0;
    int stepsTaken_ = 0;
    mutable win::POINT firstWrong_{-1, -1};
    std::vector<std::function<void()>> frames_;
};

struct EffectCase {
    const char* name;
    Effect effect;
};
const EffectCase kEffects[] = {
    {"Rain", TransitionRain},           {"Dissolve", TransitionDissolve},
    {"RazorLeft", TransitionRazorLeft}, {"RazorRight", TransitionRazorRight},
    {"BowTies", TransitionBowTies},     {"DiamondDissolve", TransitionDiamondDissolve},
};

// Every masked effect ends with the new picture inside its rect and the old
// one outside, whatever the rect's size, at 8 and 32 bits.
TEST_F(MaskedTest, EveryEffectShowsTheSourceInsideTheRectOnly) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {15, 31}, {513, 343}, {640, 480}};
    for (int depth : {8, 32}) {
        Start(depth);
        for (const EffectCase& e : kEffects)
            for (const auto& s : sizes) {
                const int left = std::min(7, 640 - s[0]), top = std::min(5, 480 - s[1]);
                const win::RECT r{left, top, left + s[0], top + s[1]};
                win::HDC dc = win::GetDC(window_);
                win::RECT all{0, 0, 640, 480};
                win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
                win::ReleaseDC(window_, dc);
                Run(e.effect, r);
                EXPECT_EQ(WrongPixels(r), 0) << e.name << " " << s[0] << "x" << s[1] << " at " << depth;
            }
        TearDown();
        DocumentTest::SetUp();
    }
}

// White is index 255 at 8 bits and all ones deeper: the reveal's AND keeps
// what a clear mask bit covers at every depth.
TEST_F(MaskedTest, RevealKeepsTheOldPictureUnderClearBitsAtEveryDepth) {
    for (int depth : {8, 16, 24, 32}) {
        Start(depth, 64, 32);
        const win::RECT r{0, 0, 64, 32};
        OnFrames({[&] {
            win::HDC dc = win::GetDC(window_);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool set = (x % 8) == (y % 8);
                    EXPECT_EQ(win::testing::SurfacePixel(dc, x, y), set ? SourcePixel(x, y) : White())
                        << x << "," << y << " at " << depth;
                }
            win::ReleaseDC(window_, dc);
        }});
        Run(TransitionBowTies, r);
        EXPECT_EQ(WrongPixels(r), 0) << depth;
        TearDown();
        DocumentTest::SetUp();
    }
}

TEST_F(MaskedTest, BowTiesFallingDiagonalFirstThenTheRisingOneAndTheFirstStays) {
    Start(32, 100, 60, true);
    const win::RECT r{3, 2, 99, 58};
    auto check = [&](int step) {
        win::HDC dc = win::GetDC(window_);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // The pattern tiles from the rect's top left.
                const int cx = (x - r.left) % 8, cy = (y - r.top) % 8;
                const bool want = cx == cy || (step == 2 && cx == 7 - cy);
                ASSERT_EQ(IsNew(dc, x, y), want) << "step " << step << " at " << x << "," << y;
            }
        win::ReleaseDC(window_, dc);
    };
    OnFrames({[&] { check(1); }, [&] { check(2); }});
    Run(TransitionBowTies, r);
    EXPECT_EQ(stepsTaken_, 8);
    EXPECT_EQ(WrongPixels(r), 0);
}

TEST_F(MaskedTest, RazorRightShowsOnePixelInEightAfterItsFirstStep) {
    Start(32, 512, 342, true);
    const win::RECT r{0, 0, 512, 342};
    int shown = -1;
    OnFrames({[&] {
        win::HDC dc = win::GetDC(window_);
        shown = 0;
        for (int y = 0; y < 342; ++y)
            for (int x = 0; x < 512; ++x) shown += IsNew(dc, x, y);
        EXPECT_TRUE(IsNew(dc, 0, 0));
        EXPECT_TRUE(IsNew(dc, 1, 1));
        EXPECT_FALSE(IsNew(dc, 1, 0));
        win::ReleaseDC(window_, dc);
    }});
    Run(TransitionRazorRight, r);
    EXPECT_EQ(shown, 512 * 342 / 8);
    EXPECT_EQ(WrongPixels(r), 0);
}

// Rain's cells are half bytes: after the first phase every row shows 4 of
// the 32 cells of each 128-pixel span (rows 337 to 341, where the passes
// wrap, more); after the eighth, everything.
TEST_F(MaskedTest, RainAfterItsFirstAndLastPhases) {
    Start(32, 512, 342, true);
    const win::RECT r{0, 0, 512, 342};
    std::vector<std::function<void()>> frames;
    frames.push_back([&] {
        win::HDC dc = win::GetDC(window_);
        for (int y = 0; y < 342; ++y)
            for (int span = 0; span < 4; ++span) {
                int cells = 0;
                for (int c = 0; c < 32; ++c) {
                    const int x = span * 128 + c * 4;
                    const bool shown = IsNew(dc, x, y);
                    for (int i = 1; i < 4; ++i) ASSERT_EQ(IsNew(dc, x + i, y), shown) << x << "," << y;
                    cells += shown;
                }
                if (y < 337) {
                    ASSERT_EQ(cells, 4) << "row " << y;
                } else {
                    ASSERT_GE(cells, 4) << "row " << y;
                }
            }
        win::ReleaseDC(window_, dc);
    });
    for (int i = 0; i < 6; ++i) frames.push_back([] {});
    frames.push_back([&] { EXPECT_EQ(WrongPixels(r), 0); });
    OnFrames(frames);
    Run(TransitionRain, r);
    EXPECT_EQ(stepsTaken_, 8);
}

// A card narrower and lower than Rain's pattern still gets the whole
// pattern's buffer.
TEST_F(MaskedTest, RainOnASmallCard) {
    Start(8, 40, 20);
    const int16_t width = gCardWidth, height = gCardHeight;
    gCardWidth = 40;
    gCardHeight = 20;
    const win::RECT r{0, 0, 40, 20};
    Run(TransitionRain, r);
    EXPECT_EQ(WrongPixels(r), 0);
    gCardWidth = width;
    gCardHeight = height;
}

// 16 steps of about 16,384 cells on a 512 x 342 rect (a 512 x 512 plane);
// cell 0, which the register never takes, is the rect's top left: it shows
// once the plane is full, and the last copy of the top row shows it too.
TEST_F(MaskedTest, DissolveStepsAndCellZeroAtTheTopLeft) {
    Start(32, 512, 342, true);
    const win::RECT r{0, 0, 512, 342};
    std::vector<std::function<void()>> frames(15, [] {});
    frames.push_back([&] {
        win::HDC dc = win::GetDC(window_);
        int old = 0;
        for (int y = 0; y < 342; ++y)
            for (int x = 0; x < 512; ++x) old += !IsNew(dc, x, y);
        EXPECT_EQ(old, 0);
        EXPECT_TRUE(IsNew(dc, 0, 0));
        win::ReleaseDC(window_, dc);
    });
    OnFrames(frames);
    Run(TransitionDissolve, r);
    EXPECT_EQ(stepsTaken_, 16);
    EXPECT_EQ(WrongPixels(r), 0);
}

// Widths whose plane rows and mask rows differ: narrower than 17 (the plane
// row is shorter than the mask row) and 65 to 96 (the plane row is longer).
TEST_F(MaskedTest, DissolveOnRectsWhosePlaneRowsDifferFromTheMaskRows) {
    Start(8, 200, 40);
    for (int w : {1, 9, 16, 17, 65, 80, 96, 130}) {
        win::HDC dc = win::GetDC(window_);
        win::RECT all{0, 0, 200, 40};
        win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
        win::ReleaseDC(window_, dc);
        const win::RECT r{2, 3, 2 + w, 37};
        int wrongAtLastStep = -1;
        std::vector<std::function<void()>> frames(15, [] {});
        frames.push_back([&] {
            // The full plane, cell 0 included, before the top row's copy.
            wrongAtLastStep = WrongPixels(r);
        });
        OnFrames(frames);
        Run(TransitionDissolve, r);
        EXPECT_EQ(wrongAtLastStep, 0) << w;
        EXPECT_EQ(WrongPixels(r), 0) << w << " first wrong " << firstWrong_.x << "," << firstWrong_.y;
    }
}

// A plane beyond 2^26 cells has no taps: Fastest shows the picture at once.
TEST_F(MaskedTest, DissolveOnAPlaneBeyondTheTapsRunsFastest) {
    Start(8, 64, 32);
    win::HDC dc = win::GetDC(window_);
    win::HBITMAP big = win::CreateCompatibleBitmap(dc, 8193, 4097);
    win::ReleaseDC(window_, dc);
    ASSERT_NE(big, 0u);
    std::swap(big, source_);
    const win::DWORD before = win::GetTickCount();
    Run(TransitionDissolve, win::RECT{0, 0, 8193, 4097});
    EXPECT_EQ(stepsTaken_, 4);
    EXPECT_LT(win::GetTickCount() - before, 17u);
    std::swap(big, source_);
    win::DeleteObject(big);
}

TEST_F(MaskedTest, WaitTicksOrEscapeTakesTheEscapeAndDropsOtherKeys) {
    Start(32, 64, 32);
    win::DWORD before = win::GetTickCount();
    WaitTicksOrEscape(2);
    EXPECT_GE(win::GetTickCount() - before, 120u * 17);
    EXPECT_LE(win::GetTickCount() - before, 121u * 17);

    win::PostMessage(window_, win::WM_KEYDOWN, 'A', 0);
    win::PostMessage(window_, win::WM_USER, 0, 0);
    win::PostMessage(window_, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    before = win::GetTickCount();
    WaitTicksOrEscape(2);
    EXPECT_LT(win::GetTickCount() - before, 17u);
    win::MSG msg;
    ASSERT_TRUE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(msg.message, win::WM_USER);
    EXPECT_FALSE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE));
}

// Effect 28 on the screen: the player window hidden meanwhile, the screen
// through black to the new card, and the window back on top. The screen is
// read while the effect holds it (a fresh DC on it shows the windows again).
class FullScreenTest : public MaskedTest {
protected:
    void StartScreen(int depth) {
        win::SetDisplaySize(320, 200);
        Start(depth, 100, 60);
        win::SetWindowPos(window_, win::HWND_TOP, 40, 30, 0, 0, win::SWP_NOSIZE | win::SWP_SHOWWINDOW);
    }
    uint32_t ScreenPixel(int x, int y) {
        win::HDC dc = win::GetDC(0);
        uint32_t v = win::testing::SurfacePixel(dc, x, y);
        win::ReleaseDC(0, dc);
        return v;
    }
    // Screen pixels that differ from the new card at the window's place.
    int WrongOnScreen() {
        int wrong = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) wrong += ScreenPixel(40 + x, 30 + y) != SourcePixel(x, y);
        return wrong;
    }
};

TEST_F(FullScreenTest, DeepDisplayDissolvesThroughBlackWithASecondBetween) {
    StartScreen(32);
    int hidden = 0;
    bool blackAtHalf = false;
    int wrongAtEnd = -1;
    std::vector<std::function<void()>> frames(32, [&] { hidden += !win::IsWindowVisible(window_); });
    frames[15] = [&] {
        hidden += !win::IsWindowVisible(window_);
        blackAtHalf = ScreenPixel(5, 5) == 0 && ScreenPixel(319, 199) == 0 && ScreenPixel(60, 40) == 0;
    };
    frames[31] = [&] {
        hidden += !win::IsWindowVisible(window_);
        wrongAtEnd = WrongOnScreen();
    };
    OnFrames(frames);
    const win::DWORD before = win::GetTickCount();
    Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
    const win::DWORD ticks = (win::GetTickCount() - before) / 17;
    EXPECT_TRUE(frames_.empty());
    EXPECT_EQ(hidden, 32);
    EXPECT_TRUE(blackAtHalf);
    // 64 ticks each way and the second between.
    EXPECT_GE(ticks, 64u + 60 + 64 - 1);
    EXPECT_LE(ticks, 64u + 60 + 64 + 2);
    EXPECT_EQ(wrongAtEnd, 0);
    EXPECT_TRUE(win::IsWindowVisible(window_));
    EXPECT_EQ(win::GetTopWindow(0), window_);
}

// The capture is the screen as shown: what was drawn on it, and the visible
// windows at their places.
TEST_F(FullScreenTest, TheCaptureShowsTheWindowsOnTheScreen) {
    StartScreen(32);
    win::HDC screen = win::GetDC(0);
    win::RECT all{0, 0, 320, 200};
    win::FillRect(screen, &all, win::HBRUSH(win::GetStockObject(win::GRAY_BRUSH)));
    win::ReleaseDC(0, screen);
    const uint32_t grey = ScreenPixel(0, 0);
    ASSERT_NE(grey, White());
    bool capture = false;
    OnFrames({[&] {
        capture = ScreenPixel(39, 29) == grey && ScreenPixel(140, 90) == grey && ScreenPixel(40, 30) == White() &&
                  ScreenPixel(139, 89) == White();
    }});
    Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
    EXPECT_TRUE(capture);
}

// The player window comes back with the new card: its own pixels, not only
// the surface's, for the repaint that showing it asks for is taken back.
TEST_F(FullScreenTest, ThePlayerWindowComesBackShowingTheNewCard) {
    for (int depth : {32, 8}) {
        StartScreen(depth);
        Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
        EXPECT_EQ(WrongPixels(win::RECT{0, 0, 100, 60}), 0) << depth;
        TearDown();
        DocumentTest::SetUp();
    }
}

TEST_F(FullScreenTest, EscapeCutsTheSecondShort) {
    StartScreen(32);
    win::PostMessage(window_, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    const win::DWORD before = win::GetTickCount();
    Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
    const win::DWORD ticks = (win::GetTickCount() - before) / 17;
    EXPECT_LE(ticks, 64u + 64 + 2);
    win::MSG msg;
    EXPECT_FALSE(win::PeekMessage(&msg, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_REMOVE));
}

// With a presentation background window the effect draws on it instead of
// the screen: shown on top meanwhile, the new card at the player window's
// place on it, and hidden again after unless it was showing before.
TEST_F(FullScreenTest, TheBackgroundWindowIsTheSurfaceWhenThereIsOne) {
    for (bool shownBefore : {false, true}) {
        StartScreen(32);
        char name[64];
        win::WNDCLASS known;
        ASSERT_GT(win::LoadString(0, kStrBackgroundClass, name, sizeof name), 0);
        win::HWND background = CreateBackgroundWindow(0, win::GetClassInfo(0, name, &known));
        ASSERT_NE(background, 0u);
        // Off the screen's origin, so that the card's place on it is the
        // player window's in its coordinates.
        win::SetWindowPos(background, 0, 10, 5, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        if (shownBefore) win::ShowWindow(background, win::SW_SHOWNA);
        win::SetWindowPos(window_, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
        int wrongAtEnd = -1, shownAtEnd = 0;
        std::vector<std::function<void()>> frames(32, [] {});
        frames[31] = [&] {
            win::HDC dc = win::GetDC(background);
            wrongAtEnd = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 100; ++x)
                    wrongAtEnd += win::testing::SurfacePixel(dc, 30 + x, 25 + y) != SourcePixel(x, y);
            win::ReleaseDC(background, dc);
            shownAtEnd = win::IsWindowVisible(background) && !win::IsWindowVisible(window_);
        };
        OnFrames(frames);
        Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
        SCOPED_TRACE(shownBefore ? "shown before" : "hidden before");
        EXPECT_TRUE(frames_.empty());
        EXPECT_EQ(wrongAtEnd, 0);
        EXPECT_EQ(shownAtEnd, 1);
        EXPECT_EQ(bool(win::IsWindowVisible(background)), shownBefore);
        EXPECT_TRUE(win::IsWindowVisible(window_));
        EXPECT_EQ(win::GetTopWindow(0), window_);
        EXPECT_EQ(WrongPixels(win::RECT{0, 0, 100, 60}), 0);
        win::DestroyWindow(background);
        TearDown();
        DocumentTest::SetUp();
    }
}

// At 8 bits the fade shows the capture, a wait, the composed screen drawn
// through the identity index table (its own colours), and a second wait.
TEST_F(FullScreenTest, EightBitsFadeShowsTheNewCardsOwnColours) {
    // A main palette of the display's own colours, so that the card's pixels
    // are entries of it.
    win::SetDisplayDepth(8);
    win::HDC screen = win::GetDC(0);
    win::LOGPALETTE log;
    log.palNumEntries = 256;
    win::GetSystemPaletteEntries(screen, 0, 256, log.palPalEntry);
    win::ReleaseDC(0, screen);
    MainPalette = win::CreatePalette(&log);
    StartScreen(8);
    // Every fade wait is a frame; the last one is in the fade-in, after the
    // new picture is drawn.
    int wrongAtFrame = -1;
    bool hiddenAtFrame = false;
    gTransitionFrameHook = nullptr;
    static std::function<void()> record;
    record = [&] {
        wrongAtFrame = WrongOnScreen();
        hiddenAtFrame = !win::IsWindowVisible(window_);
    };
    gTransitionFrameHook = [] { record(); };
    const win::DWORD before = win::GetTickCount();
    Run(TransitionFullScreen, win::RECT{0, 0, 100, 60});
    const win::DWORD ticks = (win::GetTickCount() - before) / 17;
    EXPECT_EQ(wrongAtFrame, 0);
    EXPECT_TRUE(hiddenAtFrame);
    // 32 and 31 waits of (speed + 2) / 4 ticks.
    EXPECT_GE(ticks, 80u + 77);
    EXPECT_LE(ticks, 80u + 79);
    win::DeleteObject(MainPalette);
    MainPalette = 0;
    EXPECT_TRUE(win::IsWindowVisible(window_));
}

}  // namespace
