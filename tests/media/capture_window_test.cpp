// The video capture window and its dialogs on FFmpeg's test picture, and the
// wave format helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "display/palette.h"
#include "media/capture_window.h"
#include "media/laser_player.h"
#include "objects/tool_state.h"
#include "platform/capture/capture_device.h"
#include "platform/capture/video_capture.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/capture_source.h"
#include "support/handle_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace cd = capture_dialog;
// The preview tests use these as the window's size too, so pixel (x, y) of the window and pixel
// (x, y) of a frame can be compared directly.
constexpr int kW = swtest::kTestSourceWidth, kH = swtest::kTestSourceHeight;

// Empties the queue without blocking: PeekMessage returns false once nothing is left, where
// GetMessage would wait.
void Pump() {
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
}

// Pumping after every step, and not once after the loop, lets the messages of one step be handled
// before the clock moves again. The tests count frames by these steps.
void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
        win::testing::AdvanceClock(16);
        Pump();
    }
}

// Pixels of the window that are not the frame's (top-down BGR).
int Differences(win::HWND window, const std::vector<uint8_t>& frame) {
    win::HDC dc = win::GetDC(window);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Frame rows are packed with no padding, three bytes a pixel, so pixel (1, 2) starts
            // at (2 * kW + 1) * 3. The bytes lie blue, green, red, hence p[2], p[1], p[0] for RGB.
            const uint8_t* p = &frame[(size_t(y) * kW + size_t(x)) * 3];
            wrong += win::testing::SurfaceColor(dc, x, y) != win::RGB(p[2], p[1], p[0]);
        }
    win::ReleaseDC(window, dc);
    return wrong;
}

// Bytes of a saved 24-bit BMP that are not the frame's.
int FileDifferences(const std::string& hostPath, const std::vector<uint8_t>& frame) {
    imagelib::ImageDes image;
    // A file that does not load gives -1, so it cannot pass for a match, which is 0.
    if (imagelib::loadbmp(hostPath.c_str(), &image) != 0) return -1;
    // A wrong size or depth also gives -1. The loop below then never starts, so no pixel is read
    // outside an image smaller than the frame, and the image is still freed.
    int wrong = image.width == kW && image.height == kH && image.bitsPerPixel == 24 ? 0 : -1;
    // The loaded image is addressed bottom row first and the frame top row first, so row 0 of the
    // frame is held against row kH - 1 of the image. Image rows step by rowBytes, which may
    // include padding; frame rows step by exactly kW * 3.
    for (int y = 0; wrong >= 0 && y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x)
            wrong +=
                image.pixels[size_t(kH - 1 - y) * image.rowBytes + size_t(x)] != frame[size_t(y) * kW * 3 + size_t(x)];
    imagelib::freeimage(&image);
    return wrong;
}

// A path that cannot be mapped gives an empty string; host is not read then, as nothing may have
// been written to it.
std::string HostPath(const char* windowsPath) {
    char host[1024];
    return win::MapToHostPath(windowsPath, host, sizeof host) ? host : "";
}

// Names come in the order of the directory, unsorted, so callers compare with an empty list or a
// single name. Names starting with a dot are left out, "." and ".." among them, and a folder that
// cannot be opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The temporary folder and the capture source are members, so they stand before SetUp runs and
// outlast TearDown; they go in reverse order, the source first.
class CaptureWindowTest : public HandleTest {
protected:
    void SetUp() override {
        HandleTest::SetUp();
        // Skipping here returns from SetUp and keeps the test body from running, so no test sees
        // parent while it is still 0.
        if (!capture::DevicesLoaded()) GTEST_SKIP() << "no libavdevice";
        parent =
            win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    }

    swtest::ScopedTmpdir tmp;
    swtest::ScopedCaptureSource source;
    win::HWND parent = 0;
};

TEST_F(CaptureWindowTest, NoCaptureInThePlayerAndClosingEmptiesTheOverlay) {
    EXPECT_EQ(HasVideoCapture(), 0);
    // Two wide and two high, so not empty beforehand. The close is called with no capture window
    // open and must clear the overlay all the same.
    win::RECT r{1, 2, 3, 4};
    SetOverlayRect(&r);
    CloseCaptureWindow();
    EXPECT_TRUE(win::IsRectEmpty(&gOverlayRect));
    EXPECT_EQ(GetCaptureWindow(), 0u);
}

// Five preview ticks show the fifth frame of the test picture in the
// rectangle, pixel for pixel; the main palette goes to the window directly
// and the user's clipboard keeps what it held.
TEST_F(CaptureWindowTest, TheWindowPreviewsTheDriverInTheRectangle) {
    const std::vector<uint8_t> fifth = swtest::TestSourceFrame(5);
    if (fifth.empty()) GTEST_SKIP() << "no ffmpeg";
    win::LOGPALETTE entries;
    entries.palNumEntries = 2;
    // Pure red marks the palette, so that it can be known by its contents when the handle is
    // another one.
    entries.palPalEntry[0] = win::PALETTEENTRY{255, 0, 0, 0};
    MainPalette = win::CreatePalette(&entries);
    ASSERT_TRUE(win::OpenClipboard(parent));
    win::EmptyClipboard();
    // Six bytes hold "words" and its terminator. After SetClipboardData the clipboard owns the
    // block, so the test does not free it.
    win::HGLOBAL text = win::GlobalAlloc(win::GMEM_MOVEABLE, 6);
    std::memcpy(win::GlobalLock(text), "words", 6);
    win::GlobalUnlock(text);
    win::SetClipboardData(win::CF_TEXT, text);
    win::CloseClipboard();

    const win::RECT rect{20, 30, 20 + kW, 30 + kH};
    ASSERT_EQ(OpenCaptureWindow(parent, &rect, 1), 1);
    const win::HWND capture = GetCaptureWindow();
    ASSERT_NE(capture, 0u);
    win::RECT placed;
    win::GetWindowRect(capture, &placed);
    EXPECT_EQ(placed.right - placed.left, kW);
    Ticks(5);
    EXPECT_EQ(Differences(capture, fifth), 0);

    win::CAPSTATUS s;
    win::SendMessage(capture, win::WM_CAP_GET_STATUS, sizeof s, win::LPARAM(&s));
    EXPECT_TRUE(s.fScale);
    EXPECT_NE(s.hPalCurrent, 0u);
    // A different handle with the same red first entry: the window works with a palette of the
    // same colours, not with MainPalette itself.
    EXPECT_NE(s.hPalCurrent, MainPalette);
    win::PALETTEENTRY first;
    ASSERT_EQ(win::GetPaletteEntries(s.hPalCurrent, 0, 1, &first), 1u);
    EXPECT_EQ(first.peRed, 255);
    ASSERT_TRUE(win::OpenClipboard(parent));
    const char* kept = static_cast<const char*>(win::GlobalLock(win::GetClipboardData(win::CF_TEXT)));
    EXPECT_STREQ(kept, "words");
    win::CloseClipboard();

    // Over the window the tool's cursor, the arrow again on leaving.
    win::MSG move{capture, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 5), 0, {}};
    // The message is passed straight to the tracker and never queued. The result is read from the
    // window class, because that is where the cursor is set.
    TrackOverlayCursor(&move, 0);
    EXPECT_EQ(win::HCURSOR(win::GetClassLongPtr(capture, win::GCLP_HCURSOR)), GetToolCursor());
    // A move addressed to the parent, near the bottom right corner of its 400 by 300 area, stands
    // for the mouse having left the capture window.
    win::MSG away{parent, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(390, 290), 0, {}};
    TrackOverlayCursor(&away, 0);
    EXPECT_EQ(win::HCURSOR(win::GetClassLongPtr(capture, win::GCLP_HCURSOR)), win::LoadCursor(0, win::IDC_ARROW));

    CloseCaptureWindow();
    EXPECT_FALSE(win::IsWindow(capture));
    // A destroyed window does not prove that its driver was closed, so the open devices are
    // counted separately.
    EXPECT_EQ(capture::testing::OpenDeviceCount(), 0);
}

TEST_F(CaptureWindowTest, NoWindowWithoutADriver) {
    // Made after the fixture's source, this one holds until the test ends. With "image2" no driver
    // can be opened, so the valid parent and rectangle below are not what makes the call fail.
    swtest::ScopedCaptureSource none(kW, kH, "image2");
    const win::RECT rect{0, 0, kW, kH};
    EXPECT_EQ(OpenCaptureWindow(parent, &rect, 0), 0);
    EXPECT_EQ(GetCaptureWindow(), 0u);
    // The dialog ends at once, and leaves no file behind.
    EXPECT_EQ(RunVideoCaptureDialog(0), 0);
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
}

// The dialog's palette takes 6 frames, so the preview's fifth tick shows
// frame 11; Freeze saves it, and OK while frozen keeps that file. Freeze,
// Play, then OK saves the frame on show at OK.
TEST_F(CaptureWindowTest, FreezeThenOkWritesTheFrameOnShow) {
    // 6 palette frames and 5 ticks make 11; Play and 2 more ticks make 13. The 3 ticks spent
    // frozen must not count, or the second run would save frame 16.
    const std::vector<uint8_t> eleventh = swtest::TestSourceFrame(11), thirteenth = swtest::TestSourceFrame(13);
    if (eleventh.empty() || thirteenth.empty()) GTEST_SKIP() << "no ffmpeg";
    struct Run {
        bool playAgain;
        const std::vector<uint8_t>* want;
    };
    // Both runs share one temporary folder, and it is listed only after the loop. Finding a single
    // file there shows that the second run left nothing of the first one's behind.
    for (Run run : {Run{false, &eleventh}, Run{true, &thirteenth}}) {
        std::vector<std::string> labels;
        // Starts at -1 so that a script that never ran fails the check for 0.
        int shownWrong = -1;
        // The script has to be queued before the dialog is run, since RunVideoCaptureDialog
        // returns only when the dialog has ended. For the same reason the locals captured by
        // reference are still alive when it runs.
        win::headless::PushDialogScript("VIDEOCAPTURE", [&](win::HWND dlg) {
            char label[32];
            // Notes the Freeze button's caption after the click, so the list tells what each click
            // turned it into: "Play" when frozen, "Freeze" when running again.
            auto press = [&](int id) {
                win::SendDlgItemMessage(dlg, id, win::BM_CLICK, 0, 0);
                win::GetDlgItemText(dlg, cd::kFreeze, label, sizeof label);
                labels.push_back(label);
            };
            Ticks(5);
            shownWrong = Differences(GetCaptureWindow(), eleventh);
            press(cd::kFreeze);
            Ticks(3);  // frozen: nothing new
            if (run.playAgain) {
                press(cd::kFreeze);
                Ticks(2);
            }
            win::SendDlgItemMessage(dlg, win::IDOK, win::BM_CLICK, 0, 0);
        });
        EXPECT_EQ(RunVideoCaptureDialog(0), 1);
        EXPECT_EQ(shownWrong, 0);
        EXPECT_EQ(labels,
                  run.playAgain ? (std::vector<std::string>{"Play", "Freeze"}) : std::vector<std::string>{"Play"});
        const std::string file = HostPath(gCaptureFilePath);
        EXPECT_EQ(FileDifferences(file, *run.want), 0) << run.playAgain;
        EXPECT_EQ(GetCaptureWindow(), 0u);
    }
    // The name: "vdc" and four hex digits in the temporary folder, a BMP and
    // nothing else made beside it.
    const std::string name = std::string(gCaptureFilePath).substr(std::string(gCaptureFilePath).rfind('\\') + 1);
    EXPECT_EQ(name.substr(0, 3), "vdc");
    EXPECT_EQ(name.substr(name.size() - 4), ".BMP");
    EXPECT_EQ(FilesIn(tmp.path()), std::vector<std::string>{name});
    // The picture loader's load forgets the file; the name stays.
    ForgetCaptureFile();
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
    EXPECT_EQ(std::string(gCaptureFilePath).substr(std::string(gCaptureFilePath).rfind('\\') + 1), name);
}

TEST_F(CaptureWindowTest, CancelWithoutAFrameLeavesNothing) {
    win::headless::PushDialogScript(
        "VIDEOCAPTURE", [](win::HWND dlg) { win::SendDlgItemMessage(dlg, win::IDCANCEL, win::BM_CLICK, 0, 0); });
    EXPECT_EQ(RunVideoCaptureDialog(0), 0);
    // A name was chosen although nothing was saved; only the file must be gone.
    EXPECT_NE(gCaptureFilePath[0], 0);
    EXPECT_TRUE(FilesIn(tmp.path()).empty());
}

TEST_F(CaptureWindowTest, AFileThatCannotBeMadeIsTold) {
    win::headless::PushDialogScript("VIDEOCAPTURE", [](win::HWND dlg) {
        const std::string file = HostPath(gCaptureFilePath);
        // mkdir fails on a name that exists, so a file already there is removed first. A directory
        // in its place makes opening for writing fail whatever rights the test runs with, which
        // read-only permissions would not do for root.
        win::DeleteFile(gCaptureFilePath);
        mkdir(file.c_str(), 0700);  // where the file should be
        win::SendDlgItemMessage(dlg, cd::kFreeze, win::BM_CLICK, 0, 0);
        char label[32];
        win::GetDlgItemText(dlg, cd::kFreeze, label, sizeof label);
        // The caption has not turned to "Play": a save that failed does not leave the preview
        // frozen.
        EXPECT_STREQ(label, "Freeze");
        win::SendDlgItemMessage(dlg, win::IDCANCEL, win::BM_CLICK, 0, 0);
        rmdir(file.c_str());
    });
    EXPECT_EQ(RunVideoCaptureDialog(0), 0);
    const auto& boxes = win::headless::MessageBoxLog();
    // Exactly one box, so the Cancel that follows the failed Freeze reports nothing more. ASSERT
    // stops the test before boxes[0] is read from an empty log.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Unable to create capture file:\n") + gCaptureFilePath);
    EXPECT_EQ(boxes[0].caption, "Capture File Creation Error");
    // The type can carry button flags as well, so the other bits are masked off.
    EXPECT_EQ(boxes[0].type & win::MB_ICONSTOP, win::MB_ICONSTOP);
}

// The options list the drivers and enable the driver's dialogs it has; the
// format dialog reaches the driver, and the capture depth follows it.
TEST_F(CaptureWindowTest, OptionsListTheDriversAndTheirDialogs) {
    std::vector<std::string> listed;
    bool enabled[3] = {};
    int depthAfter = 0;
    win::headless::PushDialogScript("VIDEOCAPTURE", [&](win::HWND dlg) {
        // Each inner dialog's script is pushed by the script of the dialog that opens it, just
        // before the click. The click returns when the inner dialog has ended, so code after it
        // sees the finished choice.
        win::headless::PushDialogScript("VideoCaptureOptions", [&](win::HWND options) {
            const win::HWND list = win::GetDlgItem(options, cd::kDriverList);
            const int n = int(win::SendMessage(list, win::LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char text[128];
                win::SendMessage(list, win::LB_GETTEXT, win::WPARAM(i), win::LPARAM(text));
                listed.push_back(text);
            }
            EXPECT_EQ(win::SendMessage(list, win::LB_GETCURSEL, 0, 0), 0);
            // This order gives enabled[] its meaning: 0 is the format, 1 the source, 2 the
            // display. The test driver has a format dialog only, so true, false, false is
            // expected.
            const int ids[3] = {cd::kVideoFormat, cd::kVideoSource, cd::kVideoDisplay};
            for (int i = 0; i < 3; ++i) enabled[i] = win::IsWindowEnabled(win::GetDlgItem(options, ids[i]));
            win::headless::PushDialogScript("CAPTUREFORMAT", [](win::HWND format) {
                win::SendDlgItemMessage(format, 100, win::BM_CLICK, 0, 0);
                win::SendDlgItemMessage(format, win::IDOK, win::BM_CLICK, 0, 0);
            });
            win::SendDlgItemMessage(options, cd::kVideoFormat, win::BM_CLICK, 0, 0);
            win::SendDlgItemMessage(options, win::IDOK, win::BM_CLICK, 0, 0);
        });
        win::SendDlgItemMessage(dlg, cd::kOptions, win::BM_CLICK, 0, 0);
        win::BITMAPINFOHEADER h;
        // Asked of the capture window after the options have closed, so it shows what the format
        // dialog left in force.
        win::SendMessage(GetCaptureWindow(), win::WM_CAP_GET_VIDEOFORMAT, sizeof h, win::LPARAM(&h));
        depthAfter = h.biBitCount;
        EXPECT_EQ(CaptureVideoFormat(1), 1);
        // Nothing is checked for this click by itself; it has only to leave the dialog able to
        // take the Cancel that follows.
        win::SendDlgItemMessage(dlg, cd::kNewPalette, win::BM_CLICK, 0, 0);
        win::SendDlgItemMessage(dlg, win::IDCANCEL, win::BM_CLICK, 0, 0);
    });
    RunVideoCaptureDialog(0);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], "lavfi: " + source.Input());
    EXPECT_TRUE(enabled[0]);
    EXPECT_FALSE(enabled[1]);
    EXPECT_FALSE(enabled[2]);
    EXPECT_EQ(depthAfter, 8);
}

// A smaller picture than the frame is shown at its size, centred, unscaled.
TEST_F(CaptureWindowTest, RelayoutCentresASmallerPicture) {
    // Takes over from the fixture's source before the dialog opens, so the driver delivers 160 by
    // 120 from the start.
    swtest::ScopedCaptureSource small(160, 120);
    win::RECT placed{}, frame{};
    // Starts as TRUE, the opposite of what is expected, so a script that never ran cannot pass.
    win::BOOL scaled = win::TRUE;
    win::headless::PushDialogScript("VIDEOCAPTURE", [&](win::HWND dlg) {
        // Called from within the script because the capture window and the frame control exist
        // only while the dialog is open.
        RelayoutCapture();
        const win::HWND capture = GetCaptureWindow();
        win::GetWindowRect(capture, &placed);
        // Both rectangles are in screen coordinates, so their difference is the picture's offset
        // inside the frame.
        win::GetWindowRect(win::GetDlgItem(dlg, cd::kPreviewFrame), &frame);
        win::CAPSTATUS s;
        win::SendMessage(capture, win::WM_CAP_GET_STATUS, sizeof s, win::LPARAM(&s));
        scaled = s.fScale;
        win::SendDlgItemMessage(dlg, win::IDCANCEL, win::BM_CLICK, 0, 0);
    });
    RunVideoCaptureDialog(0);
    EXPECT_EQ(placed.right - placed.left, 160);
    EXPECT_EQ(placed.bottom - placed.top, 120);
    // Half the spare width lies to the left: in a frame 240 wide the picture would start (240 -
    // 160) / 2 = 40 from the edge.
    EXPECT_EQ(placed.left - frame.left, (frame.right - frame.left - 160) / 2);
    EXPECT_EQ(placed.top - frame.top, (frame.bottom - frame.top - 120) / 2);
    EXPECT_FALSE(scaled);
}

TEST(WaveFormat, HelpersByTable) {
    win::WAVEFORMATEX stereo16;
    stereo16.wFormatTag = 1;
    stereo16.nSamplesPerSec = 44100;
    // 44100 blocks of 4 bytes each second make 176400 bytes, so the rates and the block size
    // agree.
    stereo16.nAvgBytesPerSec = 176400;
    stereo16.nBlockAlign = 4;
    // With both rates at 0 every conversion would divide by zero or yield nothing; the helpers
    // must answer 0.
    win::WAVEFORMATEX broken = stereo16;
    broken.nSamplesPerSec = 0;
    broken.nAvgBytesPerSec = 0;
    broken.nBlockAlign = 0;
    // Only the block size is missing. Conversions that rest on the rates still work, while
    // SamplesToBytes has no block to round to and gives 0.
    win::WAVEFORMATEX noBlock = stereo16;
    noBlock.nBlockAlign = 0;
    // Each row holds a format and the four results expected of it; the last row passes no format
    // at all. 176400 * 44100 is about 7.8 thousand million, so the product inside BytesToSamples
    // and SamplesToBytes does not fit in 32 bits.
    const struct {
        const win::WAVEFORMATEX* f;
        int bytesToSamples, samplesToBytes, samplesToMs, msToSamples;
    } cases[] = {
        {&stereo16, 44100, 176400, 1000, 44100},  // of 176400, 44100, 44100, 1000
        {&broken, 0, 0, 0, 0},
        {&noBlock, 44100, 0, 1000, 44100},
        {nullptr, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesToSamples(c.f, 176400), c.bytesToSamples);
        EXPECT_EQ(SamplesToBytes(c.f, 44100), c.samplesToBytes);
        EXPECT_EQ(SamplesToMs(c.f, 44100), c.samplesToMs);
        EXPECT_EQ(MsToSamples(c.f, 1000), c.msToSamples);
    }
    // Bytes are whole blocks; times round to the nearest.
    EXPECT_EQ(SamplesToBytes(&stereo16, 3), 12);
    win::WAVEFORMATEX odd = stereo16;
    // One byte a second too many: 44099 samples come to just under 176397 bytes, and cutting that
    // to whole blocks of 4 gives 176396.
    odd.nAvgBytesPerSec = 176401;
    EXPECT_EQ(SamplesToBytes(&odd, 44099), 176396);
    // 22 samples last 0.499 ms and 23 last 0.522 ms, the two sides of the rounding point.
    EXPECT_EQ(SamplesToMs(&stereo16, 22), 0);
    EXPECT_EQ(SamplesToMs(&stereo16, 23), 1);

    // Tags 3 and 0x11 lie between known ones and still get the fallback text, so a name belongs to
    // an exact tag and not to a range.
    const struct {
        win::WORD tag;
        const char* name;
    } names[] = {{0, "Reserved for Unknown"},
                 {1, "PCM"},
                 {2, "Microsoft ADPCM"},
                 {3, "<<Unknown Format>>"},
                 {5, "IBM CVSD"},
                 {6, "CCITT A-Law"},
                 {7, "CCITT mu-Law"},
                 {0x10, "OKI ADPCM"},
                 {0x15, "Digisound DIGISTD"},
                 {0x16, "Digisound DIGIFIX"},
                 {0x11, "<<Unknown Format>>"}};
    for (const auto& n : names) {
        win::WAVEFORMATEX f;
        f.wFormatTag = n.tag;
        // The longest name has 20 characters, so none is cut short here.
        char name[32];
        WaveFormatName(&f, name, sizeof name);
        EXPECT_STREQ(name, n.name);
    }
    // Exactly "PCM" and its terminator: a buffer with no byte to spare must still get the whole
    // name.
    char tiny[4];
    WaveFormatName(&stereo16, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "PCM");
}

}  // namespace
