/*
 * Prints cards or a field's text, and shows the cards in turn on the screen. A card job asks for
 * the layout and the printer, turns the page range into card numbers, then draws each card into an
 * offscreen bitmap, reads it back as a DIB and stretches it into its slot on the page. Field text
 * skips the bitmap and is written line by line in a printer font. While cards are drawn, the
 * player's display list is parked, because drawing installs nodes of its own. The cancel dialog,
 * the abort procedure and the page loops meet in gPrintCancelled, and FinishPrintJob closes a job
 * however it ended.
 */
#include "display/printing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/display_state.h"
#include "display/display_list.h"
#include "display/graphic_objects.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/stack_save.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "host/ticks.h"
#include "host/window_helpers.h"
#include "objects/button_draw.h"
#include "objects/button_record.h"
#include "objects/field_draw.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/object_editing.h"
#include "platform/byte_order.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// Set by the Cancel button or by a quit message seen during the job, and tested by the page loops.
// StartPrintDoc clears it, so a cancel from an earlier job can't stop the next one.
int gPrintCancelled = 0;

namespace {

// The flags of the print dialog: page numbers for all cards, none for the
// current card; both hide print-to-file, return a printer context, use both
// hooks and forbid the selection.
constexpr win::DWORD kPrintAllFlags = 0x103104, kPrintCurrentFlags = 0x10310C;
constexpr win::DWORD kSetupFlags = 0x2040;
// PrintRangeToCards takes this to-page for no page at all.
constexpr win::WORD kNoToPage = 4095;
// An out-of-disk report lets the job go on only when it is this one.
constexpr int kOutOfDiskReportThatContinues = 64;

// Print dialog controls.
constexpr int kCollateControl = 1041;
// PRINT_SKX.
constexpr int kCurrentCardRadio = 300, kAllCardsRadio = 301, kOnePerPage = 302, kTwoPerPage = 303, kFourPerPage = 304,
              kPageCountText = 305;
// PRT_CANCEL.
constexpr int kCancelText = 400;
// PRINTVIDEO.
constexpr int kUntilEscapeRadio = 1001, kAutomaticRadio = 1002, kPauseEdit = 1003, kPauseLabel = 1004,
              kPauseUnits = 1005;
// In seconds. It also replaces an entry in the pause box that is negative or not a number.
constexpr int32_t kDefaultPause = 3;
constexpr int16_t kVideoEffect = 28;

// The job in progress (one at a time).
win::HWND gPrintParent = 0;
// The same window as the job's cancelDialog, kept here because the abort procedure is handed a
// printer context and a code but no job.
win::HWND gCancelDialog = 0;
// Must be set before the cancel dialog is created, since the dialog picks its text while it
// initialises.
int gPrintingText = 0;
int gOutOfDiskReports = 0;
// The player's own list while a card's nodes are installed in its place. The abort procedure also
// paints the parent window from it.
DataBaseHandle gParkedList = 0;

// Print to video's choices, kept for the player's life.
int32_t gVideoPause = kDefaultPause;
// 1 keeps showing cards until Escape is pressed, 0 shows each card of one round.
int gVideoUntilEscape = 0;
// Set whenever a wait took an Escape press (a transition's wait too).
int gEscapeTaken = 0;

// The choices of PRINT_SKX while it is up.
struct StackDialogChoice {
    // The card count goes in; mode and pages come out, recomputed at each click. The low byte of
    // mode holds the cards per page and the bits above it tell all cards from the current one.
    int cardCount = 0;
    uint16_t mode = 0;
    int pages = 0;
};
// Points at a local of PrintStackDialog, so it is valid just while that dialog runs.
StackDialogChoice* gStackChoice = nullptr;

// Takes the waiting key messages; true when one was an Escape press.
bool EscapeWaiting() {
    // Key messages before the Escape are removed and lost, while those behind it stay in the
    // queue. The loop ends when the queue holds no more keys.
    win::MSG msg;
    bool escape = false;
    while (!escape && win::PeekMessage(&msg, 0, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE))
        escape = msg.message == win::WM_KEYDOWN && msg.wParam == win::VK_ESCAPE;
    // Kept in a global as well as returned, so PrintToVideo learns of an Escape taken by a wait
    // deeper down, whose return value it never sees.
    if (escape) gEscapeTaken = 1;
    return escape;
}

// ---- Parking the player's display list ----

void ParkDisplayList() {
    // The list is remembered twice, as the saved list and in gParkedList, and the installed list
    // becomes empty so that the print's nodes don't mix with the window's.
    gParkedList = GetDataBaseList();
    SetSavedDataBaseList(gParkedList);
    SetDataBaseList(0);
}

void RestoreDisplayList() {
    // The print's nodes must go before the player's list returns, or this call would clear the
    // player's own nodes.
    ClearDataBase();
    DataBaseHandle parked = 0;
    TakeSavedDataBaseList(&parked);
    // The saved slot is preferred; gParkedList stands in when that slot yields nothing.
    SetDataBaseList(parked ? parked : gParkedList);
    gParkedList = 0;
}

// ---- Dialog helpers ----

void CheckOnly(win::HWND dialog, std::initializer_list<int> group, int on) {
    for (int id : group) win::CheckDlgButton(dialog, id, id == on ? win::BST_CHECKED : win::BST_UNCHECKED);
}

// Returns the first checked control of the group, or the given fallback when none is checked.
int CheckedOf(win::HWND dialog, std::initializer_list<int> group, int otherwise) {
    for (int id : group)
        if (win::IsDlgButtonChecked(dialog, id)) return id;
    return otherwise;
}

win::UINT_PTR PrintDlgHook(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message != win::WM_INITDIALOG) return 0;
    CenterWindowOnParent(dialog);
    // PrintCards prints the whole range once for each copy, so copies come out as sets and the
    // collate choice is not read anywhere in the job.
    win::ShowWindow(win::GetDlgItem(dialog, kCollateControl), win::SW_HIDE);
    return 1;
}

win::UINT_PTR SetupDlgHook(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message != win::WM_INITDIALOG) return 0;
    CenterWindowOnParent(dialog);
    return 1;
}

// The record as every dialog call starts it.
void PrepareRecord(win::HWND window, PrintJob* job, win::DWORD flags) {
    job->pd.lStructSize = sizeof job->pd;
    job->pd.hwndOwner = window;
    job->pd.hDevNames = job->devNames;
    job->pd.hDevMode = job->devMode;
    // Cleared so that a context found here afterwards came from this call of the dialog. The page
    // range and the copies are left alone, as the callers set them beforehand.
    job->pd.hDC = 0;
    job->pd.Flags = flags;
    job->pd.hInstance = gInstance;
    job->pd.lpfnPrintHook = PrintDlgHook;
    job->pd.lpfnSetupHook = SetupDlgHook;
}

// The dialog's chosen printer into the job.
void TakeChoice(PrintJob* job) {
    // The dialog may free or replace the blocks it was given, so the job must take over the
    // handles after each success. Keeping the old ones could leave it with freed memory.
    job->devNames = job->pd.hDevNames;
    job->devMode = job->pd.hDevMode;
}

int GetDefaultPrinter(PrintJob* job) {
    // Asking for the default printer needs a record whose two device handles are zero, so the
    // whole record is cleared. The page range and the copies are set aside here and put back after
    // success, because a caller may have filled them already.
    const win::WORD from = job->pd.nFromPage, to = job->pd.nToPage, low = job->pd.nMinPage, high = job->pd.nMaxPage,
                    copies = job->pd.nCopies;
    job->pd = win::PRINTDLG{};
    job->pd.lStructSize = sizeof job->pd;
    job->pd.Flags = win::PD_RETURNDEFAULT;
    job->pd.lpfnPrintHook = PrintDlgHook;
    job->pd.lpfnSetupHook = SetupDlgHook;
    if (!win::PrintDlg(&job->pd)) return PrintDlgError();
    TakeChoice(job);
    job->pd.nFromPage = from;
    job->pd.nToPage = to;
    job->pd.nMinPage = low;
    job->pd.nMaxPage = high;
    job->pd.nCopies = copies;
    return kPrintDone;
}

// The print dialog on the job's printer: 0 with the printer context in
// the record, or the dialog's code.
int RunPrintDialog(win::HWND window, PrintJob* job, win::DWORD flags) {
    PrepareRecord(window, job, flags);
    if (!win::PrintDlg(&job->pd)) return PrintDlgError();
    TakeChoice(job);
    return kPrintDone;
}

// ---- PRINT_SKX ----

int PagesFor(int cards, int perPage) { return perPage > 0 ? (cards + perPage - 1) / perPage : 0; }

void ShowPageCount(win::HWND dialog) {
    StackDialogChoice& c = *gStackChoice;
    const int all = win::IsDlgButtonChecked(dialog, kAllCardsRadio) != 0;
    const int per = CheckedOf(dialog, {kOnePerPage, kTwoPerPage, kFourPerPage}, kOnePerPage);
    const int perPage = per == kFourPerPage ? 4 : per == kTwoPerPage ? 2 : 1;
    // Pages round up: 10 cards at 4 to a page give (10 + 3) / 4 = 3. The current card alone gives
    // one page at any layout.
    c.pages = PagesFor(all ? c.cardCount : 1, perPage);
    c.mode = uint16_t(perPage | (all ? kPrintAllCards : kPrintCurrentCard));
    win::SetDlgItemInt(dialog, kPageCountText, win::UINT(c.pages), win::FALSE);
}

win::INT_PTR PrintStackDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG:
        CheckOnly(dialog, {kCurrentCardRadio, kAllCardsRadio}, kCurrentCardRadio);
        CheckOnly(dialog, {kOnePerPage, kTwoPerPage, kFourPerPage}, kOnePerPage);
        // Run once at the start too, so mode and pages hold valid values even when OK is pressed
        // without touching a choice.
        ShowPageCount(dialog);
        return win::TRUE;
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case kCurrentCardRadio:
        case kAllCardsRadio:
            // The radio buttons are switched here by hand, and before the count is refreshed,
            // because ShowPageCount reads its choices back from the controls.
            CheckOnly(dialog, {kCurrentCardRadio, kAllCardsRadio}, win::LOWORD(wParam));
            ShowPageCount(dialog);
            return win::TRUE;
        case kOnePerPage:
        case kTwoPerPage:
        case kFourPerPage:
            CheckOnly(dialog, {kOnePerPage, kTwoPerPage, kFourPerPage}, win::LOWORD(wParam));
            ShowPageCount(dialog);
            return win::TRUE;
        case win::IDOK:
        case win::IDCANCEL: win::EndDialog(dialog, win::LOWORD(wParam)); return win::TRUE;
        }
        return win::FALSE;
    default: return win::FALSE;
    }
}

// What to print: true for OK, with the mode and the page count.
bool PrintStackDialog(win::HWND window, int cardCount, uint16_t* mode, int* pages) {
    StackDialogChoice choice;
    choice.cardCount = cardCount;
    gStackChoice = &choice;
    // The dialog procedure writes into choice through gStackChoice, so the pointer is set before
    // this call and dropped right after it.
    const win::INT_PTR answer = DoDialog(window, PrintStackDialogProc, "PRINT_SKX");
    gStackChoice = nullptr;
    // On any answer but OK the caller's mode and pages stay as they were.
    if (answer != win::IDOK) return false;
    *mode = choice.mode;
    *pages = choice.pages;
    return true;
}

// ---- The cancel dialog ----

win::INT_PTR CancelDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        char caption[300] = {};
        win::GetWindowText(dialog, caption, sizeof caption);
        // The name arrives through lParam and is appended to the caption from the template.
        // CreateCancelDialog passes an empty string for a null name, so this is never a null
        // pointer.
        std::string title = std::string(caption) + reinterpret_cast<const char*>(lParam);
        win::SetWindowText(dialog, title.c_str());
        if (gPrintingText) {
            char text[64] = {};
            GetIndString(kStrPrintingText, text, sizeof text);
            win::SetDlgItemText(dialog, kCancelText, text);
        }
        CenterWindowOnParent(dialog);
        win::SetFocus(win::GetDlgItem(dialog, win::IDCANCEL));
        // FALSE tells Windows to keep the focus that was just set on the Cancel button.
        return win::FALSE;
    }
    case win::WM_COMMAND:
        if (win::LOWORD(wParam) != win::IDCANCEL) return win::FALSE;
        // Only a request: the page loops and the abort procedure notice the flag and end the job,
        // and FinishPrintJob then drops the document.
        gPrintCancelled = 1;
        // The parent is enabled before the dialog goes, since Windows can't activate a disabled
        // window and would hand the focus to some other one.
        win::EnableWindow(gPrintParent, win::TRUE);
        // The dialog is modeless, so it is destroyed rather than ended with EndDialog.
        win::DestroyWindow(dialog);
        return win::TRUE;
    default: return win::FALSE;
    }
}

win::HWND CreateCancelDialog(win::HWND window, const char* documentName) {
    // The global is set when creation returns, so the abort procedure can't route messages to the
    // dialog before then.
    gCancelDialog = win::CreateDialogParam(gInstance, "PRT_CANCEL", window, CancelDlgProc,
                                           win::LPARAM(documentName ? documentName : ""));
    return gCancelDialog;
}

// ---- A job's document ----

// Starts the document: 0, kPrintCancelled when the user cancelled the
// printer's own question (the PDF file's name), or kPrintNotStarted. Sets
// the slot size for perPage (0: text).
int StartPrintDoc(PrintJob* job, const char* documentName, int perPage) {
    const win::HDC printer = job->pd.hDC;
    gPrintCancelled = 0;
    job->abortProc = PrintAbortProc;
    // Installed before the document starts, so that cancelling is possible as soon as the spooler
    // takes data.
    win::SetAbortProc(printer, PrintAbortProc);
    win::DOCINFO doc;
    doc.lpszDocName = documentName ? documentName : "";
    const int started = win::StartDoc(printer, &doc);
    if (started == win::SP_USERABORT) return kPrintCancelled;
    if (started <= 0) return kPrintNotStarted;
    // The printable area in printer pixels. With margins and gaps of 50, an area of 4800 by 6600
    // gives slots of 4700 by 6500 for one card, 4700 by 3225 for two and 2325 by 3225 for four.
    const int w = win::GetDeviceCaps(printer, win::HORZRES), h = win::GetDeviceCaps(printer, win::VERTRES);
    switch (perPage) {
    case 1:
        job->slotWidth = w - 100;
        job->slotHeight = h - 100;
        break;
    case 2:
        job->slotWidth = w - 100;
        job->slotHeight = (h - 150) / 2;
        break;
    case 4:
        job->slotWidth = (w - 150) / 2;
        job->slotHeight = (h - 150) / 2;
        break;
    default:
        job->slotWidth = w - 100;
        job->slotHeight = h - 100;
        break;
    }
    return kPrintDone;
}

// The end of every job, done, cancelled or failed: the document ended (or
// dropped), the dialog, the contexts and the parked list put back.
int FinishPrintJob(win::HWND window, PrintJob* job, int result, bool documentStarted) {
    const win::HDC printer = job->pd.hDC;
    if (documentStarted) {
        // A document is closed properly only when nothing failed and nobody cancelled; otherwise
        // it is aborted. Both need the printer context, so this comes before the context is
        // deleted.
        if (result == kPrintDone && !gPrintCancelled) {
            if (win::EndDoc(printer) <= 0) result = kPrintNotStarted;
        } else {
            win::AbortDoc(printer);
        }
    }
    // The Cancel button may have destroyed the dialog already, which is why the handle is tested
    // first.
    if (job->cancelDialog && win::IsWindow(job->cancelDialog)) win::DestroyWindow(job->cancelDialog);
    job->cancelDialog = gCancelDialog = 0;
    if (printer) win::DeleteDC(printer);
    job->pd.hDC = 0;
    win::EnableWindow(window, win::TRUE);
    // Tested again after EndDoc, because a cancel can still arrive while the document is being
    // closed. An earlier failure keeps its own code.
    if (result == kPrintDone && gPrintCancelled) result = kPrintCancelled;
    gPrintParent = 0;
    gPrintingText = 0;
    return result;
}

// ---- Drawing a card away from the window ----

struct PrintOffscreen {
    // Held together with the memory context and released by DisposePrintOffscreen, as the bitmap
    // must be created to match the window.
    win::HDC window = 0;
    win::HDC dc = 0;
    win::HBITMAP bitmap = 0;
    win::HGDIOBJ oldBitmap = 0;
    win::HPALETTE oldPalette = 0;
    pg_device device;
    int width = 0, height = 0;
};

// Builds a bitmap of the size GetScreenSize reports. On failure the parts made so far stay in the
// record, and the callers pass it to DisposePrintOffscreen.
bool NewPrintOffscreen(PrintOffscreen* o) {
    int depth = 0;
    GetScreenSize(&o->width, &o->height, &depth);
    o->window = win::GetDC(gPlayerWindow);
    o->dc = o->window ? win::CreateCompatibleDC(o->window) : 0;
    if (o->dc && MainPalette) {
        o->oldPalette = win::SelectPalette(o->dc, MainPalette, win::FALSE);
        win::RealizePalette(o->dc);
    }
    // Made from the window's context, not the memory one: a new memory context holds a one-pixel
    // monochrome bitmap, and a bitmap compatible with it would have no colours.
    o->bitmap =
        o->dc && o->width > 0 && o->height > 0 ? win::CreateCompatibleBitmap(o->window, o->width, o->height) : 0;
    if (!o->bitmap) return false;
    o->oldBitmap = win::SelectObject(o->dc, o->bitmap);
    pgInitDevice(&gPgGlobals, o->dc, &o->device);
    return true;
}

void DisposePrintOffscreen(PrintOffscreen* o) {
    // Teardown runs backwards: the text engine's device first, while its context still exists,
    // then the old bitmap and palette back in, then the context, and last the bitmap, which can't
    // be deleted while selected.
    pgCloseDevice(&gPgGlobals, &o->device);
    if (o->dc) {
        if (o->oldBitmap) win::SelectObject(o->dc, o->oldBitmap);
        if (o->oldPalette) win::SelectPalette(o->dc, o->oldPalette, win::FALSE);
        win::DeleteDC(o->dc);
    }
    if (o->bitmap) win::DeleteObject(o->bitmap);
    if (o->window) win::ReleaseDC(gPlayerWindow, o->window);
    *o = PrintOffscreen{};
}

// The card's picture (white without one) and its media, in its palette.
void RenderCardPicture(win::HDC dc, win::HBITMAP bitmap, Handle card, win::HPALETTE palette, int width, int height) {
    win::RECT all{0, 0, width, height};
    // Painted first, so a card without a picture, or with one smaller than the bitmap, doesn't
    // show what the previous card left behind.
    win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    win::HPALETTE old = palette ? win::SelectPalette(dc, palette, win::FALSE) : 0;
    if (palette) win::RealizePalette(dc);
    Handle dib = 0;
    // Asks for the picture at the bitmap's size and at the context's own colour depth. The handle
    // stays 0 when there is nothing to draw.
    UnpackCardPictureAt(card, &dib, width, height, win::GetDeviceCaps(dc, win::BITSPIXEL));
    if (dib) {
        HandleLock l(dib);
        static win::BITMAPINFO info;
        // The block is checked against its real size before its header and pixels are used, so a
        // truncated picture is left out and the card prints without it.
        if (l && DIBIsWhole(l.get(), GetHandlSize(dib)) &&
            win::ReadBitmapInfo(l.get(), GetHandlSize(dib), win::DIB_RGB_COLORS, &info)) {
            const int rows = std::min<int>(std::abs(DIBHeight(l.get())), height);
            win::SetDIBitsToDevice(dc, 0, 0, win::DWORD(DIBWidth(l.get())), win::DWORD(rows), 0, 0, 0,
                                   win::UINT(std::abs(DIBHeight(l.get()))), DIBBits(l.get()), &info,
                                   win::DIB_RGB_COLORS);
        }
    }
    if (dib) DisposeHandle(dib);
    // Comes after the picture so that the media lie on top of it, and before the old palette
    // returns so that they use the card's colours.
    DrawCardMediaOffscreen(card, dc);
    if (old) win::SelectPalette(dc, old, win::FALSE);
}

// The field as printed: its fill (transparent ones too), frame, scroll bar
// and text.
void DrawFieldForPrint(win::HDC dc, DataBaseHandle handle, const pg_device& device, win::HPALETTE palette) {
    DataBaseNode* node = LockNode(handle);
    if (!node) return;
    const FieldNodeData& f = node->field;
    win::HBRUSH fill = win::CreateSolidBrush(IndexToColorRef(f.fillColour));
    win::HGDIOBJ oldBrush = win::SelectObject(dc, fill);
    // The frame comes from the pen of the rectangle itself; with the null pen the same call just
    // fills.
    win::HGDIOBJ oldPen = win::SelectObject(
        dc, win::GetStockObject((f.fieldFlags & field_record::kFieldFrame) ? win::BLACK_PEN : win::NULL_PEN));
    win::Rectangle(dc, node->rect.left, node->rect.top, node->rect.right, node->rect.bottom);
    if (f.fieldFlags & field_record::kFieldScrollBar) {
        DrawFieldArrows(dc, node);
        DrawFieldThumb(dc, node);
    }
    // Pen and brush are put back before the brush is deleted, since GDI won't delete an object
    // that is still selected. The stock pen needs no deleting.
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
    win::DeleteObject(fill);
    // Copied out while the node is locked, because the text is drawn after the unlock.
    const pg_ref pg = f.text;
    UnlockNode(handle);
    if (!pg) return;
    if (palette) pgSetDevicePalette(pg, palette);
    pgDisplay(pg, &device, 0, 0, nullptr, kPgDrawOpaque);
    // The document outlives this drawing but the card's palette does not: RenderCard deletes it.
    // Leaving that palette set would give the field a dead handle.
    pgSetDevicePalette(pg, MainPalette);
}

bool ShownWhenHidden(uint16_t kind) {
    return kind == kButtonKind ? ShowHiddenButtons : kind == kFieldKind ? ShowHiddenFields : ShowHiddenGraphics;
}

// The card's objects, the background card's first, each added at the end of
// the installed list and drawn at once.
void RenderCardObjects(Handle card, win::HDC dc, const pg_device& device, win::HPALETTE palette) {
    // The fields read their text for the card printed.
    const uint16_t current = gCurCardID;
    // The global is borrowed for the length of the drawing and restored at the end, so the player
    // still stands on its own card.
    gCurCardID = GetCardID(card);
    // On for the whole scan and off again after it, so drawing for the window is not affected.
    OffscreenObjectDraw = 1;
    ObjectScan scan;
    BeginObjectScan(&scan, card, 1);
    uint8_t* record = nullptr;
    while (NextObject(&scan, &record, 1)) {
        const uint16_t kind = GetNative16(record + object_record::kKind);
        const bool hidden = (GetNative16(record + object_record::kFlags) & object_record::kFlagHidden) != 0;
        // A hidden object is skipped unless the setting that shows hidden objects of its kind is
        // on.
        if (hidden && !ShownWhenHidden(kind)) continue;
        DataBaseHandle node = kind == kGraphicKind  ? AddGraphicToDataBase(record, -1)
                              : kind == kButtonKind ? AddButtonToDataBase(record, -1)
                              : kind == kFieldKind  ? AddFieldToDataBase(record, -1)
                                                    : 0;
        // An object of another kind, or one whose node could not be made, is left out and the rest
        // of the card still prints.
        if (!node) continue;
        if (kind == kFieldKind) {
            // Called with the node unlocked, as DrawFieldForPrint takes and releases its own lock.
            DrawFieldForPrint(dc, node, device, palette);
            continue;
        }
        DataBaseNode* n = LockNode(node);
        if (!n) continue;
        if (kind == kGraphicKind)
            DrawGraphicObject(dc, n);
        else
            DrawButton(dc, n, 0);
        UnlockNode(node);
    }
    EndObjectScan(&scan, card);
    OffscreenObjectDraw = 0;
    gCurCardID = current;
}

// The card drawn into the offscreen and read as a DIB in its palette.
win::HGLOBAL RenderCard(const PrintOffscreen& o, Handle card) {
    win::HPALETTE palette = GetCardPalette(card);
    RenderCardPicture(o.dc, o.bitmap, card, palette, o.width, o.height);
    RenderCardObjects(card, o.dc, o.device, palette);
    // A bitmap must not be selected into a context while its bits are read into a DIB. It is taken
    // out for the read and selected again afterwards, ready for the next card.
    win::SelectObject(o.dc, o.oldBitmap);
    win::HGLOBAL dib = BitmapToDIBEx(gPlayerWindow, o.bitmap, 0, 0, palette ? palette : MainPalette);
    win::SelectObject(o.dc, o.bitmap);
    // The palette belongs to this call, and by now neither the offscreen context nor a printed
    // field uses it.
    if (palette) win::DeleteObject(palette);
    return dib;
}

// ---- Field text ----

// The first style's font at the printer's resolution.
win::HFONT PrinterFont(pg_ref pg, win::HDC printer) {
    select_pair first{0, 1};
    style_info style, styleMask;
    font_info font, fontMask;
    pgGetStyleInfo(pg, &first, 0, &style, &styleMask);
    pgGetFontInfo(pg, &first, 0, &font, &fontMask);
    win::HDC screen = win::GetDC(gPlayerWindow);
    const int windowDpi = screen ? std::max(1, win::GetDeviceCaps(screen, win::LOGPIXELSY)) : 96;
    if (screen) win::ReleaseDC(gPlayerWindow, screen);
    const int printerDpi = std::max(1, win::GetDeviceCaps(printer, win::LOGPIXELSY));
    // The point size is fixed point with 16 fraction bits. A size of 12 points gives 16 pixels at
    // 96 dpi, and 16 * 600 / 96 = 100 pixels on a 600 dpi printer.
    const double windowPixels = double(style.point) / 65536.0 * windowDpi / 72.0;
    win::LOGFONT lf;
    // Negative, so Windows matches the height of the characters and not of the whole cell. The
    // clamp keeps it from reaching 0, which would ask for a default size.
    lf.lfHeight = -std::clamp(int(windowPixels * printerDpi / windowDpi + 0.5), 1, 32767);
    lf.lfWeight = style.styles[pg_bold] ? win::FW_BOLD : win::FW_NORMAL;
    lf.lfItalic = style.styles[pg_italic] ? 1 : 0;
    lf.lfUnderline = style.styles[pg_underline] ? 1 : 0;
    lf.lfCharSet = win::BYTE(font.char_set);
    lf.lfPitchAndFamily = win::BYTE(font.family_id);
    // The name is a length byte followed by its characters. An empty one falls back to the text
    // engine's default font, and the length is cut to leave room for the closing zero.
    const uint8_t* name = font.name[0] ? font.name : gPgGlobals.def_font_name;
    const size_t n = std::min<size_t>(name[0] & 63, win::LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, name + 1, n);
    lf.lfFaceName[n] = 0;
    return win::CreateFontIndirect(&lf);
}

// The range printed: the selection, or all of the text.
std::string FieldTextToPrint(pg_ref pg) {
    select_pair range;
    pgGetSelection(pg, &range.begin, &range.end);
    // The ends may come in either order, so they are sorted before the empty selection is
    // recognised by begin equal to end.
    if (range.begin > range.end) std::swap(range.begin, range.end);
    if (range.begin == range.end) range = select_pair{0, pgTextSize(pg)};
    std::string text;
    for (int32_t at = range.begin; at < range.end;) {
        int32_t length = 0;
        // The engine hands out its text in pieces, each valid from the given offset. The copy goes
        // on piece by piece until the range is full, trimming a piece that reaches past it.
        const uint8_t* piece = pgExamineText(pg, at, &length);
        // An empty or missing piece would never advance the offset, so the loop stops with what it
        // has.
        if (!piece || length <= 0) break;
        length = std::min(length, range.end - at);
        text.append(reinterpret_cast<const char*>(piece), size_t(length));
        at += length;
    }
    return text;
}

// The line split at CR (a CR LF is one break) and at the width: after the
// last space within it, else at the width.
std::vector<std::string> PrintLines(const std::string& text, int charsPerLine) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Empty text gives one empty line, and a CR at the very end gives an empty line after it.
    while (at <= text.size()) {
        size_t end = text.find('\r', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        while (line.size() > size_t(charsPerLine)) {
            // A space exactly at the width counts, so a piece can be one character longer, ending
            // in that space. At width 5, "hello world" splits into "hello " and "world".
            size_t cut = line.rfind(' ', size_t(charsPerLine));
            // With no space, or just a leading one, the piece is cut at the width. At least one
            // character goes each time while charsPerLine is positive, which ends the loop.
            size_t take = cut == std::string::npos || cut == 0 ? size_t(charsPerLine) : cut + 1;
            lines.push_back(line.substr(0, take));
            line.erase(0, take);
        }
        lines.push_back(line);
        if (end >= text.size()) break;
        at = end + 1;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

// ---- Print to video ----

void ShowPauseControls(win::HWND dialog, bool shown) {
    for (int id : {kPauseEdit, kPauseLabel, kPauseUnits})
        win::ShowWindow(win::GetDlgItem(dialog, id), shown ? win::SW_SHOW : win::SW_HIDE);
}

win::INT_PTR PrintVideoDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG:
        CheckOnly(dialog, {kUntilEscapeRadio, kAutomaticRadio},
                  gVideoUntilEscape ? kUntilEscapeRadio : kAutomaticRadio);
        win::SetDlgItemInt(dialog, kPauseEdit, win::UINT(gVideoPause), win::TRUE);
        // The controls start in the state that matches the remembered mode, so reopening the
        // dialog shows the last choices.
        ShowPauseControls(dialog, !gVideoUntilEscape);
        return win::TRUE;
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case kUntilEscapeRadio:
        case kAutomaticRadio:
            CheckOnly(dialog, {kUntilEscapeRadio, kAutomaticRadio}, win::LOWORD(wParam));
            ShowPauseControls(dialog, win::LOWORD(wParam) == kAutomaticRadio);
            return win::TRUE;
        case win::IDOK: {
            gVideoUntilEscape = win::IsDlgButtonChecked(dialog, kUntilEscapeRadio) ? 1 : 0;
            win::BOOL number = win::FALSE;
            // Read even while the box is hidden, because the Escape mode waits this long between
            // cards too.
            const int32_t pause = int32_t(win::GetDlgItemInt(dialog, kPauseEdit, &number, win::TRUE));
            gVideoPause = number && pause >= 0 ? pause : kDefaultPause;
            win::EndDialog(dialog, win::IDOK);
            return win::TRUE;
        }
        case win::IDCANCEL: win::EndDialog(dialog, win::IDCANCEL); return win::TRUE;
        }
        return win::FALSE;
    default: return win::FALSE;
    }
}

// True when no input can ever come (headless, after the event script):
// print to video's Escape mode then ends as if Escape were pressed.
bool NoInputCanCome() { return !win::PlatformWait(win::WaitKind::Input, 0); }

}  // namespace

// ---- The print operations ----

int PrintDlgError() {
    // Read straight after the dialog fails, before another common dialog call replaces the code.
    // Code 0 means that the user closed the dialog, which is no error.
    switch (win::CommDlgExtendedError()) {
    case 0: return kPrintCancelled;
    case win::PDERR_NODEFAULTPRN: return kPrintNoDefaultPrinter;
    case win::PDERR_NODEVICES: return kPrintNoPrinters;
    default: return kPrintDialogFailed;
    }
}

int PrintJobSetup(win::HWND, PrintJob* job) {
    // Both handles are needed to name a printer; with either missing, the default one is looked
    // up. A printer chosen earlier is therefore kept from job to job.
    if (job->devNames && job->devMode) return kPrintDone;
    return GetDefaultPrinter(job);
}

void FreePrinterInfo(PrintJob* job) {
    // The record normally holds the same two handles as the job, so they are freed once, through
    // the job. Zeroing both copies makes a second call harmless.
    if (job->devNames) win::GlobalFree(job->devNames);
    if (job->devMode) win::GlobalFree(job->devMode);
    if (job->pd.hDC) win::DeleteDC(job->pd.hDC);
    job->devNames = job->devMode = 0;
    job->pd.hDevNames = job->pd.hDevMode = 0;
    job->pd.hDC = 0;
}

int DoPageSetup(win::HWND window, PrintJob* job) {
    const int ready = PrintJobSetup(window, job);
    // The dialog needs a printer to start from, so a failed lookup is returned before anything is
    // shown.
    if (ready != kPrintDone) return ready;
    PrepareRecord(window, job, kSetupFlags);
    if (!win::PrintDlg(&job->pd)) return PrintDlgError();
    TakeChoice(job);
    return kPrintDone;
}

int PrintRangeToCards(PrintJob* job) {
    win::PRINTDLG& pd = job->pd;
    const int perPage = std::max(1, job->mode & 0xFF);
    const bool all = (job->mode >> 8) == 2;
    // No page range was chosen: all cards run from 1 to the last one. For the current card
    // lastCard is the number of slots, so PrintCards fills the page with copies of that card.
    if (!(pd.Flags & win::PD_PAGENUMS)) {
        job->firstCard = 1;
        pd.nFromPage = pd.nMinPage;
        if (all) {
            job->lastCard = job->cardCount;
            pd.nToPage = pd.nMaxPage;
        } else {
            job->lastCard = perPage;
        }
        return kPrintDone;
    }
    if (pd.nFromPage == 0 || pd.nFromPage == 0xFFFF || pd.nToPage == kNoToPage || pd.nToPage < pd.nFromPage)
        return kPrintBadRange;
    // Pages become card numbers counted from 1. With 4 to a page and 10 cards, pages 2 to 3 give
    // firstCard 5 and lastCard 10, the 12 being cut to the count. The first card is thus at the
    // first slot of its page, as SlotOrigin expects.
    job->firstCard = (int32_t(pd.nFromPage) - 1) * perPage + 1;
    job->lastCard = std::min<int32_t>(int32_t(pd.nToPage) * perPage, job->cardCount);
    // Pages past the last card hold nothing to print.
    if (job->firstCard > job->lastCard) return kPrintBadRange;
    return kPrintDone;
}

// Gives the top left corner for card number k, where w and h are the size of the drawn image and
// not of the slot. With 4 to a page, card 7 has index 6 % 4 = 2, so it goes to the left of the
// second row, at x = 50 and y = h + 100.
win::POINT SlotOrigin(win::HDC printer, int w, int h, int k, int perPage) {
    const int i = perPage > 0 ? (k - 1) % perPage : 0;
    switch (perPage) {
    case 2: return win::POINT{50, i == 0 ? 50 : h + 100};
    case 4: return win::POINT{i % 2 == 0 ? 50 : w + 100, i < 2 ? 50 : h + 100};
    default:
        return win::POINT{(win::GetDeviceCaps(printer, win::HORZRES) - w) / 2,
                          (win::GetDeviceCaps(printer, win::VERTRES) - h) / 2};
    }
}

void FitImageToArea(win::HDC printer, win::HGLOBAL dib, int slotWidth, int slotHeight, int k, int perPage) {
    const auto* p = static_cast<const uint8_t*>(dib ? win::GlobalLock(dib) : nullptr);
    static win::BITMAPINFO info;
    const bool whole = p && DIBIsWhole(p, win::GlobalSize(dib)) &&
                       win::ReadBitmapInfo(p, win::GlobalSize(dib), win::DIB_RGB_COLORS, &info);
    // The whole card is fitted: its picture has no spare rows.
    const int width = whole ? DIBWidth(p) : 0, height = whole ? std::abs(DIBHeight(p)) : 0;
    if (width > 0 && height > 0) {
        // The smaller ratio wins, so the image keeps its shape and stays within the slot. A card
        // of 640 by 480 in a slot of 1280 by 3000 has ratios 2 and 6.25 and prints at 1280 by 960.
        const double scale = std::min(double(slotWidth) / width, double(slotHeight) / height);
        const int w = int(width * scale), h = int(height * scale);
        const win::POINT at = SlotOrigin(printer, w, h, k, perPage);
        win::StretchDIBits(printer, at.x, at.y, w, h, 0, 0, width, height, DIBBits(p), &info, win::DIB_RGB_COLORS,
                           win::SRCCOPY);
    }
    // A null or damaged DIB leaves both sizes at 0 and prints nothing, but a block that was locked
    // is unlocked all the same.
    if (p) win::GlobalUnlock(dib);
}

// Returns a global memory block holding header, colours and pixels in one piece; the caller must
// free it. A depth other than 8, 16, 24 or 32 is passed on as 0.
win::HGLOBAL BitmapToDIBEx(win::HWND window, win::HBITMAP bitmap, uint32_t, int bitsPerPixel, win::HPALETTE palette) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) bitsPerPixel = 0;
    win::HDC dc = win::GetDC(window);
    DIBHandle made = dc ? BitmapToDIBHandleDC(dc, bitmap, bitsPerPixel, palette) : 0;
    if (dc) win::ReleaseDC(window, dc);
    if (!made) return 0;
    win::HGLOBAL block = 0;
    {
        HandleLock l(made);
        // Everything before the pixels plus the pixels themselves. The sum is compared with the
        // size of the handle before copying, so the copy can't read past its end.
        const size_t size = l ? size_t(DIBBits(l.get()) - l.get()) + DIBImageSize(l.get()) : 0;
        if (size && size <= GetHandlSize(made)) block = win::GlobalAlloc(win::GHND, size);
        if (void* to = block ? win::GlobalLock(block) : nullptr) {
            std::memcpy(to, l.get(), size);
            win::GlobalUnlock(block);
        }
    }
    // The lock above lives in an inner block so that it is released before the handle is disposed
    // of.
    DisposeHandle(made);
    return block;
}

// GDI calls this during the job; TRUE goes on and FALSE aborts. It empties the message queue each
// time, which is what lets the modeless cancel dialog respond while pages are being made.
win::BOOL PrintAbortProc(win::HDC, int code) {
    win::MSG msg;
    while (!gPrintCancelled && win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            // The player is asked to end: the job ends, the quit stays.
            win::PostQuitMessage(int(msg.wParam));
            gPrintCancelled = 1;
            break;
        }
        // Gives the cancel dialog its keyboard handling, such as Enter and Escape, before the
        // message could reach another window.
        if (gCancelDialog && win::IsWindow(gCancelDialog) && win::IsDialogMessage(gCancelDialog, &msg)) continue;
        if (msg.message == win::WM_PAINT && msg.hwnd == gPrintParent) {
            // The window repaints from the player's own list.
            DataBaseHandle printList = GetDataBaseList();
            SetDataBaseList(gParkedList);
            win::DispatchMessage(&msg);
            // Put back at once, because the interrupted drawing goes on with the list that was
            // installed before.
            SetDataBaseList(printList);
            continue;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    // Tested after the queue is empty, so a click on Cancel handled in this very call already
    // takes effect.
    if (gPrintCancelled) return win::FALSE;
    if (code == 0) return win::TRUE;
    if (code == win::SP_OUTOFDISK) return ++gOutOfDiskReports == kOutOfDiskReportThatContinues ? win::TRUE : win::FALSE;
    return win::FALSE;
}

int PrintCards(win::HWND window, win::HINSTANCE, Handle, Handle currentCard, const char* documentName, PrintJob* job) {
    if (currentCard) {
        SaveBackground();
        SaveCardFields();
    }
    int result = PrintJobSetup(window, job);
    if (result != kPrintDone) return result;
    uint16_t mode = 0;
    int pages = 0;
    const int cardCount = CountCards();
    if (!PrintStackDialog(window, cardCount, &mode, &pages)) return kPrintCancelled;
    job->mode = mode;
    // Clamped before narrowing to 16 bits, where a larger count would wrap round to a small one.
    job->cardCount = uint16_t(std::clamp(cardCount, 0, 0xFFFF));
    job->pd.nMinPage = job->pd.nFromPage = 1;
    // At least 1, so an empty stack still gives the dialog a valid range.
    job->pd.nMaxPage = job->pd.nToPage = win::WORD(std::clamp(pages, 1, 0xFFFF));
    job->pd.nCopies = 1;
    const bool all = (mode >> 8) == 2;
    result = RunPrintDialog(window, job, all ? kPrintAllFlags : kPrintCurrentFlags);
    if (result == kPrintNoDefaultPrinter) {
        // The stored handles may name a printer that no longer works as the default, so they are
        // dropped, the default is looked up afresh and the dialog is tried once more.
        FreePrinterInfo(job);
        result = GetDefaultPrinter(job);
        if (result == kPrintDone) result = RunPrintDialog(window, job, kPrintAllFlags);
    }
    if (result != kPrintDone) return result;
    result = PrintRangeToCards(job);
    if (result != kPrintDone) {
        // The dialog has already handed over a printer context. From here to the start of the
        // document, each early return has to delete it.
        win::DeleteDC(job->pd.hDC);
        job->pd.hDC = 0;
        return result;
    }
    PrintOffscreen offscreen;
    // Made before the document starts, so a shortage of memory leaves no document to abort.
    if (!NewPrintOffscreen(&offscreen)) {
        DisposePrintOffscreen(&offscreen);
        win::DeleteDC(job->pd.hDC);
        job->pd.hDC = 0;
        return kPrintNoMemory;
    }
    const int perPage = std::max(1, mode & 0xFF);
    gPrintParent = window;
    gPrintingText = 0;
    result = StartPrintDoc(job, documentName, perPage);
    const bool started = result == kPrintDone;
    if (started) {
        // Comes after StartPrintDoc, which may show a question of the printer's own and may end
        // the job without any page.
        job->cancelDialog = CreateCancelDialog(window, documentName);
        win::EnableWindow(window, win::FALSE);
        // From here on the installed list belongs to the job. RestoreDisplayList below is reached
        // however the loops end.
        ParkDisplayList();
        const win::HDC printer = job->pd.hDC;
        for (int copy = 0; copy < std::max<int>(1, job->pd.nCopies) && result == kPrintDone && !gPrintCancelled;
             ++copy) {
            // Starts again for each copy, so the copies follow one another as complete sets.
            int k = job->firstCard;
            for (int page = job->pd.nFromPage;
                 page <= job->pd.nToPage && k <= job->lastCard && result == kPrintDone && !gPrintCancelled; ++page) {
                if (win::StartPage(printer) <= 0) {
                    result = kPrintNotStarted;
                    break;
                }
                // The last page may stay partly empty: 10 cards at 4 to a page put two on page 3.
                for (int slot = 0; slot < perPage && k <= job->lastCard; ++slot) {
                    // With all cards, k is the index of the card; with the current card it just
                    // selects the slot.
                    const Handle card = all ? GetCardByIndex(k) : currentCard;
                    win::HGLOBAL dib = card ? RenderCard(offscreen, card) : 0;
                    // A card that can't be found leaves its slot blank and the job goes on, while
                    // one that fails to render ends the job.
                    if (card && !dib) result = kPrintNoMemory;
                    FitImageToArea(printer, dib, job->slotWidth, job->slotHeight, k, perPage);
                    if (dib) win::GlobalFree(dib);
                    // Removes the nodes that drawing this card installed, so the next card starts
                    // with an empty list.
                    ClearDataBase();
                    ++k;
                    if (result != kPrintDone) break;
                }
                // The page is ended even after a failed slot. A failure here counts only if
                // nothing else went wrong first, as a cancelled job makes this call fail too.
                if (win::EndPage(printer) <= 0 && result == kPrintDone && !gPrintCancelled) result = kPrintNotStarted;
            }
        }
        // The player has its own list back before FinishPrintJob enables the window for input
        // again.
        RestoreDisplayList();
    }
    DisposePrintOffscreen(&offscreen);
    result = FinishPrintJob(window, job, result, started);
    win::InvalidateRect(window, nullptr, win::TRUE);
    win::SetFocus(window);
    return result;
}

namespace {

// The text engine document of a field node; 0 for anything else.
pg_ref FieldDocument(DataBaseHandle field) {
    DataBaseNode* node = LockNode(field);
    const pg_ref pg = node && node->kind == kFieldKind ? node->field.text : 0;
    UnlockNode(field);
    return pg;
}

// Prints text in the field's first style's font on the job's pages, the
// lines cut by split for the characters a line holds, at x = 50 from
// y = 50, a new page past the lines a page holds.
template <typename Split>
int PrintInFieldFont(PrintJob* job, pg_ref pg, Split split) {
    const win::HDC printer = job->pd.hDC;
    win::HFONT font = PrinterFont(pg, printer);
    win::HGDIOBJ oldFont = font ? win::SelectObject(printer, font) : 0;
    win::TEXTMETRIC tm;
    // Measured after the font is selected, so the figures are those of the printed font. If no
    // font could be made, they are those of the context's current one.
    win::GetTextMetrics(printer, &tm);
    const int lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
    // A style too large for the page still prints a character a line and
    // a line a page.
    const int charsPerLine = std::max<int>(1, job->slotWidth / std::max<int>(1, tm.tmAveCharWidth));
    const int linesPerPage = std::max(1, job->slotHeight / lineHeight);
    // Split once, before the copies, as the limits are the same for each of them.
    const std::vector<std::string> lines = split(charsPerLine);
    int result = kPrintDone;
    for (int copy = 0; copy < std::max<int>(1, job->pd.nCopies) && result == kPrintDone && !gPrintCancelled; ++copy) {
        if (win::StartPage(printer) <= 0) {
            result = kPrintNotStarted;
            break;
        }
        int y = 50, onPage = 0;
        for (const std::string& line : lines) {
            // The page is turned before a line and not after the last one, so text that exactly
            // fills a page brings no blank page behind it.
            if (onPage == linesPerPage) {
                if (win::EndPage(printer) <= 0 || gPrintCancelled || win::StartPage(printer) <= 0) {
                    result = kPrintNotStarted;
                    break;
                }
                y = 50;
                onPage = 0;
            }
            win::TextOut(printer, 50, y, line.data(), int(line.size()));
            y += lineHeight;
            ++onPage;
        }
        if (result != kPrintDone) break;
        if (win::EndPage(printer) <= 0) result = kPrintNotStarted;
    }
    // The old font goes back in before the new one is deleted, because a selected font can't be
    // deleted.
    if (oldFont) win::SelectObject(printer, oldFont);
    if (font) win::DeleteObject(font);
    // A cancel during a page turn leaves kPrintNotStarted in result, so the flag is consulted last
    // to report it as a cancel.
    return gPrintCancelled ? kPrintCancelled : result;
}

}  // namespace

// Reflows the text for the paper: line breaks come from its CRs and the width of the page, not
// from where the field wraps on the screen.
int PrintFieldText(PrintJob* job, DataBaseHandle field) {
    const pg_ref pg = FieldDocument(field);
    if (!pg) return kPrintNoMemory;
    return PrintInFieldFont(job, pg, [pg](int charsPerLine) { return PrintLines(FieldTextToPrint(pg), charsPerLine); });
}

// Keeps the line breaks of the field as laid out on the screen and breaks a line again only when
// it is too long for the page.
int PrintFieldTextByLines(PrintJob* job, DataBaseHandle field) {
    const pg_ref pg = FieldDocument(field);
    if (!pg) return kPrintNoMemory;
    return PrintInFieldFont(job, pg, [pg](int charsPerLine) {
        select_pair range;
        pgGetSelection(pg, &range.begin, &range.end);
        if (range.begin > range.end) std::swap(range.begin, range.end);
        if (range.begin == range.end) range = select_pair{0, pgTextSize(pg)};
        const int32_t first = pgOffsetToLineNum(pg, range.begin, 0);
        // Held to the last existing line, so an end offset that gives a higher number can't ask
        // for a line past the text.
        const int32_t last = std::min(pgOffsetToLineNum(pg, range.end, 1), pgNumLines(pg) - 1);
        std::vector<std::string> lines;
        for (int32_t n = first; n <= last; ++n) {
            select_pair line;
            pgLineNumToOffset(pg, n, &line.begin, &line.end);
            const memory_ref copy = pgCopyText(pg, &line, 0);
            const auto* bytes = static_cast<const char*>(copy ? UseMemory(copy) : nullptr);
            // Copied into a string before the engine's block is released. A copy that failed
            // counts as an empty line, which keeps the spacing of the lines after it.
            std::string text = bytes ? std::string(bytes, size_t(std::max(0, GetMemorySize(copy)))) : std::string();
            if (copy) {
                UnuseMemory(copy);
                DisposeMemory(copy);
            }
            // Up to its CR, broken before the width.
            text = text.substr(0, text.find('\r'));
            for (std::string& part : PrintLines(text, charsPerLine)) lines.push_back(std::move(part));
        }
        return lines;
    });
}

// Draws nodes that are already installed, unlike RenderCardObjects, which makes them from a card's
// records. Without a device the fields are skipped, as their text can't be drawn.
void DrawPrintList(win::HDC dc, DataBaseHandle first, const pg_device* device) {
    const win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
    OffscreenObjectDraw = 1;
    // A list is walked no further than it could be long.
    for (DataBaseHandle at = first, n = 0; at && n < 0x10000; ++n) {
        DataBaseNode* node = LockNode(at);
        if (!node) break;
        // Read while the node is locked, since it is unlocked before the step to the next one.
        const DataBaseHandle next = node->next;
        const uint16_t kind = node->kind;
        if (kind == kGraphicKind) DrawGraphicObject(dc, node);
        if (kind == kButtonKind) DrawButton(dc, node, 0);
        UnlockNode(at);
        if (kind == kFieldKind && device) DrawFieldForPrint(dc, at, *device, palette);
        at = next;
    }
    OffscreenObjectDraw = 0;
}

int PrintTextField(win::HWND window, PrintJob* job, const char* documentName) {
    // The field being edited comes first; otherwise the selected object is used if it is a field.
    // With neither, nothing is shown and no printer is asked for.
    DataBaseHandle field = GetActiveField();
    if (!field) {
        const DataBaseHandle selected = GetSelectedObject();
        if (IsDataBaseNode(selected, kFieldKind)) field = selected;
    }
    if (!field) return kPrintNoMemory;
    int result = PrintJobSetup(window, job);
    if (result != kPrintDone) return result;
    // The range is fixed at one page because the length isn't known yet. The text still runs over
    // as many pages as it needs.
    job->pd.nMinPage = job->pd.nFromPage = job->pd.nMaxPage = job->pd.nToPage = 1;
    job->pd.nCopies = 1;
    result = RunPrintDialog(window, job, kPrintCurrentFlags);
    if (result != kPrintDone) return result;
    gPrintParent = window;
    gPrintingText = 1;
    // Zero cards per page selects the text layout, where the slot is the whole printable area less
    // 100 each way.
    result = StartPrintDoc(job, documentName, 0);
    const bool started = result == kPrintDone;
    if (started) {
        win::EnableWindow(window, win::FALSE);
        job->cancelDialog = CreateCancelDialog(window, documentName);
        result = PrintFieldText(job, field);
    }
    result = FinishPrintJob(window, job, result, started);
    win::SetFocus(window);
    return result;
}

int RenderCardToDIB(Handle card, win::HGLOBAL* dib) {
    // Cleared first, so the caller never finds an old handle after a failure. On success the block
    // is the caller's to free.
    if (dib) *dib = 0;
    if (!card || !dib) return 0;
    PrintOffscreen offscreen;
    if (!NewPrintOffscreen(&offscreen)) {
        DisposePrintOffscreen(&offscreen);
        return 0;
    }
    // Rendering installs nodes for the card's objects, so the list is parked just as in a print
    // job. Restoring it also clears those nodes.
    ParkDisplayList();
    *dib = RenderCard(offscreen, card);
    RestoreDisplayList();
    DisposePrintOffscreen(&offscreen);
    return *dib ? 1 : 0;
}

int WaitTicksOrEscape(int32_t seconds) {
    const uint32_t start = TickCount();
    // A pause of any length is a whole number of ticks the clock can count.
    const uint64_t ticks = seconds > 0 ? std::min<uint64_t>(uint64_t(seconds) * 60, 0x7FFFFFFF) : 0;
    // Compares the time elapsed, not an end time, so the unsigned difference stays right when the
    // tick count wraps round to 0.
    while (TickCount() - start < ticks) {
        if (EscapeWaiting()) return 1;
        win::WaitTick();
    }
    return 0;
}

void PrintToVideo(win::HWND window) {
    const int count = CountCards();
    if (count <= 0 || DoDialog(window, PrintVideoDlgProc, "PRINTVIDEO") != win::IDOK) return;
    // Remembered to return to this card at the end, whether the show ran through or was stopped.
    const uint16_t start = gCurCardID;
    // Cleared before the first transition, since that can already take an Escape press.
    gEscapeTaken = 0;
    GoFirstCard(kVideoEffect, 8);
    WaitTicksOrEscape(gVideoPause);
    if (gVideoUntilEscape) {
        while (!gEscapeTaken && !NoInputCanCome()) {
            GoNextCard(kVideoEffect, 4);
            // An Escape taken by the transition ends the show at once, without another pause.
            if (!gEscapeTaken) WaitTicksOrEscape(gVideoPause);
        }
    } else {
        // Starts at 2 because the first card is already on the screen: 5 cards need four moves.
        for (int i = 2; i <= count && !gEscapeTaken; ++i) {
            GoNextCard(kVideoEffect, 4);
            if (!gEscapeTaken) WaitTicksOrEscape(gVideoPause);
        }
    }
    GoToCardID(start, kVideoEffect, 8);
}

// Puts the variables back to their starting values and nothing more: no window is destroyed and no
// list or handle is freed. It must therefore not run while a job is in progress, which would lose
// its parked list.
void ResetPrintingState() {
    gPrintCancelled = 0;
    gPrintParent = 0;
    gPrintingText = 0;
    gOutOfDiskReports = 0;
    gParkedList = 0;
    gCancelDialog = 0;
    gVideoPause = kDefaultPause;
    gVideoUntilEscape = 0;
    gEscapeTaken = 0;
    gStackChoice = nullptr;
}
