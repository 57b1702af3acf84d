// Capture windows on FFmpeg's test picture (lavfi's testsrc): the preview
// takes one frame each time its rate falls due on the clock, so what the
// window shows after n ticks is frame n exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/video_capture.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/debug_output.h"
#include "platform/win/system/files.h"
#include "platform/win/system/mul_div.h"
#include "support/capture_source.h"
#include "support/temp_folder.h"
#include "window_fixture.h"

using namespace win;

namespace {

// Drives capture windows through their window messages and checks what they paint, count, hold and
// save against frames from the test helpers. The fixture makes a parent popup, Connected puts a
// capture child in it, and Ticks moves the test clock so that the preview takes frames. A test has
// to connect first, then switch the preview on or grab, and only then look at pixels or save.
// Pixel tests get their expected frame before that and skip when the helper returns none.
constexpr int kW = swtest::kTestSourceWidth, kH = swtest::kTestSourceHeight;

class CaptureTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The skip returns from SetUp before the parent exists, and GoogleTest then leaves out the
        // test body, so no test runs with a null parent.
        if (!capture::DevicesLoaded()) GTEST_SKIP() << "no libavdevice";
        parent = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    }

    // Uses EXPECT for the connection because ASSERT would need a function that returns void. A
    // failed connection is reported, yet the caller still gets the window.
    HWND Connected(int w = kW, int h = kH) {
        HWND c = capCreateCaptureWindow("capture", WS_CHILD | WS_VISIBLE, 10, 10, w, h, parent, 0);
        EXPECT_TRUE(SendMessage(c, WM_CAP_DRIVER_CONNECT, 0, 0));
        // This period in milliseconds must equal the step in Ticks, or n ticks would no longer
        // mean n frames.
        SendMessage(c, WM_CAP_SET_PREVIEWRATE, 16, 0);
        return c;
    }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // One period per pump lets the window handle each due frame by itself. A single jump
            // of n * 16 would leave it one pump to catch up in.
            win::testing::AdvanceClock(16);
            Pump();
        }
    }

    static DWORD FramesTaken(HWND c) {
        CAPSTATUS s;
        SendMessage(c, WM_CAP_GET_STATUS, sizeof s, LPARAM(&s));
        return s.dwCurrentVideoFrame;
    }

    // Pixels of the window that differ from the frame (top-down BGR) at
    // the offset into the frame.
    static int Differences(HWND c, const std::vector<uint8_t>& frame, int w, int h, int dx = 0, int dy = 0) {
        HDC dc = GetDC(c);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The frame is packed, three bytes a pixel with no row padding. At a width of 320
                // and an offset of 30, 40, window pixel 0, 0 reads byte (40 * 320 + 30) * 3 =
                // 38490. Nothing checks bounds here, so w + dx must stay within kW, and h + dy
                // within the frame's height.
                const uint8_t* p = &frame[(size_t(y + dy) * kW + size_t(x + dx)) * 3];
                if (win::testing::SurfaceColor(dc, x, y) != RGB(p[2], p[1], p[0])) ++wrong;
            }
        ReleaseDC(c, dc);
        return wrong;
    }

    // The held frame saved as a BMP file and read back by the picture
    // library.
    bool SavedAndRead(HWND c, imagelib::ImageDes* image) {
        char path[MAX_PATH];
        const std::string host = folder / "frame.bmp";
        // The message wants the mapped path and loadbmp the host path of the same file. The &&
        // order saves before reading, and loadbmp returns 0 for success. After true the caller
        // releases the picture with freeimage.
        return MapFromHostPath(host.c_str(), path, sizeof path) &&
               SendMessage(c, WM_CAP_FILE_SAVEDIB, 0, LPARAM(path)) && imagelib::loadbmp(host.c_str(), image) == 0;
    }

    swtest::ScopedCaptureSource source;
    swtest::TempFolder folder;
    HWND parent = 0;
};

TEST_F(CaptureTest, TheSettingsDriverComesFirst) {
    char name[80], version[80];
    ASSERT_TRUE(capGetDriverDescription(0, name, sizeof name, version, sizeof version));
    EXPECT_EQ(std::string(name), "lavfi: " + source.Input());
    EXPECT_EQ(std::string(version), "lavfi");
    EXPECT_FALSE(capGetDriverDescription(10, name, sizeof name, version, sizeof version));
    // A format that reads files or streams is no capture driver.
    swtest::ScopedCaptureSource file(kW, kH, "image2");
    // Made by hand because Connected expects the connection to succeed, and here it must fail.
    HWND c = capCreateCaptureWindow("capture", WS_CHILD, 0, 0, kW, kH, parent, 0);
    EXPECT_FALSE(SendMessage(c, WM_CAP_DRIVER_CONNECT, 0, 0));
    EXPECT_NE(win::testing::DebugOutput().find("image2 is not a capture input"), std::string::npos);
    CAPDRIVERCAPS caps;
    // With no driver connected there are no capabilities to report.
    EXPECT_FALSE(SendMessage(c, WM_CAP_DRIVER_GET_CAPS, sizeof caps, LPARAM(&caps)));
}

TEST_F(CaptureTest, EachPreviewTickShowsTheNextFrame) {
    const std::vector<uint8_t> fifth = swtest::TestSourceFrame(5);
    if (fifth.empty()) GTEST_SKIP() << "no ffmpeg";
    HWND c = Connected();
    // Scaling is on, but the window has the frame's own size, so pixels map one to one and can be
    // compared exactly.
    SendMessage(c, WM_CAP_SET_SCALE, TRUE, 0);
    ASSERT_TRUE(SendMessage(c, WM_CAP_SET_PREVIEW, TRUE, 0));
    Ticks(5);
    EXPECT_EQ(FramesTaken(c), 5u);
    EXPECT_EQ(Differences(c, fifth, kW, kH), 0);
    CAPSTATUS s;
    ASSERT_TRUE(SendMessage(c, WM_CAP_GET_STATUS, sizeof s, LPARAM(&s)));
    EXPECT_EQ(s.uiImageWidth, UINT(kW));
    EXPECT_EQ(s.uiImageHeight, UINT(kH));
    EXPECT_TRUE(s.fLiveWindow);
    CAPDRIVERCAPS caps;
    ASSERT_TRUE(SendMessage(c, WM_CAP_DRIVER_GET_CAPS, sizeof caps, LPARAM(&caps)));
    EXPECT_TRUE(caps.fHasDlgVideoFormat);
    EXPECT_FALSE(caps.fHasDlgVideoSource);
    EXPECT_FALSE(caps.fHasDlgVideoDisplay);
    EXPECT_EQ(capture::testing::OpenDeviceCount(), 1);
    DestroyWindow(c);
    // The test sends no disconnect message: destroying the window must itself close the device.
    EXPECT_EQ(capture::testing::OpenDeviceCount(), 0);
}

// Without scaling the frame shows from the scroll position.
TEST_F(CaptureTest, AnUnscaledPreviewScrolls) {
    const std::vector<uint8_t> first = swtest::TestSourceFrame(1);
    if (first.empty()) GTEST_SKIP() << "no ffmpeg";
    HWND c = Connected(100, 80);
    POINT scroll{30, 40};
    SendMessage(c, WM_CAP_SET_SCROLL, 0, LPARAM(&scroll));
    SendMessage(c, WM_CAP_SET_PREVIEW, TRUE, 0);
    Ticks(1);
    // Window pixel 0, 0 must be frame pixel 30, 40, and the last one, 99, 79, frame pixel 129,
    // 119.
    EXPECT_EQ(Differences(c, first, 100, 80, 30, 40), 0);
}

TEST_F(CaptureTest, AGrabHoldsTheFrameOnShowAndSavesIt) {
    const std::vector<uint8_t> third = swtest::TestSourceFrame(3);
    if (third.empty()) GTEST_SKIP() << "no ffmpeg";
    HWND c = Connected();
    SendMessage(c, WM_CAP_SET_PREVIEW, TRUE, 0);
    Ticks(3);
    // With the preview running, the grab takes no new frame but stops the preview. The four ticks
    // after it therefore leave the count at 3, and the saved file must hold the third frame.
    ASSERT_TRUE(SendMessage(c, WM_CAP_GRAB_FRAME, 0, 0));
    Ticks(4);
    EXPECT_EQ(FramesTaken(c), 3u);
    imagelib::ImageDes image;
    ASSERT_TRUE(SavedAndRead(c, &image));
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    ASSERT_EQ(image.bitsPerPixel, 24);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x)
            wrong +=
                image.pixels[size_t(kH - 1 - y) * image.rowBytes + size_t(x)] != third[size_t(y) * kW * 3 + size_t(x)];
    EXPECT_EQ(wrong, 0);
    imagelib::freeimage(&image);
    // A grab without a preview takes one frame.
    HWND other = Connected();
    ASSERT_TRUE(SendMessage(other, WM_CAP_GRAB_FRAME_NOSTOP, 0, 0));
    EXPECT_EQ(FramesTaken(other), 1u);
    char unmapped[] = "Q:\\nowhere\\grab.bmp";
    // A frame is held by now, so the refusal comes from the path, which has no host folder behind
    // it.
    EXPECT_FALSE(SendMessage(other, WM_CAP_FILE_SAVEDIB, 0, LPARAM(unmapped)));
}

TEST_F(CaptureTest, EightBitFormatThroughAPaletteMadeFromFrames) {
    HWND c = Connected();
    // Asks for a palette of at most 16 colours from 2 frames. No preview runs, so the message
    // takes those frames itself and the count becomes 2.
    ASSERT_TRUE(SendMessage(c, WM_CAP_PAL_AUTOCREATE, 2, 16));
    EXPECT_EQ(FramesTaken(c), 2u);
    CAPSTATUS s;
    SendMessage(c, WM_CAP_GET_STATUS, sizeof s, LPARAM(&s));
    ASSERT_NE(s.hPalCurrent, 0u);
    PALETTEENTRY entries[256];
    EXPECT_LE(GetPaletteEntries(s.hPalCurrent, 0, 256, entries), 16u);
    EXPECT_FALSE(SendMessage(c, WM_CAP_PAL_AUTOCREATE, 0, 16));
    // Zero frames give nothing to choose colours from, and 1000 colours are more than the 256 of a
    // palette.
    EXPECT_FALSE(SendMessage(c, WM_CAP_PAL_AUTOCREATE, 2, 1000));

    // A size of 0 with no buffer asks how large the format is. It is the bare header, with no
    // colour table after it.
    ASSERT_EQ(SendMessage(c, WM_CAP_GET_VIDEOFORMAT, 0, 0), LRESULT(sizeof(BITMAPINFOHEADER)));
    BITMAPINFOHEADER h;
    ASSERT_TRUE(SendMessage(c, WM_CAP_GET_VIDEOFORMAT, sizeof h, LPARAM(&h)));
    EXPECT_EQ(h.biBitCount, 24);
    h.biBitCount = 8;
    ASSERT_TRUE(SendMessage(c, WM_CAP_SET_VIDEOFORMAT, sizeof h, LPARAM(&h)));
    // Copied after the depth became 8, so the width is the one thing wrong with it. The copy is
    // made afresh below so that there only the depth is wrong.
    BITMAPINFOHEADER wrongSize = h;
    wrongSize.biWidth = 100;
    EXPECT_FALSE(SendMessage(c, WM_CAP_SET_VIDEOFORMAT, sizeof wrongSize, LPARAM(&wrongSize)));
    wrongSize = h;
    wrongSize.biBitCount = 16;
    EXPECT_FALSE(SendMessage(c, WM_CAP_SET_VIDEOFORMAT, sizeof wrongSize, LPARAM(&wrongSize)));

    imagelib::ImageDes image;
    // No frame is grabbed after the format change, so the held one must come out in the new depth.
    ASSERT_TRUE(SavedAndRead(c, &image));
    EXPECT_EQ(image.bitsPerPixel, 8);
    EXPECT_LE(image.colors, 256);
    imagelib::freeimage(&image);

    // A palette handed over becomes the window's.
    LOGPALETTE grey;
    grey.palNumEntries = 2;
    grey.palPalEntry[1] = PALETTEENTRY{255, 255, 255, 0};
    HPALETTE given = CreatePalette(&grey);
    ASSERT_TRUE(SendMessage(c, WM_CAP_PAL_SET, 0, LPARAM(given)));
    SendMessage(c, WM_CAP_GET_STATUS, sizeof s, LPARAM(&s));
    // The handle itself is compared: the window uses the palette it was given, not a copy.
    EXPECT_EQ(s.hPalCurrent, given);
}

TEST_F(CaptureTest, TheFormatDialogSetsTheColours) {
    HWND c = Connected();
    std::string size;
    // The script is pushed before the message because the dialog runs inside that SendMessage.
    // Button 101 starts checked for 24 bits, and clicking 100 then OK gives the 8 bits read back
    // below.
    headless::PushDialogScript("CAPTUREFORMAT", [&](HWND dlg) {
        char text[64];
        GetDlgItemText(dlg, 102, text, sizeof text);
        size = text;
        EXPECT_EQ(IsDlgButtonChecked(dlg, 101), UINT(BST_CHECKED));
        SendDlgItemMessage(dlg, 100, BM_CLICK, 0, 0);
        SendDlgItemMessage(dlg, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(SendMessage(c, WM_CAP_DLG_VIDEOFORMAT, 0, 0));
    EXPECT_EQ(size, "320 x 240 pixels");
    BITMAPINFOHEADER h;
    SendMessage(c, WM_CAP_GET_VIDEOFORMAT, sizeof h, LPARAM(&h));
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_FALSE(SendMessage(c, WM_CAP_DLG_VIDEOSOURCE, 0, 0));
}

TEST(MulDiv, RoundsToTheNearestAndTellsOverflow) {
    const struct {
        int a, b, c, want;
    } cases[] = {
        {10, 3, 4, 8}, {-10, 3, 4, -8},        {10, -3, -4, 8},
        {7, 1, 2, 4},  {6, 1, 4, 2},           {44100, 1000, 22050, 2000},
        {1, 1, 0, -1}, {0x40000000, 4, 1, -1}, {-0x40000000, 2, 1, int(0x80000000u)},
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
