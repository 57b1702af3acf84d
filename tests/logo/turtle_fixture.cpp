/*
 * Gives each test a fresh 512 x 342 window, runs Logo text in it and reads the results back as
 * strings and pixel colours. The message box log and the print buffer outlive a single run, so a
 * run notes the log's length first and then reports just the boxes added after it. Colours are
 * turned from GDI's blue-high order into 0x00RRGGBB on reading, and back again on filling.
 */
#include "turtle_fixture.h"

#include <cstring>

#include "host/handles.h"
#include "host/player_globals.h"
#include "logo/logo_host.h"
#include "logo/logo_io.h"
#include "logo/logo_run.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace turtle_test {

namespace {

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

}  // namespace

void TurtleTest::SetUp() {
    ResetPlayer();
    ASSERT_EQ(InitHandles(), 1);
    win::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "TurtleTestWindow";
    win::RegisterClass(&wc);
    // A popup without a border has a client area of the full size, so window and client pixels
    // coincide.
    window_ = win::CreateWindowEx(0, "TurtleTestWindow", "card", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 512, 342, 0, 0,
                                  0, nullptr);
    ASSERT_NE(window_, 0u);
    gPlayerWindow = window_;
    Fill(kWhite);
}

void TurtleTest::TearDown() {
    ResetPlayer();
    window_ = 0;
}

namespace {

std::string gPrinted;
void Print(char c) { gPrinted += c; }

// Reduces a box to its message: "Logo Error: Turtle out of bounds", with or without a trailing
// "At: " part, becomes "Turtle out of bounds" and a newline.
std::string BoxesSince(size_t boxes) {
    std::string out;
    const auto& log = win::headless::MessageBoxLog();
    for (size_t i = boxes; i < log.size(); i++) {
        std::string t = log[i].text;
        const std::string prefix = "Logo Error: ";
        // Searching back from position 0 matches at the start alone, so the same words later in a
        // message stay.
        if (t.rfind(prefix, 0) == 0) t.erase(0, prefix.size());
        size_t at = t.find("\n\nAt: ");
        if (at != std::string::npos) t.erase(at);
        out += t + "\n";
    }
    return out;
}

}  // namespace

std::string TurtleTest::Run(const std::string& text) {
    size_t boxes = win::headless::MessageBoxLog().size();
    Handle h = NewHandle(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(HLock(h), text.data(), text.size());
    HUnlock(h);
    RunLogoAction(window_, &h, 0, nullptr);
    DisposeHandle(h);
    return BoxesSince(boxes);
}

std::string TurtleTest::Say(const std::string& text) {
    size_t boxes = win::headless::MessageBoxLog().size();
    UsePlayerLogoHooks();
    gTurtleTextOn = 0;
    // Print is a plain function and can reach no fixture member, hence the global buffer, emptied
    // here of the previous run's output.
    gPrinted.clear();
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, Print, window_);
    return gPrinted + BoxesSince(boxes);
}

uint32_t TurtleTest::At(int x, int y) const {
    win::HDC dc = win::GetDC(window_);
    win::COLORREF c = win::testing::SurfaceColor(dc, x, y);
    win::ReleaseDC(window_, dc);
    // Passed on unconverted, 0xFFFFFFFF equals no 0x00RRGGBB value, whereas converting it would
    // give white.
    if (c == win::CLR_INVALID) return c;
    return (uint32_t(win::GetRValue(c)) << 16) | (uint32_t(win::GetGValue(c)) << 8) | win::GetBValue(c);
}

std::vector<uint32_t> TurtleTest::Picture() const {
    std::vector<uint32_t> p;
    win::HDC dc = win::GetDC(window_);
    // Row by row: pixel (x, y) lands at index y * 512 + x.
    for (int y = 0; y < 342; y++)
        for (int x = 0; x < 512; x++) {
            win::COLORREF c = win::testing::SurfaceColor(dc, x, y);
            p.push_back((uint32_t(win::GetRValue(c)) << 16) | (uint32_t(win::GetGValue(c)) << 8) | win::GetBValue(c));
        }
    win::ReleaseDC(window_, dc);
    return p;
}

int TurtleTest::CountNot(uint32_t rgb) const {
    int n = 0;
    for (uint32_t c : Picture()) n += c != rgb;
    return n;
}

void TurtleTest::Fill(uint32_t rgb) {
    win::HDC dc = win::GetDC(window_);
    win::HBRUSH b = win::CreateSolidBrush(win::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
    // FillRect leaves out the right and bottom edges, so this covers columns 0 to 511 and rows 0
    // to 341.
    win::RECT r{0, 0, 512, 342};
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
    win::ReleaseDC(window_, dc);
}

}  // namespace turtle_test
