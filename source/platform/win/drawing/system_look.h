// The system's look: its colours, its fonts and its two alert icons.
#pragma once

#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

namespace win {

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
// The classic scheme (dark blue active caption, grey inactive one); 0 for
// an unknown index.
COLORREF GetSysColor(int index);

struct NONCLIENTMETRICS {
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONT lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONT lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
};
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;  // param: LOGFONT
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;  // param: NONCLIENTMETRICS
// Only the two font queries above; FALSE for any other, or a size that does
// not match the record.
BOOL SystemParametersInfo(UINT action, UINT size, void* param, UINT winIni);

// The system's stop (IDI_HAND) and exclamation (IDI_EXCLAMATION) icons are
// 32 x 32 pictures drawn over what is there (outside their shapes the
// destination stays). FALSE for any other icon.
constexpr int kSystemIconSize = 32;
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

}  // namespace win
