#include "document/stack_fixups.h"

#include "document/card_list.h"
#include "document/picture_conversion.h"
#include "document/stack_file.h"
#include "host/byte_order.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "platform/win/gdi.h"

void FixStackHeader() {
    if (!gStackHeader) return;
    uint16_t width = 0, height = 0;
    {
        HandleLock h(gStackHeader);
        if (!h) return;
        uint8_t* p = h.get();
        uint16_t present = GetNative16(p + stack_header::kPresentValue);
        if (present == 255) PutNative16(p + stack_header::kPresentValue, 256);
        else if (present == 0) PutNative16(p + stack_header::kPresentValue, 1);
        if (int16_t(GetNative16(p + stack_header::kVersion)) < 5) {
            PutNative16(p + stack_header::kVersion, 5);
            gStackConverted |= 0x01;
        }
        width = GetNative16(p + stack_header::kCardWidth);
        height = GetNative16(p + stack_header::kCardHeight);
    }
    int count = CountCards();
    for (int i = 1; i <= count; ++i) {
        Handle card = GetCardByIndex(i);
        if (!card || GetHandlSize(card) < card_record::kHeadSize) continue;
        HandleLock l(card);
        if (!l) continue;
        PutNative16(l.get() + card_record::kWidth, width);
        PutNative16(l.get() + card_record::kHeight, height);
    }
}

void FinishStackOpen() {
    gCurCard = 0;
    gStackConverted = 0;
    FixStackHeader();
    int converted = 0;
    AdaptStackDepth(&converted);
    if (gStackHeader) {
        int width = 0, height = 0;
        {
            HandleLock h(gStackHeader);
            if (h) {
                width = GetNative16(h.get() + stack_header::kCardWidth);
                height = GetNative16(h.get() + stack_header::kCardHeight);
            }
        }
        win::HDC dc = win::GetDC(gPlayerWindow);
        int depth = win::GetDeviceCaps(dc, win::BITSPIXEL);
        if (dc) win::ReleaseDC(gPlayerWindow, dc);
        if (width > 0 && height > 0) SetCardSize(width, height, depth);
    }
    if (converted) gStackConverted |= 0x02;
}
