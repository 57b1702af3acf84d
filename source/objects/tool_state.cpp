/*
 * Holds the current tool and runs the two windows it is chosen in: the floating tool palette and
 * the ghost, a copy that can be torn off to place the palette. Both windows share one cell table,
 * one layout and PaintPalette; only the palette has a caption above its rows. A palette click, a
 * choice in the ghost or SetCurrentTool stores the tool first and then calls ToolChanged, which
 * adapts hidden objects, media and zoom. A ghost lives from CreateToolGhost through tracking calls
 * to EndToolGhost, which either places the palette or chooses the hovered tool.
 */
#include "objects/tool_state.h"

#include "display/colour_window.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/window_helpers.h"
#include "media/movies.h"
#include "media/sound_player.h"
#include "media/sprite_host.h"
#include "objects/auto_timers.h"
#include "objects/paint_text.h"
#include "objects/rect_tracker.h"
#include "platform/byte_order.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/message_hooks.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// 1 while the button, object or sound tool is current, else 0; ToolChanged keeps it in step.
uint32_t gObjectFrameMode = 0;
// Loaded as an icon or as a cursor depending on GetWindowsKind, and DisposeToolPalette makes the
// same test to pick the matching destroy call.
win::HCURSOR gBrowseCursor = 0;

namespace {

constexpr uint32_t kBrowse = 18, kButtonTool = 19, kObjectTool = 20, kGraphicTool = 21, kSoundTool = 22, kTextTool = 23,
                   kLastTool = 23, kPaintTextTool = 3;
constexpr uint16_t kHiddenFlag = 0x20;
constexpr int kCw = kToolCellWidth, kCh = kToolCellHeight, kBand = kToolCellHeight / 4;
constexpr int kClientWidth = 3 * kCw;
// Two cells in row 0 and the other 18 in six rows of three make seven rows, plus the band.
constexpr int kRowsHeight = 7 * kCh + kBand;
constexpr win::DWORD kPopup = win::WS_POPUP | win::WS_BORDER;

// The palette's cells in order: their tools and pictures.
struct ToolCellEntry {
    uint32_t tool;
    const char* picture;
};
// A cell's place in this list is its place on screen: CellRect and ToolCellAt calculate with the
// index, so reordering the entries moves the tools.
constexpr ToolCellEntry kCells[kToolCells] = {
    {18, "TOOLHAND"},     {20, "TOOLARROW"},   {19, "TOOLBBUTTON"}, {21, "TOOLGBUTTON"}, {23, "TOOLTEXTBLK"},
    {13, "TOOLSELECTOR"}, {16, "TOOLCIRCSEL"}, {12, "TOOLLASSO"},   {8, "TOOLBRUSH"},    {15, "TOOLSPRAY"},
    {10, "TOOLPCAN"},     {11, "TOOLERASER"},  {6, "TOOLLINE"},     {7, "TOOLPEN"},      {1, "TOOLRECT"},
    {2, "TOOLCIRCLE"},    {4, "TOOLRNDRECT"},  {3, "TOOLTEXT"},     {14, "TOOLMGLASS"},  {17, "TOOLEYEDROP"},
};
// The other pictures of the palette-image flag.
constexpr ToolCellEntry kAltPictures[5] = {
    {1, "TOOLRECTALT"}, {2, "TOOLCIRCLEALT"}, {4, "TOOLRNDRECTALT"}, {5, "TOOLFRECT"}, {9, "TOOLFOVAL"},
};

uint32_t gCurrentTool = kBrowse;

win::HBITMAP gToolBitmaps[kToolCells] = {};
win::HBITMAP gAltBitmaps[5] = {};
bool gBitmapsLoaded = false;

win::HWND gPalette = 0;
win::HWND gGhost = 0;
win::HHOOK gGhostHook = 0;

// The state of one ghost session, put back to these values when a ghost is made, when it ends and
// on reset. The outline and the last pointer position are in screen coordinates.
struct TearOff {
    bool dragging = false;
    win::RECT drag{0, 0, 0, 0};
    win::POINT last{0, 0};
    int hovered = -1;  // a tool id
    // Set by a button release or by a click on the ghost; without it EndToolGhost does not choose
    // the hovered tool.
    bool released = false;
    // The outline is erased by inverting it again, so it must be known whether one is on the
    // screen.
    bool nothingDrawn = true;
};
TearOff gTearOff;
int gClickedOnGhost = 0;

bool IsFrameTool(uint32_t tool) { return tool == kButtonTool || tool == kObjectTool || tool == kSoundTool; }

// The flag is set even if a picture fails to load, so it is not tried again until
// DeleteToolBitmaps clears it; painting skips the empty handle.
void LoadToolBitmaps() {
    if (gBitmapsLoaded) return;
    for (int i = 0; i < kToolCells; ++i) gToolBitmaps[i] = win::LoadBitmap(gInstance, kCells[i].picture);
    for (int i = 0; i < 5; ++i) gAltBitmaps[i] = win::LoadBitmap(gInstance, kAltPictures[i].picture);
    gBitmapsLoaded = true;
}

// Zeroing the handles and the flag lets the next paint load the pictures afresh.
void DeleteToolBitmaps() {
    for (win::HBITMAP& b : gToolBitmaps) {
        if (b) win::DeleteObject(b);
        b = 0;
    }
    for (win::HBITMAP& b : gAltBitmaps) {
        if (b) win::DeleteObject(b);
        b = 0;
    }
    gBitmapsLoaded = false;
}

// The picture a cell shows: with the palette-image flag the rectangle and
// the oval show their other pictures.
win::HBITMAP CellPicture(int cell) {
    const uint32_t tool = kCells[cell].tool;
    // The other pictures are indexed by tool - 1, which works because the rectangle (1) and the
    // oval (2) come first in that list. A missing one falls back to the normal picture.
    if (GetToolPaletteFlag() && (tool == 1 || tool == 2) && gAltBitmaps[tool - 1]) return gAltBitmaps[tool - 1];
    return gToolBitmaps[cell];
}

// Zero for the ghost, and also for the palette until CreateWindowEx has returned and its handle is
// stored.
int CaptionOf(win::HWND window) { return window && window == gPalette ? GetMiniCaptionHeight() : 0; }

// A cell's rect in the rows (the caption not counted): row 0 has two cells
// of half the width, the band lies between rows 1 and 2.
win::RECT CellRect(int cell) {
    if (cell < 2) {
        const int half = kClientWidth / 2;
        return cell == 0 ? win::RECT{0, 0, half, kCh} : win::RECT{half, 0, kClientWidth, kCh};
    }
    // Cell 6 gives row (6 - 2) / 3 + 1 = 2 and column 1, and being at row 2 or later it starts one
    // band height lower. ToolCellAt reverses this and has to change together with it.
    const int row = (cell - 2) / 3 + 1, column = (cell - 2) % 3;
    const int top = row * kCh + (row >= 2 ? kBand : 0);
    return win::RECT{column * kCw, top, (column + 1) * kCw, top + kCh};
}

win::RECT PlayerClientOnScreen() {
    win::RECT r{0, 0, 0, 0};
    win::GetClientRect(gPlayerWindow, &r);
    win::POINT o{0, 0};
    win::ClientToScreen(gPlayerWindow, &o);
    win::OffsetRect(&r, o.x, o.y);
    return r;
}

// Draws the whole client area through its own device context, in layers: white ground, band,
// lines, pictures, then the highlight and the caption.
void PaintPalette(win::HWND window) {
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    LoadToolBitmaps();
    const int cap = CaptionOf(window);
    win::HPALETTE oldPalette = MainPalette ? SelectRealizePalette(dc, MainPalette, win::FALSE) : 0;
    win::RECT client{0, 0, 0, 0};
    win::GetClientRect(window, &client);
    win::FillRect(dc, &client, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    const win::RECT band{0, cap + 2 * kCh, kClientWidth, cap + 2 * kCh + kBand};
    win::HBRUSH grey = win::CreateSolidBrush(win::RGB(192, 192, 192));
    win::FillRect(dc, &band, grey);
    win::DeleteObject(grey);
    win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
    auto line = [dc](int x0, int y0, int x1, int y1) {
        win::MoveToEx(dc, x0, y0, nullptr);
        win::LineTo(dc, x1, y1);
    };
    line(0, band.bottom, kClientWidth, band.bottom);
    line(0, cap + kCh, kClientWidth, cap + kCh);
    line(kClientWidth / 2, cap, kClientWidth / 2, cap + kCh);
    for (int x : {client.right - 1, client.right - 2}) line(x, cap, x, client.bottom);
    win::SelectObject(dc, oldPen);
    win::HDC memory = win::CreateCompatibleDC(dc);
    for (int cell = 0; cell < kToolCells; ++cell) {
        const win::HBITMAP picture = CellPicture(cell);
        win::BITMAP bm;
        if (!memory || !picture || !win::GetObject(picture, sizeof bm, &bm)) continue;
        const win::RECT r = CellRect(cell);
        // The half cells of row 0 show their pictures in their middle.
        const int x = cell < 2 ? r.left + (r.right - r.left - (kCw - 2)) / 2 : r.left + 1;
        win::HGDIOBJ old = win::SelectObject(memory, picture);
        // Scales the picture to the cell less one pixel on each side, so the dividing lines stay
        // visible.
        win::StretchBlt(dc, x, cap + r.top + 1, kCw - 2, kCh - 2, memory, 0, 0, bm.bmWidth, bm.bmHeight, win::SRCCOPY);
        win::SelectObject(memory, old);
    }
    if (memory) win::DeleteDC(memory);
    if (oldPalette) win::SelectPalette(dc, oldPalette, win::FALSE);
    win::ReleaseDC(window, dc);
    // The highlight inverts what is there, so it has to follow the pictures and run once per
    // paint.
    HighlightTool(window, gCurrentTool, 1);
    if (cap) DrawMiniCaption(window);
}

win::LRESULT PaletteProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_CREATE:
        // The window is created at the height of the rows alone; the caption height is added here.
        win::SetWindowPos(hwnd, 0, 0, 0, kClientWidth + 2, kRowsHeight + 3 + GetMiniCaptionHeight(),
                          win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        return 0;
    case win::WM_ACTIVATE: DrawMiniCaption(hwnd); break;
    case win::WM_DESTROY:
        // Forgetting the handle lets CreateToolPalette build a new window after the palette was
        // closed.
        if (hwnd == gPalette) gPalette = 0;
        return 0;
    case win::WM_NCHITTEST:
        // Reported as a caption, so the default handling lets the user drag the window by it.
        if (HitMiniCaption(hwnd, lParam, 0)) return win::HTCAPTION;
        break;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // This pair only marks the window as painted, without which WM_PAINT would keep coming;
        // the drawing happens in PaintPalette.
        win::BeginPaint(hwnd, &ps);
        win::EndPaint(hwnd, &ps);
        PaintPalette(hwnd);
        return 0;
    }
    case win::WM_KEYDOWN:
    // Keys pressed while the palette has the focus still work in the player.
    case win::WM_KEYUP: win::PostMessage(gPlayerWindow, message, wParam, lParam); return 0;
    case win::WM_CHAR: return 0;
    case win::WM_NCLBUTTONDOWN:
        // Here the last argument is 1, and a hit closes the window rather than moving it. The
        // close is posted, so this message is finished first.
        if (HitMiniCaption(hwnd, lParam, 1)) {
            win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
            return 0;
        }
        break;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        if (CountBlockingWindows() == 0) ToolPaletteClick(hwnd, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        return 0;
    case win::WM_QUERYNEWPALETTE: return RealizePlayerPalette(gPlayerWindow, MainPalette);
    case win::WM_PALETTECHANGED:
        // A change caused by this window itself is ignored, since answering it could set off
        // another one.
        if (win::HWND(wParam) != hwnd) UpdatePlayerColors(gPlayerWindow, MainPalette);
        return 0;
    default: break;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

win::LRESULT GhostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::BeginPaint(hwnd, &ps);
        win::EndPaint(hwnd, &ps);
        PaintPalette(hwnd);
        // What was hovered is framed again over the fresh picture.
        if (gTearOff.hovered >= 0) HighlightTool(hwnd, uint32_t(gTearOff.hovered), 0);
        return 0;
    }
    case win::WM_DESTROY:
        // The hook lives as long as the ghost. ResetToolState clears gGhost beforehand, so this
        // branch is skipped there and the hook is removed by that function.
        if (hwnd == gGhost) {
            gGhost = 0;
            if (gGhostHook) win::UnhookWindowsHookEx(gGhostHook);
            gGhostHook = 0;
        }
        return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Lets the filter note mouse buttons as messages leave the queue. Its result is not used: the
// message goes on to the next hook in each case.
win::LRESULT GhostHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
    if (code >= 0 && lParam) ToolGhostMouseFilter(reinterpret_cast<const win::MSG*>(lParam));
    return win::CallNextHookEx(gGhostHook, code, wParam, lParam);
}

// Draws by inverting, so a second call with the same rect erases the outline; the rect must not
// change between the two.
void DrawDragOutline() {
    InvertFrameOnScreen(gTearOff.drag);
    gTearOff.nothingDrawn = false;
}

bool PlayerHasDialogFrame() { return (win::GetWindowLongPtr(gPlayerWindow, win::GWL_STYLE) & win::WS_DLGFRAME) != 0; }

// The frame is inverted as well, so the old one is removed by drawing it again before the new one
// appears. Returning early for an unchanged tool keeps the frame from flickering off.
void HoverTool(int tool) {
    if (tool == gTearOff.hovered) return;
    if (gTearOff.hovered >= 0) HighlightTool(gGhost, uint32_t(gTearOff.hovered), 0);
    gTearOff.hovered = tool;
    if (tool >= 0) HighlightTool(gGhost, uint32_t(tool), 0);
}

// The tool chosen in the palette or its ghost becomes current.
void ChooseTool(uint32_t tool) {
    const uint32_t old = gCurrentTool;
    // Stored before the zoom is reset, because ResetZoomForObjectTools looks at the current tool.
    gCurrentTool = tool;
    ResetZoomForObjectTools();
    ToolChanged(old, tool);
}

}  // namespace

uint32_t GetCurrentTool() { return gCurrentTool; }

// Repaints the palette instead of moving the highlight by inversion, as the click handler does; it
// works without a palette too.
void SetCurrentTool(uint32_t tool) {
    const uint32_t old = gCurrentTool;
    gCurrentTool = tool;
    InvalidateToolPalette();
    ToolChanged(old, tool);
}

int IsKnownTool(uint32_t tool) { return tool >= 1 && tool <= kLastTool ? 1 : 0; }

// Stops at the first object of that kind with the hidden flag. The scan is closed whether or not
// one was found; no card counts as nothing hidden.
int CardHasHiddenObjects(Handle card, uint16_t kind) {
    if (!card) return 0;
    ObjectScan scan;
    BeginObjectScan(&scan, card, 1);
    uint8_t* record = nullptr;
    int found = 0;
    while (!found && NextObject(&scan, &record, 1))
        found = GetNative16(record + object_record::kKind) == kind &&
                (GetNative16(record + object_record::kFlags) & kHiddenFlag) != 0;
    EndObjectScan(&scan, card);
    return found;
}

// Brings the player into line with a tool already stored in gCurrentTool. Choosing the same tool
// again does nothing, so a running movie or timer is not disturbed by it.
void ToolChanged(uint32_t oldTool, uint32_t newTool) {
    if (oldTool == newTool) return;
    // The typed text stays painted; the caret goes with its tool.
    if (oldTool == kPaintTextTool) EndTextTool();
    UpdateColorWindow(newTool);
    // The buttons need repainting only when the change crosses between tools with and without
    // frames; button to object tool does not.
    if (IsFrameTool(oldTool) != IsFrameTool(newTool)) {
        gObjectFrameMode = IsFrameTool(newTool) ? 1 : 0;
        InvalidateButtonRects(gPlayerWindow);
    }
    // The old flags are kept to see whether the set of shown objects changes. From the object tool
    // to the button tool they go from 1, 1, 1 to 1, 0, 0, so hidden graphics and fields must
    // disappear again.
    const uint32_t was[3] = {ShowHiddenButtons, ShowHiddenGraphics, ShowHiddenFields};
    ShowHiddenButtons = ShowHiddenGraphics = ShowHiddenFields = 0;
    const bool hidden = CardHasHiddenObjects(gCurCard, kButtonKind) || CardHasHiddenObjects(gCurCard, kGraphicKind) ||
                        CardHasHiddenObjects(gCurCard, kFieldKind);
    // Browsing again lets the cards start their movies once more.
    ObjectShowMode = newTool == kBrowse ? 1 : newTool == kSoundTool ? 5 : 6;
    switch (newTool) {
    case kButtonTool:
    case kSoundTool: ShowHiddenButtons = 1; break;
    case kObjectTool: ShowHiddenButtons = ShowHiddenGraphics = ShowHiddenFields = 1; break;
    case kGraphicTool: ShowHiddenGraphics = 1; break;
    case kTextTool: ShowHiddenFields = 1; break;
    default: break;
    }
    const bool changed = was[0] != ShowHiddenButtons || was[1] != ShowHiddenGraphics || was[2] != ShowHiddenFields;
    // Rebuilding the card's objects is worth it only if the card has something hidden; otherwise
    // the flags change nothing on it.
    if ((changed || newTool == kButtonTool || newTool == kSoundTool) && hidden) {
        // The fields are saved before the objects are cleared, as these are then made anew from
        // the card and unsaved text would be lost.
        SaveCardFields();
        ClearDataBase();
        AddCardObjects(gCurCard);
        FieldToHighlight = 0;
        win::InvalidateRect(gPlayerWindow, nullptr, win::TRUE);
    }
    // Movies, sprites, sounds and timers belong to browsing, so each change to another tool ends
    // them.
    if (newTool != kBrowse) {
        DisposeAllMovies(1);
        KillSprites();
        StopSounds(1);
        ClearTimers();
    }
    // The factor, not a menu's check mark: a player without zoom items
    // would read as always zoomed.
    if (newTool >= kBrowse && GetZoomFactor() != 1) SetZoomByMenu(kZoomMenu1x);
}

void ResetZoomForObjectTools() {
    // Tools 18 to 23 work at normal size, while the paint tools below 18 keep the zoom.
    // ToolChanged makes a similar check for SetCurrentTool, which does not come through here.
    if (GetZoomFactor() != 1 && gCurrentTool >= kBrowse && gCurrentTool <= kTextTool) SetZoomByMenu(kZoomMenu1x);
}

uint32_t GetObjectFrameMode() { return gObjectFrameMode; }

void LoadBrowseCursor(win::HINSTANCE module) {
    gBrowseCursor = GetWindowsKind() != 0 ? win::LoadIcon(module, "HAND") : win::LoadCursor(module, "HAND");
}

// Until the browse pointer is loaded the arrow stands in for it, so that
// the pointer never vanishes over the card.
win::HCURSOR GetToolCursor() {
    if (gCurrentTool == kBrowse && gBrowseCursor) return gBrowseCursor;
    return win::LoadCursor(0, win::IDC_ARROW);
}

// Not each known tool has a cell: 5, 9 and 22 give -1, and so nothing is highlighted in the
// palette for them.
int ToolCell(uint32_t tool) {
    for (int i = 0; i < kToolCells; ++i)
        if (kCells[i].tool == tool) return i;
    return -1;
}

// 0 means no such cell; tool numbers start at 1.
uint32_t CellTool(int cell) { return cell >= 0 && cell < kToolCells ? kCells[cell].tool : 0; }

// The handle still belongs to this code and dies with DeleteToolBitmaps, so the caller must not
// delete it. For a tool without a cell the caller's variable is left as it was.
void GetToolBitmap(uint32_t tool, win::HBITMAP* bitmap) {
    const int cell = ToolCell(tool);
    if (!bitmap || cell < 0) return;
    LoadToolBitmaps();
    *bitmap = gToolBitmaps[cell];
}

// Returns 1 at once when the palette exists, in which case owner and position are ignored.
// SW_SHOWNA shows it without taking the activation from the player.
int CreateToolPalette(win::HWND owner, const win::POINT* position) {
    if (gPalette) return 1;
    if (!RegisterFloatingClass(kStrToolPaletteClass, PaletteProc,
                               win::CS_OWNDC | win::CS_DBLCLKS | win::CS_HREDRAW | win::CS_VREDRAW, nullptr))
        return 0;
    char name[64] = "";
    win::LoadString(gInstance, kStrToolPaletteClass, name, sizeof name);
    const win::POINT at = position ? *position : win::POINT{20, 20};
    gPalette = win::CreateWindowEx(0, name, "", kPopup, at.x, at.y, kClientWidth + 2, kRowsHeight + 3, owner, 0,
                                   gInstance, nullptr);
    if (!gPalette) return 0;
    win::ShowWindow(gPalette, win::SW_SHOWNA);
    return 1;
}

win::HWND GetToolPalette() { return gPalette; }

void SetToolPaletteOwner(win::HWND window) {
    // For a top-level window this value sets the owner, not a parent, so the palette stays a popup
    // above the new owner.
    if (gPalette && window) win::SetWindowLongPtr(gPalette, win::GWLP_HWNDPARENT, win::LONG_PTR(window));
}

void InvalidateToolPalette() {
    if (gPalette) win::InvalidateRect(gPalette, nullptr, win::TRUE);
}

// The reverse of CellRect in client coordinates; -1 stands for the caption, the band and points
// outside the cells.
int ToolCellAt(win::HWND window, int x, int y) {
    y -= CaptionOf(window);
    if (y < 0 || x < 0 || x >= kClientWidth) return -1;
    if (y >= 2 * kCh && y < 2 * kCh + kBand) return -1;
    // Taking out the band makes the rows evenly spaced again. A point in the middle of the first
    // row below it gives row 2, column 1, hence cell (2 - 1) * 3 + 1 + 2 = 6.
    if (y >= 2 * kCh + kBand) y -= kBand;
    const int row = y / kCh;
    if (row == 0) return x >= kClientWidth / 2 ? 1 : 0;
    const int cell = (row - 1) * 3 + x / kCw + 2;
    return cell < kToolCells ? cell : -1;
}

// Marks a cell in one of two ways, inverting it whole for the current tool or drawing an inverted
// frame for the hovered one. Either mark is removed by the same call again, so calls must come in
// pairs unless the window is repainted between them.
void HighlightTool(win::HWND window, uint32_t tool, int invert) {
    const int cell = ToolCell(tool);
    if (!window || cell < 0) return;
    win::RECT r = CellRect(cell);
    if (cell == 1) --r.right;
    ++r.top;
    --r.bottom;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    if (invert) {
        win::OffsetRect(&r, 0, CaptionOf(window));
        win::InvertRect(dc, &r);
    } else {
        // No caption offset is added to the frame, since it is used on the ghost, which has none.
        --r.bottom;
        r.left += cell == 1 ? 2 : 1;
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 2, win::RGB(0, 0, 0));
        win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
        win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::HOLLOW_BRUSH));
        const int oldRop = win::SetROP2(dc, win::R2_NOT);
        win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        win::SetROP2(dc, oldRop);
        win::SelectObject(dc, oldBrush);
        // The pen has to be out of the device context before it can be deleted.
        win::SelectObject(dc, oldPen);
        win::DeleteObject(pen);
    }
    win::ReleaseDC(window, dc);
}

void ToolPaletteClick(win::HWND window, int x, int y) {
    const int cell = ToolCellAt(window, x, y);
    if (cell < 0) return;
    // Takes the mark off the old tool, so it must run before gCurrentTool changes. A click on the
    // current tool inverts its cell twice and leaves it marked.
    HighlightTool(window, gCurrentTool, 1);
    const uint32_t tool = kCells[cell].tool;
    const uint32_t old = gCurrentTool;
    gCurrentTool = tool;
    HighlightTool(window, tool, 1);
    ResetZoomForObjectTools();
    ToolChanged(old, tool);
}

// Zero means that palette clicks are let through. An active rect tracker counts, and so does a
// top-level window whose class name cannot be read; the name itself is not looked at, so its short
// buffer is enough.
int CountBlockingWindows() {
    int count = IsRectTrackerActive();
    for (win::HWND w = win::GetTopWindow(0); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char name[8];
        if (!win::GetClassName(w, name, sizeof name)) ++count;
    }
    return count;
}

int CreateToolGhost(win::HWND owner, const win::POINT* position) {
    if (gGhost) return 1;
    if (!RegisterFloatingClass(kStrToolGhostClass, GhostProc, 0, "TESTING")) return 0;
    char name[64] = "";
    win::LoadString(gInstance, kStrToolGhostClass, name, sizeof name);
    win::POINT at{0, 0};
    if (position) {
        at = *position;
    } else {
        win::RECT o{0, 0, 0, 0};
        win::GetWindowRect(owner, &o);
        // Without a given position the ghost opens below the menu bar at the menu item for 'T',
        // lower by a caption height if the owner has a dialog frame.
        at.x = o.left + GetMenuItemX('T');
        at.y = o.top + win::GetSystemMetrics(win::SM_CYMENU);
        if (win::GetWindowLongPtr(owner, win::GWL_STYLE) & win::WS_DLGFRAME)
            at.y += win::GetSystemMetrics(win::SM_CYCAPTION) + 2;
    }
    // Cleared before the window exists, because painting the ghost already reads the hovered tool.
    gTearOff = TearOff{};
    gGhost = win::CreateWindowEx(0, name, "", kPopup, at.x, at.y, kClientWidth + 2, kRowsHeight + 3, owner, 0,
                                 gInstance, nullptr);
    if (!gGhost) return 0;
    win::ShowWindow(gGhost, win::SW_SHOWNA);
    if (!gGhostHook) gGhostHook = win::SetWindowsHookEx(win::WH_GETMESSAGE, GhostHook, gInstance, 0);
    return 1;
}

win::HWND GetToolGhost() { return gGhost; }

// Takes screen coordinates and has two phases. Until the pointer leaves the ghost it frames the
// tool below it; after that it moves an outline of the palette, and there is no way back to
// hovering within the session.
void TrackToolGhost(int x, int y) {
    if (!gGhost) return;
    const win::RECT player = PlayerClientOnScreen();
    if (gTearOff.dragging) {
        // The old outline must be erased before its rect moves, or it would stay on the screen.
        if (!gTearOff.nothingDrawn) DrawDragOutline();
        win::OffsetRect(&gTearOff.drag, x - gTearOff.last.x, y - gTearOff.last.y);
        // The outline stays below the player's menu bar; so does the pointer.
        if (gTearOff.drag.top < player.top) {
            // With the player's client area starting at 100 and the outline at 90, outline and
            // pointer both move down by 10. The corrected y is also what is remembered, so the
            // next step is measured from where the pointer really is.
            const int down = player.top - gTearOff.drag.top;
            win::OffsetRect(&gTearOff.drag, 0, down);
            y += down;
            win::SetCursorPos(x, y);
        }
        DrawDragOutline();
        gTearOff.last = win::POINT{x, y};
        return;
    }
    win::RECT ghost{0, 0, 0, 0};
    win::GetWindowRect(gGhost, &ghost);
    const int caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    // Leaving counts only by more than a caption height to the left, right or below; going up
    // towards the menu does not tear off. In the margin between, the last hovered tool stays
    // framed.
    const bool away = x < ghost.left - caption || x >= ghost.right + caption || y >= ghost.bottom + caption;
    if (away && y > player.top) {
        HoverTool(-1);
        // The outline has the size of the finished palette, caption included, and is centred
        // sideways on the pointer.
        const int w = kClientWidth + 2, h = kRowsHeight + 3 + GetMiniCaptionHeight();
        const int top = PlayerHasDialogFrame() ? y - GetMiniCaptionHeight() / 2 : y;
        gTearOff.drag = win::RECT{x - w / 2, top, x - w / 2 + w, top + h};
        gTearOff.dragging = true;
        DrawDragOutline();
    } else if (x >= ghost.left && x < ghost.right && y >= ghost.top && y < ghost.bottom) {
        win::POINT p{x, y};
        win::ScreenToClient(gGhost, &p);
        const int cell = ToolCellAt(gGhost, p.x, p.y);
        // Over the band there is no cell, so the frame is taken away.
        HoverTool(cell >= 0 ? int(kCells[cell].tool) : -1);
    }
    gTearOff.last = win::POINT{x, y};
}

void TrackToolGhostAtCursor() {
    win::POINT p{0, 0};
    win::GetCursorPos(&p);
    TrackToolGhost(p.x, p.y);
}

// Ends the session. A drag places the palette at the outline; otherwise a tool is chosen, but only
// when one is hovered and the button was released or clicked on the ghost.
void EndToolGhost() {
    if (!gGhost) return;
    if (gTearOff.dragging) {
        // Inverts the outline once more to remove it before the palette appears in its place.
        if (!gTearOff.nothingDrawn) DrawDragOutline();
        const win::POINT at{gTearOff.drag.left, gTearOff.drag.top};
        if (gPalette)
            win::SetWindowPos(gPalette, 0, at.x, at.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        else
            CreateToolPalette(win::GetWindow(gGhost, win::GW_OWNER), &at);
    } else if (gTearOff.hovered >= 0 && gTearOff.released) {
        ChooseTool(uint32_t(gTearOff.hovered));
    }
    InvalidateToolPalette();
    const win::HWND ghost = gGhost;
    gTearOff = TearOff{};
    // Comes last because a new palette takes its owner from the ghost. The window's WM_DESTROY
    // then clears gGhost and removes the hook.
    win::DestroyWindow(ghost);
}

// Only notes what the button did and answers 1 for left button messages while a ghost exists;
// closing the ghost is left to the caller through EndToolGhost.
int ToolGhostMouseFilter(const win::MSG* message) {
    if (!gGhost || !message) return 0;
    if (message->message == win::WM_LBUTTONUP) {
        gTearOff.released = true;
        return 1;
    }
    if (message->message != win::WM_LBUTTONDOWN) return 0;
    // A press outside the ghost leaves this false, so ending the session then picks no tool.
    gTearOff.released = false;
    win::RECT ghost{0, 0, 0, 0};
    win::GetWindowRect(gGhost, &ghost);
    if (win::PtInRect(&ghost, message->pt)) {
        gClickedOnGhost = 1;
        // Tracks first so that the tool under the click is the hovered one, even if the mouse
        // never moved over the ghost.
        TrackToolGhost(message->pt.x, message->pt.y);
        gTearOff.released = true;
    }
    return 1;
}

// Reading clears the note, so one click is reported once.
int ConsumeToolGhostClick() {
    const int clicked = gClickedOnGhost;
    gClickedOnGhost = 0;
    return clicked;
}

// Frees the pictures and the three hand pointers but leaves the windows open. The handles are
// zeroed, so a second call finds nothing to free.
void DisposeToolPalette() {
    DeleteToolBitmaps();
    const bool icons = GetWindowsKind() != 0;
    for (win::HCURSOR* pointer : {&gBrowseCursor, &gOpenHandCursor, &gClosedHandCursor}) {
        if (*pointer) icons ? win::DestroyIcon(*pointer) : win::DestroyCursor(*pointer);
        *pointer = 0;
    }
}

// The handles are cleared before the windows are destroyed, so their WM_DESTROY code finds no
// match and the hook is removed here instead. IsWindow covers a window that already went with its
// owner.
void ResetToolState() {
    for (win::HWND* w : {&gGhost, &gPalette}) {
        const win::HWND window = *w;
        *w = 0;
        if (window && win::IsWindow(window)) win::DestroyWindow(window);
    }
    if (gGhostHook) win::UnhookWindowsHookEx(gGhostHook);
    gGhostHook = 0;
    DeleteToolBitmaps();
    gCurrentTool = kBrowse;
    gObjectFrameMode = 0;
    // Only forgets the pointer; DisposeToolPalette is what destroys it and so has to run earlier.
    gBrowseCursor = 0;
    gTearOff = TearOff{};
    gClickedOnGhost = 0;
}
