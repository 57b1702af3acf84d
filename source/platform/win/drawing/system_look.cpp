/*
 * Answers colour, font and metric queries from fixed values and paints two alert icons without any
 * stored image. The size queries go to GetSystemMetrics, and the fonts come from one helper that
 * varies only the weight. DrawIcon turns an icon handle into a shape function, then asks that
 * function about each pixel of the square.
 */
#include "platform/win/drawing/system_look.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/win/controls/cursors.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

// The position is the index, so the order must follow the COLOR_ constants: COLOR_HIGHLIGHT is 13
// and finds RGB(0, 0, 128).
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlighted text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

LOGFONT SystemUIFont(int weight) {
    LOGFONT f;
    // A negative height asks for character height without internal leading: 8 * 96 / 72 is 10.67,
    // rounded to 11.
    f.lfHeight = -11;  // 8 points at 96 dots per inch
    f.lfWeight = weight;
    f.lfCharSet = ANSI_CHARSET;
    f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(f.lfFaceName, "MS Sans Serif");
    return f;
}

// Pixel colours of the two icons, by pixel centre; false where the icon is
// transparent.
bool StopPixel(int x, int y, COLORREF* c) {
    // The middle of 32 pixels falls between 15 and 16, so pixel centres lie at -0.5 and 0.5 around
    // it and the shape comes out symmetric.
    const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 15.5) return false;
    *c = d > 13.5 ? RGB(128, 0, 0) : RGB(255, 0, 0);
    // Two diagonal bands, cut off by a box that spans columns and rows 8 to 23.
    const bool onCross =
        (std::fabs(dx - dy) <= 2.2 || std::fabs(dx + dy) <= 2.2) && std::fabs(dx) <= 7.5 && std::fabs(dy) <= 7.5;
    if (onCross) *c = RGB(255, 255, 255);
    return true;
}

bool ExclamationPixel(int x, int y, COLORREF* c) {
    if (y < 1 || y > 30) return false;
    // The triangle widens evenly: half is 0.5 in row 1, which covers columns 15 and 16, and 15.5
    // in row 30, which covers all 32.
    const double half = (y - 1) * 15.0 / 29.0 + 0.5;
    const double dx = std::fabs(x + 0.5 - 16);
    if (dx > half) return false;
    const bool edge = dx > half - 1.5 || y >= 29;
    const bool mark = x >= 14 && x <= 17 && ((y >= 9 && y <= 21) || (y >= 24 && y <= 27));
    *c = edge || mark ? RGB(0, 0, 0) : RGB(255, 255, 0);
    return true;
}

}  // namespace

COLORREF GetSysColor(int index) {
    if (index < 0 || index >= int(sizeof kSysColors / sizeof kSysColors[0])) return 0;
    return kSysColors[index];
}

BOOL SystemParametersInfo(UINT action, UINT size, void* param, UINT) {
    if (!param) return FALSE;
    if (action == SPI_GETICONTITLELOGFONT) {
        // Checked before the write, so a record of another size is never overrun.
        if (size != sizeof(LOGFONT)) return FALSE;
        *static_cast<LOGFONT*>(param) = SystemUIFont(FW_NORMAL);
        return TRUE;
    }
    if (action == SPI_GETNONCLIENTMETRICS) {
        auto* m = static_cast<NONCLIENTMETRICS*>(param);
        // The record's own cbSize must agree too; a caller that clears the record has to set it
        // again.
        if (size != sizeof(NONCLIENTMETRICS) || m->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
        m->iBorderWidth = GetSystemMetrics(SM_CXFRAME);
        m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        m->lfCaptionFont = SystemUIFont(FW_BOLD);
        m->iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION);
        m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
        m->lfSmCaptionFont = SystemUIFont(FW_BOLD);
        m->iMenuWidth = GetSystemMetrics(SM_CYMENU);
        m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
        m->lfMenuFont = SystemUIFont(FW_NORMAL);
        m->lfStatusFont = SystemUIFont(FW_NORMAL);
        m->lfMessageFont = SystemUIFont(FW_NORMAL);
        return TRUE;
    }
    return FALSE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    bool (*pixel)(int, int, COLORREF*) = nullptr;
    // The null test keeps a zero icon from matching should LoadIcon itself give 0.
    if (icon && icon == LoadIcon(0, IDI_HAND)) pixel = StopPixel;
    if (icon && icon == LoadIcon(0, IDI_EXCLAMATION)) pixel = ExclamationPixel;
    if (!pixel || !hdc) return FALSE;
    for (int row = 0; row < kSystemIconSize; ++row) {
        for (int col = 0; col < kSystemIconSize; ++col) {
            COLORREF c;
            // c is set only when the function returns true, so it must not be read otherwise.
            if (pixel(col, row, &c)) SetPixelV(hdc, x + col, y + row, c);
        }
    }
    return TRUE;
}

HDC CreateIC(const char* driver, const char*, const char*, const void*) {
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) return 0;
    // The caller gets an ordinary memory context and has to release it with DeleteDC.
    return CreateCompatibleDC(0);
}

}  // namespace win
