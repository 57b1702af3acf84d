// Printing and print to video in the player: the cards of a page range,
// the slots on a page, a card drawn away from the window, field text on a
// page too small for its style, the one clean-up of a job that fails or is
// cancelled, page setup, and print to video's pause and its Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/dib.h"
#include "display/printing.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "host/address_tokens.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "modules/callback_block.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "platform/byte_order.h"
#include "platform/printing/printing.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"
#include "support/temp_folder.h"

namespace {

class PrintingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Names a socket in the test's own folder that nothing here creates, so the machine's
        // print server plays no part. The paper is fixed as well, because the slot positions
        // expected below are those of a letter page.
        setenv("CUPS_SERVER", (files_ / "no-cups.sock").c_str(), 1);
        setenv("PAPERSIZE", "letter", 1);
        // A skip here leaves out the test's body, but TearDown still runs and clears the
        // variables.
        if (!win::PrintingUnavailable().empty()) GTEST_SKIP() << win::PrintingUnavailable();
    }
    void TearDown() override {
        unsetenv("CUPS_SERVER");
        unsetenv("PAPERSIZE");
        DisplayTest::TearDown();
    }

    // Sets up a 32-bit display, which the pixel comparisons rely on, and loads the demo stack anew
    // at each call, so handles of cards and objects from an earlier call must be looked up again.
    // Both gCurCard and gCurCardID are set, since the video tests check that the ID comes back.
    void ShowDemo(int index = 1) {
        InitTextEngine();
        StartDisplay(32, demo_stack::kWidth, demo_stack::kHeight);
        win::ShowWindow(window_, win::SW_SHOW);
        LoadStack(demo_stack::DemoStack());
        gCurCard = GetCardByIndex(index);
        gCurCardID = GetCardID(gCurCard);
        ShowCard(gCurCard, 3, 8, 1);
    }

    std::string WindowsPath(const std::string& host) {
        char out[1024] = {};
        EXPECT_TRUE(win::MapFromHostPath(host.c_str(), out, sizeof out));
        return out;
    }

    // The next PRINT_SKX picks what to print; the print dialog then OK, and
    // the PDF file the given one.
    void AnswerPrint(int whatRadio, int perPageRadio, const std::string& pdf) {
        // The answers are queued before printing begins, because the dialogs open inside the print
        // call. The script runs after this function has returned, hence the capture by value. OK
        // is posted, not sent, so the dialog closes after the script has finished with it.
        win::headless::PushDialogScript("PRINT_SKX", [=](win::HWND d) {
            win::SendDlgItemMessage(d, whatRadio, win::BM_CLICK, 0, 0);
            win::SendDlgItemMessage(d, perPageRadio, win::BM_CLICK, 0, 0);
            win::PostMessage(d, win::WM_COMMAND, win::IDOK, 0);
        });
        win::headless::PushDialogScript("PRINTER_PRINT",
                                        [](win::HWND d) { win::PostMessage(d, win::WM_COMMAND, win::IDOK, 0); });
        win::headless::PushFileDialogAnswer(WindowsPath(pdf).c_str());
    }

    int Print(Handle current) { return PrintCards(window_, gInstance, gStackHeader, current, "demo", &gPrintJob); }

    swtest::TempFolder files_;
};

// With n cards a page, pages from to to hold cards (from - 1) * n + 1 up to to * n, cut at the
// last card: pages 2 to 9 at four a page are 5 to 36, cut to 7. Pages 5 to 6 at two a page would
// begin at card 9 of 7 and are a bad range. For the current card the numbers count slots, not
// cards of the stack.
TEST(PrintRange, PagesChosenBecomeTheirCards) {
    struct Case {
        uint16_t mode;
        uint16_t cards;
        bool pageNumbers;
        win::WORD from, to;
        int result, first, last;
    } cases[] = {
        // Current card, four to a page: the card in every slot of one page.
        {kPrintCurrentCard | 4, 7, false, 1, 1, kPrintDone, 1, 4},
        {kPrintAllCards | 1, 7, false, 1, 7, kPrintDone, 1, 7},
        // Pages 2 to 3 of a 7-card stack, two to a page: cards 3 to 6.
        {kPrintAllCards | 2, 7, true, 2, 3, kPrintDone, 3, 6},
        {kPrintAllCards | 4, 7, true, 2, 9, kPrintDone, 5, 7},
        {kPrintAllCards | 2, 7, true, 3, 2, kPrintBadRange, 0, 0},
        {kPrintAllCards | 2, 7, true, 0, 2, kPrintBadRange, 0, 0},
        {kPrintAllCards | 2, 7, true, 0xFFFF, 2, kPrintBadRange, 0, 0},
        {kPrintAllCards | 2, 7, true, 1, 4095, kPrintBadRange, 0, 0},
        // Pages past the last card hold nothing.
        {kPrintAllCards | 2, 7, true, 5, 6, kPrintBadRange, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        PrintJob job;
        job.mode = c.mode;
        job.cardCount = c.cards;
        // The from and to pages count only when this flag is set; without it the whole job is
        // printed.
        job.pd.Flags = c.pageNumbers ? win::PD_PAGENUMS : 0;
        job.pd.nMinPage = 1;
        job.pd.nMaxPage = 7;
        job.pd.nFromPage = c.from;
        job.pd.nToPage = c.to;
        EXPECT_EQ(PrintRangeToCards(&job), c.result);
        // A refused range has no first and last card to check; the zeros in those rows only fill
        // the table.
        if (c.result != kPrintDone) continue;
        EXPECT_EQ(job.firstCard, c.first);
        EXPECT_EQ(job.lastCard, c.last);
    }
}

// An error of 0 after the dialog fails means that the user closed it, so it becomes a cancel and
// not a failure. Codes with no meaning of their own here, such as CDERR_STRUCTSIZE, share the
// general one.
TEST(PrintDlgErrors, TheDialogsErrorsBecomeCodes) {
    const std::pair<win::DWORD, int> cases[] = {{0, kPrintCancelled},
                                                {win::PDERR_NODEFAULTPRN, kPrintNoDefaultPrinter},
                                                {win::PDERR_NODEVICES, kPrintNoPrinters},
                                                {win::PDERR_LOADDRVFAILURE, kPrintDialogFailed},
                                                {win::CDERR_STRUCTSIZE, kPrintDialogFailed}};
    for (auto [error, code] : cases) {
        win::SetCommDlgExtendedError(error);
        EXPECT_EQ(PrintDlgError(), code) << error;
    }
}

// The page is 2550 x 3300 pixels, letter at 300 dots an inch. A single card is centred: (2550 -
// 2450) / 2 = 50 and (3300 - 1636) / 2 = 832. Otherwise slots start 50 from the edge with 50
// between them: 50 + 1200 + 50 = 1300 across and 50 + 801 + 50 = 901 down. The slot number runs on
// over pages, so 7 at four a page is the third slot again.
TEST_F(PrintingTest, SlotsLieOneTwoOrFourToAPage) {
    ShowDemo();
    // Fills in the printer's names and mode, which the printer DC is made from.
    ASSERT_EQ(PrintJobSetup(window_, &gPrintJob), kPrintDone);
    win::HDC page = win::CreatePrinterDC(gPrintJob.devNames, gPrintJob.devMode);
    ASSERT_NE(page, 0u);
    struct Case {
        int perPage, k, w, h, x, y;
    } cases[] = {
        {1, 1, 2450, 1636, 50, 832},  {2, 1, 2450, 1636, 50, 50},  {2, 2, 2450, 1575, 50, 1675},
        {4, 1, 1200, 801, 50, 50},    {4, 2, 1200, 801, 1300, 50}, {4, 3, 1200, 801, 50, 901},
        {4, 4, 1200, 801, 1300, 901}, {4, 7, 1200, 801, 50, 901},
    };
    for (const Case& c : cases) {
        const win::POINT at = SlotOrigin(page, c.w, c.h, c.k, c.perPage);
        EXPECT_EQ(at.x, c.x) << c.perPage << " " << c.k;
        EXPECT_EQ(at.y, c.y) << c.perPage << " " << c.k;
    }
    win::DeleteDC(page);
}

TEST_F(PrintingTest, ACardDrawnAwayFromTheWindowIsTheCardAsShown) {
    ShowDemo(2);
    win::HGLOBAL dib = 0;
    // The DIB is a global handle that the caller must unlock and free.
    ASSERT_EQ(RenderCardToDIB(gCurCard, &dib), 1);
    const auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
    ASSERT_TRUE(DIBIsWhole(p, win::GlobalSize(dib)));
    ASSERT_EQ(DIBWidth(p), demo_stack::kWidth);
    ASSERT_EQ(DIBHeight(p), demo_stack::kHeight);
    ASSERT_EQ(DIBBitCount(p), 32);
    const uint8_t* bits = DIBBits(p);
    // Mismatches are counted and reported once, which avoids a failure message for each wrong
    // pixel.
    int wrong = 0;
    for (int y = 0; y < demo_stack::kHeight; ++y)
        for (int x = 0; x < demo_stack::kWidth; ++x) {
            // Rows run from the bottom up, and at 32 bits they need no padding, so the step is the
            // width times 4. Bytes are blue, green, red.
            const uint8_t* px = bits + size_t(demo_stack::kHeight - 1 - y) * demo_stack::kWidth * 4 + size_t(x) * 4;
            const uint32_t colour = (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
            wrong += colour != WindowColour(x, y);
        }
    EXPECT_EQ(wrong, 0);
    win::GlobalUnlock(dib);
    win::GlobalFree(dib);
    // The player's own list is back and whole.
    EXPECT_NE(FindDataBaseObject(kButtonKind, 21), 0u);
}

TEST_F(PrintingTest, ModulesGetTheCardsDibThroughTheirService) {
    ShowDemo(2);
    uint8_t variable[4] = {};
    // Asks for card 3 while card 2 is on show. The address of the result goes over as a token for
    // a registered range of 4 bytes, since a parameter cannot simply carry the pointer; the
    // service writes the DIB's handle there and answers 1 in the first parameter.
    SetParam(1, GetCardByIndex(3));
    SetParam(2, RegisterRange(variable, 4, kTokenReadWrite));
    BlockPut16(callback_block::kCmd, 115);
    HostCallBack();
    EXPECT_EQ(Param(1), 1u);
    const win::HGLOBAL dib = GetNative32(variable);
    ASSERT_NE(dib, 0u);
    const auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
    EXPECT_TRUE(DIBIsWhole(p, win::GlobalSize(dib)));
    EXPECT_EQ(DIBWidth(p), demo_stack::kWidth);
    win::GlobalUnlock(dib);
    win::GlobalFree(dib);
}

TEST_F(PrintingTest, AStyleTooLargeForThePageStillPrintsACharacterALine) {
    ShowDemo(1);
    DataBaseHandle field = FindDataBaseObject(kFieldKind, 12);
    ASSERT_NE(field, 0u);
    DataBaseNode* node = LockNode(field);
    // Only the text reference is needed, so the node is unlocked again before the text is changed.
    const pg_ref pg = node->field.text;
    UnlockNode(field);
    const char text[] = "ab cd";
    select_pair all{0, pgTextSize(pg)};
    pgDelete(pg, &all, kPgDrawNone);
    pgInsert(pg, reinterpret_cast<const uint8_t*>(text), 5, 0, 0, 0, kPgDrawNone);
    style_info big, mask;
    // Point sizes are 16.16 fixed point, so this is 200 points. The mask has bits set for the size
    // alone, which leaves the rest of the style as it was.
    big.point = 200 << 16;
    mask.point = -1;
    select_pair whole{0, 5};
    pgSetStyleInfo(pg, &whole, &big, &mask, kPgDrawNone);
    pgSetSelection(pg, 0, 0, 0, 0);
    // A page of 2 x 1.5 cm: its slot is narrower than one character and
    // lower than one line.
    ASSERT_EQ(PrintJobSetup(window_, &gPrintJob), kPrintDone);
    auto* mode = static_cast<win::DEVMODE*>(win::GlobalLock(gPrintJob.devMode));
    std::strcpy(mode->dmFormName, "custom_20x15mm");
    // Paper sizes are in tenths of a millimetre, and agree with the form name. The mode must be
    // changed before the DC is created from it, because the page size is read from that DC.
    mode->dmPaperWidth = 200;
    mode->dmPaperLength = 150;
    win::GlobalUnlock(gPrintJob.devMode);
    gPrintJob.pd.hDC = win::CreatePrinterDC(gPrintJob.devNames, gPrintJob.devMode);
    ASSERT_NE(gPrintJob.pd.hDC, 0u);
    // The margin of 50 on either side. At 300 dots an inch the slot is about 136 x 77 pixels,
    // while a 200 point character is some 833 high, so the printer has to advance by at least one
    // character a page or it would not end.
    gPrintJob.slotWidth = win::GetDeviceCaps(gPrintJob.pd.hDC, win::HORZRES) - 100;
    gPrintJob.slotHeight = win::GetDeviceCaps(gPrintJob.pd.hDC, win::VERTRES) - 100;
    gPrintJob.pd.nCopies = 1;
    // DOCINFO keeps a pointer into this string, so the string must outlive StartDoc.
    const std::string pdf = WindowsPath(files_ / "big.pdf");
    win::DOCINFO doc;
    doc.lpszOutput = pdf.c_str();
    ASSERT_GT(win::StartDoc(gPrintJob.pd.hDC, &doc), 0);
    EXPECT_EQ(PrintFieldText(&gPrintJob, field), kPrintDone);
    EXPECT_GT(win::EndDoc(gPrintJob.pd.hDC), 0);
    // "a", "b ", "c", "d": a line a page.
    ASSERT_EQ(win::testing::DeliveredJobs().size(), 1u);
    EXPECT_EQ(win::testing::DeliveredJobs()[0].pages, 4);
    win::DeleteDC(gPrintJob.pd.hDC);
    // gPrintJob is global and would otherwise keep a handle to a deleted DC.
    gPrintJob.pd.hDC = 0;
}

TEST_F(PrintingTest, CurrentCardFourToAPageFillsEverySlotOfOnePage) {
    ShowDemo(2);
    const std::string pdf = files_ / "current.pdf";
    // Radio 300 is the current card and 304 four to a page: one card fills four slots, and the job
    // still has one page.
    AnswerPrint(300, 304, pdf);
    EXPECT_EQ(Print(gCurCard), kPrintDone);
    ASSERT_EQ(win::testing::DeliveredJobs().size(), 1u);
    EXPECT_EQ(win::testing::DeliveredJobs()[0].pages, 1);
    EXPECT_TRUE(swtest::TempFolder::Exists(pdf));
    EXPECT_TRUE(win::IsWindowEnabled(window_));
}

TEST_F(PrintingTest, AFailedPageCleansUpAsADoneJobDoes) {
    ShowDemo(2);
    // Taken before the job, to show afterwards that the same list is in place and not one built
    // for a printed card.
    const DataBaseHandle list = GetDataBaseList();
    const std::string pdf = files_ / "failed.pdf";
    AnswerPrint(301, 302, pdf);
    win::testing::SetPrintPageLimit(2);
    EXPECT_EQ(Print(gCurCard), kPrintNotStarted);
    EXPECT_TRUE(win::testing::DeliveredJobs().empty());
    EXPECT_FALSE(swtest::TempFolder::Exists(pdf));
    // The folder must be empty, not merely without failed.pdf, so a partial file under another
    // name is caught too.
    EXPECT_EQ(std::system(("test -z \"$(ls '" + files_.path() + "')\"").c_str()), 0);
    // The window takes input again, its list is its own and the cancel
    // dialog is gone.
    EXPECT_TRUE(win::IsWindowEnabled(window_));
    EXPECT_EQ(GetDataBaseList(), list);
    EXPECT_NE(FindDataBaseObject(kButtonKind, 21), 0u);
    // Walks the top-level windows; a position of 0 would mean that a caption starts with the
    // cancel dialog's title.
    for (win::HWND w = win::GetTopWindow(0); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char caption[64] = {};
        win::GetWindowText(w, caption, sizeof caption);
        EXPECT_NE(std::string(caption).rfind("Printing - ", 0), 0u) << caption;
    }
}

TEST_F(PrintingTest, CancelAfterTheFirstPageDropsTheDocument) {
    ShowDemo(2);
    const std::string pdf = files_ / "cancelled.pdf";
    AnswerPrint(301, 302, pdf);
    std::string caption;
    // The locals are captured by reference, which holds because the script runs inside the Print
    // call below. The posted cancel waits in the queue until the job next handles messages.
    win::headless::PushDialogScript("PRT_CANCEL", [&](win::HWND d) {
        char text[64] = {};
        win::GetWindowText(d, text, sizeof text);
        caption = text;
        win::PostMessage(d, win::WM_COMMAND, win::IDCANCEL, 0);
    });
    EXPECT_EQ(Print(gCurCard), kPrintCancelled);
    EXPECT_EQ(caption, "Printing - demo");
    EXPECT_TRUE(win::testing::DeliveredJobs().empty());
    EXPECT_FALSE(swtest::TempFolder::Exists(pdf));
    EXPECT_TRUE(win::IsWindowEnabled(window_));
    // Printing text after a cancelled card job prints the text.
    SetActiveField(FindDataBaseObject(kFieldKind, 12));
    // The stack is loaded again, so the text field is looked up and made active a second time; the
    // handle set before belongs to the earlier load.
    ShowDemo(1);
    SetActiveField(FindDataBaseObject(kFieldKind, 12));
    win::headless::PushDialogScript("PRINTER_PRINT",
                                    [](win::HWND d) { win::PostMessage(d, win::WM_COMMAND, win::IDOK, 0); });
    std::string label;
    // Reads the label and leaves the dialog alone, so this job runs to its end. One delivered job
    // in total shows that the cancelled one added nothing.
    win::headless::PushDialogScript("PRT_CANCEL", [&](win::HWND d) {
        char text[64] = {};
        win::GetDlgItemText(d, 400, text, sizeof text);
        label = text;
    });
    win::headless::PushFileDialogAnswer(WindowsPath(files_ / "text.pdf").c_str());
    EXPECT_EQ(PrintTextField(window_, &gPrintJob, "demo"), kPrintDone);
    EXPECT_EQ(label, "Printing text...");
    ASSERT_EQ(win::testing::DeliveredJobs().size(), 1u);
}

TEST_F(PrintingTest, PageSetupKeepsThePrinterChosenForTheNextJob) {
    ShowDemo(2);
    win::headless::PushDialogScript("PRINTER_SETUP", [](win::HWND d) {
        win::SendDlgItemMessage(d, win::kSetupLandscape, win::BM_CLICK, 0, 0);
        win::PostMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    EXPECT_EQ(DoPageSetup(window_, &gPrintJob), kPrintDone);
    const auto* mode = static_cast<const win::DEVMODE*>(win::GlobalLock(gPrintJob.devMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmOrientation, win::DMORIENT_LANDSCAPE);
    win::GlobalUnlock(gPrintJob.devMode);
    win::HDC page = win::CreatePrinterDC(gPrintJob.devNames, gPrintJob.devMode);
    // Landscape puts the long side across: 11 inches at 300 dots are 3300. The DC is made from the
    // stored mode, as the next job's would be.
    EXPECT_EQ(win::GetDeviceCaps(page, win::HORZRES), 3300);
    win::DeleteDC(page);
    // A cancelled setup keeps the choice.
    const win::HGLOBAL kept = gPrintJob.devMode;
    EXPECT_EQ(DoPageSetup(window_, &gPrintJob), kPrintCancelled);
    EXPECT_EQ(gPrintJob.devMode, kept);
}

// The pause a PRINTVIDEO answer gives: the clock's time for a run of the
// demo's cards.
win::DWORD VideoTime(const char* pause, int untilEscape) {
    // The pause is typed as text, so a test can enter what is no number. The script is queued
    // first because PrintToVideo opens the dialog itself and returns only when the run is over.
    win::headless::PushDialogScript("PRINTVIDEO", [=](win::HWND d) {
        if (untilEscape) win::SendDlgItemMessage(d, 1001, win::BM_CLICK, 0, 0);
        win::SetDlgItemText(d, 1003, pause);
        win::PostMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    const win::DWORD start = win::GetTickCount();
    PrintToVideo(gPlayerWindow);
    return win::GetTickCount() - start;
}

TEST_F(PrintingTest, PrintToVideoPausesBetweenCardsAndComesBack) {
    ShowDemo(2);
    const uint16_t start = gCurCardID;
    // A run without pauses measures the time of everything else; taking it away from the longer
    // run leaves the pauses alone.
    const win::DWORD none = VideoTime("0", 0);
    EXPECT_EQ(gCurCardID, start);
    // Not a number gives three seconds after each of the demo's cards (each
    // to its next tick).
    const win::DWORD three = VideoTime("abc", 0);
    const win::DWORD cards = win::DWORD(demo_stack::DemoStack().cards.size());
    EXPECT_GE(three - none, cards * 3000);
    // Each pause may run on to the next tick, so up to 100 milliseconds a card are allowed on top
    // of the 3000.
    EXPECT_LE(three - none, cards * 3100);
    EXPECT_EQ(gCurCardID, start);
    // Too large a number is treated like no number at all: it takes the same time as the
    // three-second run.
    EXPECT_EQ(VideoTime("4000000000", 0), three);
}

TEST_F(PrintingTest, EscapeModeEndsWhenTheScriptHasEnded) {
    ShowDemo(2);
    std::vector<win::script::Command> commands;
    // The script holds a wait and no Escape. Once its commands are used up no key can come, so the
    // run has to end by itself for the test to return.
    ASSERT_TRUE(win::script::ReadScript("wait 100\n", &commands, nullptr));
    win::script::UseScript(commands);
    win::script::SetPlayerWindow(window_);
    const uint16_t start = gCurCardID;
    VideoTime("1", 1);
    EXPECT_EQ(gCurCardID, start);
    // Detaches the script from the window before the fixture takes the window down.
    win::script::SetPlayerWindow(0);
}

TEST_F(PrintingTest, ALongPauseLastsUntilEscape) {
    ShowDemo(2);
    std::vector<win::script::Command> commands;
    ASSERT_TRUE(win::script::ReadScript("wait 5000\nkey Escape\n", &commands, nullptr));
    win::script::UseScript(commands);
    win::script::SetPlayerWindow(window_);
    // Starts the script's own wait just before the clock is read, so its 5000 milliseconds and the
    // measured time begin together.
    win::PlatformWait(win::WaitKind::Input, 0);  // the script begins
    const win::DWORD start = win::GetTickCount();
    // Seconds whose ticks pass 32 bits: not a wait of 44 ticks.
    EXPECT_EQ(WaitTicksOrEscape(71582789), 1);
    EXPECT_GE(win::GetTickCount() - start, 5000u);
    EXPECT_LT(win::GetTickCount() - start, 5100u);
    win::script::SetPlayerWindow(0);
}

TEST_F(PrintingTest, TheUncalledPrintersPrintTextByEngineLinesAndDrawAWholeList) {
    ShowDemo(1);
    const DataBaseHandle field = FindDataBaseObject(kFieldKind, 12);
    ASSERT_NE(field, 0u);
    ASSERT_EQ(PrintJobSetup(window_, &gPrintJob), kPrintDone);
    gPrintJob.pd.hDC = win::CreatePrinterDC(gPrintJob.devNames, gPrintJob.devMode);
    gPrintJob.slotWidth = win::GetDeviceCaps(gPrintJob.pd.hDC, win::HORZRES) - 100;
    gPrintJob.slotHeight = win::GetDeviceCaps(gPrintJob.pd.hDC, win::VERTRES) - 100;
    // The field's text fits one slot, so the two pages counted below come from the copies.
    gPrintJob.pd.nCopies = 2;
    const std::string pdf = WindowsPath(files_ / "lines.pdf");
    win::DOCINFO doc;
    doc.lpszOutput = pdf.c_str();
    ASSERT_GT(win::StartDoc(gPrintJob.pd.hDC, &doc), 0);
    EXPECT_EQ(PrintFieldTextByLines(&gPrintJob, field), kPrintDone);
    EXPECT_GT(win::EndDoc(gPrintJob.pd.hDC), 0);
    ASSERT_EQ(win::testing::DeliveredJobs().size(), 1u);
    EXPECT_EQ(win::testing::DeliveredJobs()[0].pages, 2);  // a page a copy
    win::DeleteDC(gPrintJob.pd.hDC);
    gPrintJob.pd.hDC = 0;
    // The card's list drawn on white: its Next button's frame shows.
    win::HDC screen = win::GetDC(window_);
    win::HDC dc = win::CreateCompatibleDC(screen);
    // Made to match the window's DC: a new memory DC holds a one-colour bitmap, and matching that
    // would lose the colours.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, demo_stack::kWidth, demo_stack::kHeight);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    win::RECT all{0, 0, demo_stack::kWidth, demo_stack::kHeight};
    // A new bitmap's content is not defined. White gives the last check its meaning: a pixel that
    // is not white must have been drawn by the list.
    win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    pg_device device;
    // The text engine draws through a device of its own, tied here to the memory DC so that text
    // lands in the bitmap as well.
    pgInitDevice(&gPgGlobals, dc, &device);
    DrawPrintList(dc, GetDataBaseList(), &device);
    EXPECT_EQ(Rgb(win::GetPixel(dc, 420, 315)), WindowColour(420, 315));
    EXPECT_NE(Rgb(win::GetPixel(dc, 420, 315)), 0xFFFFFFu);
    // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
    win::ReleaseDC(window_, screen);
}

}  // namespace
