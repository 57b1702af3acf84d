// A player for the benchmarks: a stack written to a temporary file, opened
// by the system's loader on a headless 32-bit window of its card size, its
// first card shown.
#pragma once

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"
#include "support/reset.h"
#include "support/stack_builder.h"

namespace bench {

// One 512 x 342 card of small checks in 250 colours.
inline stack_builder::Stack CheckedCard() {
    namespace pb = picture_builder;
    std::vector<pb::Colour> colours(256);
    // The third component wraps at 256: entry 60 gets 300 - 256 = 44.
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5)};
    stack_builder::Stack s;
    s.cardWidth = 512;
    s.cardHeight = 342;
    stack_builder::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    // Squares of 4 x 4 pixels share an index, which grows by one for each square right or down:
    // (8, 4) gives 2 + 1 = 3. The largest is 127 + 85 = 212, within the table.
    c.picture = pb::CardPicture(pb::Rows8(512, 342, [](int x, int y) { return uint8_t((x / 4 + y / 4) % 250); }),
                                pb::ColourTable(colours));
    return s;
}

inline win::LRESULT CardPlayerProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

struct CardPlayer {
    win::HWND window = 0;
    std::string path;
    // Check this before using the player: on a failed load the window exists but no card is shown.
    bool loaded = false;
    explicit CardPlayer(const stack_builder::Stack& stack) {
        // The player's state is global, so what an earlier player left is cleared before anything
        // is set up. Only one CardPlayer can be in use at a time.
        ResetPlayer();
        InitHandles();
        InitFileSlots();
        gCardList = NewHandle(0);
        win::SetDisplayDepth(32);
        win::WNDCLASS wc;
        wc.lpfnWndProc = CardPlayerProc;
        wc.lpszClassName = "BenchCardPlayer";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "BenchCardPlayer", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, stack.cardWidth,
                                     stack.cardHeight, 0, 0, 0, nullptr);
        gPlayerWindow = window;
        InitDataBase(window, stack.cardWidth, stack.cardHeight, 32, 0);
        path = stack_builder::WriteTempFile(stack_builder::Build(stack).bytes, "bench");
        // LoadStack takes no arguments, so the slot's path and name must be filled in first.
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        loaded = LoadStack() == 0;
        if (!loaded) return;
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 0);
    }
    ~CardPlayer() {
        ClearDataBase();
        DiscardStack();
        ResetPlayer();
        // The destructor also runs after a failed load, so the temporary file is removed either
        // way.
        unlink(path.c_str());
    }
    // A copy would tear down the shared state and remove the file a second time.
    CardPlayer(const CardPlayer&) = delete;
    CardPlayer& operator=(const CardPlayer&) = delete;
};

}  // namespace bench
