// The stack's preferences dialog and the about box.
#include "host/preferences_dialog.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/stack_conversion.h"
#include "document/stack_header.h"
#include "host/background_window.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/preferences_file.h"
#include "host/stack_changes.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/files.h"
#include "platform/win/system/resources.h"
#include "platform/win/system/version_info.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// ---- Preferences ----

constexpr int kPassword = 50;
// The order of these control ids matters: EnableStackSettings loops from 52 to 57 and the
// WM_COMMAND case tests the range 51 to 57, so a new or renumbered control has to be placed with
// both ranges in mind.
constexpr int kExperienced = 51;
constexpr int kIgnoreClicks = 52;
constexpr int kLock = 53;
constexpr int kCardNumber = 54;
constexpr int kTimers = 55;
constexpr int kAutoSave = 56;
constexpr int kPresentation = 57;
constexpr int kCompression = 58;
constexpr int kPasswordLength = 15;
// The box is compared with at most this many characters.
constexpr int kComparedLength = 32;

// The stored password: 16 bytes that need not end with a zero.
std::string StoredPassword(const uint8_t* header) {
    const char* p = reinterpret_cast<const char*>(header + stack_header::kPassword);
    return std::string(p, strnlen(p, kPasswordLength));
}

void StorePassword(uint8_t* header, const char* text) {
    // The whole field is cleared first, so a shorter password leaves nothing of a longer one
    // behind: "abc" stored over "elephant" gives three letters and then only zeros. At most 15
    // characters are copied, which keeps the last byte zero.
    std::memset(header + stack_header::kPassword, 0, stack_header::kPasswordSize);
    std::memcpy(header + stack_header::kPassword, text, strnlen(text, kPasswordLength));
}

uint16_t Word(const uint8_t* header, uint32_t offset) { return GetNative16(header + offset); }
void SetWord(uint8_t* header, uint32_t offset, uint16_t v) { PutNative16(header + offset, v); }

// What one showing of the dialog works on. It lives on the stack of DoPreferences, which also
// disposes of the copied header, and PreferencesDlgProc reaches it through gPreferences. The
// stored password is read once at set-up, so typing is compared with the one the stack had when
// the dialog opened.
struct PreferencesRun {
    Handle copy = 0;
    std::string stored;
    // The stack settings wait for the stored password.
    bool gated = false;
};
PreferencesRun* gPreferences = nullptr;

void CentreOnScreen(win::HWND dialog) {
    win::RECT r;
    win::GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    win::SetWindowPos(dialog, 0, (win::GetSystemMetrics(win::SM_CXSCREEN) - w) / 2,
                      (win::GetSystemMetrics(win::SM_CYSCREEN) - h) / 2, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Covers the six controls from kIgnoreClicks to kPresentation. The experienced-user box is outside
// the range and stays usable without the password; kCompression is outside it too and depends on
// the depth test in SetUpPreferences.
void EnableStackSettings(win::HWND dialog, bool enable) {
    for (int id = kIgnoreClicks; id <= kPresentation; ++id)
        win::EnableWindow(win::GetDlgItem(dialog, id), enable ? win::TRUE : win::FALSE);
}

void SetUpPreferences(win::HWND dialog, PreferencesRun& run) {
    CentreOnScreen(dialog);
    HandleLock lock(run.copy);
    const uint8_t* h = lock.get();
    auto check = [dialog](int id, bool on) { win::CheckDlgButton(dialog, id, on ? 1 : 0); };
    const uint16_t flags = Word(h, stack_header::kFlags);
    check(kExperienced, gAdvancedUser != 0);
    check(kIgnoreClicks, flags & stack_header::kFlagIgnoreClicks);
    check(kLock, Word(h, stack_header::kLocked) != 0);
    check(kCardNumber, Word(h, stack_header::kShowCardNumber) != 0);
    check(kTimers, Word(h, stack_header::kTimersOn) != 0);
    check(kAutoSave, Word(h, stack_header::kAutoSave) != 0);
    check(kPresentation, Word(h, stack_header::kPresentMode) != 0);
    // With a depth of 8 or less the box is unticked and cannot be changed, so an OK that is not
    // gated clears the high-compression flag in the copy.
    if (GetConvertDepth() <= 8) {
        win::EnableWindow(win::GetDlgItem(dialog, kCompression), win::FALSE);
        check(kCompression, false);
    } else {
        check(kCompression, flags & stack_header::kFlagHighCompression);
    }
    win::SendDlgItemMessage(dialog, kPassword, win::EM_LIMITTEXT, kPasswordLength, 0);
    run.stored = StoredPassword(h);
    // A lock without a password gates nothing: both the locked word and a stored text are needed.
    // When gated, the box is not filled in and waits for the password; otherwise it shows the
    // stored one, so OK writes the same password back unless the user edits it.
    run.gated = Word(h, stack_header::kLocked) != 0 && !run.stored.empty();
    if (run.gated) {
        EnableStackSettings(dialog, false);
    } else {
        win::SetDlgItemText(dialog, kPassword, run.stored.c_str());
        win::SendDlgItemMessage(dialog, kPassword, win::EM_SETSEL, 0, -1);
    }
    win::EnableWindow(win::GetDlgItem(dialog, kPresentation), win::FALSE);
    win::SetFocus(win::GetDlgItem(dialog, kPassword));
}

// The right password opens the stack's settings.
void PasswordChanged(win::HWND dialog, PreferencesRun& run) {
    // The lock box's enabled state tells whether the settings are already open. Once they are,
    // further typing is no longer compared and becomes the new password that TakeControls stores.
    if (win::IsWindowEnabled(win::GetDlgItem(dialog, kLock))) return;
    char typed[kComparedLength + 1] = "";
    win::GetDlgItemText(dialog, kPassword, typed, sizeof typed);
    if (run.stored != typed) return;
    EnableStackSettings(dialog, true);
    run.gated = false;
}

// The copy takes the controls' states. While the settings still wait for
// the password only the experienced-user box counts: the stored password
// and the stack's settings stay as they are.
void TakeControls(win::HWND dialog, PreferencesRun& run) {
    HandleLock lock(run.copy);
    uint8_t* h = lock.get();
    auto checked = [dialog](int id) { return win::IsDlgButtonChecked(dialog, id) == 1; };
    SetWord(h, stack_header::kExperiencedUser, checked(kExperienced) ? 1 : 0);
    if (run.gated) return;
    SetWord(h, stack_header::kLocked, checked(kLock) ? 1 : 0);
    SetWord(h, stack_header::kShowCardNumber, checked(kCardNumber) ? 1 : 0);
    SetWord(h, stack_header::kTimersOn, checked(kTimers) ? 1 : 0);
    SetWord(h, stack_header::kAutoSave, checked(kAutoSave) ? 1 : 0);
    // Both bits are cleared before being set from their boxes, so an unticked box turns its bit
    // off while the other bits of the flags word pass through unchanged.
    uint16_t flags =
        Word(h, stack_header::kFlags) & ~(stack_header::kFlagIgnoreClicks | stack_header::kFlagHighCompression);
    if (checked(kIgnoreClicks)) flags |= stack_header::kFlagIgnoreClicks;
    if (checked(kCompression)) flags |= stack_header::kFlagHighCompression;
    SetWord(h, stack_header::kFlags, flags);
    // An unticked box zeroes the mode and sets the lowest bit of the present flags, with the other
    // bits kept: 0x04 becomes 0x05. A ticked box writes neither word, so the mode keeps the value
    // the stack came with.
    if (!checked(kPresentation)) {
        SetWord(h, stack_header::kPresentMode, 0);
        SetWord(h, stack_header::kPresentFlags, Word(h, stack_header::kPresentFlags) | 0x01);
    }
    char typed[kPasswordLength + 1] = "";
    win::GetDlgItemText(dialog, kPassword, typed, sizeof typed);
    StorePassword(h, typed);
}

// The copy becomes the stack's preferences and the player's settings.
void AdvancedUser(Handle copy) {
    if (!copy || !gStackHeader || GetHandlSize(gStackHeader) < stack_header::kSize) return;
    uint16_t mode = 0, flags = 0, value = 0;
    {
        HandleLock from(copy), to(gStackHeader);
        if (!from || !to) return;
        const uint8_t* c = from.get();
        uint8_t* h = to.get();
        SetPrefString("user", "AdvancedUser", Word(c, stack_header::kExperiencedUser) ? "Yes" : "No");
        // If the settings stayed gated, the copy still holds the values it was made with, so of
        // these fields only the experienced-user word was changed by the dialog.
        for (uint32_t field : {stack_header::kExperiencedUser, stack_header::kShowCardNumber, stack_header::kTimersOn,
                               stack_header::kAutoSave, stack_header::kFlags, stack_header::kPresentMode,
                               stack_header::kPresentFlags, stack_header::kPresentValue, stack_header::kLocked})
            SetWord(h, field, Word(c, field));
        std::memcpy(h + stack_header::kPassword, c + stack_header::kPassword, stack_header::kPasswordSize);
        gStackLocked = Word(c, stack_header::kLocked) != 0;
        gAdvancedUser = Word(c, stack_header::kExperiencedUser) != 0;
        gShowCardNumber = Word(c, stack_header::kShowCardNumber) != 0;
        gTimersOn = Word(c, stack_header::kTimersOn) != 0;
        gAutoSave = Word(c, stack_header::kAutoSave) != 0;
        gIgnoreExtraClicks = (Word(c, stack_header::kFlags) & stack_header::kFlagIgnoreClicks) != 0;
        // Carried out of the block in locals, so the background and title calls below run after
        // both locks have ended.
        mode = Word(c, stack_header::kPresentMode);
        flags = Word(c, stack_header::kPresentFlags);
        value = Word(c, stack_header::kPresentValue);
    }
    SetStackChanged();
    gPresentMode = mode;
    gPresentFlags = flags;
    gPresentValue = value;
    ApplyBackgroundSettings(&gBackgroundMode, mode, &gBackgroundFlags, flags, &gBackgroundValue, value);
    if (win::HWND background = GetBackgroundWindow()) {
        if (mode) {
            win::ShowWindow(background, win::SW_SHOWNOACTIVATE);
            win::SetFocus(gPlayerWindow);
        } else {
            win::ShowWindow(background, win::SW_HIDE);
        }
    }
    SetStackTitle(1);
}

win::INT_PTR PreferencesDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    PreferencesRun* run = gPreferences;
    if (!run) return win::FALSE;
    switch (message) {
    // FALSE tells the dialog manager not to set the focus itself, so the password box keeps the
    // focus SetUpPreferences gave it.
    case win::WM_INITDIALOG: SetUpPreferences(dialog, *run); return win::FALSE;
    case win::WM_COMMAND: {
        const int id = win::LOWORD(wParam);
        if (id == kPassword && win::HIWORD(wParam) == win::EN_CHANGE) {
            PasswordChanged(dialog, *run);
        } else if (id >= kExperienced && id <= kPresentation) {
            win::SetFocus(win::GetDlgItem(dialog, kPassword));
        } else if (id == win::IDOK) {
            TakeControls(dialog, *run);
            win::EndDialog(dialog, win::IDOK);
        } else if (id == win::IDCANCEL) {
            win::EndDialog(dialog, win::IDCANCEL);
        }
        return win::TRUE;
    }
    default: return win::FALSE;
    }
}

// ---- About ----

constexpr int kAboutTimer = 2;
constexpr win::UINT kAboutPeriod = 100;
constexpr char kTitlePicture[] = "TITLE";
constexpr uint32_t kScrolling = 0x01, kIgnoreNextClick = 0x02;

// Lives from SetUpAbout to FreeAboutState and is shared through gAbout by the painting, timer and
// mouse code. It owns the font and the palette; the text handle is borrowed from DoAbout, which
// disposes of it after the dialog.
struct AboutState {
    uint32_t flags = 0;
    int end = 0;       // the scroll position past which the credits start again
    int position = 0;  // where the first line is drawn in the credits rectangle
    win::HFONT creditsFont = 0;
    win::HPALETTE palette = 0;
    win::RECT credits{};
    Handle text = 0;
    bool measured = false;  // the end is known once the credits were drawn
    bool timer = false;     // without its timer nothing scrolls
};
AboutState* gAbout = nullptr;

// May run twice for one dialog: CloseAbout calls it first and DoAbout again afterwards, when the
// null pointer makes it return at once. The text handle is not freed here.
void FreeAboutState() {
    if (!gAbout) return;
    if (gAbout->creditsFont) win::DeleteObject(gAbout->creditsFont);
    if (gAbout->palette) win::DeleteObject(gAbout->palette);
    delete gAbout;
    gAbout = nullptr;
}

// The black panel on the right of the picture; the credits scroll inside it.
win::RECT CreditsPanel(int w, int h) { return win::RECT{w / 2 + 7, h / 2 + 25, w - 15, h - 25}; }

// The resource starts with a 14-byte file header, which is skipped so that the result points at
// the bitmap header and *size counts from there. At least 54 bytes are required, so callers can
// read the fixed 40-byte header without a length check of their own.
const uint8_t* TitleDIB(size_t* size) {
    const uint8_t* data = win::FindResourceData("DIB", kTitlePicture, size);
    constexpr size_t kFileHeader = 14;
    if (!data || *size < kFileHeader + 40) return nullptr;
    *size -= kFileHeader;
    return data + kFileHeader;
}

// The title picture's palette, of its colour table (pictures of 8 bits or
// less).
win::HPALETTE TitlePalette() {
    size_t size = 0;
    const uint8_t* dib = TitleDIB(&size);
    if (!dib) return 0;
    const int bits = GetLE16(dib + 14);
    if (bits > 8) return 0;
    // A count of zero stands for a full table, and a count that is too large is cut to one: at 4
    // bits, both 0 and 20 give 16 entries.
    uint32_t count = GetLE32(dib + 32);
    if (count == 0 || count > (1u << bits)) count = 1u << bits;
    const uint32_t header = GetLE32(dib);
    if (header > size || count * 4 > size - header) return 0;
    win::LOGPALETTE log;
    log.palNumEntries = win::WORD(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = dib + header + 4 * i;
        log.palPalEntry[i] = win::PALETTEENTRY{q[2], q[1], q[0], 0};
    }
    return win::CreatePalette(&log);
}

void DrawTitle(win::HDC dc) {
    size_t size = 0;
    const uint8_t* dib = TitleDIB(&size);
    if (!dib) return;
    win::BITMAPINFO info;
    const size_t table = win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &info);
    if (!table || table > size) return;
    const int w = info.bmiHeader.biWidth;
    const int h = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
    const size_t rows = size_t(win::DIBRowBytes(info.bmiHeader.biBitCount, w)) * size_t(h);
    // The rows must lie wholly inside the resource, or the drawing call would read past its end.
    if (size - table < rows) return;
    win::SetDIBitsToDevice(dc, 0, 0, win::DWORD(w), win::DWORD(h), 0, 0, 0, win::UINT(h), dib + table, &info,
                           win::DIB_RGB_COLORS);
}

// The credits, one line per line feed, from the scroll position down,
// drawn off the screen and copied into their rectangle.
void DrawCredits(win::HWND dialog, win::HDC dc) {
    AboutState& a = *gAbout;
    const int w = a.credits.right - a.credits.left, h = a.credits.bottom - a.credits.top;
    if (w <= 0 || h <= 0) return;
    win::MemoryDC offscreen(dc);
    const win::HDC memory = offscreen.get();
    offscreen.Take(win::CreateCompatibleBitmap(dc, w, h));
    offscreen.UsePalette(a.palette);
    win::RECT all{0, 0, w, h};
    win::FillRect(memory, &all, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    offscreen.Select(a.creditsFont);
    win::SetBkMode(memory, win::TRANSPARENT);
    win::SetTextColor(memory, win::RGB(0, 255, 255));
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(memory, &tm);
    const int lineHeight = std::max<int>(tm.tmHeight, 1);
    int lines = 0;
    if (a.text) {
        HandleLock lock(a.text);
        const char* text = reinterpret_cast<const char*>(lock.get());
        const size_t length = lock ? GetHandlSize(a.text) : 0;
        for (size_t at = 0; at < length; ++lines) {
            size_t end = at;
            while (end < length && text[end] != '\n') ++end;
            size_t shown = end - at;
            // A carriage return before the line feed is not drawn. An empty line draws nothing but
            // still takes a line's height, since the loop counts it.
            if (shown > 0 && text[at + shown - 1] == '\r') --shown;
            const int y = a.position + lines * lineHeight;
            if (shown > 0 && y > -lineHeight && y < h) win::TextOut(memory, 0, y, text + at, int(shown));
            at = end + 1;
        }
    }
    // Measured once, as text and font do not change while the box is open. Twenty lines of 14
    // pixels give an end of -280, the position at which the last line has just left the top.
    if (!a.measured) {
        a.end = -lines * lineHeight;
        a.measured = true;
    }
    win::BitBlt(dc, a.credits.left, a.credits.top, w, h, memory, 0, 0, win::SRCCOPY);
}

// The library file's version, from its version resource.
std::string FileVersion() {
    char path[win::MAX_PATH];
    if (!win::GetModuleFileName(gInstance, path, sizeof path)) return {};
    win::DWORD handle = 0;
    const win::DWORD size = win::GetFileVersionInfoSize(path, &handle);
    if (!size) return {};
    std::string block(size, '\0');
    if (!win::GetFileVersionInfo(path, handle, size, block.data())) return {};
    void* value = nullptr;
    win::UINT length = 0;
    // The two string tables are tried in turn and the first hit is kept. The value points into
    // block, so the return has to copy it into a string before block goes.
    if (!win::VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\FileVersion", &value, &length) &&
        !win::VerQueryValue(block.data(), "\\StringFileInfo\\040C04e4\\FileVersion", &value, &length))
        return {};
    return static_cast<const char*>(value);
}

// A text in white, and over it in black one pixel up and to the left.
void RaisedText(win::HDC dc, int x, int y, const std::string& text) {
    // The white copy has to come first: the black one then covers it except for an edge at the
    // lower right. The text colour is left black.
    win::SetTextColor(dc, win::RGB(255, 255, 255));
    win::TextOut(dc, x, y, text.c_str(), int(text.size()));
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::TextOut(dc, x - 1, y - 1, text.c_str(), int(text.size()));
}

void PaintAbout(win::HWND dialog) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(dialog, &ps);
    AboutState& a = *gAbout;
    int w = 0, h = 0;
    GetDIBResourceSize(gInstance, kTitlePicture, &w, &h);
    // Built at the first paint and kept for later ones and for DrawCredits. It is selected and
    // realized before the picture is drawn, so that the picture's colours are mapped through it.
    if (!a.palette) a.palette = TitlePalette();
    win::HPALETTE oldPalette = a.palette ? win::SelectPalette(dc, a.palette, win::FALSE) : 0;
    if (a.palette) win::RealizePalette(dc);
    DrawTitle(dc);
    win::HFONT bold = win::CreateFont(16, 0, 0, 0, win::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    win::HGDIOBJ oldFont = win::SelectObject(dc, bold);
    win::SetBkMode(dc, win::TRANSPARENT);
    const win::RECT panel = CreditsPanel(w, h);
    win::FillRect(dc, &panel, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    char notice[256] = "";
    win::LoadString(gInstance, kStrAboutNotice, notice, sizeof notice);
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, notice, int(std::strlen(notice)), &size);
    RaisedText(dc, (w - size.cx) / 2, h - 5 - size.cy, notice);
    char prefix[64] = "";
    win::LoadString(gInstance, kStrAboutVersion, prefix, sizeof prefix);
    const std::string version = prefix + FileVersion();
    win::GetTextExtentPoint32(dc, version.c_str(), int(version.size()), &size);
    RaisedText(dc, w - (size.cx + 70), size.cy + 80, version);
    win::SelectObject(dc, oldFont);
    win::DeleteObject(bold);
    DrawCredits(dialog, dc);
    if (oldPalette) win::SelectPalette(dc, oldPalette, win::FALSE);
    win::EndPaint(dialog, &ps);
}

void CloseAbout(win::HWND dialog) {
    // Freed first, so that messages sent while the dialog is hidden and ended find gAbout null;
    // WM_DESTROY in particular would otherwise call this function again.
    FreeAboutState();
    win::KillTimer(dialog, kAboutTimer);
    win::ShowWindow(dialog, win::SW_HIDE);
    if (win::HWND owner = win::GetWindow(dialog, win::GW_OWNER)) win::InvalidateRect(owner, nullptr, win::TRUE);
    win::EndDialog(dialog, 0);
}

bool SetUpAbout(win::HWND dialog, Handle text) {
    int w = 0, h = 0;
    GetDIBResourceSize(gInstance, kTitlePicture, &w, &h);
    // Without the picture there is nothing to size the box by, so this fails before any state is
    // made and WM_INITDIALOG ends the dialog.
    if (w <= 0 || h <= 0) return false;
    gAbout = new AboutState;
    gAbout->text = text;
    gAbout->creditsFont = win::CreateFont(14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    const win::RECT panel = CreditsPanel(w, h);
    gAbout->credits = win::RECT{panel.left + 4, panel.top + 4, panel.right - 4, panel.bottom - 4};
    // The first line starts just below the visible rectangle and rises into it. For a 400 by 300
    // picture the panel is 207, 175, 385, 275 and the credits rectangle 211, 179, 381, 271, so the
    // position starts at 92.
    gAbout->position = gAbout->credits.bottom - gAbout->credits.top;
    gAbout->timer = win::SetTimer(dialog, kAboutTimer, kAboutPeriod, nullptr) != 0;
    const int bw = w + 2 * win::GetSystemMetrics(win::SM_CXDLGFRAME);
    const int bh = h + 2 * win::GetSystemMetrics(win::SM_CYDLGFRAME);
    win::RECT around{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    if (win::HWND owner = win::GetWindow(dialog, win::GW_OWNER)) win::GetWindowRect(owner, &around);
    win::SetWindowPos(dialog, 0, (around.left + around.right - bw) / 2, (around.top + around.bottom - bh) / 2, bw, bh,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::ShowWindow(dialog, win::SW_SHOW);
    return true;
}

win::INT_PTR AboutDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG:
        if (!SetUpAbout(dialog, Handle(lParam))) win::EndDialog(dialog, 16);
        return win::TRUE;
    case win::WM_PAINT:
        if (!gAbout) return win::FALSE;
        PaintAbout(dialog);
        return win::TRUE;
    case win::WM_TIMER:
        if (wParam != kAboutTimer || !gAbout) return win::FALSE;
        if (gAbout->flags & kScrolling) {
            // One pixel up per tick. With a start of 92 and an end of -280, the 373rd tick reaches
            // -281 and puts the position back to 92, so a full run takes about 37 seconds at 100
            // ms a tick.
            if (--gAbout->position < gAbout->end) gAbout->position = gAbout->credits.bottom - gAbout->credits.top;
            if (win::HDC dc = win::GetDC(dialog)) {
                DrawCredits(dialog, dc);
                win::ReleaseDC(dialog, dc);
            }
        }
        return win::TRUE;
    case win::WM_ACTIVATE:
        if (!gAbout) return win::FALSE;
        if (win::LOWORD(wParam) == win::WA_INACTIVE) {
            gAbout->flags &= ~kScrolling;
        } else {
            if (gAbout->timer) gAbout->flags |= kScrolling;
            // The click that activates the box is followed by its button-up, which would close the
            // box at once; the flag makes WM_LBUTTONUP swallow that one.
            if (win::LOWORD(wParam) == win::WA_CLICKACTIVE) gAbout->flags |= kIgnoreNextClick;
            win::InvalidateRect(dialog, &gAbout->credits, win::FALSE);
        }
        return win::FALSE;
    case win::WM_LBUTTONUP:
        if (gAbout && (gAbout->flags & kIgnoreNextClick)) {
            gAbout->flags &= ~kIgnoreNextClick;
            return win::TRUE;
        }
        CloseAbout(dialog);
        return win::TRUE;
    case win::WM_COMMAND:
        if (win::LOWORD(wParam) == win::IDOK || win::LOWORD(wParam) == win::IDCANCEL) CloseAbout(dialog);
        return win::TRUE;
    case win::WM_QUERYNEWPALETTE: {
        if (!gAbout || !gAbout->palette) return win::FALSE;
        win::HDC dc = win::GetDC(dialog);
        win::HPALETTE old = win::SelectPalette(dc, gAbout->palette, win::FALSE);
        // Realizing returns how many entries changed; a repaint is needed just when some did, and
        // the error value is left out.
        const win::UINT changed = win::RealizePalette(dc);
        win::SelectPalette(dc, old, win::FALSE);
        win::ReleaseDC(dialog, dc);
        if (changed && changed != win::UINT(-1)) win::InvalidateRect(dialog, nullptr, win::FALSE);
        return win::TRUE;
    }
    case win::WM_DESTROY:
        // The state is still there only when the window is destroyed by some way other than
        // CloseAbout, which clears it.
        if (gAbout) CloseAbout(dialog);
        return win::FALSE;
    default: return win::FALSE;
    }
}

}  // namespace

void DoPreferences(win::HWND window, Handle stackHeader) {
    if (!stackHeader || GetHandlSize(stackHeader) < stack_header::kSize) return;
    // HandToHand replaces the handle in copy with one to a duplicate of the block, so the controls
    // are written to the duplicate and a cancelled dialog leaves the stack's header untouched.
    Handle copy = stackHeader;
    if (HandToHand(&copy) != 0) return;
    PreferencesRun run;
    run.copy = copy;
    // The dialog procedure finds its data through this pointer, so it is set before the dialog
    // starts and cleared before run goes out of scope.
    gPreferences = &run;
    const win::INT_PTR answer = win::DialogBoxParam(gInstance, "PREFERENCES", window, PreferencesDlgProc, 0);
    gPreferences = nullptr;
    if (answer == win::IDOK) AdvancedUser(copy);
    DisposeHandle(copy);
}

void DoAbout(win::HWND window) {
    size_t size = 0;
    const uint8_t* data = win::FindResourceData("Text", "ABOUT_STR", &size);
    Handle text = data && size ? NewHandle(uint32_t(size)) : 0;
    if (text) {
        HandleLock lock(text);
        if (lock) std::memcpy(lock.get(), data, size);
    }
    win::DialogBoxParam(gInstance, "ABOUT", window, AboutDlgProc, win::LPARAM(text));
    // Covers a dialog that ended without CloseAbout. It comes before the text handle is disposed
    // of, so no state is left pointing at it.
    FreeAboutState();
    if (text) DisposeHandle(text);
}

void ResetPreferencesDialogState() {
    gPreferences = nullptr;
    // The platform's reset takes the fonts and the palette.
    delete gAbout;
    gAbout = nullptr;
}
