// How the system's controls look: the faces, edges and labels that the
// window system draws for its STATIC, BUTTON, EDIT and LISTBOX windows when
// they are painted. A dialog's face is never erased here, so it keeps the
// white its surface comes into being with; labels and statics stand on the
// same white.
#include <algorithm>
#include <string>
#include <strings.h>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/scroll_bar.h"
#include "platform/win/windows/window.h"

namespace win::detail {

namespace {

// Fills up to, but not including, the right and bottom edges, as FillRect does; the strips in Edge
// count on that to be one pixel wide.
void Fill(HDC dc, const RECT& r, int colorIndex) {
    HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A one-pixel edge: top and left in one colour, bottom and right in the other.
void Edge(HDC dc, RECT r, int topLeft, int bottomRight) {
    // The bottom and right strips come last, so the top right and bottom left corners, which both
    // pairs cover, end in the bottomRight colour.
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Draws the given text rather than the window's own, which lets PaintEdit pass a masked copy. A
// disabled window gets grey text whatever colour the caller asks for. The previous font is put
// back at the end, but the background mode and text colour stay changed on the DC.
void Label(HDC dc, const Window& w, const std::string& text, RECT r, UINT format, int colorIndex) {
    if (text.empty()) return;
    HGDIOBJ font = SelectObject(dc, w.font ? HGDIOBJ(w.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((w.style & WS_DISABLED) ? COLOR_GRAYTEXT : colorIndex));
    DrawText(dc, text.c_str(), int(text.size()), &r, format);
    SelectObject(dc, font);
}

void Label(HDC dc, const Window& w, RECT r, UINT format, int colorIndex) {
    Label(dc, w, w.text, r, format, colorIndex);
}

// A rectangle of one-pixel lines in a system colour.
void Frame(HDC dc, const RECT& r, int colorIndex) {
    HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// The dotted line round what has the keyboard.
void FocusMark(HDC dc, const RECT& r) {
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Rectangle also fills its inside with the current brush; the null brush keeps what is already
    // painted there. Both old objects go back before the pen is deleted, since a pen must not be
    // deleted while a DC holds it.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The label's extent as drawn on one line from r's left.
RECT LabelBox(HDC dc, const Window& w, const RECT& r) {
    RECT box = r;
    // No text gives a box of no width, which callers detect by comparing right with left.
    if (w.text.empty()) return RECT{r.left, r.top, r.left, r.top};
    HGDIOBJ font = SelectObject(dc, w.font ? HGDIOBJ(w.font) : GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, w.text.c_str(), int(w.text.size()), &box, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, font);
    const LONG height = box.bottom - box.top;
    // DT_CALCRECT only measures, so the centring is done here: a 12-pixel text in a 16-pixel area
    // gets a box from 2 to 14.
    box.top = r.top + (r.bottom - r.top - height) / 2;
    box.bottom = box.top + height;
    box.right = std::min(box.right, r.right);
    return box;
}

// A titled frame round its group; the face inside stays the dialog's.
void PaintGroupBox(HDC dc, const Window& w, const RECT& client) {
    Fill(dc, client, COLOR_WINDOW);
    const RECT title = LabelBox(dc, w, RECT{8, 0, client.right - 8, 16});
    const LONG line = (title.bottom - title.top) / 2;
    Frame(dc, RECT{0, line, client.right, client.bottom}, COLOR_BTNSHADOW);
    if (title.right > title.left) {
        // Wipes the frame line behind the caption with two pixels to spare on each side. It has to
        // come after the frame and before the text.
        Fill(dc, RECT{title.left - 2, 0, title.right + 2, title.bottom}, COLOR_WINDOW);
        Label(dc, w, RECT{title.left, 0, client.right - 8, title.bottom}, DT_LEFT | DT_SINGLELINE, COLOR_BTNTEXT);
    }
}

// A square box with its check, or a round mark with its dot, beside the
// label.
void PaintCheck(HDC dc, const Window& w, const RECT& client, bool radio, bool focused) {
    Fill(dc, client, COLOR_WINDOW);
    // The mark is 13 pixels square, or less in a lower control, and centred vertically: a client
    // 20 high puts it from 3 to 16.
    const int side = std::min<int>(13, client.bottom);
    const RECT box{0, (client.bottom - side) / 2, side, (client.bottom - side) / 2 + side};
    const bool checked = w.control && w.control->check;
    if (radio) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, face);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        // The face brush has to leave the DC before it is deleted; the dot's brush below goes the
        // same way.
        SelectObject(dc, oldBrush);
        DeleteObject(face);
        if (checked) {
            HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
            SelectObject(dc, dot);
            SelectObject(dc, GetStockObject(NULL_PEN));
            const RECT in = Inset(box, 4);
            // With a null pen GDI draws a figure one pixel short at the right and bottom, so one
            // is added to each. A 13-pixel box inset by 4 leaves a dot of 5 pixels.
            Ellipse(dc, in.left, in.top, in.right + 1, in.bottom + 1);
            SelectObject(dc, oldBrush);
            DeleteObject(dot);
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        Frame(dc, box, COLOR_BTNSHADOW);
        if (checked) Fill(dc, Inset(box, 3), COLOR_WINDOWTEXT);
    }
    const RECT labelArea{side + 4, 0, client.right, client.bottom};
    Label(dc, w, labelArea, DT_LEFT | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
    if (focused) {
        const RECT label = LabelBox(dc, w, labelArea);
        // A control without a label gets no focus mark. Otherwise the mark stands slightly outside
        // the text and is held within the client area, so that its lines are not lost at the
        // border.
        if (label.right > label.left)
            FocusMark(dc, RECT{label.left - 2, std::max<LONG>(label.top - 1, 0),
                               std::min(label.right + 2, client.right), std::min(label.bottom + 1, client.bottom)});
    }
}

void PaintButton(HDC dc, const Window& w, const RECT& client) {
    const DWORD type = w.style & BS_TYPEMASK;
    const bool pushed = w.control && w.control->pushed;
    const bool focused = GetFocus() == w.id;
    // Group boxes leave first because they show neither a press nor the focus. Of the rest,
    // whatever is not one of the two push button types goes to PaintCheck, which draws a round
    // mark for the radio types and a square one otherwise.
    if (type == BS_GROUPBOX) return PaintGroupBox(dc, w, client);
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
        return PaintCheck(dc, w, client, type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON, focused);
    Fill(dc, client, COLOR_BTNFACE);
    RECT r = client;
    // The default button has one more dark line round it, and everything after is drawn one pixel
    // further in.
    if (type == BS_DEFPUSHBUTTON) {
        Edge(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        r = Inset(r, 1);
    }
    // A pressed button has a single flat line in place of the two raised ones.
    if (pushed) {
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
        Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME);
        Edge(dc, Inset(r, 1), COLOR_BTNFACE, COLOR_BTNSHADOW);
    }
    if (focused) FocusMark(dc, Inset(r, 3));
    // Moves only the label, down and right by one pixel; the focus mark is already drawn and keeps
    // its place.
    if (pushed) r = RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    Label(dc, w, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_BTNTEXT);
}

// A picture static that holds no picture: the dialog may draw its own
// picture there, so the control leaves its place to it.
bool EmptyPicture(const Window& w) {
    // PaintStatic and ShowsNothing share this test, so what is reported as showing nothing is
    // exactly what is left unpainted.
    return strcasecmp(w.className.c_str(), "STATIC") == 0 && (w.style & SS_TYPEMASK) == SS_ICON &&
           !(w.control && w.control->image);
}

void PaintStatic(HDC dc, const Window& w, const RECT& client) {
    const DWORD type = w.style & SS_TYPEMASK;
    // This must come before the fill, which would wipe a picture the dialog has drawn here. It
    // also guarantees that an SS_ICON static reaching DrawIcon has its control state and an image.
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

// A white field in a sunken edge, its line seen all round on the white
// face of a dialog.
RECT Field(HDC dc, const RECT& client) {
    Fill(dc, client, COLOR_WINDOW);
    Frame(dc, client, COLOR_BTNSHADOW);
    // The shadow frame takes the outermost pixel and this edge the next, so the area returned to
    // the caller starts two pixels in.
    Edge(dc, Inset(client, 1), COLOR_WINDOWFRAME, COLOR_BTNFACE);
    return Inset(client, 2);
}

void PaintEdit(HDC dc, const Window& w, const RECT& client) {
    const RECT r = Field(dc, client);
    // One star stands for each byte of the text, not for each character of a multi-byte encoding.
    const std::string shown = (w.style & ES_PASSWORD) ? std::string(w.text.size(), '*') : w.text;
    Label(dc, w, shown, r,
          (w.style & ES_MULTILINE) ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
          COLOR_WINDOWTEXT);
}

void PaintListBox(HDC dc, const Window& w, const RECT& client) {
    const RECT r = Field(dc, client);
    // State is created on first need, so a list box may have none yet; it shows as an empty field.
    if (!w.control) return;
    const ControlState& s = *w.control;
    // A height of at least 1 keeps the rows moving down, so that the loop can reach the bottom of
    // the field and stop.
    const int step = std::max(s.itemHeight, 1);
    HGDIOBJ font = SelectObject(dc, w.font ? HGDIOBJ(w.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The item index starts at the scroll position while row starts at 0. With top 3, a step of 16
    // and r.top 2, item 3 takes 2 to 18 and item 4 takes 18 to 34.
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
    // Turns a stretch along the bar into a rectangle across its full thickness, so that the code
    // below serves both directions.
    auto span = [&](int from, int to) {
        return p.vertical ? RECT{0, from, client.right, to} : RECT{from, 0, to, client.bottom};
    };
    Fill(dc, client, COLOR_SCROLLBAR);
    // Without a thumb, or when disabled, the bar has nothing to scroll, and its arrows turn grey.
    const bool active = p.thumbEnd > p.thumbStart && !(w.style & WS_DISABLED);
    for (RECT box : {span(0, p.arrow), span(p.length - p.arrow, p.length), span(p.thumbStart, p.thumbEnd)}) {
        // An empty thumb stretch is skipped here, as are arrow boxes of no size.
        if (box.right <= box.left || box.bottom <= box.top) continue;
        Fill(dc, box, COLOR_BTNFACE);
        Edge(dc, box, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME);
        Edge(dc, Inset(box, 1), COLOR_BTNFACE, COLOR_BTNSHADOW);
    }
    // A small triangle in each arrow box, pointing away from the track.
    const int color = active ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    // Each triangle is built from lines one pixel thick and 1, 3, 5 and so on long. An arrow box
    // of 16 gives four lines, the longest 7 pixels.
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

// An unknown handle answers false, the same as a control that does paint something.
bool ShowsNothing(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && EmptyPicture(*w);
}

// True means that the class is one painted here, even when an empty picture static was left
// untouched. False means an unknown window, no DC or another class, and nothing has been drawn.
// Class names are compared without regard to case.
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
