// DrawButton per shape (0 to 3 framed with a name, 4 with an icon and a
// name, 5 a masked button shown while editing) into the screen bitmap,
// beside a blit of the same rectangle from the screen bitmap to the window,
// at display depths 8 and 32.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/icon_builder.h"
#include "display/icons.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/button_draw.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"
#include "support/stack_builder.h"

namespace {

namespace sb = stack_builder;
// Times how long a button takes to draw, beside a plain copy of the same rectangle. ButtonStack()
// describes a one-card stack, which WithButton() writes to a temporary file, loads through the
// player's own calls and shows, so the node being timed is one the player built. WithButton() then
// runs the given body and takes everything down again. The player keeps its state in globals such
// as gPlayerWindow, gFileSlots and gObjectFrameMode, so the setup order counts and the next run
// needs them put back.
constexpr int kW = 512, kH = 342;
// Left, top, right, bottom: 120 wide and 70 high, the size the mask for shape 5 is built with. The
// two have to change together.
const sb::Rect kRect{40, 40, 160, 110};

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

sb::Stack ButtonStack(uint16_t shape) {
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    // Entry 1 is red and the others are green; the picture's pixels are x & 1, so the card shows
    // green and red columns in turn.
    std::vector<picture_builder::Colour> colours(256, {0, 128, 0});
    colours[1] = {255, 0, 0};
    c.picture = picture_builder::CardPicture(picture_builder::Rows8(kW, kH, [](int x, int) { return uint8_t(x & 1); }),
                                             picture_builder::ColourTable(colours));
    sb::Object b = sb::Button(1, kRect, "Press here");
    // 0x18 is 0x08 with the bit 0x10 added, for shape 4 alone.
    b.U16(60, shape).U16(64, shape == 4 ? 0x18 : 0x08).U16(66, 1).U16(68, 2).U16(78, 5);
    // The mask is a disc of radius 30 around 60, 35: the point 60, 6 gives 841 and is inside,
    // while 60, 5 gives 900 and is just outside.
    if (shape == 5)
        b.Add(sb::Action(130).Data(picture_builder::MaskBlock(
            120, 70, [](int x, int y) { return (x - 60) * (x - 60) + (y - 35) * (y - 35) < 900; })));
    c.Add(b);
    // The icon's colours run in diagonals: x 5 and y 3 give 8 % 3 = 2, the blue entry. Its mask
    // function is true for the 8 columns at the right.
    s.resources.push_back(
        {kIconType, 5, "", 0,
         icon_builder::Icon(
             32, 32, 4, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}, [](int x, int y) { return uint32_t((x + y) % 3); },
             [](int x, int) { return x >= 24; })});
    return s;
}

// A shown card with one button of the shape; the body times with the
// screen DC, the node and the window DC.
template <typename Body>
void WithButton(benchmark::State& state, Body body) {
    // The two ranges are the arguments in the order Shapes() gives them, depth and then shape.
    int depth = int(state.range(0));
    uint16_t shape = uint16_t(state.range(1));
    InitHandles();
    InitFileSlots();
    gCardList = NewHandle(0);
    win::SetDisplayDepth(depth);
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchButtons";
    win::RegisterClass(&wc);
    win::HWND window = win::CreateWindowEx(0, "BenchButtons", "", win::WS_POPUP, 0, 0, kW, kH, 0, 0, 0, nullptr);
    gPlayerWindow = window;
    // Shape 5 is timed in the editing view, so this has to be set before the card is shown; it
    // goes back to 0 in the teardown.
    gObjectFrameMode = shape == 5 ? 1 : 0;
    InitDataBase(window, kW, kH, depth, 0);
    // LoadStack() takes no argument: the file has to be on disk and its path and name in slot 1
    // before the call.
    std::string path = sb::WriteTempFile(sb::Build(ButtonStack(shape)).bytes, "bench");
    MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    if (LoadStack() != 0) {
        state.SkipWithError("the button stack did not load");
        return;
    }
    gCurCard = GetCardByIndex(1);
    ShowCard(gCurCard, 3, 8, 0);
    DataBaseHandle handle = FindDataBaseObject(48, 1);
    // Looked up once the card has been shown, and kept locked for as long as the body uses the
    // bare pointer.
    DataBaseNode* node = LockNode(handle);
    win::HDC windowDC = win::GetDC(window);
    win::HDC screen = GetScreenDC(windowDC);
    if (!node || !screen) {
        state.SkipWithError("no button to draw");
    } else {
        body(state, screen, node, window, windowDC);
    }
    // Taken down in reverse: the screen DC before the window DC it was got from, and the node
    // unlocked before the database is cleared.
    if (screen) ReleaseScreenDC(screen);
    win::ReleaseDC(window, windowDC);
    UnlockNode(handle);
    ClearDataBase();
    DiscardStack();
    gObjectFrameMode = 0;
    win::DestroyWindow(window);
    gPlayerWindow = 0;
    unlink(path.c_str());
}

void BM_DrawButton(benchmark::State& state) {
    WithButton(state, [](benchmark::State& st, win::HDC screen, DataBaseNode* node, win::HWND window, win::HDC) {
        for (auto _ : st) DrawButton(screen, node, window);
    });
}

void BM_BlitButtonRect(benchmark::State& state) {
    WithButton(state, [](benchmark::State& st, win::HDC screen, DataBaseNode* node, win::HWND, win::HDC windowDC) {
        // The rectangle comes from the node, so the copy covers the very area that the other
        // benchmark draws in.
        const win::RECT& r = node->rect;
        for (auto _ : st)
            win::BitBlt(windowDC, r.left, r.top, r.right - r.left, r.bottom - r.top, screen, r.left, r.top,
                        win::SRCCOPY);
    });
}

// Two depths by six shapes make 12 runs of each benchmark.
void Shapes(benchmark::internal::Benchmark* b) {
    for (int depth : {8, 32})
        for (int shape = 0; shape <= 5; ++shape) b->Args({depth, shape});
}

BENCHMARK(BM_DrawButton)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitButtonRect)->Apply(Shapes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
