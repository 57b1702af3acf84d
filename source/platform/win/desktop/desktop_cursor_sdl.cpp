// The desktop's cursors: the system ones from SDL's own, the library's from
// their cursor files.
#include <algorithm>
#include <map>

#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/system/resources.h"

namespace win::desktop {

namespace {

// Built from single bytes, so neither the data's alignment nor the host's byte order matters: 34
// 12 reads as 0x1234.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

constexpr size_t kDirSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr int kLargestCursor = 256;

// Holds a null for a cursor that could not be made, so users of the map must check the value. The
// map is never destroyed at exit; FreeCursors empties it.
std::map<HCURSOR, SDL_Cursor*>& Made() {
    static auto* m = new std::map<HCURSOR, SDL_Cursor*>;
    return *m;
}

SDL_SystemCursor SystemCursorOf(WORD id) {
    switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32640:
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

SDL_Cursor* FromResource(const char* type, const char* name) {
    size_t size = 0;
    const uint8_t* data = FindResourceData(type, name, &size);
    CursorImage img;
    if (!data || !DecodeCursor(data, size, &img)) return nullptr;
    // The surface borrows img's pixels, so img must outlive it; the finished cursor needs neither.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.argb.data(), img.width, img.height, 32, img.width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(s, img.hotX, img.hotY);
    SDL_FreeSurface(s);
    return c;
}

SDL_Cursor* Make(HCURSOR cursor) {
    backend::PointerName name;
    if (!backend::DescribePointer(cursor, &name)) return nullptr;
    if (name.systemId) return SDL_CreateSystemCursor(SystemCursorOf(name.systemId));
    return FromResource(name.type.c_str(), name.name.c_str());
}

}  // namespace

// Decodes the first directory entry only. Every check comes before the first write to out, so a
// false return leaves it untouched.
bool DecodeCursor(const uint8_t* data, size_t size, CursorImage* out) {
    if (!data || !out || size < kDirSize + kEntrySize) return false;
    const uint32_t kind = Le16(data + 2);
    if (Le16(data) != 0 || (kind != 1 && kind != 2) || Le16(data + 4) < 1) return false;
    const uint8_t* entry = data + kDirSize;
    const size_t length = Le32(entry + 8), offset = Le32(entry + 12);
    // The order matters: once offset is known to be within size, size - offset cannot wrap round.
    if (offset > size || length > size - offset || length < kInfoHeaderSize) return false;
    const uint8_t* image = data + offset;
    const size_t infoSize = Le32(image);
    const int32_t width = int32_t(Le32(image + 4));
    // The header's height counts the colour rows and the mask rows together, so 64 means a cursor
    // 32 high.
    const int32_t doubled = int32_t(Le32(image + 8));
    const uint32_t bpp = Le16(image + 14);
    if (infoSize < kInfoHeaderSize || infoSize > length || Le32(image + 16) != 0) return false;
    if (width < 1 || width > kLargestCursor || doubled < 2 || doubled > 2 * kLargestCursor) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    const int w = width, h = doubled / 2;
    size_t colors = 0;
    if (bpp <= 8) {
        colors = Le32(image + 32);
        // Zero stands for a full palette, and a count too large for the depth is cut to it: 16 at
        // 4 bits.
        if (colors == 0 || colors > (size_t(1) << bpp)) colors = size_t(1) << bpp;
    }
    // Rows are padded to four bytes. For 32x32 at 4 bits with a 40-byte header, strides are 16 and
    // 4, the colours start at 104, the mask at 616, and the image ends at 744.
    const size_t xorStride = ((size_t(w) * bpp + 31) / 32) * 4;
    const size_t andStride = ((size_t(w) + 31) / 32) * 4;
    const size_t table = infoSize, xorAt = table + colors * 4, andAt = xorAt + xorStride * h;
    if (andAt + andStride * h > length) return false;

    bool alpha = false;
    // If every fourth byte is zero the image carries no alpha, and the mask decides what is
    // transparent instead.
    if (bpp == 32)
        for (int y = 0; y < h && !alpha; ++y)
            for (int x = 0; x < w && !alpha; ++x) alpha = image[xorAt + y * xorStride + x * 4 + 3] != 0;
    out->width = w;
    out->height = h;
    // Only kind 2 has a hot spot in its entry, clamped to the image; kind 1 gets the centre.
    if (kind == 2) {
        out->hotX = std::min<int>(int(Le16(entry + 4)), w - 1);
        out->hotY = std::min<int>(int(Le16(entry + 6)), h - 1);
    } else {
        out->hotX = w / 2;
        out->hotY = h / 2;
    }
    out->argb.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* xr = image + xorAt + size_t(h - 1 - y) * xorStride;  // rows bottom up
        const uint8_t* ar = image + andAt + size_t(h - 1 - y) * andStride;
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = 0, a = 0xFF;
            if (bpp <= 8) {
                const size_t bit = size_t(x) * bpp;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const uint32_t index = (xr[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index beyond a short palette stays black rather than reading into the pixels.
                if (index < colors) rgb = Le32(image + table + index * 4) & 0xFFFFFF;
            } else {
                const uint8_t* p = xr + size_t(x) * (bpp / 8);
                rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                if (alpha) a = p[3];
            }
            const bool masked = (ar[x / 8] >> (7 - x % 8)) & 1;
            // Under the mask a black pixel shows what is beneath and any other
            // inverts it, which a colour cursor cannot: it is drawn black.
            if (!alpha && masked) {
                a = rgb ? 0xFF : 0;
                rgb = 0;
            }
            out->argb[size_t(y) * w + x] = a << 24 | (a ? rgb : 0);
        }
    }
    return true;
}

// Each handle is made once and then reused, a failure included, so it is not tried again. When
// there is nothing to set, SDL keeps its previous cursor and only the visibility changes.
void CursorChanged(HCURSOR cursor, bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Cursor* c = nullptr;
    if (cursor) {
        auto& made = Made();
        auto it = made.find(cursor);
        if (it == made.end()) it = made.emplace(cursor, Make(cursor)).first;
        c = it->second;
    }
    if (c) SDL_SetCursor(c);
    // No cursor at all (SetCursor(0)) hides it, as a hidden one does.
    SDL_ShowCursor(shown && cursor ? SDL_ENABLE : SDL_DISABLE);
}

// LeaveDesktop calls this before SDL_Quit, while SDL can still free the cursors. Clearing the map
// lets a later start make them afresh.
void FreeCursors() {
    for (auto& [handle, c] : Made())
        if (c) SDL_FreeCursor(c);
    Made().clear();
}

}  // namespace win::desktop
