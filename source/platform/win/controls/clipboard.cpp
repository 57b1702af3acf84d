#include "platform/win/controls/clipboard.h"

#include <cstring>
#include <string>

#include "platform/win/backend.h"
#include "platform/win/system/memory.h"

namespace win {

namespace {

bool gOpen = false;
HGLOBAL gGot = 0;

void FreeGot() {
    if (gGot) GlobalFree(gGot);
    gGot = 0;
}

}  // namespace

BOOL OpenClipboard(HWND) {
    if (gOpen) return FALSE;
    gOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!gOpen) return FALSE;
    gOpen = false;
    FreeGot();
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!gOpen) return FALSE;
    return backend::Current().setClipboardText(std::string()) ? TRUE : FALSE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data) {
    if (!gOpen || format != CF_TEXT || !data) return 0;
    const char* text = static_cast<const char*>(GlobalLock(data));
    if (!text) return 0;
    size_t size = GlobalSize(data);
    std::string s(text, strnlen(text, size));
    GlobalUnlock(data);
    bool ok = backend::Current().setClipboardText(s);
    // The clipboard owns what it was given.
    GlobalFree(data);
    return ok ? data : 0;
}

HGLOBAL GetClipboardData(UINT format) {
    if (!gOpen || format != CF_TEXT) return 0;
    std::string s;
    if (!backend::Current().getClipboardText(&s) || s.empty()) return 0;
    FreeGot();
    gGot = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    char* p = gGot ? static_cast<char*>(GlobalLock(gGot)) : nullptr;
    if (!p) return 0;
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    GlobalUnlock(gGot);
    return gGot;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    std::string s;
    return format == CF_TEXT && backend::Current().getClipboardText(&s) && !s.empty() ? TRUE : FALSE;
}

}  // namespace win
