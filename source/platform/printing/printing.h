// Printers, print jobs and the print dialogs, under the calls the system
// makes. The printers are a built-in "PDF file" printer, always there, and
// every CUPS destination. A printer's device context draws on one page
// raster at a time, at 300 dots an inch, with the platform's own drawing
// calls; each finished page goes into a PDF document (cairo) of exactly the
// page's size, which EndDoc writes to the file the "PDF file" printer asked
// for or hands to the CUPS queue. cairo and CUPS are loaded at first use:
// without CUPS only the PDF printer is there, without cairo nothing prints.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// ---- Devices: names and modes, in global memory blocks ----

// A printer by name: the driver, device and output names follow the
// record in its block, at the offsets given (in bytes from its start).
struct DEVNAMES {
    WORD wDriverOffset = 0;
    WORD wDeviceOffset = 0;
    WORD wOutputOffset = 0;
    WORD wDefault = 0;  // DN_DEFAULTPRN: the default printer
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_USER = 256;

// The chosen printer's settings. The paper is its media name (a PWG
// self-describing name such as "na_letter_8.5x11in") and its portrait size
// in tenths of a millimetre.
struct DEVMODE {
    char dmDeviceName[128] = {};
    WORD dmSpecVersion = 0x0401;
    WORD dmSize = sizeof(DEVMODE);
    DWORD dmFields = 0;
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPaperSize = DMPAPER_USER;
    short dmPaperLength = 0;
    short dmPaperWidth = 0;
    short dmCopies = 1;
    short dmPrintQuality = 300;  // dots an inch
    char dmFormName[128] = {};
};

// ---- Documents and pages ----

// Answers of StartDoc, StartPage, EndPage and EndDoc below 1, and the codes
// the abort procedure is called with.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;   // the abort procedure ended the job
constexpr int SP_USERABORT = -3;  // the user cancelled (the PDF file's name)
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// Called while a job runs (at each page; headless, through the second of
// the clock each page takes), with 0 or an SP_ code; FALSE ends the job.
using ABORTPROC = BOOL (*)(HDC hdc, int code);

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;  // a file (Windows form) to write instead of asking
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// A printer's device context for a device name and mode (each a block as
// PrintDlg answers them; a null mode takes the printer's defaults). 0 when
// there is no such printer or no page can be had. DeleteDC frees it, and
// ends a job still open as AbortDoc does.
HDC CreatePrinterDC(HGLOBAL devNames, HGLOBAL devMode);
int SetAbortProc(HDC hdc, ABORTPROC proc);
// A job number above 0, or an SP_ code. The "PDF file" printer asks for
// its file with the save dialog (SP_USERABORT when cancelled).
int StartDoc(HDC hdc, const DOCINFO* doc);
// StartPage gives a white page; EndPage puts it into the document.
int StartPage(HDC hdc);
int EndPage(HDC hdc);
// Finishes the document and delivers it: nothing is delivered, and the
// answer is SP_ERROR, when any part of it could not be written or sent.
int EndDoc(HDC hdc);
// Drops the job: nothing is delivered.
int AbortDoc(HDC hdc);

// ---- The print dialogs ----

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// Extended errors (CommDlgExtendedError) of PrintDlg.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_LOADDRVFAILURE = 0x1004;  // cairo could not be loaded
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

// Controls of the print dialog ("PRINTER_PRINT") and the setup dialog
// ("PRINTER_SETUP") that hooks may reach.
constexpr int kPrintPrinterList = 1139;
constexpr int kPrintPaperText = 1090;
constexpr int kPrintSetupButton = 1025;
constexpr int kPrintAllPages = 1056;
constexpr int kPrintSelection = 1057;
constexpr int kPrintPageNumbers = 1058;
constexpr int kPrintFromPage = 1152;
constexpr int kPrintToPage = 1153;
constexpr int kPrintCopies = 1154;
constexpr int kPrintToFile = 1040;
constexpr int kPrintCollate = 1041;
constexpr int kSetupPaperList = 1137;
constexpr int kSetupPortrait = 1070;
constexpr int kSetupLandscape = 1071;

// A hook sees every message of its dialog first (WM_INITDIALOG with the
// record in lParam, after the dialog's own set-up); nonzero: handled.
using LPPRINTHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using LPSETUPHOOKPROC = LPPRINTHOOKPROC;

struct PRINTDLG {
    DWORD lStructSize = sizeof(PRINTDLG);
    HWND hwndOwner = 0;
    HGLOBAL hDevMode = 0;   // in: the printer's settings to start from; out: new blocks
    HGLOBAL hDevNames = 0;  // (those given in are freed)
    HDC hDC = 0;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 0;
    HINSTANCE hInstance = 0;
    LPARAM lCustData = 0;
    LPPRINTHOOKPROC lpfnPrintHook = nullptr;
    LPSETUPHOOKPROC lpfnSetupHook = nullptr;
    const char* lpPrintTemplateName = nullptr;
    const char* lpSetupTemplateName = nullptr;
    HGLOBAL hPrintTemplate = 0;
    HGLOBAL hSetupTemplate = 0;
};

// The print dialog, the setup dialog (PD_PRINTSETUP) or, with
// PD_RETURNDEFAULT, the default printer without a dialog. TRUE when the
// user chose OK; FALSE on cancel or error (CommDlgExtendedError: 0 for a
// cancel).
BOOL PrintDlg(PRINTDLG* pd);

// ---- The printers there are ----

struct PrinterMedia {
    std::string name;  // PWG media name
    int width = 0;     // portrait size, hundredths of a millimetre
    int length = 0;
};
struct PrinterInfo {
    std::string name;
    bool pdf = false;  // the built-in "PDF file" printer
    bool isDefault = false;
    PrinterMedia media;  // its default paper
};
// The built-in printer's name.
constexpr char kPdfPrinterName[] = "PDF file";
// Every printer, the built-in one first; looked up again on each call.
std::vector<PrinterInfo> EnumPrinters();
// The papers a printer offers, its default first.
std::vector<PrinterMedia> PrinterPapers(const char* printer);
// The paper a PWG media name describes ("na_letter_8.5x11in",
// "iso_a4_210x297mm"), or a plain one ("letter", "A4"); false for none.
bool PaperFromName(const std::string& name, PrinterMedia* out);
// Why printing cannot start (a library that could not be loaded), or empty.
std::string PrintingUnavailable();

// Headless, each page printed is also written as a PNG file (page-N.png,
// counted over the run) and each document delivered as job-N.pdf into this
// folder (a host path); empty: none.
void SetPrintedPagesFolder(const char* hostPath);

namespace testing {
// Writes of print output fail once this many bytes went out (0: never).
void SetPrintWriteLimit(size_t bytes);
// StartPage fails once a document has this many pages (0: never).
void SetPrintPageLimit(int pages);
// Jobs delivered so far: the printer, the document's name and its pages.
struct DeliveredJob {
    std::string printer;
    std::string document;
    int pages = 0;
};
const std::vector<DeliveredJob>& DeliveredJobs();
// Ends every job, frees every printer DC and forgets the printers.
void ResetPrinting();
}  // namespace testing

}  // namespace win
