// How the system's controls look: the faces, edges and labels that the
// window system draws for its STATIC, BUTTON, EDIT and LISTBOX windows when
// they are painted. A dialog's face is never erased here, so it keeps the
// white its surface comes into being with; labels and statics stand on the
// same white.
#include <algorithm>
#include <strings.h>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/scroll_bar.h"
#include "platform/win/windows/window.h"

namespace win::detail {

namespace {

void Fill(HDC dc, const RECT& r, int colorIndex) {
    HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A one-pixel edge: top and left in one colour, bottom and right in the other.
void Edge(HDC dc, RECT r, int topLeft, int bottomRight) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void Label(HDC dc, const Window& w, RECT r, UINT format, int colorIndex) {
    if (w.text.empty()) return;
    HGDIOBJ font = SelectObject(dc, w.font ? HGDIOBJ(w.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : colorIndex));
    DrawText(dc, w.text.c_str(), int(w.text.size()), &r, format);
    SelectObject(dc, font);
}

void PaintButton(HDC dc, const Window& w, const RECT& client) {
    const DWORD type = w.style & BS_TYPEMASK;
    const bool pushed = w.control && w.control->pushed;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) {
        Fill(dc, client, COLOR_WINDOW);
        // A box or a round mark beside the label; checked shows a mark in it.
        const int side = std::min<int>(13, client.bottom);
        const RECT box{0, (client.bottom - side) / 2, side, (client.bottom - side) / 2 + side};
        Fill(dc, box, COLOR_WINDOW);
        Edge(dc, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        if (w.control && w.control->check) Fill(dc, Inset(box, 3), COLOR_WINDOWTEXT);
        Label(dc, w, RECT{side + 4, 0, client.right, client.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
              COLOR_BTNTEXT);
        return;
    }
    Fill(dc, client, COLOR_BTNFACE);
    RECT r = client;
    if (type == BS_DEFPUSHBUTTON) {
        Edge(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        r = Inset(r, 1);
    }
    if (pushed) {
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
        Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME);
        Edge(dc, Inset(r, 1), COLOR_BTNFACE, COLOR_BTNSHADOW);
    }
    if (pushed) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    Label(dc, w, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
}

// A picture static that holds no picture: the dialog may draw its own
// picture there, so the control leaves its place to it.
bool EmptyPicture(const Window& w) {
    return strcasecmp(w.className.c_str(), "STATIC") == 0 && (w.style & SS_TYPEMASK) == SS_ICON &&
           !(w.control && w.control->image);
}

void PaintStatic(HDC dc, const Window& w, const RECT& client) {
    const DWORD type = w.style & SS_TYPEMASK;
    if (EmptyPicture(w)) return;
    Fill(dc, client, COLOR_WINDOW);
    if (type == SS_ICON) {
        DrawIcon(dc, 0, 0, HICON(w.control->image));
        return;
    }
    if (type == SS_BLACKRECT) {
        Fill(dc, client, COLOR_WINDOWFRAME);
        return;
    }
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    if (w.style & SS_NOPREFIX) format |= DT_NOPREFIX;
    Label(dc, w, client, format, COLOR_WINDOWTEXT);
}

// A white field in a sunken edge.
RECT Field(HDC dc, const RECT& client) {
    Fill(dc, client, COLOR_WINDOW);
    Edge(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    return Inset(client, 2);
}

void PaintEdit(HDC dc, const Window& w, const RECT& client) {
    const RECT r = Field(dc, client);
    Label(dc, w, r, (w.style & ES_MULTILINE) ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
          COLOR_WINDOWTEXT);
}

void PaintListBox(HDC dc, const Window& w, const RECT& client) {
    const RECT r = Field(dc, client);
    if (!w.control) return;
    const ControlState& s = *w.control;
    const int step = std::max(s.itemHeight, 1);
    HGDIOBJ font = SelectObject(dc, w.font ? HGDIOBJ(w.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = size_t(std::max(s.top, 0)), row = 0; i < s.items.size(); ++i, ++row) {
        RECT line{r.left, r.top + LONG(row) * step, r.right, r.top + LONG(row + 1) * step};
        if (line.top >= r.bottom) break;
        const bool current = int(i) == s.current;
        if (current) Fill(dc, line, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& t = s.items[i].text;
        DrawText(dc, t.c_str(), int(t.size()), &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, font);
}

// Two arrow boxes at the ends, the track between, and the thumb raised like
// a button.
void PaintScrollBar(HDC dc, const Window& w, const RECT& client) {
    const ScrollParts p = ScrollBarParts(w);
    auto span = [&](int from, int to) {
        return p.vertical ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
    };
    Fill(dc, client, COLOR_SCROLLBAR);
    const bool active = p.thumbEnd > p.thumbStart && !(w.style & WS_DISABLED);
    for (RECT box : {span(0, p.arrow), span(p.length - p.arrow, p.length), span(p.thumbStart, p.thumbEnd)}) {
        if (box.right <= box.left || box.bottom <= box.top) continue;
        Fill(dc, box, COLOR_BTNFACE);
        Edge(dc, box, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME);
        Edge(dc, Inset(box, 1), COLOR_BTNFACE, COLOR_BTNSHADOW);
    }
    // A small triangle in each arrow box, pointing away from the track.
    const int color = active ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    const int size = std::max(1, p.arrow / 4);
    for (int end = 0; end < 2; ++end) {
        const int centre = end == 0 ? p.arrow / 2 : p.length - p.arrow / 2;
        const int across = (p.vertical ? client.right : client.bottom) / 2;
        for (int i = 0; i < size; ++i) {
            const int row = end == 0 ? centre - size / 2 + i : centre + size / 2 - i;
            const RECT line = p.vertical ? RECT{across - i, row, across + i + 1, row + 1}
                                         : RECT{row, across - i, row + 1, across + i + 1};
            Fill(dc, line, color);
        }
    }
}

}  // namespace

bool ShowsNothing(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && EmptyPicture(*w);
}

bool PaintControl(HWND hwnd, HDC dc) {
    Window* w = Find(hwnd);
    if (!w || !dc) return false;
    RECT client;
    ClientRectOf(*w, &client);
    const char* cls = w->className.c_str();
    if (strcasecmp(cls, "BUTTON") == 0)
        PaintButton(dc, *w, client);
    else if (strcasecmp(cls, "STATIC") == 0)
        PaintStatic(dc, *w, client);
    else if (strcasecmp(cls, "EDIT") == 0)
        PaintEdit(dc, *w, client);
    else if (strcasecmp(cls, "LISTBOX") == 0)
        PaintListBox(dc, *w, client);
    else if (strcasecmp(cls, "SCROLLBAR") == 0)
        PaintScrollBar(dc, *w, client);
    else
        return false;
    return true;
}

}  // namespace win::detail
