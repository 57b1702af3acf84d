/*
 * Acquires images from a configurable test scanner through AcquireTwainImage and compares the DIB
 * that comes back, sample by sample, with a reference scan made under the same settings. A test
 * that expects a picture configures the backend first, queues its dialog answers next and acquires
 * last, because the dialogs run inside the acquisition. The tests share the process-wide dialog
 * script and logs, which the fixture clears, and a temporary Windows folder that holds TWAIN.INI.
 * Failure tests also compare the count of global blocks and look for a queued quit message. The
 * last test leaves the acquisition out and calls the source manager directly, to check the order
 * of a session.
 */
#include "media/twain_acquire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/dib.h"
#include "platform/twain/twain_dsm.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/sane_test_backend.h"
#include "support/temp_folder.h"

using namespace twain;

namespace {

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// The command is sent, not posted, so the dialog has handled it by the time this returns.
void Press(win::HWND dialog, int id) { win::SendMessage(dialog, win::WM_COMMAND, win::WPARAM(id), 0); }

// The scan dialog's mode list and resolution set as a user would.
void Choose(win::HWND dialog, const char* mode, int dpi) {
    win::HWND list = win::GetDlgItem(dialog, 101);
    // Starting at -1 searches from the first item. The exact search compares the whole text, so a
    // mode whose name merely begins with the wanted one is not taken.
    auto at = win::SendMessage(list, win::LB_FINDSTRINGEXACT, win::WPARAM(-1), win::LPARAM(mode));
    // A failed assertion leaves this function but not its caller: the script still presses its
    // button, so the dialog closes and the test ends as failed instead of hanging.
    ASSERT_GE(at, 0) << mode;
    win::SendMessage(list, win::LB_SETCURSEL, win::WPARAM(at), 0);
    win::SetDlgItemInt(dialog, 102, win::UINT(dpi), win::FALSE);
}

// A picture read from a packed DIB: samples row by row, top first, as the
// reference scan gives them (bits as 1 for black).
struct DibPicture {
    // All zero with no samples means that the block could not be read as a whole DIB, which then
    // fails the size comparisons.
    int width = 0, height = 0, bpp = 0;
    std::vector<uint16_t> samples;
};

DibPicture ReadDib(win::HGLOBAL block) {
    DibPicture p;
    auto* dib = static_cast<const uint8_t*>(win::GlobalLock(block));
    // The header's claims are checked against the real size of the block before the loops below
    // rely on them.
    if (!dib || !DIBIsWhole(dib, win::GlobalSize(block))) return p;
    p.width = DIBWidth(dib);
    p.height = DIBHeight(dib);
    p.bpp = DIBBitCount(dib);
    const uint8_t* bits = DIBBits(dib);
    // DIB rows are padded to four bytes: at 24 bits a width of 3 needs 9 bytes and takes 12.
    // Stepping by 3 * width would shear the picture.
    const int32_t row = DIBRowBytes(p.bpp, p.width);
    for (int y = 0; y < p.height; ++y) {
        // The rows are stored bottom first. With a height of 10, y = 0 reads stored row 9 and y =
        // 9 reads row 0, which gives the top-first order of the reference.
        const uint8_t* r = bits + size_t(p.height - 1 - y) * size_t(row);
        for (int x = 0; x < p.width; ++x) {
            if (p.bpp == 24) {
                // The pixel's bytes lie as blue, green, red; counting down from 2 pushes red,
                // green, blue.
                for (int c = 2; c >= 0; --c) p.samples.push_back(r[3 * x + c]);
            } else if (p.bpp == 8) {
                // The index itself is taken as the grey level. The colour table is not consulted,
                // so this holds for a palette that runs evenly from black to white.
                p.samples.push_back(r[x]);
            } else {
                // The leftmost pixel is the highest bit. For x = 10 this reads byte 1 and shifts
                // by 7 - 2 = 5.
                p.samples.push_back((r[x / 8] >> (7 - x % 8)) & 1);
            }
        }
    }
    win::GlobalUnlock(block);
    return p;
}

// The reference scan's samples at 8 bits (16-bit samples keep their high byte).
std::vector<uint16_t> EightBit(const sane_test::Pnm& pnm) {
    std::vector<uint16_t> s = pnm.samples;
    // A sample of 0xABCD becomes 0xAB: the low byte is cut off, not rounded. Samples with a
    // maximum of 255 or less, bits among them, pass unchanged.
    if (pnm.maxval > 255)
        for (auto& v : s) v = uint16_t(v >> 8);
    return s;
}

// A fresh Windows folder for each test keeps the source one test stored in TWAIN.INI from
// answering the choice in the next.
class TwainTest : public ::testing::Test {
protected:
    swtest::TempFolder windows;
    win::HWND window = 0;

    void SetUp() override {
        win::SetWindowsFolder(windows.path().c_str());
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "TwainTestWindow";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "TwainTestWindow", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        // Scripts and logs outlive a test, so leftovers would answer or be counted in this one.
        win::headless::ClearScript();
    }
    void TearDown() override { win::SetWindowsFolder(nullptr); }

    // The scan dialog answered with Scan, after the choices when given.
    static void ScanWith(const char* mode = nullptr, int dpi = 0) {
        // The script runs later, inside the acquisition. It holds copies of the pointer and the
        // number, so the text behind mode must live until then; the callers pass literals.
        win::headless::PushDialogScript("TWAIN_SCAN", [mode, dpi](win::HWND d) {
            if (mode) Choose(d, mode, dpi);
            Press(d, win::IDOK);
        });
    }
    static int Shown(const char* name) {
        int n = 0;
        for (const std::string& s : win::headless::DialogLog()) n += s == name;
        return n;
    }
    // Takes a waiting quit message off the queue and leaves other messages there. The code is
    // written only when one was found.
    static bool QuitQueued(win::WPARAM* code) {
        win::MSG m;
        if (!win::PeekMessage(&m, 0, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) return false;
        *code = m.wParam;
        return true;
    }
};

TEST_F(TwainTest, TheColourPatternEqualsTheReferenceScan) {
    sane_test::Configure({"mode Color", "test-picture \"Color pattern\""});
    sane_test::Pnm reference;
    ASSERT_TRUE(sane_test::ReferenceScan("test:0", {"--mode", "Color", "--test-picture", "Color pattern"}, &reference));
    ScanWith();
    win::HGLOBAL image = AcquireTwainImage(window);
    ASSERT_NE(image, 0u);
    DibPicture got = ReadDib(image);
    EXPECT_EQ(got.bpp, 24);
    EXPECT_EQ(got.width, reference.width);
    EXPECT_EQ(got.height, reference.height);
    EXPECT_TRUE(got.samples == reference.samples);
    // 50 dpi as pixels per metre.
    auto* dib = static_cast<const uint8_t*>(win::GlobalLock(image));
    // Bytes 24 and 25 are the low half of the header's horizontal resolution. 50 / 0.0254 is
    // 1968.5, which rounds up to 1969 and fits in 16 bits.
    EXPECT_EQ(dib[24] | (dib[25] << 8), 1969);
    win::GlobalUnlock(image);
    win::GlobalFree(image);
    // One source: no choice is asked for.
    EXPECT_EQ(Shown("TWAIN_SOURCES"), 0);
}

TEST_F(TwainTest, EveryKindOfFrameEqualsTheReferenceScan) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::vector<std::string> arguments;
        int bpp;
    };
    // The settings prepare the backend for the acquisition and the arguments ask the reference for
    // the same scan. The three-pass case delivers green, blue and red as separate frames that must
    // end up interleaved. The hand scanner does not say its height beforehand, so the rows have to
    // be counted as they arrive. Both 16-bit cases expect 8 bits per sample in the DIB.
    const Case cases[] = {
        {"grey",
         {"mode Gray", "test-picture \"Color pattern\""},
         {"--mode", "Gray", "--test-picture", "Color pattern"},
         8},
        {"bits",
         {"mode Gray", "depth 1", "test-picture \"Grid\""},
         {"--mode", "Gray", "--depth", "1", "--test-picture", "Grid"},
         1},
        {"16-bit grey",
         {"mode Gray", "depth 16", "test-picture \"Color pattern\""},
         {"--mode", "Gray", "--depth", "16", "--test-picture", "Color pattern"},
         8},
        {"16-bit colour",
         {"mode Color", "depth 16", "test-picture \"Color pattern\""},
         {"--mode", "Color", "--depth", "16", "--test-picture", "Color pattern"},
         24},
        {"three frames",
         {"mode Color", "three-pass true", "three-pass-order GBR", "test-picture \"Color pattern\""},
         {"--mode", "Color", "--three-pass=yes", "--three-pass-order", "GBR", "--test-picture", "Color pattern"},
         24},
        {"unknown height",
         {"mode Color", "hand-scanner true", "test-picture \"Grid\""},
         {"--mode", "Color", "--hand-scanner=yes", "--test-picture", "Grid"},
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sane_test::Configure(c.settings);
        sane_test::Pnm reference;
        ASSERT_TRUE(sane_test::ReferenceScan("test:0", c.arguments, &reference));
        // One queued script answers one dialog, so each round needs its own.
        ScanWith();
        win::HGLOBAL image = AcquireTwainImage(window);
        ASSERT_NE(image, 0u);
        DibPicture got = ReadDib(image);
        EXPECT_EQ(got.bpp, c.bpp);
        EXPECT_EQ(got.width, reference.width);
        EXPECT_EQ(got.height, reference.height);
        EXPECT_TRUE(got.samples == EightBit(reference));
        win::GlobalFree(image);
    }
}

TEST_F(TwainTest, TheScanDialogsChoicesReachTheScanner) {
    sane_test::Configure({"mode Color", "test-picture \"Color pattern\""});
    sane_test::Pnm reference;
    ASSERT_TRUE(sane_test::ReferenceScan(
        "test:0", {"--mode", "Gray", "--resolution", "30", "--test-picture", "Color pattern"}, &reference));
    // The backend stands at Color, so an 8-bit result can come only from the choice made in the
    // dialog. The changed resolution shows in the width and height.
    ScanWith("Gray", 30);
    win::HGLOBAL image = AcquireTwainImage(window);
    ASSERT_NE(image, 0u);
    DibPicture got = ReadDib(image);
    EXPECT_EQ(got.bpp, 8);
    EXPECT_EQ(got.width, reference.width);
    EXPECT_EQ(got.height, reference.height);
    EXPECT_TRUE(got.samples == reference.samples);
    win::GlobalFree(image);
}

TEST_F(TwainTest, CancelInTheScanDialogGivesNoImage) {
    sane_test::Configure({});
    // Counted before the acquisition, so that an equal count afterwards shows that no block was
    // left behind on the way out.
    const size_t blocks = win::testing::GlobalBlocksInUse();
    win::headless::PushDialogScript("TWAIN_SCAN", [](win::HWND d) { Press(d, win::IDCANCEL); });
    EXPECT_EQ(AcquireTwainImage(window), 0u);
    EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks);
    win::WPARAM code;
    EXPECT_FALSE(QuitQueued(&code));
}

TEST_F(TwainTest, AFailedScanGivesNoImageAndLeavesNoBlock) {
    struct Case {
        const char* status;
        bool told;  // a failure the scanner's dialog reports; a cancel is not
    };
    for (const Case c : {Case{"SANE_STATUS_CANCELLED", false}, Case{"SANE_STATUS_JAMMED", true},
                         Case{"SANE_STATUS_NO_DOCS", true}, Case{"SANE_STATUS_IO_ERROR", true}}) {
        SCOPED_TRACE(c.status);
        // Builds a setting such as read-status-code "SANE_STATUS_JAMMED", which makes the
        // scanner's read fail with that status.
        sane_test::Configure({std::string("read-status-code \"") + c.status + "\""});
        // Empties the message box log as well; otherwise the boxes of earlier rounds would add to
        // the count expected below.
        win::headless::ClearScript();
        const size_t blocks = win::testing::GlobalBlocksInUse();
        // Scan, then (after the failed transfer) Cancel.
        win::headless::PushDialogScript("TWAIN_SCAN", [](win::HWND d) {
            Press(d, win::IDOK);
            // Posted, so that it waits in the queue while the Scan press is dealt with. A sent
            // Cancel would be handled at once, before the failed transfer had run its course.
            win::PostMessage(d, win::WM_COMMAND, win::IDCANCEL, 0);
        });
        EXPECT_EQ(AcquireTwainImage(window), 0u);
        EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks);
        EXPECT_EQ(win::headless::MessageBoxLog().size(), c.told ? 1u : 0u);
    }
}

TEST_F(TwainTest, TwoSourcesAskForTheChoiceOnceAndKeepIt) {
    sane_test::Configure({"number_of_devices 2"});
    win::headless::PushDialogScript("TWAIN_SOURCES", [](win::HWND d) {
        // List positions start at 0, so this picks the second source, the one stored as test:1
        // below.
        win::SendDlgItemMessage(d, 101, win::LB_SETCURSEL, 1, 0);
        Press(d, win::IDOK);
    });
    ScanWith();
    win::HGLOBAL first = AcquireTwainImage(window);
    EXPECT_NE(first, 0u);
    win::GlobalFree(first);
    ScanWith();
    win::HGLOBAL second = AcquireTwainImage(window);
    EXPECT_NE(second, 0u);
    win::GlobalFree(second);
    // Both counts cover the two acquisitions together: the second one scanned without asking for a
    // source.
    EXPECT_EQ(Shown("TWAIN_SOURCES"), 1);
    EXPECT_EQ(Shown("TWAIN_SCAN"), 2);
    char source[64] = "";
    win::GetPrivateProfileString("Default Source", "Source", "", source, sizeof source, "TWAIN.INI");
    EXPECT_STREQ(source, "test:1");
}

TEST_F(TwainTest, AFailedChoiceOpensNoSourceAndIsAskedAgain) {
    sane_test::Configure({"number_of_devices 2"});
    win::headless::PushDialogScript("TWAIN_SOURCES", [](win::HWND d) { Press(d, win::IDCANCEL); });
    EXPECT_EQ(AcquireTwainImage(window), 0u);
    // A cancelled choice must end the acquisition before a source is opened, so no scan dialog
    // appears.
    EXPECT_EQ(Shown("TWAIN_SCAN"), 0);
    // The manager was closed, so the next acquisition opens it and asks again.
    win::headless::PushDialogScript("TWAIN_SOURCES", [](win::HWND d) { Press(d, win::IDOK); });
    ScanWith();
    win::HGLOBAL image = AcquireTwainImage(window);
    EXPECT_NE(image, 0u);
    win::GlobalFree(image);
    EXPECT_EQ(Shown("TWAIN_SOURCES"), 2);
}

TEST_F(TwainTest, AQuitWhileTheSourceIsUpEndsTheLoopAndIsPostedAgain) {
    sane_test::Configure({});
    // The script presses no button, so the quit message is what ends the wait for the source.
    win::headless::PushDialogScript("TWAIN_SCAN", [](win::HWND) { win::PostQuitMessage(7); });
    EXPECT_EQ(AcquireTwainImage(window), 0u);
    win::WPARAM code = 0;
    // The acquisition's own loop consumed the quit, so it has to be posted again with its code for
    // the program's main loop. Taking it off the queue here also keeps it from ending the next
    // acquisition at once.
    ASSERT_TRUE(QuitQueued(&code));
    EXPECT_EQ(code, 7u);
    // Nothing stays open: the next acquisition works.
    ScanWith();
    win::HGLOBAL image = AcquireTwainImage(window);
    EXPECT_NE(image, 0u);
    win::GlobalFree(image);
}

TEST_F(TwainTest, NoScannerGivesNoImage) {
    sane_test::NoScanners();
    EXPECT_EQ(AcquireTwainImage(window), 0u);
    EXPECT_EQ(Shown("TWAIN_SCAN"), 0);
}

// The manager answers only in the order a session follows.
TEST_F(TwainTest, TheManagerRefusesOperationsOutOfOrder) {
    sane_test::Configure({});
    ASSERT_EQ(LoadTwain(), 1);
    TW_IDENTITY source;
    EXPECT_FALSE(TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source));  // not open
    win::HWND w = window;
    ASSERT_TRUE(TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &w));
    EXPECT_FALSE(TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &w));
    ASSERT_TRUE(TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source));
    EXPECT_STREQ(source.ProductName, "test:0");
    // There is one source, so the list ends here. The call gives false as for a failure, and
    // TwainResult tells the two apart.
    EXPECT_FALSE(TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source));
    EXPECT_EQ(TwainResult(), TWRC_ENDOFLIST);
    TW_IDENTITY opened;
    ASSERT_TRUE(TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &opened));
    // Closing the manager with its source open is refused; a transfer before
    // the source is ready too.
    EXPECT_FALSE(TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &w));
    TW_UINT32 handle = 0;
    // DSM_Entry is called directly here because its return code is what is checked. The source is
    // open but not enabled, so it has no image to hand over.
    EXPECT_EQ(DSM_Entry(&source, &opened, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
    TW_IDENTITY stranger = opened;
    // The changed Id alone makes this an identity the manager did not open; the other fields still
    // match.
    stranger.Id += 1;
    EXPECT_EQ(DSM_Entry(&source, &stranger, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr), TWRC_FAILURE);
    // The source has to go first: the same request to close the manager was refused above while it
    // was open.
    EXPECT_TRUE(TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &opened));
    EXPECT_TRUE(TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &w));
}

}  // namespace
