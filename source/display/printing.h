// Printing and print to video: page setup, cards one, two or four to a
// page, a text field's text, the cards shown in turn for recording the
// window on video, and a card drawn away from the window as a DIB.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "host/handles.h"
#include "platform/printing/printing.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/win_types.h"

// Results of the print operations.
constexpr int kPrintDone = 0;
constexpr int kPrintCancelled = 1;    // the user cancelled a dialog
constexpr int kPrintNotStarted = 16;  // the printer did not start (or finish) a document or page
constexpr int kPrintNoDefaultPrinter = 32;
constexpr int kPrintNoPrinters = 33;
constexpr int kPrintBadRange = 34;
constexpr int kPrintDialogFailed = 35;
constexpr int kPrintNoMemory = 48;  // no memory for the card bitmap, or no text field

// Cards per page are in the low byte of the mode, what is printed in the
// high byte.
constexpr uint16_t kPrintCurrentCard = 0x100;
constexpr uint16_t kPrintAllCards = 0x200;

// The printer chosen, kept between jobs, and the job the commands run.
struct PrintJob {
    win::HGLOBAL devNames = 0;
    win::HGLOBAL devMode = 0;
    uint16_t mode = 0;
    uint16_t cardCount = 0;
    int32_t firstCard = 0;
    int32_t lastCard = 0;
    int32_t slotWidth = 0;  // printer pixels
    int32_t slotHeight = 0;
    win::ABORTPROC abortProc = nullptr;
    win::HWND cancelDialog = 0;
    win::PRINTDLG pd;  // every dialog call's record
};

// 0, or the code of the default printer's failure, when the job has no
// printer yet.
int PrintJobSetup(win::HWND window, PrintJob* job);
void FreePrinterInfo(PrintJob* job);
int DoPageSetup(win::HWND window, PrintJob* job);
// The code of the last failed print dialog.
int PrintDlgError();
int PrintCards(win::HWND window, win::HINSTANCE instance, Handle stackHeader, Handle currentCard,
               const char* documentName, PrintJob* job);
int PrintTextField(win::HWND window, PrintJob* job, const char* documentName);
void PrintToVideo(win::HWND window);
// A packed DIB (a global block) of the card as it shows, drawn away from
// the window; 1 when one was made.
int RenderCardToDIB(Handle card, win::HGLOBAL* dib);

// Waits seconds x 60 ticks, less when an Escape key press is waiting (it is
// taken from the queue); other key presses met on the way are dropped. 1
// when an Escape ended it.
int WaitTicksOrEscape(int32_t seconds);

// The steps of a job, for the callers' tests.
// The cards of the chosen pages: 0, or kPrintBadRange.
int PrintRangeToCards(PrintJob* job);
// Where the card at 1-based index k goes on its page, for output of w x h.
win::POINT SlotOrigin(win::HDC printer, int w, int h, int k, int perPage);
// The card picture stretched into slot k, keeping its proportions.
void FitImageToArea(win::HDC printer, win::HGLOBAL dib, int slotWidth, int slotHeight, int k, int perPage);
// A packed DIB in a global block of the bitmap at 8, 16, 24 or 32 bits
// (else its own depth), read with the palette; 0 on failure.
win::HGLOBAL BitmapToDIBEx(win::HWND window, win::HBITMAP bitmap, uint32_t compression, int bitsPerPixel,
                           win::HPALETTE palette);
win::BOOL PrintAbortProc(win::HDC printer, int code);
// The field's text printed in its first style's font on pages of the job's
// printer; 0, or the failing page call's answer.
int PrintFieldText(PrintJob* job, DataBaseHandle field);
// The same, the text taken as the engine's lines of the selection (all of
// them without one), each cut at its CR. Nothing calls it.
int PrintFieldTextByLines(PrintJob* job, DataBaseHandle field);
// Draws every node of a display list from first, as a printed card's
// objects are drawn. Nothing calls it.
void DrawPrintList(win::HDC dc, DataBaseHandle first, const pg_device* device);
// Set by the cancel dialog's Cancel.
extern int gPrintCancelled;
