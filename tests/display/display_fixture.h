// A fixture for the card display: a loaded stack (through the system's
// loader), a player window of the card's size on the headless backend at a
// chosen display depth, and a screen bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "support/document_fixture.h"
#include "support/stack_builder.h"
#include "platform/win/win_types.h"

class DisplayTest : public DocumentTest {
protected:
    void TearDown() override;

    // Display depth, window and screen bitmap of the given card size.
    void StartDisplay(int depth, int width = 512, int height = 342);
    // Loads the stack (its pictures converted to the display's depth).
    void LoadStack(const stack_builder::Stack& s);

    // Pixel colours, 0x00RRGGBB.
    uint32_t WindowColour(int x, int y) const;
    uint32_t ScreenColour(int x, int y) const;

    win::HWND window_ = 0;
};

// 0x00RRGGBB of a COLORREF.
uint32_t Rgb(win::COLORREF c);
// The ids of the display list's nodes, back to front.
std::vector<uint16_t> DisplayListIds();
