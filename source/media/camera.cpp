/*
 * Lets the player choose a picture on a connected camera and fetches it as a DIB. OpenCamera
 * selects a back end; GetCameraPicture then connects, runs the picker dialog over the thumbnails,
 * hands the chosen number to a wait dialog that downloads the picture, and disconnects. The two
 * dialogs and their caller share the globals below, so only one session can run at a time.
 * Pictures are numbered from 1 throughout, and 0 means none.
 */
#include "media/camera.h"

#include <algorithm>
#include <cstring>

#include "host/alerts.h"
#include "host/window_helpers.h"
#include "media/camera_cmip.h"
#include "media/camera_dc.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/controls/scroll_bar.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// 1 selects the KDC back end, any other value the Cm one; OpenCamera sets it.
int CameraBackEnd = 0;
int32_t PictureCount = 0;
int32_t ThumbWidth = 0;
int32_t ThumbHeight = 0;
// Indexed by picture number, so the picker gives it PictureCount + 1 slots.
std::vector<Handle> ThumbTable;

namespace {

constexpr int kThumbArea = 51;
constexpr int kScrollBar = 50;
// Twice the inset, which leaves 4 pixels free on each side of a thumbnail; the selection frame is
// drawn in that border.
constexpr int kCellMargin = 8;
constexpr int kThumbInset = 4;

// The thumbnail grid of the dialog.
int gColumns = 1;
int gRows = 1;
// The picture in the top left cell. It starts at 1 and moves by whole rows, so it stays one more
// than a multiple of gColumns.
int gFirstVisible = 1;
int gSelected = 1;
// The picture the wait dialog downloaded, and whether it has begun.
DIBHandle gDownloaded = 0;
int gDownloadStarted = 0;

const CameraBackEndOps& BackEnd() { return CameraBackEnd == 1 ? KDCBackEnd() : CmBackEnd(); }

// The margin keeps a cell 8 pixels wide even while the thumbnail width is 0, so it can be divided
// by.
int CellWidth() { return ThumbWidth + kCellMargin; }
int CellHeight() { return ThumbHeight + kCellMargin; }

// The thumbnail area in the dialog's client coordinates.
win::RECT AreaRect(win::HWND dialog) {
    // Read from the control on each call, so it follows the move in LayOutGrid.
    win::RECT r{};
    win::HWND area = win::GetDlgItem(dialog, kThumbArea);
    win::GetWindowRect(area, &r);
    win::POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    win::ScreenToClient(dialog, &topLeft);
    win::ScreenToClient(dialog, &bottomRight);
    return win::RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The cell of the picture, false when it is not shown.
bool CellOf(win::HWND dialog, int picture, win::RECT* cell) {
    // With 4 columns and picture 5 first, picture 10 has index 5: column 1, row 1.
    const int index = picture - gFirstVisible;
    if (index < 0 || index >= gColumns * gRows) return false;
    const win::RECT area = AreaRect(dialog);
    const int left = area.left + (index % gColumns) * CellWidth(), top = area.top + (index / gColumns) * CellHeight();
    *cell = win::RECT{left, top, left + CellWidth(), top + CellHeight()};
    return true;
}

void FillStock(win::HDC dc, const win::RECT& r, int brush) {
    win::FillRect(dc, &r, win::HBRUSH(win::GetStockObject(brush)));
}

// The 2-pixel frame of the selection, from 2 pixels inside the cell to 1
// pixel short of its far edges.
void DrawSelection(win::HWND dialog, win::HDC dc, int picture, int brush) {
    // A selection scrolled out of view has no cell and draws nothing.
    win::RECT cell;
    if (!CellOf(dialog, picture, &cell)) return;
    const win::RECT f{cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1};
    FillStock(dc, win::RECT{f.left, f.top, f.right, f.top + 2}, brush);
    FillStock(dc, win::RECT{f.left, f.bottom - 2, f.right, f.bottom}, brush);
    FillStock(dc, win::RECT{f.left, f.top, f.left + 2, f.bottom}, brush);
    FillStock(dc, win::RECT{f.right - 2, f.top, f.right, f.bottom}, brush);
}

// A thumbnail's rows are unpadded, so each row is drawn by itself.
void DrawThumbnail(win::HDC dc, Handle thumb, int left, int top) {
    const uint64_t bytes = uint64_t(ThumbWidth) * 3 * uint64_t(ThumbHeight);
    // A missing or short thumbnail leaves its cell blank and is never read past its end.
    if (!thumb || GetHandlSize(thumb) < bytes) return;
    HandleLock rows(thumb);
    if (!rows) return;
    win::BITMAPINFO info{};
    info.bmiHeader.biWidth = ThumbWidth;
    // Each row is passed as a bitmap one line high. GDI expects the lines of a taller one padded
    // to 4 bytes: at width 99 a row here has 297 bytes, where GDI would step by 300.
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // The first stored row is the bottom one, so y = 0 lands at top + ThumbHeight - 1.
    for (int y = 0; y < ThumbHeight; ++y)
        win::SetDIBitsToDevice(dc, left, top + ThumbHeight - 1 - y, win::DWORD(ThumbWidth), 1, 0, 0, 0, 1,
                               rows.get() + size_t(y) * size_t(ThumbWidth) * 3, &info, win::DIB_RGB_COLORS);
}

void DrawGrid(win::HWND dialog, win::HDC dc) {
    const win::RECT area = AreaRect(dialog);
    // The whole area is cleared first, so cells past the last picture do not keep old thumbnails
    // after a scroll.
    FillStock(dc, area, win::WHITE_BRUSH);
    win::FrameRect(dc, &area, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    for (int cell = 0; cell < gColumns * gRows; ++cell) {
        const int picture = gFirstVisible + cell;
        if (picture > PictureCount) break;
        win::RECT r;
        // The size test matters once FreeThumbnails has emptied the table: a paint then finds no
        // entry to read.
        if (CellOf(dialog, picture, &r) && size_t(picture) < ThumbTable.size())
            DrawThumbnail(dc, ThumbTable[size_t(picture)], r.left + kThumbInset, r.top + kThumbInset);
    }
    DrawSelection(dialog, dc, gSelected, win::BLACK_BRUSH);
}

void RedrawGrid(win::HWND dialog) {
    win::HDC dc = win::GetDC(dialog);
    if (!dc) return;
    DrawGrid(dialog, dc);
    win::ReleaseDC(dialog, dc);
}

// Slot 0 holds a picture number, not a handle.
void FreeThumbnails() {
    for (size_t n = 1; n < ThumbTable.size(); ++n) KillCamHandle(&ThumbTable[n]);
    ThumbTable.clear();
}

// Needs the final thumbnail size and picture count, so it runs after the thumbnails are loaded.
void LayOutGrid(win::HWND dialog) {
    win::RECT client{};
    win::GetClientRect(dialog, &client);
    // A thumbnail wider or taller than the dialog still has one cell.
    gColumns = std::max(1, int(client.right) / CellWidth());
    // One row fewer than would fit: a client height of 400 with cells of 68 gives 5 - 1 = 4 rows.
    gRows = std::max(1, int(client.bottom) / CellHeight() - 1);
    const win::RECT area = AreaRect(dialog);
    const int width = gColumns * CellWidth(), height = gRows * CellHeight();
    win::MoveWindow(win::GetDlgItem(dialog, kThumbArea), area.left, area.top, width, height, win::FALSE);
    win::HWND bar = win::GetDlgItem(dialog, kScrollBar);
    win::RECT barRect{};
    win::GetWindowRect(bar, &barRect);
    win::MoveWindow(bar, area.left + width, area.top, barRect.right - barRect.left, height, win::FALSE);
    // The bar counts rows, not pictures: 10 pictures in 4 columns give the positions 0 to 2.
    win::SetScrollRange(bar, win::SB_CTL, 0, PictureCount / gColumns, win::TRUE);
}

void Scroll(win::HWND dialog, int code, int position) {
    int first = gFirstVisible;
    switch (code) {
    case win::SB_LINEUP: first -= gColumns; break;
    case win::SB_LINEDOWN: first += gColumns; break;
    case win::SB_PAGEUP: first -= gColumns * gRows; break;
    case win::SB_PAGEDOWN: first += gColumns * gRows; break;
    case win::SB_THUMBPOSITION:
    // Turns a row back into its first picture: with 4 columns, position 2 gives picture 9.
    case win::SB_THUMBTRACK: first = position * gColumns + 1; break;
    default: return;
    }
    // A step past the last picture is dropped, not shortened. With 8 pictures in 4 columns the bar
    // still reaches position 2, but picture 9 does not exist and the view stays.
    if (first > PictureCount) return;
    // Above the top the first picture stays first: there is no picture 0.
    first = std::max(first, 1);
    if (first == gFirstVisible) return;
    gFirstVisible = first;
    RedrawGrid(dialog);
    win::SetScrollPos(win::GetDlgItem(dialog, kScrollBar), win::SB_CTL, (gFirstVisible - 1) / gColumns, win::TRUE);
}

void Select(win::HWND dialog, int x, int y) {
    const win::RECT area = AreaRect(dialog);
    // Tested before dividing, since division rounds toward zero and a click just left of the area
    // would count as column 0.
    if (x < area.left || y < area.top) return;
    const int column = (x - area.left) / CellWidth(), row = (y - area.top) / CellHeight();
    if (column >= gColumns || row >= gRows) return;
    // With 4 columns and picture 5 first, a click in row 1, column 2 selects 4 + 2 + 5 = 11.
    const int picture = row * gColumns + column + gFirstVisible;
    if (picture > PictureCount) return;
    win::HDC dc = win::GetDC(dialog);
    if (!dc) return;
    // The old frame is painted over in white before gSelected changes. The frame lies outside the
    // thumbnail, so no picture has to be drawn again.
    DrawSelection(dialog, dc, gSelected, win::WHITE_BRUSH);
    gSelected = picture;
    DrawSelection(dialog, dc, gSelected, win::BLACK_BRUSH);
    win::ReleaseDC(dialog, dc);
}

}  // namespace

int OpenCamera() {
    // The second probe runs only when the first finds nothing.
    if (ProbeCamDriver()) {
        CameraBackEnd = 0;
        return 1;
    }
    if (ProbeKDCCamera()) {
        CameraBackEnd = 1;
        return 1;
    }
    return 0;
}

// Answers 0 with a new DIB that the caller must dispose of, or -1 with *dib set to 0. Cancelling
// the picker also gives -1, but without an alert.
int GetCameraPicture(win::HWND window, DIBHandle* dib) {
    if (dib) *dib = 0;
    DIBHandle got = 0;
    const int connected = BackEnd().connect();
    if (connected == 0 && PictureCount > 0) {
        const win::INT_PTR picture = DoDialogParam(window, CameraDlgProc, "CAMERADLG", 0);
        if (picture > 0 && picture <= PictureCount) {
            // Cleared first, so that a handle left from before cannot pass for this download.
            gDownloaded = 0;
            // The picture number travels as the dialog's lParam.
            const win::INT_PTR result = DoDialogParam(window, CameraWaitProc, "CAMERAWAIT", picture);
            // Only the picture the dialog downloaded is taken.
            if (gDownloaded && result == win::INT_PTR(gDownloaded))
                got = gDownloaded;
            else if (gDownloaded)
                DisposeHandle(gDownloaded);
            gDownloaded = 0;
            if (!got) AlertById(kStrCameraPictureFailed);
        }
    } else if (connected != 0) {
        AlertById(kStrCameraNotConnected);
    } else {
        AlertById(kStrCameraHasNoPictures);
    }
    // Needed even after the picker freed its thumbnails, because the wait dialog makes slot 0
    // again. This and the disconnect run on every path, a failed connect included.
    FreeThumbnails();
    BackEnd().disconnect();
    if (dib) *dib = got;
    return got ? 0 : -1;
}

win::INT_PTR CameraDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        gSelected = 1;
        gFirstVisible = 1;
        {
            WaitCursor wait;
            // Handles from an earlier run must go before assign overwrites them with zeros.
            FreeThumbnails();
            ThumbTable.assign(size_t(std::max(PictureCount, 0)) + 1, 0);
            for (int32_t n = 1; n <= PictureCount; ++n) ThumbTable[size_t(n)] = BackEnd().thumbnail(n);
        }
        LayOutGrid(dialog);
        win::SetFocus(win::GetDlgItem(dialog, win::IDOK));
        CenterWindowOnScreen(dialog);
        // FALSE tells the dialog manager to leave the focus where it was just set.
        return win::FALSE;
    }
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(dialog, &ps);
        if (dc) DrawGrid(dialog, dc);
        win::EndPaint(dialog, &ps);
        return win::TRUE;
    }
    case win::WM_VSCROLL: Scroll(dialog, win::LOWORD(wParam), int(int16_t(win::HIWORD(wParam)))); return win::TRUE;
    case win::WM_LBUTTONDOWN: Select(dialog, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)); return win::TRUE;
    case win::WM_COMMAND:
        if (win::LOWORD(wParam) == win::IDOK || win::LOWORD(wParam) == win::IDCANCEL) {
            // The answer is a picture number, not a handle, so the thumbnails can go before the
            // dialog ends.
            FreeThumbnails();
            win::EndDialog(dialog, win::LOWORD(wParam) == win::IDOK ? gSelected : 0);
            return win::TRUE;
        }
        return win::FALSE;
    default: return win::FALSE;
    }
}

// The download runs inside the first WM_PAINT rather than in WM_INITDIALOG itself, and its handle
// becomes the dialog's result.
win::INT_PTR CameraWaitProc(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG:
        // The picker emptied the table on its way out, so slot 0 may have to be made again.
        if (ThumbTable.empty()) ThumbTable.resize(1);
        ThumbTable[0] = Handle(lParam);
        gDownloadStarted = 0;
        CenterWindowOnScreen(dialog);
        win::UpdateWindow(dialog);
        return win::TRUE;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // Nothing is drawn, but the pair marks the window as painted; without it Windows would
        // keep sending WM_PAINT.
        win::BeginPaint(dialog, &ps);
        win::EndPaint(dialog, &ps);
        if (gDownloadStarted) return win::TRUE;
        // Set before the download, so that a further paint cannot start a second one.
        gDownloadStarted = 1;
        // The buttons are painted now because the download holds up the message loop.
        for (int id : {win::IDOK, win::IDCANCEL}) win::UpdateWindow(win::GetDlgItem(dialog, id));
        DIBHandle dib = 0;
        {
            WaitCursor wait;
            dib = BackEnd().picture(int32_t(ThumbTable.empty() ? 0 : ThumbTable[0]));
        }
        ThumbTable[0] = 0;
        // Noted beside the dialog result, so the caller can tell a real download from any other
        // value the dialog may end with.
        gDownloaded = dib;
        win::EndDialog(dialog, win::INT_PTR(dib));
        return win::TRUE;
    }
    default: return win::FALSE;
    }
}

// Copies tightly packed 24-bit rows into a new DIB whose rows are padded, keeping their order. The
// source handle stays the caller's; bad sizes, a short buffer or a failed allocation give 0.
DIBHandle CameraRowsToDIB(Handle rgb, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t rowBytes = uint64_t(width) * 3;
    // The rows must all be there: a short buffer is never read past.
    if (!IsHandleValid(rgb) || GetHandlSize(rgb) < rowBytes * uint64_t(height)) return 0;
    win::RECT size{0, 0, width, height};
    DIBHandle dib = NewDIB(&size, 24);
    if (!dib) return 0;
    HandleLock from(rgb), to(dib);
    if (!from || !to) {
        DisposeHandle(dib);
        return 0;
    }
    uint8_t* bits = DIBBits(to.get());
    // The two strides differ unless width * 3 is a multiple of 4: at width 99, 297 bytes are
    // copied into each row of 300.
    const size_t stored = size_t(DIBRowBytes(24, width));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(bits + size_t(y) * stored, from.get() + size_t(y) * rowBytes, size_t(rowBytes));
    return dib;
}

// On success the handle is still locked and the caller must unlock it; on failure *handle is 0 and
// nothing is left to free.
uint8_t* NewLockedHandle(Handle* handle, uint32_t size) {
    *handle = NewHandle(size);
    if (!*handle) return nullptr;
    uint8_t* p = HLock(*handle);
    if (!p) KillCamHandle(handle);
    return p;
}

// Zeroing the caller's variable makes a second call on it do nothing.
void KillCamHandle(Handle* handle) {
    if (*handle) DisposeHandle(*handle);
    *handle = 0;
}

void ResetCameraState() {
    CameraBackEnd = 0;
    PictureCount = ThumbWidth = ThumbHeight = 0;
    // The handles go with the handle manager's reset.
    ThumbTable.clear();
    gColumns = gRows = 1;
    gFirstVisible = gSelected = 1;
    // Dropped without being disposed of, like the handles in the table.
    gDownloaded = 0;
    gDownloadStarted = 0;
    ResetKDCBackEnd();
    ResetCmBackEnd();
}
