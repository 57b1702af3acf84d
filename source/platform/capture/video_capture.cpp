/*
 * Runs the capture window: a window class whose procedure answers the WM_CAP messages, with one
 * Capture per window kept in gCaptures. Connecting opens a device from the current driver list.
 * The preview timer or a grab message then calls TakeFrame, which copies the device's next picture
 * into the Capture, and Draw shows that copy, through the palette when the format is 8 bits.
 * Painting and saving use the held copy and never read the device. Frame sizes are asked from the
 * device itself, so the device and the held frame are dropped together.
 */
#include "platform/capture/video_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/debug_output.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

constexpr const char* kClass = "CaptureWindowClass";
constexpr UINT_PTR kPreviewTimer = 0x4356;
// Milliseconds between preview ticks, about 15 frames a second.
constexpr UINT kDefaultRate = 66;
constexpr int kMaxPaletteFrames = 100;
// The format dialog's items.
constexpr const char* kFormatDialog = "CAPTUREFORMAT";
constexpr int kFewColours = 100, kTrueColour = 101, kFrameSize = 102;

struct Capture {
    std::unique_ptr<capture::Device> device;
    UINT index = 0;
    bool previewing = false, scale = false;
    UINT rate = kDefaultRate;
    POINT scroll;
    int bits = 24;  // the format's: 24, or 8 through the palette
    // Owned by the window: deleted when replaced and in WM_DESTROY.
    HPALETTE palette = 0;
    DWORD frames = 0;
    std::vector<uint8_t> frame;  // the frame held: bottom-up 24-bit rows
    bool held = false;
};

// Map entries do not move when others come or go, so a Capture pointer stays good until its own
// window is destroyed.
std::map<HWND, Capture> gCaptures;

Capture* Find(HWND window) {
    auto it = gCaptures.find(window);
    return it == gCaptures.end() ? nullptr : &it->second;
}

int FrameWidth(const Capture& c) { return c.device ? c.device->Width() : 0; }
int FrameHeight(const Capture& c) { return c.device ? c.device->Height() : 0; }

// An image over the held frame's own rows; it frees nothing.
imagelib::ImageDes FrameImage(Capture& c) {
    imagelib::ImageDes d;
    d.pixels = c.frame.data();
    d.width = FrameWidth(c);
    d.height = FrameHeight(c);
    d.bitsPerPixel = 24;
    d.rowBytes = DIBRowBytes(24, d.width);
    return d;
}

bool TakeFrame(Capture& c) {
    if (!c.device || !c.device->ReadFrame()) return false;
    const int w = FrameWidth(c), h = FrameHeight(c);
    c.frame.resize(DIBRowBytes(24, w) * size_t(h));
    if (!c.device->ConvertBGR(w, h, c.frame.data(), DIBRowBytes(24, w))) return false;
    // Reached only once the picture is converted, so a failed read leaves the count and the held
    // flag as they were.
    ++c.frames;
    c.held = true;
    return true;
}

// The held frame as the format shows it: at 8 bits its colours are the
// palette's nearest. The image is the caller's to free.
bool FormatImage(Capture& c, imagelib::ImageDes* out) {
    imagelib::ImageDes source = FrameImage(c);
    // False also means plain 24-bit: callers then use the held frame itself. They check that a
    // frame is held before asking.
    if (c.bits != 8 || !c.palette) return false;
    if (imagelib::allocimage(out, source.width, source.height, 8) != 0) return false;
    // The palette goes into the image first, because the matching picks from the colours found
    // there.
    if (imagelib::wintovicpal(c.palette, out) != 0 || imagelib::matchcolorimage(&source, out) != 0) {
        imagelib::freeimage(out);
        return false;
    }
    return true;
}

void Draw(HWND window, HDC dc, Capture& c) {
    RECT client;
    GetClientRect(window, &client);
    const HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    if (!c.held) {
        FillRect(dc, &client, black);
        return;
    }
    const int w = FrameWidth(c), h = FrameHeight(c);
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = 24;
    const void* bits = c.frame.data();
    imagelib::ImageDes mapped;
    const bool eight = FormatImage(c, &mapped);
    if (eight) {
        info.bmiHeader.biBitCount = 8;
        info.bmiHeader.biClrUsed = DWORD(mapped.colors);
        for (int i = 0; i < mapped.colors && i < 256; ++i) info.bmiColors[i] = mapped.palette[i];
        bits = mapped.pixels;
    }
    HPALETTE old = c.palette ? SelectPalette(dc, c.palette, FALSE) : 0;
    if (c.palette) RealizePalette(dc);
    // Scaling fills the whole client area, without keeping the frame's proportions, so no border
    // is left to paint.
    if (c.scale) {
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, w, h, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        const int x = -c.scroll.x, y = -c.scroll.y;
        SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits, &info, DIB_RGB_COLORS);
        // The area to the right and below is blackened in two strips that do not overlap. With a
        // 320-pixel frame scrolled by 10 in a client 400 wide, x is -10, the right strip runs from
        // 310 to 400 and the lower one stops at 310.
        const RECT right{std::max(x + w, 0), 0, client.right, client.bottom};
        const RECT below{0, std::max(y + h, 0), std::min<LONG>(client.right, std::max(x + w, 0)), client.bottom};
        for (const RECT& r : {right, below})
            if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, black);
    }
    if (old) SelectPalette(dc, old, TRUE);
    if (eight) imagelib::freeimage(&mapped);
}

void Redraw(HWND window, Capture& c) {
    if (HDC dc = GetDC(window)) {
        Draw(window, dc, c);
        ReleaseDC(window, dc);
    }
}

void SetPreview(HWND window, Capture& c, bool on) {
    // Without a device the preview stays off whatever is asked. Setting a timer whose id is in use
    // replaces it, so calling this again applies a new rate.
    c.previewing = on && c.device;
    if (c.previewing)
        SetTimer(window, kPreviewTimer, c.rate, nullptr);
    else
        KillTimer(window, kPreviewTimer);
}

// The palette, scaling, scroll position and rate stay for the next device.
void Disconnect(HWND window, Capture& c) {
    SetPreview(window, c, false);
    c.device.reset();
    c.frame.clear();
    c.held = false;
    c.frames = 0;
}

BOOL Connect(HWND window, Capture& c, UINT index) {
    // The old device is closed first, so the same one can be opened again; if opening fails, the
    // window is left disconnected.
    Disconnect(window, c);
    const std::vector<capture::Driver> drivers = capture::ListDrivers();
    if (index >= drivers.size()) return FALSE;
    std::string why;
    c.device = capture::Device::Open(drivers[index], &why);
    if (!c.device) {
        OutputDebugString(("capture: " + why + "\n").c_str());
        return FALSE;
    }
    c.index = index;
    c.bits = 24;
    return TRUE;
}

// A palette of up to colours entries from the next frames.
BOOL AutoPalette(Capture& c, int frames, int colours) {
    if (!c.device || frames < 1 || frames > kMaxPaletteFrames || colours < 2 || colours > 256) return FALSE;
    const int w = FrameWidth(c), h = FrameHeight(c);
    const size_t rowBytes = DIBRowBytes(24, w);
    // The limit is on the stacked image: 100 frames of 640 x 480 make 30,720,000 pixels.
    if (uint64_t(w) * uint64_t(h) * uint64_t(frames) > imagelib::kMaxPixels) return FALSE;
    imagelib::ImageDes all, reduced;
    // The frames are stacked in one tall image, so a single reduction picks colours for them all.
    // With 480 rows a frame, the third one starts at row 960.
    if (imagelib::allocimage(&all, w, h * frames, 24) != 0) return FALSE;
    int taken = 0;
    // A device that ends early is accepted as long as one frame came. Each frame taken also
    // becomes the held one.
    for (; taken < frames && TakeFrame(c); ++taken)
        std::memcpy(all.pixels + size_t(taken) * h * all.rowBytes, c.frame.data(), rowBytes * size_t(h));
    HPALETTE made = 0;
    const bool ok = taken > 0 && imagelib::convertrgbtopal(colours, &all, &reduced) == 0 &&
                    imagelib::victowinpal(&reduced, &made) == 0 && made;
    imagelib::freeimage(&all);
    if (taken > 0) imagelib::freeimage(&reduced);
    if (!ok) return FALSE;
    // The old palette goes only now that its successor exists, so a failure above leaves it in
    // use.
    if (c.palette) DeleteObject(c.palette);
    c.palette = made;
    return TRUE;
}

BOOL SaveFrame(Capture& c, const char* path) {
    char host[MAX_PATH * 4];
    if (!c.held || !path || !MapToHostPath(path, host, sizeof host)) return FALSE;
    imagelib::ImageDes mapped;
    if (FormatImage(c, &mapped)) {
        const int r = imagelib::savebmp(host, &mapped, 0);
        imagelib::freeimage(&mapped);
        return r == 0;
    }
    imagelib::ImageDes frame = FrameImage(c);
    return imagelib::savebmp(host, &frame, 0) == 0;
}

BOOL SetFormat(Capture& c, const BITMAPINFOHEADER* h, size_t size) {
    if (!h || size < sizeof *h || !c.device) return FALSE;
    // Only the depth can be changed: the size must be the device's own, and a negative height for
    // top-down rows is refused by the same test.
    if (h->biWidth != FrameWidth(c) || h->biHeight != FrameHeight(c) || (h->biBitCount != 8 && h->biBitCount != 24))
        return FALSE;
    c.bits = h->biBitCount;
    return TRUE;
}

INT_PTR FormatDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The dialog keeps the window's handle, not a pointer, and looks the Capture up for each
    // message, so one that has gone is found as null. Before WM_INITDIALOG stores the handle there
    // is none.
    Capture* c = Find(HWND(GetWindowLongPtr(dlg, GWLP_USERDATA)));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dlg, GWLP_USERDATA, lParam);
        c = Find(HWND(lParam));
        if (!c) return TRUE;
        CheckDlgButton(dlg, c->bits == 8 ? kFewColours : kTrueColour, BST_CHECKED);
        char size[64];
        std::snprintf(size, sizeof size, "%d x %d pixels", FrameWidth(*c), FrameHeight(*c));
        SetDlgItemText(dlg, kFrameSize, size);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && c) c->bits = IsDlgButtonChecked(dlg, kFewColours) ? 8 : 24;
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dlg, LOWORD(wParam) == IDOK);
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CaptureWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    Capture* c = Find(window);
    if (!c) return DefWindowProc(window, msg, wParam, lParam);
    switch (msg) {
    case WM_CAP_DRIVER_CONNECT: return Connect(window, *c, UINT(wParam));
    case WM_CAP_DRIVER_DISCONNECT: Disconnect(window, *c); return TRUE;
    case WM_CAP_DRIVER_GET_CAPS: {
        auto* caps = reinterpret_cast<CAPDRIVERCAPS*>(lParam);
        if (!c->device || !caps || wParam < sizeof *caps) return FALSE;
        *caps = CAPDRIVERCAPS{};
        caps->wDeviceIndex = c->index;
        caps->fHasDlgVideoFormat = TRUE;
        caps->fCaptureInitialized = TRUE;
        return TRUE;
    }
    case WM_CAP_GET_STATUS: {
        auto* s = reinterpret_cast<CAPSTATUS*>(lParam);
        if (!s || wParam < sizeof *s) return FALSE;
        *s = CAPSTATUS{};
        s->uiImageWidth = UINT(FrameWidth(*c));
        s->uiImageHeight = UINT(FrameHeight(*c));
        s->fLiveWindow = c->previewing;
        s->fScale = c->scale;
        s->ptScroll = c->scroll;
        s->fUsingDefaultPalette = !c->palette;
        s->hPalCurrent = c->palette;
        s->dwCurrentVideoFrame = c->frames;
        return TRUE;
    }
    case WM_CAP_SET_PREVIEW: SetPreview(window, *c, wParam != 0); return c->previewing || !wParam;
    case WM_CAP_SET_PREVIEWRATE:
        c->rate = std::max<UINT>(1, UINT(wParam));
        // The running timer keeps its old interval until it is set again.
        if (c->previewing) SetPreview(window, *c, true);
        return TRUE;
    case WM_CAP_SET_SCALE:
        c->scale = wParam != 0;
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    case WM_CAP_SET_SCROLL:
        if (!lParam) return FALSE;
        c->scroll = *reinterpret_cast<const POINT*>(lParam);
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    case WM_CAP_GRAB_FRAME:
    case WM_CAP_GRAB_FRAME_NOSTOP:
        // The frame on show is the one held; one is taken when none is.
        if (msg == WM_CAP_GRAB_FRAME) SetPreview(window, *c, false);
        if (!c->held) TakeFrame(*c);
        Redraw(window, *c);
        return c->held;
    case WM_CAP_FILE_SAVEDIB: return SaveFrame(*c, reinterpret_cast<const char*>(lParam));
    case WM_CAP_GET_VIDEOFORMAT: {
        if (!c->device) return 0;
        if (wParam == 0) return sizeof(BITMAPINFOHEADER);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(lParam);
        if (!h || wParam < sizeof *h) return 0;
        *h = BITMAPINFOHEADER{};
        h->biWidth = FrameWidth(*c);
        h->biHeight = FrameHeight(*c);
        h->biBitCount = WORD(c->bits);
        h->biSizeImage = DWORD(DIBRowBytes(c->bits, h->biWidth) * size_t(h->biHeight));
        return sizeof *h;
    }
    case WM_CAP_SET_VIDEOFORMAT: {
        const BOOL ok = SetFormat(*c, reinterpret_cast<const BITMAPINFOHEADER*>(lParam), size_t(wParam));
        if (ok) Redraw(window, *c);
        return ok;
    }
    case WM_CAP_DLG_VIDEOFORMAT: {
        if (!c->device) return FALSE;
        const INT_PTR r = DialogBoxParam(0, kFormatDialog, window, FormatDlgProc, LPARAM(window));
        // The modal dialog dispatches messages while it is open, so the window may have been
        // destroyed; c is looked up again before use.
        if ((c = Find(window))) Redraw(window, *c);
        return r == 1;
    }
    case WM_CAP_DLG_VIDEOSOURCE:
    case WM_CAP_DLG_VIDEODISPLAY: return FALSE;  // no driver here has one
    case WM_CAP_PAL_AUTOCREATE: {
        const BOOL ok = AutoPalette(*c, int(wParam), int(lParam));
        Redraw(window, *c);
        return ok;
    }
    case WM_CAP_PAL_SET:
        if (c->palette) DeleteObject(c->palette);
        // The window takes over the caller's palette; null leaves it without one, and frames are
        // then shown with 24 bits.
        c->palette = HPALETTE(lParam);
        Redraw(window, *c);
        return TRUE;
    case WM_TIMER:
        if (wParam != kPreviewTimer) break;
        // A tick without a new frame keeps the picture on show and lets the preview run on.
        if (c->previewing && TakeFrame(*c)) Redraw(window, *c);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) Draw(window, dc, *c);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: {
        // Realizing a palette sends WM_PALETTECHANGED to this window too; answering its own would
        // go round in a loop.
        if (!c->palette || (msg == WM_PALETTECHANGED && HWND(wParam) == window)) return 0;
        HDC dc = GetDC(window);
        if (!dc) return 0;
        // Only WM_QUERYNEWPALETTE, sent as the window gains focus, realizes in the foreground;
        // when another window changed the colours, this one takes what is left as background.
        HPALETTE old = SelectPalette(dc, c->palette, msg == WM_PALETTECHANGED);
        const UINT changed = RealizePalette(dc);
        SelectPalette(dc, old, TRUE);
        ReleaseDC(window, dc);
        if (changed) InvalidateRect(window, nullptr, FALSE);
        return LRESULT(changed);
    }
    case WM_DESTROY:
        KillTimer(window, kPreviewTimer);
        if (c->palette) DeleteObject(c->palette);
        // Erasing the entry closes the device and leaves c dangling, so nothing may use it
        // afterwards.
        gCaptures.erase(window);
        return 0;
    default: break;
    }
    return DefWindowProc(window, msg, wParam, lParam);
}

}  // namespace

HWND capCreateCaptureWindow(const char* title, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
    WNDCLASS probe;
    if (!GetClassInfo(0, kClass, &probe)) {
        WNDCLASS wc;
        wc.lpfnWndProc = CaptureWindowProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    HWND window = CreateWindowEx(0, kClass, title, style, x, y, w, h, parent, HMENU(id), 0, nullptr);
    // Messages sent during creation arrive before this entry exists, so the procedure passes them
    // to DefWindowProc.
    if (window) gCaptures[window] = Capture{};
    return window;
}

BOOL capGetDriverDescription(UINT index, char* name, int nameSize, char* version, int versionSize) {
    const std::vector<capture::Driver> drivers = capture::ListDrivers();
    if (index >= drivers.size()) return FALSE;
    // Longer text is cut to fit: a size of 8 leaves 7 characters and the terminating zero.
    if (name && nameSize > 0) std::snprintf(name, size_t(nameSize), "%s", drivers[index].description.c_str());
    if (version && versionSize > 0) std::snprintf(version, size_t(versionSize), "%s", drivers[index].format.c_str());
    return TRUE;
}

namespace testing {
void ResetCaptureWindows() {
    std::vector<HWND> windows;
    // DestroyWindow makes WM_DESTROY erase the map entry, so the handles are copied first rather
    // than destroyed while walking the map.
    for (const auto& [w, c] : gCaptures) windows.push_back(w);
    for (HWND w : windows)
        if (IsWindow(w)) DestroyWindow(w);
    gCaptures.clear();
    // A class cursor set for the tool goes with the class.
    UnregisterClass(kClass, 0);
}

int ConnectedCaptureWindows() {
    int n = 0;
    for (const auto& [w, c] : gCaptures) n += c.device != nullptr;
    return n;
}
}  // namespace testing

}  // namespace win
