/*
 * Runs the floating window where the user picks colours and fill patterns for the text, eraser and
 * paint tools. The window procedure only paints; a message hook sees the mouse messages and drives
 * a pick from press through moves to release, and the release stores the cell under the current
 * tool's letter. Colours are palette indexes from 0 up and patterns are negative numbers, and one
 * value carries either through the grids, the swatches and the stored choices. DrawColorGrid and
 * DrawPatternGrid each serve for drawing, marking and hit testing, so the three agree on where a
 * cell lies.
 */
#include "display/colour_window.h"

#include <algorithm>

#include "display/palette.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/tool_state.h"
#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/message_hooks.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

constexpr int kWidth = 100;
constexpr int kTextTool = 3, kEraserTool = 11, kFirstPaintTool = 6;
// Neither value names a cell; MarkCell and EndPick skip both. They lie beyond the 8-bit palette
// indexes.
constexpr int kNoCell = 65535, kStartCell = 999;
constexpr int kSwatchX = 36, kSwatchWidth = 50, kSwatchHeight = 20, kToolBand = 34;
constexpr win::RECT kColourGrid{0, 0, 100, 100}, kPatternGrid{0, 105, 100, 205};

// Palette index shown in each cell of an 8-column grid, row by row.
constexpr int kGridMap[64] = {0,  61,  56, 17, 116, 62,  215, 20, 87, 60,  54, 16, 122, 64,  214, 21,
                              88, 59,  53, 4,  131, 72,  213, 11, 90, 58,  2,  47, 128, 7,   209, 25,
                              91, 1,   50, 3,  140, 175, 205, 26, 92, 119, 49, 39, 8,   174, 204, 10,
                              93, 112, 48, 38, 146, 6,   5,   29, 94, 120, 42, 37, 9,   162, 191, 255};

// The state of one drag. The outline and the last point are in screen coordinates; cell holds the
// cell now marked, or one of the two values that name none.
struct Pick {
    bool dragging = false;
    win::RECT outline{0, 0, 0, 0};
    win::POINT last{0, 0};
    int cell = kStartCell;
};

win::HWND gColorWindow = 0;
win::HHOOK gHook = 0;
// Stays false until a palette exists, so each read or write of a colour tries the initial choice
// again.
bool gColoursInitialised = false;
int16_t gTextColour = 0, gEraserColour = 0, gPaintColour = 0;
Pick gPick;
int gColorPicked = 0;
// Keeps the paint swatch on the last paint tool while a tool outside IsSwatchTool is current.
int gLastPaintTool = kFirstPaintTool;

// Returns a reference so that reading and setting share one mapping. Any letter but 't' and 'e'
// means the paint colour.
int16_t& ColourOf(char letter) {
    if (letter == 't') return gTextColour;
    if (letter == 'e') return gEraserColour;
    return gPaintColour;
}

char LetterOfTool(uint32_t tool) {
    if (tool == kTextTool) return 't';
    if (tool == kEraserTool) return 'e';
    return 'g';
}

bool ShowsPatterns() { return GetCurrentTool() != kTextTool; }

// The top of the swatches: under the colour grid for the text tool, under
// the pattern grid for the others.
int SwatchBase() { return ShowsPatterns() ? 210 : 105; }

bool IsSwatchTool(uint32_t tool) {
    switch (tool) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 15:
    case 17: return true;
    default: return false;
    }
}

// The cell rect of column c, row r of a grid over rect.
win::RECT Cell(const win::RECT& rect, int rows, int columns, int r, int c) {
    // The extra 1 on the right and bottom makes neighbours share an edge line. In a 100-wide grid
    // of 8 columns a cell is 12.5 wide: column 0 spans 0 to 13 and column 1 spans 12 to 26, so
    // pixel 12 lies in both and a search finds column 0 first.
    const float w = float(rect.right - rect.left) / float(columns), h = float(rect.bottom - rect.top) / float(rows);
    const float x = float(rect.left) + float(c) * w, y = float(rect.top) + float(r) * h;
    return win::RECT{int(x), int(y), int(x + w + 1), int(y + h + 1)};
}

bool Inside(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Draws or frames one cell on dc.
void PaintCell(win::HDC dc, const win::RECT& cell, int mode, win::COLORREF colour, win::HBITMAP pattern) {
    if (mode == kGridDraw) {
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 255, 255));
        win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
        if (pattern) {
            TileBitmap(dc, &cell, 0, 0, pattern);
            // The hollow brush lets Rectangle draw just the white frame and leave the tiled
            // pattern visible.
            win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::HOLLOW_BRUSH));
            win::Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
            win::SelectObject(dc, oldBrush);
        } else {
            win::HBRUSH brush = win::CreateSolidBrush(colour);
            win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
            win::Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
            win::SelectObject(dc, oldBrush);
            win::DeleteObject(brush);
        }
        // The old pen goes back before the delete, because GDI objects must not be deleted while
        // selected into a DC.
        win::SelectObject(dc, oldPen);
        win::DeleteObject(pen);
    } else {
        // R2_NOT inverts the pixels under the frame, so marking the same cell a second time takes
        // the mark away. MarkCell and TrackColorPick depend on this.
        const int oldRop = win::SetROP2(dc, win::R2_NOT);
        win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::HOLLOW_BRUSH));
        win::Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
        win::SelectObject(dc, oldBrush);
        win::SetROP2(dc, oldRop);
    }
}

void PaintGrids(win::HWND window) {
    DrawColorGrid(window, &kColourGrid, kGridDraw, 0, 0, 8, 8, 0, 0);
    if (!ShowsPatterns()) return;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
    // The two lines run in the gap between the colour grid, which ends at 100, and the pattern
    // grid, which starts at 105.
    for (int y : {101, 104}) {
        win::MoveToEx(dc, 0, y, nullptr);
        win::LineTo(dc, kWidth, y);
    }
    win::SelectObject(dc, oldPen);
    win::ReleaseDC(window, dc);
    DrawPatternGrid(window, &kPatternGrid, kGridDraw, 0, 0, 0);
}

// The cell's mark, for a palette index or a pattern number.
void MarkCell(int cell) {
    // Lets callers pass the previous cell without asking whether there was one.
    if (cell == kNoCell || cell == kStartCell) return;
    if (cell >= 0)
        DrawColorGrid(gColorWindow, &kColourGrid, kGridMark, 0, 0, 8, 8, cell, 0);
    else if (ShowsPatterns())
        DrawPatternGrid(gColorWindow, &kPatternGrid, kGridMark, 0, 0, cell);
}

void EndPick() {
    if (!gPick.dragging) return;
    // The second inversion removes the outline from the screen, so it must use the same rectangle
    // as the last drawing did.
    InvertFrameOnScreen(gPick.outline);
    gPick.dragging = false;
    win::ReleaseCapture();
    // A release outside the cells ends the drag and leaves the stored colour as it was.
    if (gPick.cell != kNoCell && gPick.cell != kStartCell)
        SetCurrentColor(LetterOfTool(GetCurrentTool()), int16_t(gPick.cell));
    gPick.cell = kStartCell;
}

win::LRESULT ColourHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
    // For WH_GETMESSAGE lParam points to the message. Negative codes must be passed on untouched,
    // and the next hook is called in every case.
    if (code >= 0 && lParam) ColorWindowMsgHook(reinterpret_cast<const win::MSG*>(lParam));
    return win::CallNextHookEx(gHook, code, wParam, lParam);
}

}  // namespace

void CreateColorWindow(win::HWND owner) {
    if (gColorWindow) return;
    InitCurrentColors();
    // A window class is needed before the window; without it the call ends and a later call may
    // try again.
    if (!RegisterFloatingClass(kStrColourWindowClass, ColorWindowProc, win::CS_OWNDC, "CRIP")) return;
    char name[64] = "";
    win::LoadString(gInstance, kStrColourWindowClass, name, sizeof name);
    win::RECT player{0, 0, 0, 0};
    win::GetWindowRect(gPlayerWindow, &player);
    win::POINT client{0, 0};
    win::ClientToScreen(gPlayerWindow, &client);
    const int height = GetCurrentTool() == kTextTool ? 100 : 205;
    // GetMenuItemX gives a distance from the player window's left edge, so that edge is added to
    // get a screen position. The top is that of the player's client area.
    gColorWindow = win::CreateWindowEx(0, name, "", win::WS_POPUP | win::WS_BORDER, player.left + GetMenuItemX('C'),
                                       client.y, kWidth, height, owner, 0, gInstance, nullptr);
    if (!gColorWindow) return;
    // Shows the window without activating it, so the player keeps the focus.
    win::ShowWindow(gColorWindow, win::SW_SHOWNA);
    if (!gHook) gHook = win::SetWindowsHookEx(win::WH_GETMESSAGE, ColourHook, gInstance, 0);
}

win::LRESULT ColorWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // BeginPaint validates the window, without which WM_PAINT would keep coming. The drawing
        // itself goes through DCs that PaintGrids and the grid functions get on their own.
        win::BeginPaint(hwnd, &ps);
        PaintGrids(hwnd);
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    case win::WM_DESTROY:
        // The check keeps another window's end from clearing this state. The hook goes with the
        // window, and a pick still under way is dropped without storing a colour.
        if (hwnd == gColorWindow) {
            gColorWindow = 0;
            gPick = Pick{};
            if (gHook) win::UnhookWindowsHookEx(gHook);
            gHook = 0;
        }
        return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void UpdateColorWindow(uint32_t tool) {
    if (!gColorWindow) return;
    // The swatch base plus three bands of 34: 105 + 102 = 207 for the text tool, 210 + 102 = 312
    // with the pattern grid.
    const int wanted = tool == kTextTool ? 207 : 312;
    win::RECT r{0, 0, 0, 0};
    win::GetWindowRect(gColorWindow, &r);
    // A change of size ends the call here, before any of the drawing below.
    if (r.bottom - r.top != wanted) {
        win::SetWindowPos(gColorWindow, 0, 0, 0, kWidth, wanted,
                          win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        return;
    }
    // Redrawing the cells wipes the old mark first. As marks invert, a new one drawn over the old
    // on the same cell would cancel it.
    PaintGrids(gColorWindow);
    const int16_t colour = GetCurrentColor(LetterOfTool(tool));
    if (colour >= 0)
        DrawColorGrid(gColorWindow, &kColourGrid, kGridMark, 0, 0, 8, 8, colour, 0);
    else if (tool != kTextTool)
        DrawPatternGrid(gColorWindow, &kPatternGrid, kGridMark, 0, 0, colour);
    DrawToolSwatch(gColorWindow, 'g');
}

void SetColorWindowParent(win::HWND window) {
    // For a popup window this value sets the owner, not a parent.
    if (gColorWindow && window) win::SetWindowLongPtr(gColorWindow, win::GWLP_HWNDPARENT, win::LONG_PTR(window));
}

win::HWND GetColorWindow() { return gColorWindow; }

int GetMenuItemX(char letter) {
    win::HMENU menu = win::GetMenu(gPlayerWindow);
    win::RECT item{0, 0, 0, 0}, player{0, 0, 0, 0};
    // The positions count from 0 along the menu bar: 5 for 'C', 3 for any other letter. Without a
    // menu or the item the result is 0. The item's rectangle is in screen coordinates, hence the
    // subtraction below.
    if (!menu || !win::GetMenuItemRect(gPlayerWindow, menu, letter == 'C' ? 5 : 3, &item)) return 0;
    win::GetWindowRect(gPlayerWindow, &player);
    return int(item.left - player.left);
}

int16_t GetCurrentColor(char letter) {
    if (!gColoursInitialised) InitCurrentColors();
    return ColourOf(letter);
}

void SetCurrentColor(char letter, int16_t index) {
    if (!gColoursInitialised) InitCurrentColors();
    // The value is stored even while no window exists; only the redraw needs one.
    ColourOf(letter) = index;
    if (gColorWindow) DrawColorSwatch(gColorWindow, letter);
}

void InitCurrentColors() {
    // Without a palette yet there is nothing to choose from; the first use
    // with one chooses.
    if (!MainPalette) return;
    // The palette decides which index is nearest to pure black or white, so the starting colours
    // are looked up and not fixed.
    const auto black = int16_t(win::GetNearestPaletteIndex(MainPalette, win::RGB(0, 0, 0)));
    const auto white = int16_t(win::GetNearestPaletteIndex(MainPalette, win::RGB(255, 255, 255)));
    gTextColour = gPaintColour = black;
    gEraserColour = white;
    gColoursInitialised = true;
}

// A search returns the palette index of the cell at x, y, or -1 when no cell is hit. Drawing and
// marking also return -1 at their end, so their result says nothing about success.
int DrawColorGrid(win::HWND window, const win::RECT* rect, int mode, int x, int y, int rows, int columns, int index,
                  int belowCaption) {
    if (!rect || rows <= 0 || columns <= 0) return -1;
    // Only indexes from 257 up are treated here, and only for marking above 8 bits. 257 is looked
    // up by its colour value in the palette, falling back to index 0 when no entry matches; higher
    // ones leave the grid unmarked.
    if (win::GetDisplayDepth() > 8 && mode == kGridMark && index >= 257) {
        if (index != 257) return 0;
        // The custom colour is marked where the palette holds it.
        index = 0;
        win::PALETTEENTRY entries[256];
        const win::UINT n = MainPalette ? win::GetPaletteEntries(MainPalette, 0, 256, entries) : 0;
        for (win::UINT i = 0; i < n; ++i)
            if (win::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue) == (CustomColor & 0xFFFFFF)) {
                index = int(i);
                break;
            }
    }
    win::RECT area = *rect;
    // Only the top moves down, so the rows become lower while the bottom edge stays.
    if (belowCaption) area.top += GetMiniCaptionHeight();
    // A search is pure arithmetic on the rectangles and needs no DC.
    win::HDC dc = mode == kGridFind ? 0 : win::GetDC(window);
    if (mode != kGridFind && !dc) return -1;
    win::HPALETTE old = dc && MainPalette ? win::SelectPalette(dc, MainPalette, win::FALSE) : 0;
    int found = -1;
    for (int r = 0, k = 0; r < rows && found < 0; ++r)
        for (int c = 0; c < columns; ++c, ++k) {
            // With 8 columns the first 64 cells go through the map: the point (13, 13) in the 100
            // x 100 grid falls in row 1, column 1, so k is 9 and the index 60. Other layouts use
            // the cell number itself.
            const int cellIndex = columns == 8 && k < 64 ? kGridMap[k] : k;
            const win::RECT cell = Cell(area, rows, columns, r, c);
            if (mode == kGridFind) {
                if (Inside(cell, x, y)) {
                    found = cellIndex;
                    break;
                }
            } else if (mode == kGridDraw) {
                PaintCell(dc, cell, mode, IndexToColorRef(cellIndex), 0);
            } else if (cellIndex == index) {
                PaintCell(dc, cell, mode, 0, 0);
            }
        }
    // The DC gets its former palette back before it is released.
    if (old) win::SelectPalette(dc, old, win::FALSE);
    if (dc) win::ReleaseDC(window, dc);
    return found;
}

int DrawColorGridInClient(win::HWND window, int mode, int x, int y, int rows, int columns, int index,
                          int belowCaption) {
    win::RECT client{0, 0, 0, 0};
    win::GetClientRect(window, &client);
    return DrawColorGrid(window, &client, mode, x, y, rows, columns, index, belowCaption);
}

int DrawPatternGrid(win::HWND window, const win::RECT* rect, int mode, int x, int y, int current) {
    if (!rect) return 0;
    win::HDC dc = mode == kGridFind ? 0 : win::GetDC(window);
    if (mode != kGridFind && !dc) return 0;
    win::HPALETTE old = dc && MainPalette ? win::SelectPalette(dc, MainPalette, win::FALSE) : 0;
    // 0 means no cell here, since the patterns are numbered from -1 down. DrawColorGrid uses -1
    // instead, because 0 is a palette index there.
    int found = 0;
    for (int k = 0; k < 16 && !found; ++k) {
        // Cell k = 5, in row 1 and column 1, has the number -6 and shows FillPatterns[5].
        const int number = -(k + 1);
        const win::RECT cell = Cell(*rect, 4, 4, k / 4, k % 4);
        if (mode == kGridFind) {
            if (Inside(cell, x, y)) found = number;
        } else if (mode == kGridDraw) {
            PaintCell(dc, cell, mode, win::RGB(255, 255, 255), FillPatterns[k]);
        } else if (number == current) {
            PaintCell(dc, cell, mode, 0, 0);
        }
    }
    if (old) win::SelectPalette(dc, old, win::FALSE);
    if (dc) win::ReleaseDC(window, dc);
    return found;
}

void DrawColorSwatch(win::HWND window, char letter) {
    // Each swatch sits 6 below the top of its 34-high band, in the order paint, eraser, text. With
    // the patterns showing, the eraser's starts at 210 + 34 + 6 = 250.
    const int y = SwatchBase() + (letter == 'e' ? 34 : letter == 't' ? 68 : 0) + 6;
    const win::RECT r{kSwatchX, y, kSwatchX + kSwatchWidth, y + kSwatchHeight};
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    win::HDC swatch = 0;
    win::HBITMAP bitmap = 0;
    // When no bitmap can be made the swatch is still framed, just not filled.
    if (MakeSwatchBitmap(dc, GetCurrentColor(letter), &r, &swatch, &bitmap)) {
        win::BitBlt(dc, r.left, r.top, kSwatchWidth, kSwatchHeight, swatch, 0, 0, win::SRCCOPY);
        // The DC is deleted before the bitmap, which is still selected into it.
        win::DeleteDC(swatch);
        win::DeleteObject(bitmap);
    }
    win::FrameRect(dc, &r, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    win::ReleaseDC(window, dc);
}

void DrawToolSwatch(win::HWND window, char letter) {
    uint32_t tool = kTextTool;
    int top = SwatchBase();
    if (letter == 't') {
        top += 68;
    } else if (letter == 'e') {
        tool = kEraserTool;
        top += 34;
    } else {
        const uint32_t current = GetCurrentTool();
        // Remembers the current tool only if it is one of the paint tools listed; otherwise the
        // earlier one is drawn.
        if (IsSwatchTool(current)) gLastPaintTool = int(current);
        tool = uint32_t(gLastPaintTool);
    }
    win::HBITMAP picture = 0;
    GetToolBitmap(tool, &picture);
    win::BITMAP bm;
    if (!picture || !win::GetObject(picture, sizeof bm, &bm)) return;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    {
        // The inner scope ends the memory DC before the window's DC, from which it was made, is
        // released.
        win::MemoryDC memory(dc, picture);
        // Centres the picture in its band: one 24 wide starts at (34 - 24) / 2 = 5.
        const int left = (kToolBand - bm.bmWidth) / 2, y = top + (kToolBand - bm.bmHeight) / 2;
        // Its white pixels are left out.
        for (int row = 0; row < bm.bmHeight; ++row)
            for (int col = 0; col < bm.bmWidth; ++col) {
                const win::COLORREF c = win::GetPixel(memory.get(), col, row);
                if ((c & 0xFFFFFF) != win::RGB(255, 255, 255)) win::SetPixelV(dc, left + col, y + row, c);
            }
    }
    win::ReleaseDC(window, dc);
}

// On success returns 1 and hands over a DC with the bitmap selected into it; the caller deletes
// both. On failure returns 0, sets neither output and leaves nothing to free.
int MakeSwatchBitmap(win::HDC hdc, int index, const win::RECT* rect, win::HDC* dc, win::HBITMAP* bitmap) {
    if (!rect || !dc || !bitmap) return 0;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0) return 0;
    win::HDC memory = win::CreateCompatibleDC(hdc);
    win::HBITMAP made = memory ? win::CreateCompatibleBitmap(hdc, w, h) : 0;
    // One test covers both failures, as made is also 0 when there is no memory DC.
    if (!made) {
        if (memory) win::DeleteDC(memory);
        return 0;
    }
    win::SelectObject(memory, made);
    if (MainPalette) win::SelectPalette(memory, MainPalette, win::FALSE);
    const win::RECT all{0, 0, w, h};
    if (index < 0) {
        // Turns a pattern number into its place in the table: -3 gives 2. The bound below stops
        // numbers beyond the sixteenth pattern.
        const int k = -index - 1;
        if (k < 16 && FillPatterns[k]) TileBitmap(memory, &all, 0, 0, FillPatterns[k]);
    } else {
        win::HBRUSH brush = win::CreateSolidBrush(IndexToColorRef(index));
        win::FillRect(memory, &all, brush);
        win::DeleteObject(brush);
    }
    *dc = memory;
    *bitmap = made;
    return 1;
}

void TileBitmap(win::HDC hdc, const win::RECT* rect, int offsetX, int offsetY, win::HBITMAP bitmap) {
    win::BITMAP bm;
    // A width or height of 0 has to be refused, as the loops advance by them and would never end.
    if (!rect || !bitmap || !win::GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
    win::MemoryDC memory(hdc, bitmap);
    if (!memory) return;
    for (int y = rect->top + offsetY; y < rect->bottom; y += bm.bmHeight)
        for (int x = rect->left + offsetX; x < rect->right; x += bm.bmWidth)
            win::BitBlt(hdc, x, y, std::min<int>(bm.bmWidth, rect->right - x),
                        std::min<int>(bm.bmHeight, rect->bottom - y), memory.get(), 0, 0, win::SRCCOPY);
}

// x and y are screen coordinates. The first call of a drag sets up the outline, and later ones
// move it.
void TrackColorPick(int x, int y) {
    if (!gColorWindow) return;
    if (!gPick.dragging) {
        win::RECT r{0, 0, 0, 0};
        win::GetWindowRect(gColorWindow, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // An outline of the window's size, centred on the pointer. Adding w after subtracting w /
        // 2 keeps the full width when w is odd.
        gPick.outline = win::RECT{x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h};
        gPick.dragging = true;
        gPick.cell = kStartCell;
    } else {
        // The old outline must be inverted away before the rectangle moves, or it would stay on
        // the screen.
        InvertFrameOnScreen(gPick.outline);
        win::OffsetRect(&gPick.outline, x - gPick.last.x, y - gPick.last.y);
    }
    InvertFrameOnScreen(gPick.outline);
    gPick.last = win::POINT{x, y};
    win::POINT p{x, y};
    win::ScreenToClient(gColorWindow, &p);
    int cell = DrawColorGrid(gColorWindow, &kColourGrid, kGridFind, p.x, p.y, 8, 8, 0, 0);
    if (cell < 0 && ShowsPatterns()) {
        const int number = DrawPatternGrid(gColorWindow, &kPatternGrid, kGridFind, p.x, p.y, 0);
        cell = number ? number : -1;
    }
    if (cell == -1) cell = kNoCell;
    // Marks change only when the pointer enters another cell. The first call inverts the old mark
    // away and the second sets the new one; doing this on every move would make the mark flicker.
    if (cell != gPick.cell) {
        MarkCell(gPick.cell);
        MarkCell(cell);
        gPick.cell = cell;
    }
}

void TrackColorPickAtCursor() {
    win::POINT p{0, 0};
    win::GetCursorPos(&p);
    TrackColorPick(p.x, p.y);
}

// Returns 1 for a message that belongs to a pick and 0 for the rest. ColourHook ignores the result
// and passes all messages on.
int ColorWindowMsgHook(const win::MSG* message) {
    if (!message || !gColorWindow) return 0;
    switch (message->message) {
    case win::WM_LBUTTONUP:
        if (!gPick.dragging) return 0;
        EndPick();
        return 1;
    case win::WM_LBUTTONDOWN:
        // Only a press on this window starts a pick; moves and the release are taken from any
        // window once the drag is on.
        if (message->hwnd != gColorWindow) return 0;
        // Set by the press, so TakeColorPicked reports a pick even when the release changes no
        // colour.
        gColorPicked = 1;
        // Capture keeps mouse messages coming while the button is held outside the window; EndPick
        // releases it.
        win::SetCapture(gColorWindow);
        TrackColorPick(message->pt.x, message->pt.y);
        return 1;
    case win::WM_MOUSEMOVE:
        if (!gPick.dragging) return 0;
        TrackColorPick(message->pt.x, message->pt.y);
        return 1;
    default: return 0;
    }
}

int TakeColorPicked() {
    const int picked = gColorPicked;
    // Reading clears the flag, so several presses between two calls count as one.
    gColorPicked = 0;
    return picked;
}

void ResetColourWindowState() {
    // Destroying the window already clears its state through WM_DESTROY. The lines below repeat
    // that for a window that was gone before, and for a hook still set.
    if (gColorWindow && win::IsWindow(gColorWindow)) win::DestroyWindow(gColorWindow);
    gColorWindow = 0;
    if (gHook) win::UnhookWindowsHookEx(gHook);
    gHook = 0;
    gColoursInitialised = false;
    gTextColour = gEraserColour = gPaintColour = 0;
    gPick = Pick{};
    gColorPicked = 0;
    gLastPaintTool = kFirstPaintTool;
}
