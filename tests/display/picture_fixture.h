// Shared fixture of the picture tests: a fresh handle table per test and
// small helpers to make DIBs and read their pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "support/handle_fixture.h"

class PictureTest : public HandleTest {
protected:
    // A DIB whose pixel bytes are pattern(i) for i over the whole image,
    // row fill included.
    template <class F>
    static DIBHandle MakeDIB(int32_t width, int32_t height, int bpp, F pattern) {
        win::RECT r{0, 0, width, height};
        DIBHandle h = NewDIB(&r, bpp);
        HandleLock l(h);
        uint8_t* bits = DIBBits(l.get());
        for (uint32_t i = 0; i < DIBImageSize(l.get()); ++i) bits[i] = uint8_t(pattern(i));
        return h;
    }
    // The bitmap row bytes that carry pixels (row fill zeroed) of a DIB.
    static std::vector<uint8_t> Pixels(DIBHandle h) {
        HandleLock l(h);
        const uint8_t* p = l.get();
        return std::vector<uint8_t>(DIBBits(p), DIBBits(p) + DIBImageSize(p));
    }
    // The colour of pixel (x, y) of a DIB (y from its first row) of any depth
    // this code makes: through the colour table at 8 bits, 5-5-5 at 16.
    static win::COLORREF ColourAt(DIBHandle h, int32_t x, int32_t y) {
        HandleLock l(h);
        const uint8_t* p = l.get();
        int bpp = DIBBitCount(p);
        const uint8_t* row = DIBBits(p) + size_t(y) * size_t(DIBRowBytes(bpp, DIBWidth(p)));
        auto five = [](unsigned v) { return uint8_t((v << 3) | (v >> 2)); };
        switch (bpp) {
        case 8: {
            const uint8_t* e = p + 40 + 4 * row[x];
            return win::RGB(e[2], e[1], e[0]);
        }
        case 16: {
            unsigned v = GetLE16(row + 2 * x);
            return win::RGB(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
        }
        case 24: return win::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case 32: return win::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        default: return win::CLR_INVALID;
        }
    }
    // A Macintosh colour table of the colours (16-bit components whose first
    // byte is the colour).
    static std::vector<uint8_t> MacTable(const std::vector<win::COLORREF>& colours) {
        std::vector<uint8_t> t(8 + 8 * colours.size());
        PutBE16(t.data() + 6, uint16_t(colours.size() - 1));
        for (size_t i = 0; i < colours.size(); ++i) {
            uint8_t* e = t.data() + 8 + 8 * i;
            PutBE16(e, uint16_t(i));
            PutBE16(e + 2, uint16_t(win::GetRValue(colours[i]) * 0x0101));
            PutBE16(e + 4, uint16_t(win::GetGValue(colours[i]) * 0x0101));
            PutBE16(e + 6, uint16_t(win::GetBValue(colours[i]) * 0x0101));
        }
        return t;
    }
};
