#include "media/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "display/dib.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "media/camera_cmip.h"
#include "platform/byte_order.h"
#include "platform/camera/kdc_driver.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/controls/scroll_bar.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/library.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/handle_fixture.h"
#include "support/temp_folder.h"

namespace {

// The player's window needs no behaviour of its own here; it is just the window handed to
// GetCameraPicture.
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// The texts of the alerts shown, in order.
std::vector<std::string> gAlerts;

// Queues the answer to one alert, so it must be called before the code that raises it. The script
// copies the text of item 51, cut to 299 characters, and then sends command 52 to close the alert.
void ExpectAlert() {
    win::headless::PushDialogScript("DOGIEHELP", [](win::HWND d) {
        char text[300] = {};
        win::GetDlgItemText(d, 51, text, sizeof text);
        gAlerts.push_back(text);
        win::SendMessage(d, win::WM_COMMAND, 52, 0);
    });
}

// A picture of its own: each pixel from its place and a seed.
imagelib::ImageDes Pattern(int width, int height, int seed) {
    imagelib::ImageDes image;
    // The pixels belong to the caller, who must give them back with freeimage.
    imagelib::allocimage(&image, width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.pixels + size_t(y) * image.rowBytes + size_t(x) * 3;
            // The values wrap at 256, so column 40 with seed 0 gives 280 - 256 = 24. The seed
            // shifts each colour by a different amount, which makes a mixed-up picture show as
            // wrong pixels.
            p[0] = uint8_t(x * 7 + seed * 40);
            p[1] = uint8_t(y * 5 + seed * 90);
            p[2] = uint8_t((x + y) * 3 + seed * 20);
        }
    return image;
}

// Clicks a cell counted from 0 at the top left of the visible grid, so after scrolling it is not
// the picture number less one. The position comes from item 51, turned into the dialog's own
// coordinates because the message goes to the dialog.
void ClickCell(win::HWND dialog, int cell) {
    win::RECT r{};
    win::GetWindowRect(win::GetDlgItem(dialog, 51), &r);
    win::POINT p{r.left, r.top};
    win::ScreenToClient(dialog, &p);
    // A cell is the thumbnail and 8 pixels more. At least one column is assumed, or the remainder
    // and division below would fail for an area narrower than a cell.
    const int columns = std::max(1, int(r.right - r.left) / (ThumbWidth + 8));
    // With 80 x 60 thumbnails in 4 columns, cell 5 is column 1 of row 1, so the click lands 88 + 6
    // pixels right and 68 + 6 down: just inside the picture, which starts 4 pixels into its cell.
    const int x = p.x + (cell % columns) * (ThumbWidth + 8) + 6, y = p.y + (cell / columns) * (ThumbHeight + 8) + 6;
    win::SendMessage(dialog, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(win::WORD(x), win::WORD(y)));
}

// SendMessage returns when the dialog has handled the command, so a script can look at the outcome
// on its next line.
void Press(win::HWND dialog, int id) { win::SendMessage(dialog, win::WM_COMMAND, win::WPARAM(id), 0); }

// Pixels of a 24-bit DIB against those of a decoded image, both bottom-up.
bool SamePixels(DIBHandle dib, const imagelib::ImageDes& image) {
    // A zero or unlockable handle counts as different, and the sizes must match before any pixel
    // is read.
    HandleLock l(dib);
    if (!l || DIBBitCount(l.get()) != 24 || DIBWidth(l.get()) != image.width || DIBHeight(l.get()) != image.height)
        return false;
    const uint8_t* bits = DIBBits(l.get());
    // The two sides may pad their rows differently, so each has its own row step and just the
    // pixel bytes are compared. A picture 33 wide has 99 bytes of pixels in a DIB row of 100.
    const size_t row = size_t(DIBRowBytes(24, image.width));
    for (int y = 0; y < image.height; ++y)
        if (std::memcmp(bits + y * row, image.pixels + size_t(y) * image.rowBytes, size_t(image.width) * 3) != 0)
            return false;
    return true;
}

// Points the camera driver at a temporary folder in place of a memory card. Picture n, counted
// from 1, is files[n - 1].
class CameraTest : public HandleTest {
public:
    swtest::TempFolder windows;
    swtest::TempFolder card;  // the camera's memory card
    std::vector<std::string> files;

protected:
    void SetUp() override {
        HandleTest::SetUp();
        gAlerts.clear();
        // Must come before UseFolder, whose settings file has a bare name and so is looked up in
        // the Windows folder.
        win::SetWindowsFolder(windows.path().c_str());
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "CameraTestWindow";
        win::RegisterClass(&wc);
        gPlayerWindow = win::CreateWindowEx(0, "CameraTestWindow", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        // Drops dialog scripts left over from an earlier test, which would otherwise answer this
        // one's dialogs.
        win::headless::ClearScript();
        // This just names the folder; it doesn't exist until a test puts something in it.
        UseFolder(card.path() + "DCIM");
    }
    void TearDown() override {
        // The global outlives the fixture, so it must not go on naming this test's window.
        gPlayerWindow = 0;
        HandleTest::TearDown();
    }

    // Static, so that the case tables can call it from lambdas without a fixture. The port setting
    // takes a folder after "disk:", and the model setting goes with it.
    static void UseFolder(const std::string& folder) {
        win::WritePrivateProfileString("camera", "port1", ("disk:" + folder).c_str(), "SWKDC32.INI");
        win::WritePrivateProfileString("camera", "model1", "Directory Browse", "SWKDC32.INI");
    }
    // Pictures 1, 2, ... as JPEG files of the card, sizes as given.
    void AddPictures(const std::vector<std::pair<int, int>>& sizes) {
        card.MakeFolder("DCIM");
        for (size_t i = 0; i < sizes.size(); ++i) {
            imagelib::ImageDes image = Pattern(sizes[i].first, sizes[i].second, int(i));
            char name[32];
            // The number goes on from the files already there, so a second call adds pictures and
            // overwrites none. The leading zeros keep the order by name the same as the order by
            // number.
            std::snprintf(name, sizeof name, "DCIM/P%03zu.JPG", files.size() + 1);
            files.push_back(card / name);
            // A failed assertion leaves this helper but not the test that called it.
            ASSERT_EQ(imagelib::savejpg(files.back().c_str(), &image, 90), imagelib::IMG_OK);
            imagelib::freeimage(&image);
        }
    }
    // The file of picture n as the JPEG reader decodes it.
    imagelib::ImageDes Decoded(int n) {
        // JPEG loses detail, so expected pixels come from decoding the saved file and not from
        // Pattern. The caller frees the image.
        imagelib::ImageDes image;
        EXPECT_EQ(imagelib::loadjpg(files[size_t(n - 1)].c_str(), &image), imagelib::IMG_OK);
        return image;
    }
    // The action runs later, inside GetCameraPicture, so locals it captures by reference must
    // still be alive then.
    static void Pick(std::function<void(win::HWND)> action) {
        win::headless::PushDialogScript("CAMERADLG", std::move(action));
    }
};

TEST_F(CameraTest, TheDCBackEndIsUsedWithoutTheCmIpModules) {
    // No modules are registered here, so the first back end can't be had and OpenCamera falls back
    // to the second while still reporting 1.
    EXPECT_EQ(OpenCamera(), 1);
    EXPECT_EQ(CameraBackEnd, 1);
}

TEST_F(CameraTest, CellTwoAndOKGivePictureTwoDecodedExactly) {
    AddPictures({{64, 48}, {33, 21}, {50, 70}});
    ASSERT_EQ(OpenCamera(), 1);
    std::vector<uint32_t> thumbSizes;
    Pick([&](win::HWND d) {
        // The table is indexed by picture number, so slot 0 is passed over. The sizes have to be
        // taken here because the table is empty once GetCameraPicture returns.
        for (size_t n = 1; n < ThumbTable.size(); ++n) thumbSizes.push_back(GetHandlSize(ThumbTable[n]));
        ClickCell(d, 1);
        Press(d, win::IDOK);
    });
    DIBHandle dib = 0;
    ASSERT_EQ(GetCameraPicture(gPlayerWindow, &dib), 0);
    EXPECT_EQ(PictureCount, 3);
    // A thumbnail takes 80 * 60 pixels of 3 bytes, 14400 in all, whatever the size of its picture.
    // Its rows of 240 bytes need no padding.
    EXPECT_EQ(thumbSizes, std::vector<uint32_t>(3, 80 * 3 * 60));
    imagelib::ImageDes expected = Decoded(2);
    EXPECT_TRUE(SamePixels(dib, expected));
    imagelib::freeimage(&expected);
    // The picture handle belongs to the caller after a successful call.
    DisposeHandle(dib);
    EXPECT_TRUE(gAlerts.empty());
    // The thumbnails and the driver's buffers are all given back.
    EXPECT_TRUE(ThumbTable.empty());
}

TEST_F(CameraTest, AThumbnailIsThePictureFittedOnWhite) {
    AddPictures({{160, 60}});
    ASSERT_EQ(OpenCamera(), 1);
    std::vector<uint8_t> thumb;
    Pick([&](win::HWND d) {
        HandleLock l(ThumbTable[1]);
        // Copied while locked, since the thumbnail itself is gone by the time the checks run.
        thumb.assign(l.get(), l.get() + GetHandlSize(ThumbTable[1]));
        Press(d, win::IDCANCEL);
    });
    DIBHandle dib = 0;
    // Cancel gives the same -1 as a failure and leaves the picture handle at 0; the missing alert
    // is what tells the two apart.
    EXPECT_EQ(GetCameraPicture(gPlayerWindow, &dib), -1);
    EXPECT_EQ(dib, 0u);
    ASSERT_EQ(thumb.size(), 80u * 3 * 60);
    // 160 x 60 fits as 80 x 30 in the middle: white above and below.
    auto pixel = [&](int x, int y) { return thumb.data() + (size_t(y) * 80 + size_t(x)) * 3; };
    // The 30 picture rows fill rows 15 to 44, so rows 5 and 55 lie in the white bands and row 30
    // lies in the picture.
    EXPECT_EQ(pixel(10, 5)[0], 0xFF);
    EXPECT_EQ(pixel(10, 55)[1], 0xFF);
    EXPECT_NE(std::memcmp(pixel(40, 30), "\xFF\xFF\xFF", 3), 0);
    EXPECT_TRUE(gAlerts.empty());  // Cancel is no failure to report
}

TEST_F(CameraTest, TheGridShowsEachThumbnailInItsCellAndFramesTheSelection) {
    // Pictures of the thumbnail's size are their own thumbnails.
    AddPictures({{80, 60}, {80, 60}});
    imagelib::ImageDes first = Decoded(1);
    int wrong = 0;
    win::COLORREF before[2] = {}, after[2] = {};
    Pick([&](win::HWND d) {
        // Forces the painting now; the pixels below are read straight from the window's surface.
        win::UpdateWindow(d);
        win::RECT r{};
        win::GetWindowRect(win::GetDlgItem(d, 51), &r);
        win::POINT area{r.left, r.top};
        win::ScreenToClient(d, &area);
        win::HDC dc = win::GetDC(d);
        // Drawn 4 pixels inside the cell, top row first on the screen.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // The decoded rows run from the bottom up, so screen row 0 is stored row 59. The
                // bytes are blue, green, red, hence the reversed order in RGB.
                const uint8_t* p = first.pixels + size_t(59 - y) * first.rowBytes + size_t(x) * 3;
                // Counting the differences gives one failure at the end instead of up to 4800.
                wrong += win::testing::SurfaceColor(dc, area.x + 4 + x, area.y + 4 + y) != win::RGB(p[2], p[1], p[0]);
            }
        // Two pixels in is between the cell's edge and the picture, where the selection frame is
        // drawn. The dialog opens with picture 1 selected, so cell 0 is black and cell 1 is white
        // until the click.
        for (int cell = 0; cell < 2; ++cell)
            before[cell] = win::testing::SurfaceColor(dc, area.x + cell * 88 + 2, area.y + 2);
        ClickCell(d, 1);
        // Read right after the click with no repaint forced, so the click itself must move the
        // frame from one cell to the other.
        for (int cell = 0; cell < 2; ++cell)
            after[cell] = win::testing::SurfaceColor(dc, area.x + cell * 88 + 2, area.y + 2);
        win::ReleaseDC(d, dc);
        Press(d, win::IDCANCEL);
    });
    ASSERT_EQ(OpenCamera(), 1);
    DIBHandle dib = 0;
    GetCameraPicture(gPlayerWindow, &dib);
    imagelib::freeimage(&first);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(before[0], win::RGB(0, 0, 0));
    EXPECT_EQ(before[1], win::RGB(255, 255, 255));
    EXPECT_EQ(after[0], win::RGB(255, 255, 255));
    EXPECT_EQ(after[1], win::RGB(0, 0, 0));
}

TEST_F(CameraTest, TheCameraTellsWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void(CameraTest*)> arrange;
        const char* alert;
    };
    // The first case relies on the folder set in SetUp and the second one points the driver
    // elsewhere, so a case added after them has to set the folder again.
    const Case cases[] = {
        {"no pictures on the card", [](CameraTest* t) { t->card.Write("DCIM/notes.txt", "text"); },
         "Sorry, There don't seem to be any pictures in the camera."},
        {"no camera", [](CameraTest*) { UseFolder("/no/such/card"); },
         "Sorry, I can't connect to the camera.\nMake sure it's connected properly and turned on."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAlerts.clear();
        c.arrange(this);
        // Opening succeeds even with no camera there, since it just picks the back end. The
        // trouble shows up in GetCameraPicture.
        ASSERT_EQ(OpenCamera(), 1);
        ExpectAlert();
        DIBHandle dib = 0;
        EXPECT_EQ(GetCameraPicture(gPlayerWindow, &dib), -1);
        EXPECT_EQ(dib, 0u);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        // No thumbnail dialog is shown.
        for (const std::string& shown : win::headless::DialogLog()) EXPECT_NE(shown, "CAMERADLG");
        // Removes scripts that were queued but not used, so they can't answer a dialog of the next
        // case.
        win::headless::ClearScript();
    }
}

TEST_F(CameraTest, ShortBuffersAreRefusedAndNeverReadPast) {
    AddPictures({{40, 30}, {41, 31}});
    ASSERT_EQ(OpenCamera(), 1);
    // Makes the driver's buffers come up one byte short, for the thumbnails and for the full
    // picture.
    camera::testing::SetBufferShortfall(1);
    std::vector<Handle> thumbs;
    Pick([&](win::HWND d) {
        // A thumbnail that fails keeps its slot with a zero handle, so the dialog still opens with
        // cells for both pictures. The alert comes after OK, when the full picture fails too.
        thumbs.assign(ThumbTable.begin() + 1, ThumbTable.end());
        Press(d, win::IDOK);
    });
    ExpectAlert();
    DIBHandle dib = 0;
    EXPECT_EQ(GetCameraPicture(gPlayerWindow, &dib), -1);
    EXPECT_EQ(dib, 0u);
    EXPECT_EQ(thumbs, std::vector<Handle>(2, 0));  // empty cells
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Sorry, problems loading camera picture.");
    // Once more: nothing is left behind (the first alert made its list).
    const size_t handles = HandleCount();
    // Scripts are used once, so the dialog and the alert are queued again for the second round.
    Pick([](win::HWND d) { Press(d, win::IDOK); });
    ExpectAlert();
    EXPECT_EQ(GetCameraPicture(gPlayerWindow, &dib), -1);
    EXPECT_EQ(HandleCount(), handles);
}

TEST_F(CameraTest, ScrollingMovesByRowsAndStopsAtPictureOne) {
    // 14 pictures in 4 columns of 3 rows.
    AddPictures(std::vector<std::pair<int, int>>(14, {8, 6}));
    ASSERT_EQ(OpenCamera(), 1);
    struct Case {
        std::vector<int> codes;
        int cell;
        int picture;
    };
    // The codes move the top picture by 4 for a line and by 12 for a page. One page down puts
    // picture 13 on top, so cell 1 is 14; another would put 25 on top and is ignored. Four lines
    // up from 13 go to 9, 5 and 1 and stay there. A thumb position is a row in the high word: row
    // 2 starts at picture 9, so cell 2 is 11.
    const Case cases[] = {
        {{win::SB_LINEUP}, 0, 1},  // above the top picture 1 stays first
        {{win::SB_PAGEUP, win::SB_LINEUP}, 0, 1},
        {{win::SB_LINEDOWN}, 0, 5},
        {{win::SB_PAGEDOWN}, 1, 14},
        {{win::SB_PAGEDOWN, win::SB_PAGEDOWN}, 0, 13},  // past the end is ignored
        {{win::SB_PAGEDOWN, win::SB_LINEUP, win::SB_LINEUP, win::SB_LINEUP, win::SB_LINEUP}, 0, 1},
        {{win::SB_THUMBPOSITION | (2 << 16)}, 2, 11},
    };
    // One OpenCamera serves all the cases. Each GetCameraPicture shows a new dialog that starts
    // again at picture 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        int range = -1;
        Pick([&](win::HWND d) {
            int low = 0;
            win::GetScrollRange(win::GetDlgItem(d, 50), win::SB_CTL, &low, &range);
            for (int code : c.codes) win::SendMessage(d, win::WM_VSCROLL, win::WPARAM(code), 0);
            ClickCell(d, c.cell);
            Press(d, win::IDOK);
        });
        DIBHandle dib = 0;
        ASSERT_EQ(GetCameraPicture(gPlayerWindow, &dib), 0);
        // The range is pictures divided by columns, rounded down: 14 / 4 = 3, the row holding
        // pictures 13 and 14.
        EXPECT_EQ(range, 14 / 4);
        imagelib::ImageDes expected = Decoded(c.picture);
        EXPECT_TRUE(SamePixels(dib, expected));
        imagelib::freeimage(&expected);
        DisposeHandle(dib);
    }
}

TEST_F(CameraTest, CameraRowsToDIBPadsEachRow) {
    // Widths 1 to 4 cover each amount of padding: rows of 3, 6, 9 and 12 bytes are stored as 4, 8,
    // 12 and 12.
    for (int width = 1; width <= 4; ++width) {
        SCOPED_TRACE(width);
        const int height = 3;
        Handle rgb = NewHandle(uint32_t(width * 3 * height));
        {
            HandleLock l(rgb);
            // Counting from 1 up to at most 36 keeps zero out of the pixels, so a padding byte
            // can't be mistaken for a picture byte.
            for (int i = 0; i < width * 3 * height; ++i) l.get()[i] = uint8_t(i + 1);
        }
        DIBHandle dib = CameraRowsToDIB(rgb, width, height);
        ASSERT_NE(dib, 0u);
        {
            HandleLock l(dib);
            EXPECT_EQ(DIBBitCount(l.get()), 24);
            EXPECT_EQ(DIBWidth(l.get()), width);
            EXPECT_EQ(DIBHeight(l.get()), height);
            const int stored = (width * 3 + 3) / 4 * 4;
            EXPECT_EQ(DIBRowBytes(24, width), stored);
            const uint8_t* bits = DIBBits(l.get());
            for (int y = 0; y < height; ++y) {
                // Row y of the source must be row y of the DIB: the rows are spread out for
                // padding but not turned upside down.
                for (int i = 0; i < width * 3; ++i) EXPECT_EQ(bits[y * stored + i], uint8_t(y * width * 3 + i + 1));
                for (int i = width * 3; i < stored; ++i) EXPECT_EQ(bits[y * stored + i], 0);
            }
        }
        DisposeHandle(dib);
        // One byte short is refused whole.
        SetHandleSize(rgb, uint32_t(width * 3 * height - 1));
        EXPECT_EQ(CameraRowsToDIB(rgb, width, height), 0u);
        // The source handle stays with the caller, whether the conversion succeeds or is refused.
        DisposeHandle(rgb);
    }
    EXPECT_EQ(CameraRowsToDIB(0, 1, 1), 0u);
}

// ---- The Cm/Ip back end, on stand-in modules ----

struct StandInCamera {
    // Indexed by port number, 1 to 4; element 0 is not used.
    uint16_t portFlags[5] = {};
    int pictures = 2;
    int thumbWidth = 10, thumbHeight = 4;
    std::vector<int> portsAsked;
    // Blocks handed out by IpConvertImageToRGB and not yet released.
    std::vector<win::HGLOBAL> lent;
};
StandInCamera gStandIn;

uint16_t GetCameraInstance(uint32_t) { return 7; }
int32_t CmOpenDriver(uint16_t) { return 0; }
int32_t CmCloseDriver(uint16_t) { return 0; }
int32_t CmGetPortInfo(uint16_t, int32_t port, uint8_t* info) {
    gStandIn.portsAsked.push_back(port);
    // Ports outside 1 to 4 report no flags, so a wrong port number looks like an empty port and
    // never reads beyond the array.
    PutLE16(info + kCmPortFlags, port >= 1 && port <= 4 ? gStandIn.portFlags[port] : 0);
    return 0;
}
// 0 means success here, so a port without the camera flag refuses the connection.
int32_t CmConnect(uint16_t, uint8_t* info) { return GetLE16(info + kCmPortFlags) & kCmPortHasCamera ? 0 : 1; }
int32_t CmDisposePortInfo(uint16_t, uint8_t*) { return 0; }
int32_t CmDisconnect(uint16_t) { return 0; }
int32_t CmCheckIfReady(uint16_t) { return 0; }
int32_t CmGetCameraInfo(uint16_t, uint8_t* info) {
    PutLE16(info + kCmInfoPictures, uint16_t(gStandIn.pictures));
    PutLE16(info + kCmInfoThumbWidth, uint16_t(gStandIn.thumbWidth));
    PutLE16(info + kCmInfoThumbHeight, uint16_t(gStandIn.thumbHeight));
    return 0;
}
// The picture number itself serves as the image handle. The converters below fill their output
// with it, so the pixels tell which picture was fetched.
int32_t CmGetThumbnailImage(uint16_t, int32_t picture, uint8_t*, uint32_t, int32_t, uint32_t* image) {
    *image = uint32_t(picture);
    return 0;
}
int32_t CmGetFullSizeImage(uint16_t, int32_t picture, uint8_t*, uint32_t, int32_t, uint32_t* image) {
    *image = uint32_t(picture);
    return 0;
}
int32_t CmGetPictureInfo(uint16_t, int32_t picture, uint8_t* info) {
    PutLE32(info + kCmPictureBytes, 100);
    // Each picture has its own width, n + 1, so a test can tell from the DIB's width alone which
    // one it got.
    PutLE16(info + kCmPictureWidth, uint16_t(picture + 1));
    PutLE16(info + kCmPictureHeight, 2);
    return 0;
}
uint32_t SizeOfHandle16(uint32_t h) { return uint32_t(win::GlobalSize(win::HGLOBAL(h))); }
int32_t IpNothing(uint32_t) { return 0; }
// The descriptor starts with the width and height as 16-bit values; the output is filled without
// row padding.
int32_t IpConvertThumbnailToRGB(uint32_t image, const uint8_t*, uint8_t* rgb, const uint8_t* descriptor) {
    std::memset(rgb, int(image), size_t(GetLE16(descriptor)) * 3 * GetLE16(descriptor + 2));
    return 0;
}
// Picture n is n + 1 pixels wide and 2 high, every byte n.
int32_t IpConvertImageToRGB(uint32_t image, const uint8_t*, uint16_t, uint32_t bytes, uint32_t* rgb16) {
    // The block is as large as the caller asks for. It is movable, so it has to be locked to be
    // written.
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes);
    std::memset(win::GlobalLock(block), int(image), bytes);
    win::GlobalUnlock(block);
    gStandIn.lent.push_back(block);
    *rgb16 = block;
    return 0;
}
// The call takes no argument, so it frees every block lent since the last release; the list is
// emptied to keep a block from being freed twice.
int32_t ReleaseRGBImageBuffer() {
    for (win::HGLOBAL b : gStandIn.lent) win::GlobalFree(b);
    gStandIn.lent.clear();
    return 0;
}

template <typename F>
void* Address(F f) {
    return reinterpret_cast<void*>(f);
}
const win::BuiltInExport kControlExports[] = {
    {0, "CmConnect", Address(static_cast<CmConnectProc>(CmConnect))},
    {0, "CmGetThumbnailImage", Address(static_cast<CmGetThumbnailImageProc>(CmGetThumbnailImage))},
    {0, "CmGetFullSizeImage", Address(static_cast<CmGetFullSizeImageProc>(CmGetFullSizeImage))},
    {0, "CmDisconnect", Address(static_cast<CmDisconnectProc>(CmDisconnect))},
    {0, "CmOpenDriver", Address(static_cast<CmOpenDriverProc>(CmOpenDriver))},
    {0, "CmCloseDriver", Address(static_cast<CmCloseDriverProc>(CmCloseDriver))},
    {0, "CmGetPictureInfo", Address(static_cast<CmGetPictureInfoProc>(CmGetPictureInfo))},
    {0, "CmCheckIfReady", Address(static_cast<CmCheckIfReadyProc>(CmCheckIfReady))},
    {0, "CmGetCameraInfo", Address(static_cast<CmGetCameraInfoProc>(CmGetCameraInfo))},
    {0, "CmGetPortInfo", Address(static_cast<CmGetPortInfoProc>(CmGetPortInfo))},
    {0, "CmDisposePortInfo", Address(static_cast<CmDisposePortInfoProc>(CmDisposePortInfo))},
    {0, "GetCameraInstance", Address(static_cast<GetCameraInstanceProc>(GetCameraInstance))},
    {0, "SizeOfHandle16", Address(static_cast<SizeOfHandle16Proc>(SizeOfHandle16))},
};
// The three entries whose work doesn't matter share IpNothing. The order matters for the last one,
// ReleaseRGBImageBuffer, which kShortImageModule leaves out by its count.
const win::BuiltInExport kImageExports[] = {
    {0, "IpInitIPM", Address(static_cast<IpInitIPMProc>(IpNothing))},
    {0, "IpConvertThumbnailToRGB", Address(static_cast<IpConvertThumbnailToRGBProc>(IpConvertThumbnailToRGB))},
    {0, "IpCalculateColorTables", Address(static_cast<IpCalculateColorTablesProc>(IpNothing))},
    {0, "IpEndIPM", Address(static_cast<IpEndIPMProc>(IpNothing))},
    {0, "IpConvertImageToRGB", Address(static_cast<IpConvertImageToRGBProc>(IpConvertImageToRGB))},
    {0, "ReleaseRGBImageBuffer", Address(static_cast<ReleaseRGBImageBufferProc>(ReleaseRGBImageBuffer))},
};
const win::BuiltInModule kControlModule{"swqtcd32.dll", kControlExports, std::size(kControlExports),
                                        nullptr,        nullptr,         nullptr};
const win::BuiltInModule kImageModule{"swqtci32.dll", kImageExports, std::size(kImageExports),
                                      nullptr,        nullptr,       nullptr};
// The image module without its last entry.
const win::BuiltInModule kShortImageModule{"swqtci32.dll", kImageExports, std::size(kImageExports) - 1,
                                           nullptr,        nullptr,       nullptr};

// Registers just the control module; each test adds the image module it wants, whole or short.
class CmIpTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        gStandIn = StandInCamera{};
        win::testing::AddBuiltInModule(&kControlModule);
    }
};

TEST_F(CmIpTest, TheCmIpBackEndComesFirstAndNeedsEveryEntry) {
    // The control module is complete, but one missing image entry is enough to give up this back
    // end and use the other.
    win::testing::AddBuiltInModule(&kShortImageModule);
    EXPECT_EQ(OpenCamera(), 1);
    EXPECT_EQ(CameraBackEnd, 1);
    win::testing::ResetBuiltInModules();
    // The earlier choice has to be forgotten before OpenCamera can choose again with the full
    // modules.
    ResetCameraState();
    win::testing::AddBuiltInModule(&kControlModule);
    win::testing::AddBuiltInModule(&kImageModule);
    EXPECT_EQ(OpenCamera(), 1);
    EXPECT_EQ(CameraBackEnd, 0);
}

TEST_F(CmIpTest, PortsWithoutACameraArePassedOnce) {
    win::testing::AddBuiltInModule(&kImageModule);
    ASSERT_EQ(OpenCamera(), 1);
    ExpectAlert();
    DIBHandle dib = 0;
    EXPECT_EQ(GetCameraPicture(gPlayerWindow, &dib), -1);
    // Port 2 is tried first, then 1, 3 and 4, and none is asked twice even though all of them
    // fail.
    EXPECT_EQ(gStandIn.portsAsked, (std::vector<int>{2, 1, 3, 4}));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Sorry, I can't connect to the camera.\nMake sure it's connected properly and turned on.");
    // A camera on port 3 is found after ports 2 and 1.
    gStandIn.portsAsked.clear();
    gStandIn.portFlags[3] = kCmPortHasCamera;
    Pick([](win::HWND d) { Press(d, win::IDOK); });
    // A failed try doesn't end the session: the search starts again at port 2 without a new
    // OpenCamera and stops at the first camera. OK without a click takes picture 1, which is 2
    // pixels wide and filled with ones.
    ASSERT_EQ(GetCameraPicture(gPlayerWindow, &dib), 0);
    EXPECT_EQ(gStandIn.portsAsked, (std::vector<int>{2, 1, 3}));
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBWidth(l.get()), 2);
        EXPECT_EQ(DIBBits(l.get())[0], 1);
    }
    DisposeHandle(dib);
}

TEST_F(CmIpTest, AThumbnailWiderThanTheDialogStillHasItsCell) {
    win::testing::AddBuiltInModule(&kImageModule);
    gStandIn.portFlags[2] = kCmPortHasCamera;
    gStandIn.pictures = 3;
    // Set before the dialog opens, since the grid is laid out from the size the camera reports.
    gStandIn.thumbWidth = 900;
    gStandIn.thumbHeight = 700;
    ASSERT_EQ(OpenCamera(), 1);
    int range = -1;
    win::RECT area{};
    Pick([&](win::HWND d) {
        int low = 0;
        win::GetScrollRange(win::GetDlgItem(d, 50), win::SB_CTL, &low, &range);
        win::GetClientRect(win::GetDlgItem(d, 51), &area);
        // With one picture a row, two lines down bring picture 3 to the top, which makes it cell
        // 0.
        win::SendMessage(d, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
        win::SendMessage(d, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
        ClickCell(d, 0);
        Press(d, win::IDOK);
    });
    DIBHandle dib = 0;
    ASSERT_EQ(GetCameraPicture(gPlayerWindow, &dib), 0);
    EXPECT_EQ(range, 3);  // one picture a row
    // The area grows to one whole cell: 900 + 8 wide and 700 + 8 high.
    EXPECT_EQ(area.right, 908);
    EXPECT_EQ(area.bottom, 708);
    {
        HandleLock l(dib);
        EXPECT_EQ(DIBWidth(l.get()), 4);  // picture 3
    }
    DisposeHandle(dib);
}

}  // namespace
