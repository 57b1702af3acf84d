/*
 * Serves the clipboard calls by turning handles into byte strings for the backend and back again.
 * Setting data copies the bytes out of a block or bitmap, hands them to the backend and releases
 * the handle; getting data fetches the bytes and builds a fresh handle that is remembered here.
 * Bitmaps travel as packed DIBs, which is why either picture form can stand in for the other. The
 * process keeps just the open flag, the handles given out and the registered names. Emptying,
 * setting, getting and enumerating need an open clipboard, and closing it frees the handles given
 * out.
 */
#include "platform/win/controls/clipboard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"

namespace win {

namespace {

struct Clipboard {
    bool open = false;
    std::vector<HGLOBAL> gotBlocks;  // handed out while open
    std::vector<HBITMAP> gotBitmaps;
    std::vector<std::string> names;  // registered, by id - kFirstRegisteredFormat
};

// Made on the first call and never destroyed, so it can still be used while static objects are
// torn down at exit.
Clipboard& C() {
    static auto* c = new Clipboard;
    return *c;
}

// Ends the life of the handles GetClipboardData gave out. The lists are cleared as well, so a
// later close or reset cannot free the same handle twice.
void FreeGot() {
    for (HGLOBAL g : C().gotBlocks) GlobalFree(g);
    for (HBITMAP b : C().gotBitmaps) DeleteObject(b);
    C().gotBlocks.clear();
    C().gotBitmaps.clear();
}

// The lower bound is tested before the unsigned subtraction, which would otherwise wrap for small
// formats. With two names registered, 0xC000 and 0xC001 are kept and 0xC002 is not.
bool IsKept(UINT format) {
    return format == CF_TEXT || format == CF_DIB || format == CF_BITMAP ||
           (format >= kFirstRegisteredFormat && format - kFirstRegisteredFormat < C().names.size());
}

std::vector<UINT> Offered() {
    std::vector<UINT> formats;
    // A list the backend filled only partly before failing is dropped.
    if (!backend::Current().clipboardFormats(&formats)) formats.clear();
    return formats;
}

bool Has(const std::vector<UINT>& formats, UINT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// The formats on offer with the picture form that can be made from the
// other one after them.
std::vector<UINT> OfferedWithMade() {
    std::vector<UINT> formats = Offered();
    // Both answers are taken before anything is added, so at most one form is made: a lone CF_DIB
    // gives CF_DIB, CF_BITMAP, and a list with both stays as it is.
    const bool dib = Has(formats, CF_DIB), bitmap = Has(formats, CF_BITMAP);
    if (dib && !bitmap) formats.push_back(CF_BITMAP);
    if (bitmap && !dib) formats.push_back(CF_DIB);
    return formats;
}

std::string BlockBytes(HGLOBAL block) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (!p) return {};
    // The copy has to be made while the block is locked, since the pointer holds only until the
    // unlock.
    std::string s(p, GlobalSize(block));
    GlobalUnlock(block);
    return s;
}

// The extra bytes after the data are zero because the block is allocated with GMEM_ZEROINIT;
// nothing writes them later. A block that cannot be locked is freed again and 0 returned.
HGLOBAL NewBlock(const void* bytes, size_t size, size_t extraZeros) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + extraZeros);
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g) GlobalFree(g);
        return 0;
    }
    if (size) std::memcpy(p, bytes, size);
    GlobalUnlock(g);
    return g;
}

// A bitmap's pixels as a packed DIB: at its own depth above 8 bits, at 24
// bits (the colours the screen gives its indices) otherwise.
std::string BitmapAsDIB(HBITMAP bitmap) {
    BITMAP bm;
    if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    BITMAPINFO info;
    info.bmiHeader = BITMAPINFOHEADER{};
    info.bmiHeader.biSize = kBitmapInfoHeaderSize;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    const int bpp = bm.bmPlanes * bm.bmBitsPixel;
    info.bmiHeader.biBitCount = WORD(bpp > 8 ? bpp : 24);
    const size_t head = BitmapInfoBytes(info, DIB_RGB_COLORS);
    const size_t rows = DIBRowBytes(info.bmiHeader.biBitCount, bm.bmWidth) * size_t(bm.bmHeight);
    std::string dib(head + rows, '\0');
    HDC screen = GetDC(0);
    const int got = GetDIBits(screen, bitmap, 0, UINT(bm.bmHeight), &dib[head], &info, DIB_RGB_COLORS);
    if (screen) ReleaseDC(0, screen);
    // Fewer rows than the bitmap has counts as failure, so a half-filled picture never reaches the
    // backend.
    if (got != bm.bmHeight || !WriteBitmapInfo(info, DIB_RGB_COLORS, dib.data(), head)) return {};
    return dib;
}

// A display bitmap of a packed DIB, 0 for one that is not whole.
HBITMAP DIBAsBitmap(const std::string& dib) {
    BITMAPINFO info;
    const size_t head = ReadBitmapInfo(dib.data(), dib.size(), DIB_RGB_COLORS, &info);
    if (!head) return 0;
    const BITMAPINFOHEADER& h = info.bmiHeader;
    // Negative height means top-down rows. It is widened before the sign is turned, because the
    // lowest 32-bit value has no positive counterpart in 32 bits.
    const uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    // The rows the header promises must lie inside the string, or CreateDIBitmap would read past
    // its end.
    if (uint64_t(DIBRowBytes(h.biBitCount, h.biWidth)) * height > dib.size() - head) return 0;
    HDC screen = GetDC(0);
    HBITMAP made = CreateDIBitmap(screen, &h, CBM_INIT, dib.data() + head, &info, DIB_RGB_COLORS);
    if (screen) ReleaseDC(0, screen);
    return made;
}

bool Put(UINT format, const std::string& bytes) { return backend::Current().putClipboard(format, bytes); }

bool Get(UINT format, std::string* out) { return backend::Current().getClipboard(format, out); }

}  // namespace

// The owner window is ignored. One flag serves all callers, so a second open fails until the first
// is closed.
BOOL OpenClipboard(HWND) {
    if (C().open) return FALSE;
    C().open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!C().open) return FALSE;
    C().open = false;
    FreeGot();
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!C().open) return FALSE;
    return backend::Current().emptyClipboard() ? TRUE : FALSE;
}

// The bytes are copied before the handle is released, so the handle returned is only a sign of
// success and must not be used again.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!data) return 0;
    bool ok = false;
    if (!C().open || !IsKept(format)) {
        ok = false;
    } else if (format == CF_BITMAP) {
        const std::string dib = BitmapAsDIB(HBITMAP(data));
        ok = !dib.empty() && Put(CF_BITMAP, dib);
    } else if (format == CF_TEXT) {
        const std::string all = BlockBytes(HGLOBAL(data));
        // A block may be larger than its text, so only the bytes before the first zero are kept:
        // "abc" in a 16-byte block is stored as 3 bytes.
        ok = Put(CF_TEXT, std::string(all.data(), strnlen(all.data(), all.size())));
    } else {
        ok = Put(format, BlockBytes(HGLOBAL(data)));
    }
    // The clipboard owns what it was given.
    if (format == CF_BITMAP)
        DeleteObject(HBITMAP(data));
    else
        GlobalFree(HGLOBAL(data));
    return ok ? data : 0;
}

HANDLE GetClipboardData(UINT format) {
    if (!C().open || !IsKept(format)) return 0;
    std::string bytes;
    if (format == CF_BITMAP) {
        // Both formats hold packed DIB bytes, so either one can feed DIBAsBitmap.
        if (!Get(CF_BITMAP, &bytes) && !Get(CF_DIB, &bytes)) return 0;
        HBITMAP made = DIBAsBitmap(bytes);
        if (made) C().gotBitmaps.push_back(made);
        return made;
    }
    if (!Get(format, &bytes)) {
        if (format != CF_DIB || !Get(CF_BITMAP, &bytes)) return 0;
    }
    // Empty text counts as no text, in step with IsClipboardFormatAvailable.
    if (format == CF_TEXT && bytes.empty()) return 0;
    HGLOBAL block = NewBlock(bytes.data(), bytes.size(), format == CF_TEXT ? 1 : 0);
    // Each call makes a new block, even for the same format; all of them stay valid until the
    // clipboard is closed.
    if (block) C().gotBlocks.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format == CF_TEXT) {
        // The text itself is fetched because the list of formats cannot tell whether it is empty.
        // No open clipboard is needed.
        std::string text;
        return Get(CF_TEXT, &text) && !text.empty() ? TRUE : FALSE;
    }
    return IsKept(format) && Has(OfferedWithMade(), format) ? TRUE : FALSE;
}

// With CF_TEXT and CF_DIB on offer, 0 gives 1, then 1 gives 8, 8 gives the made CF_BITMAP (2), and
// 2 gives 0. A format not in the list also gives 0.
UINT EnumClipboardFormats(UINT format) {
    if (!C().open) return 0;
    const std::vector<UINT> formats = OfferedWithMade();
    auto it = format == 0 ? formats.begin() : std::find(formats.begin(), formats.end(), format);
    if (format != 0 && it != formats.end()) ++it;
    return it == formats.end() ? 0 : *it;
}

int CountClipboardFormats() { return int(OfferedWithMade().size()); }

UINT RegisterClipboardFormat(const char* name) {
    if (!name || !*name) return 0;
    auto& names = C().names;
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0) return kFirstRegisteredFormat + UINT(i);
    // The last id given out is 0xC000 + 0x3FFE = 0xFFFE, so ids stay within 16 bits.
    if (names.size() >= 0x3FFF) return 0;
    names.emplace_back(name);
    return kFirstRegisteredFormat + UINT(names.size() - 1);
}

int GetClipboardFormatName(UINT format, char* buffer, int size) {
    if (!buffer || size <= 0 || format < kFirstRegisteredFormat) return 0;
    const size_t i = format - kFirstRegisteredFormat;
    if (i >= C().names.size()) return 0;
    const std::string& name = C().names[i];
    // One byte is held back for the closing zero: a buffer of 4 takes "Ric" of "Rich" and the
    // result is 3.
    const size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return int(n);
}

namespace testing {
// Registered ids start again from 0xC000 afterwards. What the backend holds is left alone.
void ResetClipboard() {
    FreeGot();
    C().open = false;
    C().names.clear();
}
}  // namespace testing

}  // namespace win
