/*
 * Shows live video in a child window and lets the user save one frame to a temporary BMP file.
 * RunVideoCaptureDialog runs the dialog, whose procedure names the file, opens the capture window
 * inside the preview frame and grabs a frame on freeze or OK. A nested options dialog opens the
 * driver's own dialogs, after which the window is sized and centred again. The dialogs share the
 * window handles, driver status and flags kept here, so there is one capture window at a time.
 * Conversions between bytes, samples and milliseconds of wave audio, and format names, stand apart
 * at the end.
 */
#include "media/capture_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "host/player_globals.h"
#include "media/laser_player.h"
#include "platform/capture/video_capture.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/system/mul_div.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace cd = capture_dialog;

// Empty until the dialog first makes a name, then reused by later runs. Deleting the file does not
// clear it.
char gCaptureFilePath[260] = {};

namespace {

constexpr const char* kWindowTitle = "Stackwright Capture Window";
// Milliseconds per frame, as WM_CAP_SET_PREVIEWRATE takes them: 16 asks for about 62 frames a
// second.
constexpr win::UINT kPreviewRate = 16;
constexpr int kStartDepth = 8;
constexpr int kDriverSlots = 10;

win::HWND gCaptureWindow = 0;
win::HWND gCaptureDialog = 0;
win::HWND gPreviewFrame = 0;
win::RECT gFrameRect{};  // the frame's client area, origin 0, 0
win::CAPDRIVERCAPS gCaptureCaps;
win::CAPSTATUS gCaptureStatus;
// Bits per pixel, replaced by the driver's value whenever CaptureVideoFormat succeeds.
int gCaptureDepth = kStartDepth;
// 1 while the saved frame stands still in the preview; OK then keeps that frame instead of
// grabbing another.
int gFrozen = 0;
// What the dialog will answer: 1 once a frame has been saved.
int gDialogResult = 0;
int gDriverIndex = -1;
// 1 while the options dialog opened by OpenOptions runs, so that a driver dialog closed inside it
// lays the preview out at once.
int gRelayout = 0;

win::LRESULT ToCapture(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
    // Without a window the answer is 0, which callers testing the result take as a refusal; they
    // need no check of their own.
    return gCaptureWindow ? win::SendMessage(gCaptureWindow, message, wParam, lParam) : 0;
}

void ReadStatus() {
    // Cleared first, so a query that fails leaves sizes of 0 and not those of an earlier format.
    gCaptureStatus = win::CAPSTATUS{};
    ToCapture(win::WM_CAP_GET_STATUS, sizeof gCaptureStatus, win::LPARAM(&gCaptureStatus));
}

// A frame taken from the preview and saved to the capture file.
bool GrabAndSave() {
    return gCaptureFilePath[0] && ToCapture(win::WM_CAP_GRAB_FRAME) &&
           ToCapture(win::WM_CAP_FILE_SAVEDIB, 0, win::LPARAM(gCaptureFilePath));
}

// A name in the temporary folder with the prefix "vdc" and the extension
// BMP, its file made empty so that the name stays ours; no other file is
// made on the way.
bool MakeCaptureFilePath() {
    char folder[win::MAX_PATH];
    const win::DWORD n = win::GetTempPath(sizeof folder, folder);
    // GetTempPath answers 0 on failure and the needed length when the buffer is too small, so
    // neither case leaves a usable folder.
    if (n == 0 || n >= sizeof folder) return false;
    // Starting from the clock makes it less likely that the first names tried are already taken.
    const win::UINT start = win::GetTickCount() & 0xFFFF;
    for (win::UINT k = 0; k < 0xFFFF; ++k) {
        char name[win::MAX_PATH];
        // A number other than 0 makes GetTempFileName build a name without creating a file. The
        // formula stays within 1 to 65535: a sum of 10 gives 11, and 65535 wraps to 1. The loop
        // thus tries each number once.
        if (!win::GetTempFileName(folder, "vdc", (start + k) % 0xFFFF + 1, name)) return false;
        const size_t length = std::strlen(name);
        // Checked because the next line overwrites the last three characters blindly; the dot
        // stays.
        if (length < 4 || std::strcmp(name + length - 4, ".TMP") != 0) return false;
        std::memcpy(name + length - 3, "BMP", 3);
        const win::HFILE file = win::CreateNewFile(name);
        if (file != win::HFILE_ERROR) {
            win::_lclose(file);
            std::snprintf(gCaptureFilePath, sizeof gCaptureFilePath, "%s", name);
            return true;
        }
        // A name that is free but cannot be made: the folder refuses.
        if (win::GetFileAttributes(name) == win::INVALID_FILE_ATTRIBUTES) return false;
    }
    return false;
}

// The capture file when it holds no frame: what was made only to keep the
// name is not left behind.
void DropEmptyCaptureFile() {
    if (!gCaptureFilePath[0]) return;
    const win::HFILE file = win::_lopen(gCaptureFilePath, win::OF_READ);
    if (file == win::HFILE_ERROR) return;
    const win::DWORD size = win::GetFileSize(file, nullptr);
    win::_lclose(file);
    // The path stays set, so the next run of the dialog saves under the same name.
    if (size == 0) win::DeleteFile(gCaptureFilePath);
}

// The button is labelled with what the next press will do: freeze while the preview runs, play
// while it stands still.
void SetFreezeLabel(win::HWND dialog, int id) {
    char label[32] = {};
    win::LoadString(gInstance, win::UINT(id), label, sizeof label);
    win::SetDlgItemText(dialog, cd::kFreeze, label);
}

void TellCaptureFileError(win::HWND dialog) {
    char text[128] = {}, caption[128] = {};
    win::LoadString(gInstance, kStrCaptureFileError, text, sizeof text);
    win::LoadString(gInstance, kStrCaptureFileErrorCaption, caption, sizeof caption);
    const std::string message = std::string(text) + "\n" + gCaptureFilePath;
    win::MessageBox(dialog, message.c_str(), caption, win::MB_OK | win::MB_ICONSTOP);
}

void OpenOptions(win::HWND dialog) {
    gRelayout = 1;
    win::DialogBoxParam(gInstance, "VideoCaptureOptions", dialog, CaptureOptionsDlgProc, 0);
    gRelayout = 0;
    // The user may have picked another image size, so the window is fitted again even if no driver
    // dialog has already done so.
    RelayoutCapture();
    ToCapture(win::WM_CAP_SET_PREVIEW, win::TRUE);
    // Passing 0 only reads the format, bringing gCaptureDepth in line with the user's choice.
    CaptureVideoFormat(0);
}

bool IsPaletteMessage(win::UINT message) {
    return message == win::WM_QUERYNEWPALETTE || message == win::WM_PALETTECHANGED;
}

}  // namespace

int HasVideoCapture() { return 0; }

int OpenCaptureWindow(win::HWND parent, const win::RECT* rect, int copyPalette) {
    using namespace win;
    // Comes before the check of rect, so a call with a null rect still closes the earlier window.
    CloseCaptureWindow();
    if (!rect) return 0;
    HWND capture = capCreateCaptureWindow(kWindowTitle, WS_CHILD, rect->left, rect->top, rect->right - rect->left,
                                          rect->bottom - rect->top, parent, 0);
    if (!capture) return 0;
    // Without a driver there is nothing to show.
    if (!SendMessage(capture, WM_CAP_DRIVER_CONNECT, 0, 0)) {
        DestroyWindow(capture);
        return 0;
    }
    // Set only once a driver is connected; from here on ToCapture reaches the window.
    gCaptureWindow = capture;
    gCaptureCaps = CAPDRIVERCAPS{};
    ToCapture(WM_CAP_DRIVER_GET_CAPS, sizeof gCaptureCaps, LPARAM(&gCaptureCaps));
    ReadStatus();
    ToCapture(WM_CAP_SET_SCALE, TRUE);
    POINT origin;
    ToCapture(WM_CAP_SET_SCROLL, 0, LPARAM(&origin));
    ToCapture(WM_CAP_SET_PREVIEWRATE, kPreviewRate);
    ToCapture(WM_CAP_SET_PREVIEW, TRUE);
    // A palette matters only to an 8-bit image; deeper formats carry their colours in the pixels.
    if (gCaptureDepth == 8 && copyPalette) CopyPaletteToCapture(capture);
    ShowWindow(capture, SW_SHOW);
    return 1;
}

void CloseCaptureWindow() {
    if (gCaptureWindow) {
        const win::HWND capture = gCaptureWindow;
        // Cleared before the window is torn down, so messages that arrive meanwhile find no window
        // in ToCapture.
        gCaptureWindow = 0;
        // The window is a child and may already have gone with its parent.
        if (win::IsWindow(capture)) {
            win::ShowWindow(capture, win::SW_HIDE);
            // The driver is let go while the window that holds the connection still exists.
            win::SendMessage(capture, win::WM_CAP_DRIVER_DISCONNECT, 0, 0);
            win::DestroyWindow(capture);
        }
    }
    SetOverlayRect(nullptr);
}

win::HWND GetCaptureWindow() { return gCaptureWindow; }

void ForgetCaptureFile() {
    if (gCaptureFilePath[0]) win::DeleteFile(gCaptureFilePath);
}

int RunVideoCaptureDialog(win::HWND window) {
    const win::INT_PTR r = win::DialogBoxParam(gInstance, "VIDEOCAPTURE", window, CaptureDlgProc, 0);
    // Runs after the dialog has closed the capture window; a file holding a saved frame has a size
    // above 0 and is kept.
    DropEmptyCaptureFile();
    // DialogBoxParam answers -1 when the dialog cannot be made, so anything but 1 counts as no
    // picture.
    return r == 1 ? 1 : 0;
}

win::INT_PTR CaptureDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    using namespace win;
    // The capture window draws with its own palette, so it must hear of palette changes, which
    // Windows sends to top-level windows.
    if (IsPaletteMessage(message)) return INT_PTR(ToCapture(message, wParam, lParam));
    switch (message) {
    case WM_INITDIALOG: {
        gCaptureDialog = dialog;
        CloseCaptureWindow();
        if (!gCaptureFilePath[0]) MakeCaptureFilePath();
        gPreviewFrame = GetDlgItem(dialog, cd::kPreviewFrame);
        GetClientRect(gPreviewFrame, &gFrameRect);
        if (!gPreviewFrame || !OpenCaptureWindow(gPreviewFrame, &gFrameRect, 0)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        ReadStatus();
        // OpenCaptureWindow turned scaling on. An image that fits both ways is shown at its own
        // size instead: in a 320 x 240 frame, 160 x 120 is not scaled but 640 x 480 is.
        if (LONG(gCaptureStatus.uiImageWidth) <= gFrameRect.right &&
            LONG(gCaptureStatus.uiImageHeight) <= gFrameRect.bottom)
            ToCapture(WM_CAP_SET_SCALE, FALSE);
        CentreInFrame(gPreviewFrame, gCaptureWindow);
        // Builds a palette of 256 colours from 6 sampled frames; the new palette button samples
        // 30, taking longer but seeing more of the scene.
        ToCapture(WM_CAP_PAL_AUTOCREATE, 6, 256);
        gFrozen = 0;
        gDialogResult = 0;
        SetFreezeLabel(dialog, kStrCaptureFreeze);
        return TRUE;
    }
    case WM_MOVE:
    case WM_SIZE:
        if (gCaptureWindow) CentreInFrame(gPreviewFrame, gCaptureWindow);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // When frozen, the frame on screen is already in the file and gDialogResult is 1.
            // Grabbing again would replace it with a later one.
            if (!gFrozen) gDialogResult = GrabAndSave() ? 1 : 0;
            CloseCaptureWindow();
            EndDialog(dialog, gDialogResult);
            return TRUE;
        case IDCANCEL:
            CloseCaptureWindow();
            EndDialog(dialog, gDialogResult);
            return TRUE;
        case cd::kFreeze:
            // Grabbing a frame also stops the preview, so a successful GrabAndSave is itself the
            // freeze; turning the preview on again ends it. If saving fails, the flag and label
            // stay as they were.
            if (gFrozen) {
                ToCapture(WM_CAP_SET_PREVIEW, TRUE);
                SetFreezeLabel(dialog, kStrCaptureFreeze);
                gFrozen = 0;
            } else if (!GrabAndSave()) {
                TellCaptureFileError(dialog);
            } else {
                gDialogResult = 1;
                SetFreezeLabel(dialog, kStrCapturePlay);
                gFrozen = 1;
            }
            return TRUE;
        case cd::kNewPalette: ToCapture(WM_CAP_PAL_AUTOCREATE, 30, 256); return TRUE;
        case cd::kOptions: OpenOptions(dialog); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
        // Cleared so that RelayoutCapture does not use handles of a dialog that is gone.
        gCaptureDialog = 0;
        gPreviewFrame = 0;
        return FALSE;
    default: return FALSE;
    }
}

win::INT_PTR CaptureOptionsDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    using namespace win;
    if (IsPaletteMessage(message)) return INT_PTR(ToCapture(message, wParam, lParam));
    if (message == WM_INITDIALOG) {
        FillDriverList(dialog);
        // These flags were read when the capture window opened; a button is offered only if the
        // driver has the dialog behind it.
        EnableWindow(GetDlgItem(dialog, cd::kVideoFormat), gCaptureCaps.fHasDlgVideoFormat);
        EnableWindow(GetDlgItem(dialog, cd::kVideoDisplay), gCaptureCaps.fHasDlgVideoDisplay);
        EnableWindow(GetDlgItem(dialog, cd::kVideoSource), gCaptureCaps.fHasDlgVideoSource);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDOK) {
        // The list's choice is not read.
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    // Turns away other controls, so the focus and layout steps below run only after one of the
    // three driver dialogs.
    if (id != cd::kVideoFormat && id != cd::kVideoDisplay && id != cd::kVideoSource) return FALSE;
    if (id == cd::kVideoFormat) ShowVideoFormatDialog();
    if (id == cd::kVideoDisplay) ShowVideoDisplayDialog();
    if (id == cd::kVideoSource) ShowVideoSourceDialog();
    SetFocus(GetDlgItem(dialog, IDOK));
    if (gRelayout) RelayoutCapture();
    return TRUE;
}

void RelayoutCapture() {
    using namespace win;
    if (gCaptureDialog) InvalidateRect(gCaptureDialog, nullptr, TRUE);
    if (!gCaptureWindow) return;
    // Read again because a driver dialog may have changed the image size.
    ReadStatus();
    const LONG width = LONG(gCaptureStatus.uiImageWidth), height = LONG(gCaptureStatus.uiImageHeight);
    // One side too large is enough. With a 320 x 240 frame, a 640 x 200 image is scaled into the
    // full 320 x 240, while 160 x 120 keeps its size and is centred.
    const bool larger = width > gFrameRect.right || height > gFrameRect.bottom;
    if (larger)
        MoveWindow(gCaptureWindow, 0, 0, gFrameRect.right, gFrameRect.bottom, TRUE);
    else
        MoveWindow(gCaptureWindow, 0, 0, width, height, TRUE);
    ToCapture(WM_CAP_SET_SCALE, larger ? TRUE : FALSE);
    CentreInFrame(gPreviewFrame, gCaptureWindow);
}

void CentreInFrame(win::HWND frame, win::HWND child) {
    win::RECT f, c;
    if (!frame || !child || !win::GetClientRect(frame, &f) || !win::GetWindowRect(child, &c)) return;
    // The window rectangle is in screen coordinates, so only its width and height are used. A
    // child 160 wide in a frame 320 wide goes to x = 80; one 400 wide would give -40 and is held
    // at 0.
    const int x = std::max<int>(0, (f.right - (c.right - c.left)) / 2);
    const int y = std::max<int>(0, (f.bottom - (c.bottom - c.top)) / 2);
    win::SetWindowPos(child, 0, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CopyPaletteToCapture(win::HWND capture) {
    // Handed over directly: the user's clipboard is left as it is.
    if (!MainPalette || !capture) return;
    win::LOGPALETTE entries;
    entries.palNumEntries = win::WORD(win::GetPaletteEntries(MainPalette, 0, 256, entries.palPalEntry));
    if (!entries.palNumEntries) return;
    const win::HPALETTE copy = win::CreatePalette(&entries);
    // A palette the window accepts is left to it; the copy is deleted here only when the window
    // refuses.
    if (copy && !win::SendMessage(capture, win::WM_CAP_PAL_SET, 0, win::LPARAM(copy))) win::DeleteObject(copy);
}

int CaptureVideoFormat(int setDepth) {
    using namespace win;
    // Sent without a buffer, the message answers the format's size. Only a bare header is handled;
    // a format followed by a colour table is larger and gives 0, which also keeps the read below
    // within format.
    if (ToCapture(WM_CAP_GET_VIDEOFORMAT) != LRESULT(sizeof(BITMAPINFOHEADER))) return 0;
    BITMAPINFOHEADER format;
    if (!ToCapture(WM_CAP_GET_VIDEOFORMAT, sizeof format, LPARAM(&format))) return 0;
    if (setDepth) {
        format.biBitCount = WORD(gCaptureDepth);
        // Multiplied in 64 bits to avoid overflowing an int. For 320 x 240, 1 plane and 24 bits
        // this is 230400 bytes.
        format.biSizeImage = DWORD(int64_t(format.biWidth) * format.biHeight * format.biPlanes * format.biBitCount / 8);
        if (!ToCapture(WM_CAP_SET_VIDEOFORMAT, sizeof format, LPARAM(&format))) return 0;
    }
    // Reached only when reading, and setting if asked for, succeeded; otherwise the old depth
    // stands.
    gCaptureDepth = format.biBitCount;
    return 1;
}

void ShowVideoSourceDialog() { ToCapture(win::WM_CAP_DLG_VIDEOSOURCE); }
void ShowVideoDisplayDialog() { ToCapture(win::WM_CAP_DLG_VIDEODISPLAY); }
void ShowVideoFormatDialog() { ToCapture(win::WM_CAP_DLG_VIDEOFORMAT); }

void FillDriverList(win::HWND dialog) {
    const win::HWND list = win::GetDlgItem(dialog, cd::kDriverList);
    int selected = -1, place = 0;
    for (int i = 0; i < kDriverSlots; ++i) {
        char name[80], version[80];
        // Driver numbers can have gaps, so place counts the lines in the list apart from i.
        if (!win::capGetDriverDescription(win::UINT(i), name, sizeof name, version, sizeof version)) continue;
        win::SendMessage(list, win::LB_ADDSTRING, 0, win::LPARAM(name));
        // The first driver found is the default and a match with gDriverIndex overrides it. With
        // drivers 0 and 3 and an index of 3, selected goes from 0 to 1.
        if (selected < 0 || i == gDriverIndex) selected = place;
        ++place;
    }
    if (selected >= 0) win::SendMessage(list, win::LB_SETCURSEL, win::WPARAM(selected), 0);
}

namespace {

// A field of the format as a divisor: 0 when it cannot be one.
int Divisor(win::DWORD v) { return v > 0 && v <= 0x7FFFFFFFu ? int(v) : 0; }

}  // namespace

int BytesToSamples(const win::WAVEFORMATEX* format, int bytes) {
    if (!format || !Divisor(format->nAvgBytesPerSec) || !Divisor(format->nSamplesPerSec)) return 0;
    // MulDiv keeps a 64-bit product and rounds to the nearest whole number. At 44100 samples and
    // 176400 bytes a second, 1000 bytes are 250 samples.
    return win::MulDiv(bytes, int(format->nSamplesPerSec), int(format->nAvgBytesPerSec));
}

int SamplesToBytes(const win::WAVEFORMATEX* format, int samples) {
    if (!format || !Divisor(format->nSamplesPerSec) || !Divisor(format->nAvgBytesPerSec) || !format->nBlockAlign)
        return 0;
    const int bytes = win::MulDiv(samples, int(format->nAvgBytesPerSec), int(format->nSamplesPerSec));
    // Rounded down to whole blocks, as a part of a block cannot be decoded. With 507 bytes and a
    // block of 256, 251 are dropped and 256 remain.
    return bytes - bytes % int(format->nBlockAlign);
}

int SamplesToMs(const win::WAVEFORMATEX* format, int samples) {
    if (!format || !Divisor(format->nSamplesPerSec)) return 0;
    // At 44100 samples a second, 22050 samples are 500 ms; MsToSamples turns that back into 22050.
    return win::MulDiv(samples, 1000, int(format->nSamplesPerSec));
}

int MsToSamples(const win::WAVEFORMATEX* format, int ms) {
    if (!format || !Divisor(format->nSamplesPerSec)) return 0;
    return win::MulDiv(ms, int(format->nSamplesPerSec), 1000);
}

void WaveFormatName(const win::WAVEFORMATEX* format, char* buffer, size_t size) {
    static const struct {
        win::WORD tag;
        const char* name;
    } kNames[] = {{0, "Reserved for Unknown"}, {1, "PCM"},          {2, "Microsoft ADPCM"}, {5, "IBM CVSD"},
                  {6, "CCITT A-Law"},          {7, "CCITT mu-Law"}, {0x10, "OKI ADPCM"},    {0x15, "Digisound DIGISTD"},
                  {0x16, "Digisound DIGIFIX"}};
    if (!buffer || size == 0) return;
    const char* name = "<<Unknown Format>>";
    // A null format matches nothing and gets the same name as an unlisted tag.
    for (const auto& n : kNames)
        if (format && n.tag == format->wFormatTag) name = n.name;
    // A name too long for the buffer is cut short but still ends in a zero.
    std::snprintf(buffer, size, "%s", name);
}

void ResetCaptureWindow() {
    // The windows go with the platform's reset.
    gCaptureWindow = gCaptureDialog = gPreviewFrame = 0;
    gFrameRect = win::RECT{};
    gCaptureCaps = win::CAPDRIVERCAPS{};
    gCaptureStatus = win::CAPSTATUS{};
    gCaptureDepth = kStartDepth;
    gFrozen = gDialogResult = gRelayout = 0;
    gDriverIndex = -1;
    // Only the name is forgotten; ForgetCaptureFile has to come earlier if the file itself should
    // go.
    gCaptureFilePath[0] = 0;
}
