/*
 * Supplies the host with small services: resource strings and error boxes, rectangle and
 * length-prefixed string work, file types, preferences, libraries and cursor masks. Reads and
 * writes of preferences find their file through PrefsHostPath, which goes by the file slots once
 * they exist and by the program's own path before that. The change flags and the button template
 * are private here, yet some accessors hand out their addresses, so they can change without a
 * setter being called. ResetMacHelpersState clears this private state and the library hook.
 */
#include "host/mac_helpers.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/file_slots.h"
#include "host/memory_helpers.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

int gStackChanged = 0;
int gCardPictureChanged = 0;
int gBackgroundChanged = 0;
int gConverted = 0;
uint8_t gButtonTemplate[kButtonTemplateSize] = {};

// Macintosh rows are whole groups of 16 pixels.
uint64_t MacRowBytes(int bpp, int width) { return uint64_t((width + 15) / 16) * 2 * uint64_t(bpp); }

// The preferences file's Windows path in slot 0, mapped to the host.
bool PrefsHostPath(char* host, size_t size) {
    char path[kSlotPathSize];
    if (gFileSlots) {
        // Slot 6 gives the folder and slot 0 is working space, so every preference read or write
        // replaces what slot 0 held.
        CopyFileSlot(6, 0);
        MakePathInFolder("SWPREFS.INI", gFileSlots[0].path);
        std::memcpy(path, gFileSlots[0].path, sizeof path);
    } else {
        if (!win::GetModuleFileName(0, path, sizeof path)) return false;
        MakePathInFolder("SWPREFS.INI", path);
    }
    // MakePathInFolder answers an over-long path as an empty one, which counts as failure here.
    return path[0] && MapToHostPath(path, host, size);
}

}  // namespace

win::HMODULE (*gLoadLibraryHook)(const char* hostPath) = nullptr;

void GetIndString(unsigned id, char* buffer, size_t size) { LoadModuleString(0, id, buffer, size); }

void LoadModuleString(win::HINSTANCE module, unsigned id, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // Emptied before the load, so the caller has a terminated string even if nothing is loaded.
    buffer[0] = 0;
    win::LoadString(module, id, buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
}

void ErrorBox(const char* text) {
    char caption[128];
    GetIndString(kStrErrorCaption, caption, sizeof caption);
    win::HWND owner = gPlayerWindowHook ? gPlayerWindowHook() : gPlayerWindow;
    win::MessageBox(owner, text, caption, win::MB_OK | win::MB_ICONSTOP);
}

// A null object counts as success, in this and the next two functions, so clean-up code can pass
// objects that were never made.
win::BOOL SafeDeleteObject(win::HGDIOBJ object) { return object ? win::DeleteObject(object) : win::TRUE; }
win::BOOL SafeDestroyCursor(win::HCURSOR cursor) { return cursor ? win::DestroyCursor(cursor) : win::TRUE; }
win::BOOL SafeDestroyIcon(win::HICON icon) { return icon ? win::DestroyIcon(icon) : win::TRUE; }

void SwapShort(void* p) {
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[1]);
}

// Reverses four bytes in place: 0x12345678 becomes 0x78563412. Working by bytes, it needs no
// alignment.
void SwapLong(void* p) {
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

void ShortRectToRect(const ShortRect* s, win::RECT* r) {
    r->left = s->left;
    r->top = s->top;
    r->right = s->right;
    r->bottom = s->bottom;
}

// Each side keeps its low 16 bits only, so 40000 becomes -25536; callers must stay within the
// 16-bit range.
void RectToShortRect(const win::RECT* r, ShortRect* s) {
    s->left = int16_t(r->left);
    s->top = int16_t(r->top);
    s->right = int16_t(r->right);
    s->bottom = int16_t(r->bottom);
}

void OffsetShortRect(ShortRect* r, int dh, int dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
}

int EqualShortRect(const ShortRect* a, const ShortRect* b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

void SwapRectAxes(win::RECT* r) {
    std::swap(r->left, r->top);
    std::swap(r->right, r->bottom);
}

void NormalizeRect(win::RECT* r) {
    if (r->left > r->right) std::swap(r->left, r->right);
    if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

void GetRectCenter(const win::RECT* r, int16_t* h, int16_t* v) {
    *h = int16_t(r->left + (r->right - r->left) / 2);
    *v = int16_t(r->top + (r->bottom - r->top) / 2);
}

// The right and bottom are derived from the new left and top, so the size is kept exactly despite
// the halving. A width of 101 centred on 0 to 200 gives 50 to 151.
void CenterRectOnRect(const win::RECT* r, const win::RECT* on, win::RECT* out) {
    int w = r->right - r->left, h = r->bottom - r->top;
    int cx = on->left + (on->right - on->left) / 2, cy = on->top + (on->bottom - on->top) / 2;
    out->left = cx - w / 2;
    out->top = cy - h / 2;
    out->right = out->left + w;
    out->bottom = out->top + h;
}

void PStrCopy(const uint8_t* source, uint8_t* destination) { std::memmove(destination, source, size_t(source[0]) + 1); }

// A string of limit characters or more is not cut but skipped, leaving the destination as it was.
// The limit counts the length byte: 32 accepts up to 31 characters.
void PStrCopyMax(const uint8_t* source, uint8_t* destination, int limit) {
    if (source[0] < limit) PStrCopy(source, destination);
}

// Converts in place and needs no extra room, since the terminator takes the byte freed by the
// length. The same memory is returned as a C string.
char* PtoCstr(uint8_t* s) {
    size_t n = s[0];
    std::memmove(s, s + 1, n);
    s[n] = 0;
    return reinterpret_cast<char*>(s);
}

// Converts in place, cutting at 255 characters, the most a length byte can tell. The result has no
// terminator.
uint8_t* CtoPstr(char* s) {
    size_t n = std::min<size_t>(std::strlen(s), 255);
    std::memmove(s + 1, s, n);
    s[0] = char(n);
    return reinterpret_cast<uint8_t*>(s);
}

void PStrConcat(const uint8_t* a, const uint8_t* b, uint8_t* out) {
    // A sum above 255 would wrap the length byte and run past the string.
    uint8_t tmp[256];
    // The second string gives way: 200 and 100 characters make 255, with 55 taken from b. Building
    // in tmp lets out be the same memory as a or b.
    size_t na = a[0], nb = std::min<size_t>(b[0], 255 - na);
    std::memcpy(tmp + 1, a + 1, na);
    std::memcpy(tmp + 1 + na, b + 1, nb);
    tmp[0] = uint8_t(na + nb);
    std::memcpy(out, tmp, na + nb + 1);
}

int EqualPString(const uint8_t* a, const uint8_t* b) {
    // Two empty strings count as different. Otherwise only the letters A to Z are compared without
    // regard to case.
    if (a[0] != b[0] || a[0] == 0) return 0;
    auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; };
    for (int i = 1; i <= a[0]; ++i)
        if (fold(a[i]) != fold(b[i])) return 0;
    return 1;
}

void TrimPString(uint8_t* s) {
    int n = s[0];
    int first = 1;
    while (first <= n && s[first] == ' ') ++first;
    if (first >= n) return;  // no non-blank, or only the last one
    int last = n;
    while (last > first && s[last] == ' ') --last;
    // For two blanks, "ab" and one blank, first is 3 and last is 4, so 2 characters move to the
    // front.
    int len = last - first + 1;
    std::memmove(s + 1, s + first, size_t(len));
    s[0] = uint8_t(len);
}

void StripAmpersands(char* s) {
    char* out = s;
    for (; *s; ++s)
        if (*s != '&') *out++ = *s;
    *out = 0;
}

// 0x0A05 gives "A05", or "0A05" with keepZeros. Zero without keepZeros gives an empty string, and
// out needs 5 bytes at most.
void HexPString(uint16_t value, uint8_t* out, int keepZeros) {
    static const char kDigits[] = "0123456789ABCDEF";
    int n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        int d = (value >> shift) & 0xF;
        if (d == 0 && n == 0 && !keepZeros) continue;
        out[1 + n++] = uint8_t(kDigits[d]);
    }
    out[0] = uint8_t(n);
}

void AddExtension(char* name, size_t size, const char* extension) {
    // A dot anywhere in the text counts as an extension, including one in a folder name.
    if (!name || !extension || std::strchr(name, '.')) return;
    size_t n = std::strlen(name), e = std::strlen(extension);
    // Room is needed for the dot and the terminator too: "photo" with "bmp" takes 10 bytes. When
    // it does not fit, the name stays as it is.
    if (n + 1 + e + 1 > size) return;
    name[n] = '.';
    std::memcpy(name + n + 1, extension, e + 1);
}

void ReplaceChar(char* s, char from, char to) {
    for (; *s; ++s)
        if (*s == from) *s = to;
}

// Only the low byte of c is judged. Beyond plain ASCII, just the letters and digits of code page
// 1252 pass.
int IsPrintableChar(int c) {
    uint8_t b = uint8_t(c);
    return win::cp1252::IsAlnum(b) || (b >= 0x20 && b < 0x7F);
}

// The order matters: the position is the type index, and IsImageFile takes the first eight, "bmp"
// to "tga", as images. "wmf" at 19 is therefore not one.
const char* const FileTypeExtensions[kFileTypeCount] = {"bmp", "tif", "jpg", "gif", "pcx", "bif", "pic",
                                                        "tga", "skx", "wav", "mov", "txt", "exe", "vid",
                                                        "cam", "tw",  "avi", "aif", "au",  "wmf"};

int GetFileTypeIndex(const char* name) {
    if (!name) return -1;
    // The last dot decides, so "a.b.GIF" gives 3. A name ending in its dot has no type.
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) return -1;
    for (int i = 0; i < kFileTypeCount; ++i)
        if (win::cp1252::EqualIgnoringCase(dot + 1, FileTypeExtensions[i])) return i;
    return -1;
}

int IsImageFile(const char* name) {
    int i = GetFileTypeIndex(name);
    return i >= 0 && i <= 7;
}

// The buffer must hold kPrefValueSize bytes. "Bad" is the answer when the file's path cannot be
// formed as well as when the key is missing.
void GetPrefString(const char* section, const char* key, char* buffer) {
    if (!buffer) return;
    std::strcpy(buffer, "Bad");
    char host[1024];
    if (!PrefsHostPath(host, sizeof host)) return;
    win::GetPrivateProfileString(section, key, "Bad", buffer, kPrefValueSize, host);
}

void GetPrefText(const char* section, const char* key, const char* def, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* fallback = def ? def : "";
    // The default is in the buffer before the path is looked for, so it stands if there is none;
    // it is cut to fit.
    std::snprintf(buffer, size, "%s", fallback);
    char host[1024];
    if (!PrefsHostPath(host, sizeof host)) return;
    win::GetPrivateProfileString(section, key, fallback, buffer, win::DWORD(std::min<size_t>(size, 0x7FFFFFFF)), host);
}

void SetPrefString(const char* section, const char* key, const char* value) {
    char host[1024];
    if (PrefsHostPath(host, sizeof host)) win::WritePrivateProfileString(section, key, value, host);
}

// The name is joined directly to the slot's path with no separator added, so that path must be a
// folder ending in its backslash.
win::HMODULE LoadSlotDLL(const char* fileName, int slot) {
    if (!gFileSlots || slot < 0 || slot >= kFileSlotCount || !fileName) return 0;
    char path[kSlotPathSize];
    // The bound of 259 stops the read inside the record when the path has no terminator.
    size_t n = strnlen(gFileSlots[slot].path, kSlotPathSize - 1), m = std::strlen(fileName);
    if (n + m >= sizeof path) return 0;
    std::memcpy(path, gFileSlots[slot].path, n);
    std::memcpy(path + n, fileName, m + 1);
    char host[1024];
    if (!MapToHostPath(path, host, sizeof host)) return 0;
    return gLoadLibraryHook ? gLoadLibraryHook(host) : win::LoadLibrary(host);
}

int SetSlotFromString(win::HINSTANCE module, int fromSlot, unsigned stringId, int toSlot) {
    if (!gFileSlots || fromSlot < 0 || fromSlot >= kFileSlotCount || toSlot < 0 || toSlot >= kFileSlotCount) return -1;
    char text[257];
    LoadModuleString(module, stringId, text, sizeof text);
    if (!text[0]) return -1;
    char path[kSlotPathSize];
    // Working on a copy allows both slots to be the same, and the target slot is touched only
    // after the new path is known to fit.
    std::memcpy(path, gFileSlots[fromSlot].path, sizeof path);
    path[sizeof path - 1] = 0;
    MakePathInFolder(text, path);
    if (!path[0]) return -1;
    // Carries over the other fields of the record; path and name are then replaced.
    CopyFileSlot(fromSlot, toSlot);
    SetSlotPath(toSlot, path);
    SetSlotName(toSlot, text);
    return 0;
}

// Approximates the Macintosh tick of a sixtieth of a second by 17 ms, so 1000 ms counts as 58.
uint32_t TickCount() { return win::GetTickCount() / 17; }
int IsPlayerEnabled() { return 1; }
void SetStackChanged() { gStackChanged = 1; }
void SetStackDirty() { gStackChanged = 1; }
// The caller gets the flag itself, and what it writes there is what IsStackChanged answers.
int* StackChangedFlag() { return &gStackChanged; }
int* CardChangedFlag() { return &gCardPictureChanged; }
// A changed card also marks the stack, while SetBackgroundChanged leaves the stack flag alone.
void SetCardChanged() { gCardPictureChanged = gStackChanged = 1; }
void SetBackgroundChanged() { gBackgroundChanged = 1; }
void ClearStackChanged() { gStackChanged = 0; }
// IsCardChanged counts either flag, so both are cleared together. The stack flag stays set.
void ClearCardChanged() { gCardPictureChanged = gBackgroundChanged = 0; }
int IsStackChanged() { return gStackChanged; }
int IsCardChanged() { return gCardPictureChanged || gBackgroundChanged; }
void SetConvertedFlag() { gConverted = 1; }

uint8_t* MakeJPEGImageDesc(uint8_t* d, int width, int height, int depth) {
    // Fields not written below stay 0. The buffer must hold all 86 bytes.
    std::memset(d, 0, kJPEGImageDescSize);
    PutBE32(d, kJPEGImageDescSize);
    std::memcpy(d + 4, "jpeg", 4);
    PutBE32(d + 28, 512);
    PutBE16(d + 32, uint16_t(width));
    PutBE16(d + 34, uint16_t(height));
    PutBE32(d + 36, 72u << 16);
    PutBE32(d + 40, 72u << 16);
    // Width and height are taken modulo 65536, as the 16-bit fields above store them, so the size
    // agrees with those fields. The next line caps it at 32 bits.
    uint64_t size = MacRowBytes(depth, uint16_t(width)) * uint16_t(height);
    PutBE32(d + 44, uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu)));
    static const char kName[] = "Photo - JPEG";
    d[50] = uint8_t(sizeof kName - 1);
    std::memcpy(d + 51, kName, sizeof kName - 1);
    // Depth 16 is recorded as 24, though the size above was worked out from the depth passed in.
    PutBE16(d + 82, uint16_t(depth == 16 ? 24 : depth));
    PutBE16(d + 84, 0xFFFF);
    return d + 50;
}

int GetJPEGImageDescSize() { return kJPEGImageDescSize; }

// Answers the template itself, so writes through the pointer change it; GetButtonTemplateCopy
// gives a separate copy.
uint8_t* GetButtonTemplate() { return gButtonTemplate; }

int SetButtonTemplate(const uint8_t* source) {
    if (!source) return 0;
    std::memcpy(gButtonTemplate, source, kButtonTemplateSize);
    return 1;
}

int GetButtonTemplateCopy(uint8_t* destination) {
    if (!destination) return 0;
    std::memcpy(destination, gButtonTemplate, kButtonTemplateSize);
    return 1;
}

int MoveCodeForIndex(int index) {
    // The codes are not in plain order: index 2 gives -4 and index 3 gives -3. An index out of
    // range gets the same answer as index 0.
    static const int kCodes[6] = {-1, -2, -4, -3, -5, -6};
    return index >= 0 && index < 6 ? kCodes[index] : -1;
}

int GetButtonToolCount() { return 2; }
void ScreenRectToClient(win::HWND hwnd, win::RECT* r) {
    if (!r) return;
    win::POINT a{r->left, r->top};
    win::POINT b{r->right, r->bottom};
    win::ScreenToClient(hwnd, &a);
    win::ScreenToClient(hwnd, &b);
    *r = win::RECT{a.x, a.y, b.x, b.y};
}

namespace {

size_t CursorMaskBytes() {
    // One bit a pixel: a 32 by 32 cursor takes 4 times 32, or 128 bytes. The floor of 0 keeps a
    // negative metric from becoming a huge size.
    return size_t(std::max(win::GetSystemMetrics(win::SM_CXCURSOR) / 8, 0)) *
           size_t(std::max(win::GetSystemMetrics(win::SM_CYCURSOR), 0));
}

}  // namespace

// Gives both masks or neither. The results are cleared first and set only when both blocks exist;
// the caller then owns them.
win::BOOL CreateCursorBitmaps(win::HGLOBAL* andMask, win::HGLOBAL* xorMask) {
    if (andMask) *andMask = 0;
    if (xorMask) *xorMask = 0;
    if (!andMask || !xorMask) return win::FALSE;
    const size_t bytes = CursorMaskBytes();
    win::HGLOBAL a = GlobalAllocOrWarn(bytes);
    if (!a) return win::FALSE;
    win::HGLOBAL x = GlobalAllocOrWarn(bytes);
    if (!x) {
        char text[128];
        GetIndString(kStrNoXorBitmapRoom, text, sizeof text);
        ErrorBox(text);
        win::GlobalFree(a);
        return win::FALSE;
    }
    *andMask = a;
    *xorMask = x;
    return win::TRUE;
}

// Rows are cursor height / 8 bytes, as the masks were always laid out; a
// bit that would fall outside the block is not set.
void SetCursorMaskBit(uint8_t* mask, int x, int y) {
    const int rowBytes = win::GetSystemMetrics(win::SM_CYCURSOR) / 8;
    if (!mask || x < 0 || y < 0 || x >= rowBytes * 8) return;
    const size_t at = size_t(y) * size_t(rowBytes) + size_t(x / 8);
    if (at >= CursorMaskBytes()) return;
    // The leftmost pixel is the highest bit. With a cursor height of 32, x 10 and y 2 set 0x20 in
    // byte 9.
    mask[at] |= uint8_t(0x80u >> (x % 8));
}

void SetButtonWindowOwner(win::HWND) {}
int HasButtonWindow() { return 0; }

void ResetMacHelpersState() {
    gStackChanged = gCardPictureChanged = gBackgroundChanged = gConverted = 0;
    std::memset(gButtonTemplate, 0, sizeof gButtonTemplate);
    // Without the hook, LoadSlotDLL goes back to win::LoadLibrary.
    gLoadLibraryHook = nullptr;
}
