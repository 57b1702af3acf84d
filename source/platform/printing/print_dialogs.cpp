// The print dialogs: the print dialog (printer, pages, copies), the setup
// dialog (printer, paper, orientation) and the default printer without a
// dialog, built from the library's dialog templates.
#include <algorithm>

#include "platform/printing/printing_internal.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/library.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"

namespace win::printing {

namespace {

constexpr char kPrintTemplate[] = "PRINTER_PRINT";
constexpr char kSetupTemplate[] = "PRINTER_SETUP";
// The copies typed are clamped to this, which also keeps them well inside the 16-bit nCopies.
constexpr int kMostCopies = 9999;

// What the user has chosen so far.
struct Choice {
    // The caller's record, not owned. PrintProc writes pages, copies and flags into it on OK; the
    // printer, paper and orientation stay in this struct until Answer turns them into memory
    // blocks.
    PRINTDLG* pd = nullptr;
    std::vector<Printer> printers;
    // An index into printers. PrintDlg turns an empty list away before the index is used, so 0 is
    // a valid start.
    size_t printer = 0;
    // A copy, not an index into the printer's papers, so it stays valid when another printer is
    // chosen. It may be the printer's default medium as well as an entry of its paper list.
    PrinterMedia paper;
    bool landscape = false;
};

// The dialogs up now (the setup dialog may run over the print dialog);
// both work on one choice.
Choice* gChoice = nullptr;

// Needs gChoice to be set, so it can be called only while PrintDlg has a dialog up. StartChoice
// and PickPrinter keep the index in range.
const Printer& Chosen() { return gChoice->printers[gChoice->printer]; }

// "letter (8.5x11in)" for "na_letter_8.5x11in".
std::string PaperLabel(const PrinterMedia& m) {
    // For "na_letter_8.5x11in" the first underscore is at 2 and the last at 9, so the label takes
    // the 6 characters from 3, "letter", and puts "8.5x11in" in brackets. Underscores between
    // these two stay in the label. A name with no underscore, or with just one, has no such middle
    // part and is shown whole.
    const size_t first = m.name.find('_'), last = m.name.rfind('_');
    if (first == std::string::npos || first == last) return m.name;
    return m.name.substr(first + 1, last - first - 1) + " (" + m.name.substr(last + 1) + ")";
}

void ShowPaper(HWND dialog) {
    const std::string text = PaperLabel(gChoice->paper) + (gChoice->landscape ? ", landscape" : ", portrait");
    SetDlgItemText(dialog, kPrintPaperText, text.c_str());
}

void FillPrinters(HWND dialog) {
    // The list is emptied first because PrintProc fills it again in the same dialog when the setup
    // dialog returns.
    SendDlgItemMessage(dialog, kPrintPrinterList, LB_RESETCONTENT, 0, 0);
    // PickPrinter reads the row number back as an index into printers, so the rows must stand in
    // this order and the list box must not sort them.
    for (const auto& p : gChoice->printers)
        SendDlgItemMessage(dialog, kPrintPrinterList, LB_ADDSTRING, 0, LPARAM(p.info.name.c_str()));
    SendDlgItemMessage(dialog, kPrintPrinterList, LB_SETCURSEL, WPARAM(gChoice->printer), 0);
}

// Called at the start and again after each change of printer, since every printer has papers of
// its own. As with the printers, row numbers are read back as indexes into Chosen().papers.
void FillPapers(HWND dialog) {
    SendDlgItemMessage(dialog, kSetupPaperList, LB_RESETCONTENT, 0, 0);
    int selected = 0;
    const auto& papers = Chosen().papers;
    for (size_t i = 0; i < papers.size(); ++i) {
        const std::string label = PaperLabel(papers[i]);
        SendDlgItemMessage(dialog, kSetupPaperList, LB_ADDSTRING, 0, LPARAM(label.c_str()));
        // The choice holds a copy of the paper, so its row is found by name. Row 0 is marked when
        // no name matches.
        if (papers[i].name == gChoice->paper.name) selected = int(i);
    }
    SendDlgItemMessage(dialog, kSetupPaperList, LB_SETCURSEL, WPARAM(selected), 0);
}

// A printer picked in a list takes its default paper.
void PickPrinter(HWND dialog) {
    // Both dialogs give their printer list the same control id, so this serves either one.
    // LB_GETCURSEL answers a negative number when no row is selected.
    const LRESULT i = SendDlgItemMessage(dialog, kPrintPrinterList, LB_GETCURSEL, 0, 0);
    // Picking the current printer again must change nothing, or a paper already chosen for it
    // would fall back to the default.
    if (i < 0 || size_t(i) >= gChoice->printers.size() || size_t(i) == gChoice->printer) return;
    gChoice->printer = size_t(i);
    // The old paper belonged to the old printer and may not exist on this one. The orientation is
    // kept.
    gChoice->paper = Chosen().info.media;
}

void CheckOne(HWND dialog, std::initializer_list<int> group, int on) {
    // Each button is set or cleared outright, so exactly one ends up checked as long as the id
    // given is in the group.
    for (int id : group) CheckDlgButton(dialog, id, id == on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Gives the caller's hook a message. It answers 0 when there is no hook or its flag is not set, so
// a function pointer without the flag is ignored; any other answer means the hook has dealt with
// the message.
INT_PTR HookFirst(LPPRINTHOOKPROC hook, DWORD flag, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hook || !(gChoice->pd->Flags & flag)) return 0;
    // By the Windows convention the hook gets the PRINTDLG record as lParam of WM_INITDIALOG. The
    // other messages keep their own lParam.
    return INT_PTR(hook(dialog, message, wParam, message == WM_INITDIALOG ? LPARAM(gChoice->pd) : lParam));
}

INT_PTR SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PRINTDLG* pd = gChoice->pd;
    // The hook sees messages before the dialog does and can swallow them. WM_INITDIALOG is held
    // back here and passed on below, once the controls are filled.
    if (message != WM_INITDIALOG && HookFirst(pd->lpfnSetupHook, PD_ENABLESETUPHOOK, dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        FillPrinters(dialog);
        FillPapers(dialog);
        CheckOne(dialog, {kSetupPortrait, kSetupLandscape}, gChoice->landscape ? kSetupLandscape : kSetupPortrait);
        // Last, so that the hook finds the finished controls and its changes to them are not
        // overwritten. Its answer is not used.
        HookFirst(pd->lpfnSetupHook, PD_ENABLESETUPHOOK, dialog, message, wParam, lParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kPrintPrinterList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                PickPrinter(dialog);
                // The papers listed were those of the printer before, and PickPrinter may have set
                // a new default to mark.
                FillPapers(dialog);
            }
            return TRUE;
        case kSetupPaperList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT i = SendDlgItemMessage(dialog, kSetupPaperList, LB_GETCURSEL, 0, 0);
                // Chosen() is asked anew, so the row is checked against the papers of the printer
                // selected now.
                if (i >= 0 && size_t(i) < Chosen().papers.size()) gChoice->paper = Chosen().papers[size_t(i)];
            }
            return TRUE;
        case kSetupPortrait:
        case kSetupLandscape:
            // Goes straight into the shared choice, where a print dialog underneath finds it when
            // this one closes.
            gChoice->landscape = LOWORD(wParam) == kSetupLandscape;
            CheckOne(dialog, {kSetupPortrait, kSetupLandscape}, LOWORD(wParam));
            return TRUE;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR PrintProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PRINTDLG* pd = gChoice->pd;
    if (message != WM_INITDIALOG && HookFirst(pd->lpfnPrintHook, PD_ENABLEPRINTHOOK, dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        FillPrinters(dialog);
        ShowPaper(dialog);
        const DWORD f = pd->Flags;
        // A page range wins when the caller sets both flags. With neither flag the dialog starts
        // on all pages.
        CheckOne(dialog, {kPrintAllPages, kPrintSelection, kPrintPageNumbers},
                 (f & PD_PAGENUMS)    ? kPrintPageNumbers
                 : (f & PD_SELECTION) ? kPrintSelection
                                      : kPrintAllPages);
        Enable(dialog, kPrintSelection, !(f & PD_NOSELECTION));
        // The two number fields go with their button: without page ranges there is nothing to type
        // in them.
        for (int id : {kPrintPageNumbers, kPrintFromPage, kPrintToPage}) Enable(dialog, id, !(f & PD_NOPAGENUMS));
        SetDlgItemInt(dialog, kPrintFromPage, pd->nFromPage, FALSE);
        SetDlgItemInt(dialog, kPrintToPage, pd->nToPage, FALSE);
        // A caller that left nCopies at 0 sees 1.
        SetDlgItemInt(dialog, kPrintCopies, std::max<UINT>(1, pd->nCopies), FALSE);
        CheckDlgButton(dialog, kPrintToFile, (f & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPrintCollate, (f & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
        if (f & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(dialog, kPrintToFile), SW_HIDE);
        if (f & PD_DISABLEPRINTTOFILE) Enable(dialog, kPrintToFile, false);
        HookFirst(pd->lpfnPrintHook, PD_ENABLEPRINTHOOK, dialog, message, wParam, lParam);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kPrintPrinterList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                PickPrinter(dialog);
                ShowPaper(dialog);
            }
            return TRUE;
        case kPrintSetupButton:
            // Modal, over this dialog and on the same gChoice, so no result has to be carried
            // back. A negative answer means that the dialog never ran and there is nothing to
            // redraw.
            if (DialogBoxParam(kLibraryModule, kSetupTemplate, dialog, SetupProc, 0) >= 0) {
                // Setup may have moved to another printer, so the selected row is set again as
                // well as the paper text.
                FillPrinters(dialog);
                ShowPaper(dialog);
            }
            return TRUE;
        case kPrintAllPages:
        case kPrintSelection:
        case kPrintPageNumbers:
            CheckOne(dialog, {kPrintAllPages, kPrintSelection, kPrintPageNumbers}, LOWORD(wParam));
            return TRUE;
        // Setting the numbers in WM_INITDIALOG can send EN_CHANGE too. The test for the focus lets
        // only a change in the field being typed in select the page range.
        case kPrintFromPage:
        case kPrintToPage:
            // Typing a page number picks the page range.
            if (HIWORD(wParam) == EN_CHANGE && GetFocus() == GetDlgItem(dialog, LOWORD(wParam)))
                CheckOne(dialog, {kPrintAllPages, kPrintSelection, kPrintPageNumbers}, kPrintPageNumbers);
            return TRUE;
        case IDOK: {
            // Only the four flags this dialog decides are cleared and worked out again. The
            // caller's others, such as those for hooks or a device context, must survive for
            // Answer and the caller.
            DWORD f = pd->Flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE | PD_COLLATE);
            // The record's page numbers are written only for a page range; otherwise they keep the
            // caller's values.
            if (IsDlgButtonChecked(dialog, kPrintPageNumbers)) {
                f |= PD_PAGENUMS;
                // The numbers go as typed; the caller judges the range.
                pd->nFromPage = WORD(GetDlgItemInt(dialog, kPrintFromPage, nullptr, FALSE));
                pd->nToPage = WORD(GetDlgItemInt(dialog, kPrintToPage, nullptr, FALSE));
            } else if (IsDlgButtonChecked(dialog, kPrintSelection)) {
                f |= PD_SELECTION;
            }
            if (IsDlgButtonChecked(dialog, kPrintToFile)) f |= PD_PRINTTOFILE;
            if (IsDlgButtonChecked(dialog, kPrintCollate)) f |= PD_COLLATE;
            BOOL ok = FALSE;
            const UINT copies = GetDlgItemInt(dialog, kPrintCopies, &ok, FALSE);
            // A field that is empty or not a number leaves ok false and gives 1. Typed numbers are
            // clamped before the cast to 16 bits: 0 becomes 1, and 20000 becomes 9999.
            pd->nCopies = WORD(ok ? std::clamp<UINT>(copies, 1, kMostCopies) : 1);
            pd->Flags = f;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// The choice to start from: the printer and mode given, else the default.
void StartChoice(PRINTDLG* pd, Choice* c) {
    // The index stays 0 when no printer is marked as the default.
    for (size_t i = 0; i < c->printers.size(); ++i)
        if (c->printers[i].info.isDefault) c->printer = i;
    c->paper = c->printers[c->printer].info.media;
    DEVMODE mode;
    // The mode's fields may be read only when this is true; each use below depends on it.
    const bool hasMode = ReadDevMode(pd->hDevMode, &mode);
    // The name in the DEVNAMES block goes before the one in the DEVMODE.
    std::string device = DevNamesDevice(pd->hDevNames);
    if (device.empty() && hasMode) device = mode.dmDeviceName;
    // A name that matches no printer leaves the default standing, and the mode's paper and
    // orientation are then ignored too, as they were meant for another device.
    for (size_t i = 0; i < c->printers.size(); ++i)
        if (!device.empty() && c->printers[i].info.name == device) {
            c->printer = i;
            c->paper = c->printers[i].info.media;
            if (!hasMode) break;
            // The paper is matched by form name among this printer's own. Without a match its
            // default, set just above, stays.
            for (const auto& p : c->printers[i].papers)
                if (p.name == mode.dmFormName) c->paper = p;
            c->landscape = mode.dmOrientation == DMORIENT_LANDSCAPE;
        }
}

// The choice into the record: new blocks (those given are freed) and the
// device context asked for.
bool Answer(PRINTDLG* pd, const Choice& c) {
    const Printer& p = c.printers[c.printer];
    HGLOBAL names = NewDevNames(p);
    HGLOBAL mode = NewDevMode(p, c.paper, c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    // Both new blocks must exist before the caller's are touched, so a failure here leaves the
    // record as it was.
    if (!names || !mode) {
        if (names) GlobalFree(names);
        if (mode) GlobalFree(mode);
        SetCommDlgExtendedError(CDERR_MEMALLOCFAILURE);
        return false;
    }
    // From here on the caller owns the new blocks and the old handles are dead.
    if (pd->hDevNames && pd->hDevNames != names) GlobalFree(pd->hDevNames);
    if (pd->hDevMode && pd->hDevMode != mode) GlobalFree(pd->hDevMode);
    pd->hDevNames = names;
    pd->hDevMode = mode;
    // A device context and an information context are made the same way. If that fails, the new
    // blocks stay in the record for the caller to free.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = CreatePrinterDC(names, mode);
        if (!pd->hDC) {
            SetCommDlgExtendedError(PDERR_CREATEICFAILURE);
            return false;
        }
    }
    return true;
}

}  // namespace

// The choice itself lives on the stack of PrintDlg, so there is nothing to free. Clearing the
// pointer lets the next PrintDlg pass its check for a dialog already up.
void ResetDialogs() { gChoice = nullptr; }

}  // namespace win::printing

namespace win {

using namespace printing;

// FALSE covers both failure and cancelling. The extended error tells them apart: it is cleared
// first and stays 0 when the user cancels.
BOOL PrintDlg(PRINTDLG* pd) {
    SetCommDlgExtendedError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
        SetCommDlgExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // The dialog procedures share one gChoice, so a second call, for instance from a hook, is
    // refused while a dialog is up.
    if (gChoice) {
        SetCommDlgExtendedError(PDERR_SETUPFAILURE);
        return FALSE;
    }
    // Asked before any dialog, so that the user does not fill one in when no page could be made.
    if (!Cairo()) {
        SetCommDlgExtendedError(PDERR_LOADDRVFAILURE);
        return FALSE;
    }
    Choice choice;
    choice.pd = pd;
    choice.printers = ListPrinters();
    if (choice.printers.empty()) {
        SetCommDlgExtendedError(PDERR_NODEVICES);
        return FALSE;
    }
    if (pd->Flags & PD_RETURNDEFAULT) {
        // The default printer is asked for with both handles null; filled handles would contradict
        // the request.
        if (pd->hDevMode || pd->hDevNames) {
            SetCommDlgExtendedError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
        // No dialog runs on this path, so gChoice stays null.
        StartChoice(pd, &choice);
        return Answer(pd, choice) ? TRUE : FALSE;
    }
    StartChoice(pd, &choice);
    gChoice = &choice;
    const char* name = (pd->Flags & PD_PRINTSETUP) ? kSetupTemplate : kPrintTemplate;
    const INT_PTR result =
        DialogBoxParam(kLibraryModule, name, pd->hwndOwner, (pd->Flags & PD_PRINTSETUP) ? SetupProc : PrintProc, 0);
    // Must come before every return below, because choice goes away with this call and the pointer
    // would outlive it.
    gChoice = nullptr;
    if (result == -1) {
        SetCommDlgExtendedError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    // Cancelled: Answer is not reached, so the caller's blocks stay as they were.
    if (result != IDOK) return FALSE;
    return Answer(pd, choice) ? TRUE : FALSE;
}

}  // namespace win
