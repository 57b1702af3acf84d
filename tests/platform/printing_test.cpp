// The printers on cairo: the built-in "PDF file" printer's page device
// context at 300 dots an inch, its PDF documents of the page's size read
// back with poppler's tools, write failures that deliver nothing, the
// abort procedure through each page's second of the clock, and the print
// and setup dialogs from their templates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/printing/printing.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "support/pdf_tools.h"
#include "support/png_picture.h"
#include "support/temp_folder.h"

using namespace win;

namespace {

using pdf_tools::PdfInfo;

// Fixes the printer and paper for each test and holds the steps they share: DefaultDC fills a
// record, Print runs a whole job on its context, and FreeRecord gives back what the record owns.
// The files go to folder_, which is new for each test, so a test can check that nothing else was
// left there.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No CUPS printer and US Letter paper, whatever the machine has.
        setenv("CUPS_SERVER", (folder_ / "no-cups.sock").c_str(), 1);
        setenv("PAPERSIZE", "letter", 1);
        // Asked only after the environment is set. A skip here leaves out the test body, but
        // TearDown still runs and removes the variables.
        if (!PrintingUnavailable().empty()) GTEST_SKIP() << PrintingUnavailable();
    }
    void TearDown() override {
        unsetenv("CUPS_SERVER");
        unsetenv("PAPERSIZE");
    }

    // StartDoc is given a Windows path while the PDF tools and TempFolder work with the host's, so
    // the tests keep the host path and convert it here.
    std::string WindowsPath(const std::string& host) {
        char out[1024] = {};
        EXPECT_TRUE(MapFromHostPath(host.c_str(), out, sizeof out)) << host;
        return out;
    }

    // The default printer's DC.
    HDC DefaultDC(PRINTDLG* pd) {
        // PD_RETURNDEFAULT answers without showing a dialog, so no script is needed. It requires a
        // record with no printer handles in it yet.
        pd->Flags = PD_RETURNDEFAULT | PD_RETURNDC;
        EXPECT_TRUE(PrintDlg(pd));
        return pd->hDC;
    }

    // Each handle is released only if set and the record is then cleared, so a second call does
    // nothing. A test that deletes the context itself must set hDC to 0 first, or it would be
    // deleted twice.
    void FreeRecord(PRINTDLG* pd) {
        if (pd->hDC) DeleteDC(pd->hDC);
        if (pd->hDevNames) GlobalFree(pd->hDevNames);
        if (pd->hDevMode) GlobalFree(pd->hDevMode);
        *pd = PRINTDLG{};
    }

    // A document of pages, each a filled square of its colour at (300, 300)
    // to (600, 600); the EndDoc answer.
    int Print(HDC dc, const std::string& output, std::initializer_list<COLORREF> pages) {
        // Kept in a variable because lpszOutput only points at the characters, which must still be
        // there when StartDoc reads them.
        const std::string windows = WindowsPath(output);
        DOCINFO doc;
        doc.lpszDocName = "test";
        doc.lpszOutput = windows.c_str();
        EXPECT_GT(StartDoc(dc, &doc), 0);
        for (COLORREF c : pages) {
            EXPECT_GT(StartPage(dc), 0);
            HBRUSH brush = CreateSolidBrush(c);
            RECT square{300, 300, 600, 600};
            FillRect(dc, &square, brush);
            DeleteObject(brush);
            const int ended = EndPage(dc);
            // A page that fails ends the job at once, and its own code is returned rather than one
            // from EndDoc; that is how a caller gets to see SP_APPABORT.
            if (ended <= 0) {
                AbortDoc(dc);
                return ended;
            }
        }
        return EndDoc(dc);
    }

    swtest::TempFolder folder_;
};

TEST_F(PrintingTest, TheBuiltInPrinterIsTheDefaultWithAPageAt300DotsAnInch) {
    const std::vector<PrinterInfo> printers = EnumPrinters();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers[0].name, kPdfPrinterName);
    EXPECT_TRUE(printers[0].isDefault);
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    // Letter paper is 8.5 by 11 inches: 8.5 * 300 = 2550 dots across and 11 * 300 = 3300 down.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    // 8.5 inches are 215.9 mm, cut to whole millimetres and not rounded up.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 215);
    const DEVNAMES* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    ASSERT_NE(names, nullptr);
    // wDeviceOffset counts from the start of the DEVNAMES record, hence the cast to characters
    // before adding it.
    EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDeviceOffset, kPdfPrinterName);
    EXPECT_EQ(names->wDefault, DN_DEFAULTPRN);
    GlobalUnlock(pd.hDevNames);
    // Asking for the default with a printer already given is refused.
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
    FreeRecord(&pd);
}

TEST_F(PrintingTest, PapersComeFromTheirNames) {
    // Sizes are in hundredths of a millimetre: 8.5 inches * 2540 = 21590, 4 inches * 2540 = 10160,
    // and 210 mm = 21000. A name without a size, such as "iso_a4", is refused, and so are sizes
    // that are not numbers, negative or next to nothing.
    struct Case {
        const char* name;
        bool known;
        int width, length;
    } cases[] = {
        {"na_letter_8.5x11in", true, 21590, 27940},
        {"iso_a4_210x297mm", true, 21000, 29700},
        {"A4", true, 21000, 29700},
        {"custom_4x6in", true, 10160, 15240},
        {"iso_a4", false, 0, 0},
        {"na_x_axbin", false, 0, 0},
        {"x_-5x3in", false, 0, 0},
        {"x_0.0001x5in", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterMedia m;
        EXPECT_EQ(PaperFromName(c.name, &m), c.known);
        if (!c.known) continue;
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.length, c.length);
    }
}

TEST_F(PrintingTest, PagesBecomeAPdfOfThePagesSizeWithEachRasterInPlace) {
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    const std::string pdf = folder_ / "two.pdf";
    EXPECT_GT(Print(dc, pdf, {RGB(255, 0, 0), RGB(0, 0, 255)}), 0);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    // In points, 8.5 * 72 = 612 and 11 * 72 = 792. Only the start is compared, since pdfinfo may
    // add the paper's name after it.
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, 13), "612 x 792 pts");
    ASSERT_EQ(std::system(("pdftoppm -r 30 -png '" + pdf + "' '" + (folder_ / "page") + "'").c_str()), 0);
    // At 30 dots an inch the square is 30 pixels from the corner, 30 wide.
    png_picture::Picture first, second;
    ASSERT_TRUE(png_picture::ReadPng(folder_ / "page-1.png", &first));
    ASSERT_TRUE(png_picture::ReadPng(folder_ / "page-2.png", &second));
    // 8.5 inches at 30 dots an inch are 255 pixels.
    EXPECT_EQ(first.width, 255);
    // A PDF renders back within a step or two of each channel.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 4) return false;
        return true;
    };
    // The square covers pixels 30 to 60 both ways, so (45, 45) lies inside it, while 25 and 65
    // fall just outside its left and right edges and, further down, 25 above its top.
    EXPECT_TRUE(near(first.At(45, 45), 0xFF0000));
    EXPECT_TRUE(near(second.At(45, 45), 0x0000FF));
    EXPECT_TRUE(near(first.At(25, 45), 0xFFFFFF));
    EXPECT_TRUE(near(first.At(65, 45), 0xFFFFFF));
    EXPECT_TRUE(near(first.At(45, 25), 0xFFFFFF));
    // Two pages make one delivered job, not one job for each page.
    ASSERT_EQ(win::testing::DeliveredJobs().size(), 1u);
    EXPECT_EQ(win::testing::DeliveredJobs()[0].pages, 2);
    FreeRecord(&pd);
}

TEST_F(PrintingTest, AWriteErrorDeliversNothingAndLeavesTheOldFile) {
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    const std::string pdf = folder_.Write("kept.pdf", "the old file");
    // Too small a limit for the document, so writing it fails. Print answers 0 or less whether the
    // failure shows at EndPage or only at EndDoc.
    win::testing::SetPrintWriteLimit(100);
    EXPECT_LE(Print(dc, pdf, {RGB(255, 0, 0)}), 0);
    EXPECT_EQ(swtest::TempFolder::Read(pdf), "the old file");
    EXPECT_TRUE(win::testing::DeliveredJobs().empty());
    // Nothing else is left in the folder.
    EXPECT_EQ(pdf_tools::CommandOutput("ls '" + folder_.path() + "'"), "kept.pdf\n");
    FreeRecord(&pd);
}

int gAborts = 0;
DWORD gFirstAbortAt = 0, gLastAbortAt = 0;
int gAbortAnswersFalseAt = 0;
// Counts its calls and notes the clock at the first and the latest. It answers false on call
// number gAbortAnswersFalseAt; 0 means it never does, as the count is already 1 at the first
// comparison.
BOOL CountingAbort(HDC, int code) {
    EXPECT_EQ(code, 0);
    if (!gAborts++) gFirstAbortAt = GetTickCount();
    gLastAbortAt = GetTickCount();
    return gAborts != gAbortAnswersFalseAt;
}

TEST_F(PrintingTest, EachPageTakesASecondThroughTheAbortProcedureWhichMayEndTheJob) {
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    // These counters are globals, so each job measured has to start them again from zero.
    gAborts = gAbortAnswersFalseAt = 0;
    SetAbortProc(dc, CountingAbort);
    const DWORD start = GetTickCount();
    EXPECT_GT(Print(dc, folder_ / "timed.pdf", {RGB(0, 0, 0)}), 0);
    // Twenty calls 50 ms apart make up the page's second: the first comes 50 ms after the start
    // and the last at 1000 ms.
    EXPECT_EQ(gAborts, 20);
    EXPECT_EQ(gFirstAbortAt - start, 50u);
    EXPECT_EQ(gLastAbortAt - start, 1000u);
    // Ended by its abort procedure on the second page: nothing is delivered.
    gAborts = 0;
    // The first page uses calls 1 to 20, so call 25 is the fifth one of the second page. The third
    // page is never started.
    gAbortAnswersFalseAt = 25;
    const std::string pdf = folder_ / "ended.pdf";
    EXPECT_EQ(Print(dc, pdf, {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}), SP_APPABORT);
    EXPECT_EQ(gAborts, 25);
    EXPECT_FALSE(swtest::TempFolder::Exists(pdf));
    // The one job counted is timed.pdf from the first half of the test.
    EXPECT_EQ(win::testing::DeliveredJobs().size(), 1u);
    FreeRecord(&pd);
}

TEST_F(PrintingTest, ThePdfPrinterAsksForItsFileAndACancelStartsNothing) {
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    DOCINFO doc;
    doc.lpszDocName = "My stack";
    // With no lpszOutput the printer asks for a file, and as no answer has been queued the dialog
    // counts as cancelled. The name it offers is the document's with ".pdf" added.
    EXPECT_EQ(StartDoc(dc, &doc), SP_USERABORT);
    ASSERT_EQ(headless::FileDialogLog().size(), 1u);
    EXPECT_TRUE(headless::FileDialogLog()[0].save);
    EXPECT_EQ(headless::FileDialogLog()[0].initialFile, "My stack.pdf");
    const std::string pdf = folder_ / "asked.pdf";
    // The answer has to be queued before StartDoc, which takes it during the call.
    headless::PushFileDialogAnswer(WindowsPath(pdf).c_str());
    EXPECT_GT(StartDoc(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "My stack");
    FreeRecord(&pd);
}

UINT_PTR gHookedRecord = 0;
int gHookInits = 0;
// At WM_INITDIALOG the lParam carries the address of the PRINTDLG, which is kept for comparison.
// Hiding the collate box leaves a mark that the dialog script can look for, proving that the hook
// ran before it.
UINT_PTR RecordingHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return 0;
    ++gHookInits;
    gHookedRecord = UINT_PTR(lParam);
    ShowWindow(GetDlgItem(dialog, kPrintCollate), SW_HIDE);
    return 1;
}

TEST_F(PrintingTest, ThePrintDialogGivesPagesAsTypedAndTheHookSeesItFirst) {
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC | PD_ENABLEPRINTHOOK | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    pd.lpfnPrintHook = RecordingHook;
    pd.nMinPage = pd.nFromPage = 1;
    pd.nMaxPage = pd.nToPage = 5;
    gHookInits = 0;
    bool toFileHidden = false, collateHidden = false, selectionOff = false;
    // Queued before PrintDlg because that call does not return until the dialog ends. The script
    // finishes by posting IDOK, not sending it, so the dialog closes only after the script is done
    // with its controls.
    headless::PushDialogScript("PRINTER_PRINT", [&](HWND d) {
        toFileHidden = !IsWindowVisible(GetDlgItem(d, kPrintToFile));
        collateHidden = !IsWindowVisible(GetDlgItem(d, kPrintCollate));
        selectionOff = !IsWindowEnabled(GetDlgItem(d, kPrintSelection));
        SendDlgItemMessage(d, kPrintPageNumbers, BM_CLICK, 0, 0);
        // The range is typed backwards on purpose: 3 to 2 must come back as typed, neither swapped
        // nor refused.
        SetDlgItemText(d, kPrintFromPage, "3");
        SetDlgItemText(d, kPrintToPage, "2");
        SetDlgItemText(d, kPrintCopies, "2");
        PostMessage(d, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(gHookInits, 1);
    EXPECT_EQ(gHookedRecord, UINT_PTR(&pd));
    EXPECT_TRUE(toFileHidden && collateHidden && selectionOff);
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_EQ(pd.nFromPage, 3);
    EXPECT_EQ(pd.nToPage, 2);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_NE(pd.hDC, 0u);
    // Without page numbers the range cannot be chosen; a cancel is no error.
    DeleteDC(pd.hDC);
    // The second PrintDlg reuses this record, and FreeRecord must not find the deleted context in
    // it.
    pd.hDC = 0;
    // Assigning the flags afresh also drops PD_ENABLEPRINTHOOK, so the hook still stored in the
    // record is not asked for this time.
    pd.Flags = PD_NOPAGENUMS;
    bool pagesOff = false;
    headless::PushDialogScript("PRINTER_PRINT", [&](HWND d) {
        pagesOff =
            !IsWindowEnabled(GetDlgItem(d, kPrintPageNumbers)) && !IsWindowEnabled(GetDlgItem(d, kPrintFromPage));
        PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_TRUE(pagesOff);
    // PrintDlg answers false both for a cancel and for a failure; the extended error of 0 tells
    // them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    FreeRecord(&pd);
}

TEST_F(PrintingTest, TheSetupDialogChoosesThePaperAndItsOrientation) {
    PRINTDLG pd;
    pd.Flags = PD_PRINTSETUP;
    headless::PushDialogScript("PRINTER_SETUP", [](HWND d) {
        const LRESULT n = SendDlgItemMessage(d, kSetupPaperList, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char label[64] = {};
            SendDlgItemMessage(d, kSetupPaperList, LB_GETTEXT, WPARAM(i), LPARAM(label));
            // rfind from position 0 can only match at the start, so this tests whether the label
            // begins with "a4".
            if (std::string(label).rfind("a4", 0) == 0) {
                SendDlgItemMessage(d, kSetupPaperList, LB_SETCURSEL, WPARAM(i), 0);
                // LB_SETCURSEL does not notify the parent, so the message a user's click would
                // cause is sent by hand.
                SendMessage(d, WM_COMMAND, MAKEWPARAM(kSetupPaperList, LBN_SELCHANGE), 0);
            }
        }
        SendDlgItemMessage(d, kSetupLandscape, BM_CLICK, 0, 0);
        PostMessage(d, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(PrintDlg(&pd));
    // PD_RETURNDC was not asked for, so the context is made from the two handles that carry the
    // choice of printer, paper and orientation.
    HDC dc = CreatePrinterDC(pd.hDevNames, pd.hDevMode);
    ASSERT_NE(dc, 0u);
    // A4 on its side: 297 mm / 25.4 * 300 = 3507.9, rounded to 3508, and 210 mm gives 2480.3, so
    // 2480.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3508);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2480);
    const std::string pdf = folder_ / "a4.pdf";
    EXPECT_GT(Print(dc, pdf, {RGB(0, 0, 0)}), 0);
    // The PDF page follows the whole dots, not the paper's millimetres: 3508 * 72 / 300 = 841.92
    // and 2480 * 72 / 300 = 595.2.
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, 16), "841.92 x 595.2 p");
    DeleteDC(dc);
    FreeRecord(&pd);
}

TEST_F(PrintingTest, DeletingAPrinterContextDropsItsJob) {
    PRINTDLG pd;
    HDC dc = DefaultDC(&pd);
    const std::string pdf = folder_ / "dropped.pdf";
    const std::string windows = WindowsPath(pdf);
    DOCINFO doc;
    doc.lpszOutput = windows.c_str();
    EXPECT_GT(StartDoc(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    // The context goes while a page is still open, with neither EndPage nor EndDoc called.
    DeleteDC(dc);
    pd.hDC = 0;
    // The old handle must now be refused, and the empty folder listing below shows that no partly
    // written file stays behind either.
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_FALSE(swtest::TempFolder::Exists(pdf));
    EXPECT_EQ(pdf_tools::CommandOutput("ls '" + folder_.path() + "'"), "");
    FreeRecord(&pd);
}

}  // namespace
