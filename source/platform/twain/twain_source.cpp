/*
 * Runs one scanner as a TWAIN source, from its settings dialog to a finished bitmap.
 * ScannerSourceEntry sends each operation to its handler, and the handlers check and move the
 * state in gSource: open, enabled, ready, transferring, then back to enabled. The dialog's buttons
 * do not scan; they leave a pending event that ProcessEvent reports with the application's next
 * message, and the application then asks for the image. Transfer reads the frames through
 * ReadFrame into a ScanImage and returns it as a global block. EndTransfer must follow before
 * another scan or Disable.
 */
#include "platform/twain/twain_source.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/twain/sane_api.h"
#include "platform/twain/scan_image.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/library.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace twain {

namespace {

// The scan dialog's controls.
constexpr int kModeList = 101;
constexpr int kResolutionEdit = 102;
constexpr int kResolutionRange = 103;

// The states of a source that its operations follow.
enum State { kClosed = 0, kOpen = 4, kEnabled = 5, kReady = 6, kTransferring = 7 };

// What a scanner reports in a string option or list: at most this much.
constexpr size_t kMaxOptionText = 256;
// Bounds both the modes and the resolutions taken from a scanner's lists.
constexpr int kMaxListEntries = 64;
// A read that brings nothing this many times in a row is a stuck scanner.
constexpr int kMaxEmptyReads = 100000;
// The size of the read buffer, and so the most one read may ask for.
constexpr SANE_Int kReadChunk = 64 * 1024;
constexpr int kReaderEndMs = 500;

// The one source that can be open. A default-made value is the closed state, so assigning Source{}
// forgets everything but does not close the handle.
struct Source {
    SANE_Handle handle = nullptr;
    std::string device;
    std::string title;  // as the user knows the scanner
    State state = kClosed;
    win::HWND dialog = 0;
    win::HWND parent = 0;
    // Holds a single event: a new Signal replaces one not yet reported.
    TW_UINT16 pendingEvent = MSG_NULL;
};

Source gSource;

const SaneApi* Api() { return Sane(); }

// ---- Options ----

int OptionCount() {
    // In SANE, option 0 holds the number of options, itself included. A failed read counts as
    // none, so later lookups simply find nothing.
    SANE_Int count = 0;
    if (Api()->controlOption(gSource.handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 0;
    return std::clamp<SANE_Int>(count, 0, 1000);
}

// Starts at 1 because option 0 is the count. An option that is inactive under the present settings
// is treated as absent: the result is -1 and *out is left as it was, so callers use the descriptor
// only when the index is above 0.
int FindOption(const char* name, const SANE_Option_Descriptor** out) {
    const int count = OptionCount();
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = Api()->getOptionDescriptor(gSource.handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
            *out = d;
            return i;
        }
    }
    return -1;
}

bool GetText(int option, const SANE_Option_Descriptor* d, std::string* out) {
    if (d->type != SANE_TYPE_STRING || d->size < 1 || size_t(d->size) > 4096) return false;
    // The scanner may fill all d->size bytes without a zero; the extra byte and the bounded length
    // below cope with that.
    std::vector<char> value(size_t(d->size) + 1, 0);
    if (Api()->controlOption(gSource.handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    out->assign(value.data(), strnlen(value.data(), std::min(size_t(d->size), kMaxOptionText)));
    return true;
}

// An integer or fixed-point option's value, rounded to a whole number.
bool GetNumber(int option, const SANE_Option_Descriptor* d, int* out) {
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < int(sizeof(SANE_Word))) return false;
    // An option may be an array of words and a read fills all of it, so the buffer covers the
    // whole size though only the first word is used.
    std::vector<SANE_Word> value(size_t(d->size) / sizeof(SANE_Word) + 1, 0);
    if (Api()->controlOption(gSource.handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    *out = d->type == SANE_TYPE_FIXED ? int(std::lround(SANE_UNFIX(value[0]))) : int(value[0]);
    return true;
}

void SetNumber(int option, const SANE_Option_Descriptor* d, int number) {
    // Array options are left alone, since only one word is passed. A fixed-point value is scaled
    // by 65536, so 300 dpi goes out as 19660800.
    if (d->size != int(sizeof(SANE_Word)) || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
    SANE_Word value = d->type == SANE_TYPE_FIXED ? SANE_FIX(double(number)) : SANE_Word(number);
    Api()->controlOption(gSource.handle, option, SANE_ACTION_SET_VALUE, &value, nullptr);
}

void SetText(int option, const SANE_Option_Descriptor* d, const std::string& text) {
    if (d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size < 1) return;
    // The zero must fit too: an option of size 5 takes "Gray" but not "Color". The buffer sent has
    // the option's full size, as the scanner may read that much.
    if (text.size() >= size_t(d->size)) return;
    std::vector<char> value(size_t(d->size), 0);
    std::memcpy(value.data(), text.data(), text.size());
    Api()->controlOption(gSource.handle, option, SANE_ACTION_SET_VALUE, value.data(), nullptr);
}

std::vector<std::string> StringList(const SANE_Option_Descriptor* d) {
    std::vector<std::string> list;
    // The list ends at a null entry; an option with any other kind of constraint gives an empty
    // list.
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list) return list;
    for (int i = 0; i < kMaxListEntries && d->constraint.string_list[i]; ++i)
        list.emplace_back(d->constraint.string_list[i], strnlen(d->constraint.string_list[i], kMaxOptionText));
    return list;
}

double Unfixed(const SANE_Option_Descriptor* d, SANE_Word w) {
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// The resolutions the scanner takes, as the dialog shows them.
std::string ResolutionChoices(const SANE_Option_Descriptor* d) {
    char text[160] = "";
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        std::snprintf(text, sizeof text, "%.0f to %.0f dpi", Unfixed(d, d->constraint.range->min),
                      Unfixed(d, d->constraint.range->max));
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // The first word of a SANE word list is its length, and the values follow from index 1.
        const int n = std::clamp<SANE_Word>(d->constraint.word_list[0], 0, kMaxListEntries);
        size_t used = 0;
        // An entry needs at most 13 characters (", " and -2147483648) and a zero, so with 16 bytes
        // free none is cut and "used" stays the true length. The values 75, 100 and 150 become
        // "75, 100, 150 dpi".
        for (int i = 1; i <= n && used + 16 < sizeof text; ++i)
            used += size_t(std::snprintf(text + used, sizeof text - used, "%s%.0f", i > 1 ? ", " : "",
                                         Unfixed(d, d->constraint.word_list[i])));
        if (used + 5 < sizeof text) std::strcat(text, " dpi");
    }
    return text;
}

// ---- The scan dialog ----

void FillScanDialog(win::HWND dialog) {
    win::SetWindowText(dialog, ("Scan from " + gSource.title).c_str());
    const SANE_Option_Descriptor* d = nullptr;
    int option = FindOption(SANE_NAME_SCAN_MODE, &d);
    std::string current;
    if (option > 0 && GetText(option, d, &current)) {
        for (const std::string& mode : StringList(d)) {
            // The row comes from the list box's answer, so the right one is selected even if the
            // box sorts its entries.
            auto at = win::SendDlgItemMessage(dialog, kModeList, win::LB_ADDSTRING, 0, win::LPARAM(mode.c_str()));
            if (mode == current) win::SendDlgItemMessage(dialog, kModeList, win::LB_SETCURSEL, win::WPARAM(at), 0);
        }
    }
    option = FindOption(SANE_NAME_SCAN_RESOLUTION, &d);
    int dpi = 0;
    if (option > 0 && GetNumber(option, d, &dpi)) {
        win::SetDlgItemInt(dialog, kResolutionEdit, win::UINT(dpi), win::FALSE);
        win::SetDlgItemText(dialog, kResolutionRange, ResolutionChoices(d).c_str());
    } else {
        // Without a readable resolution there is nothing to edit; ApplyScanDialog then finds no
        // option or an unusable number and leaves the scanner's setting.
        win::EnableWindow(win::GetDlgItem(dialog, kResolutionEdit), win::FALSE);
    }
}

// The dialog's choices go to the scanner; the scanner keeps what it cannot
// take as it is, and rounds a resolution to one it has.
void ApplyScanDialog(win::HWND dialog) {
    const SANE_Option_Descriptor* d = nullptr;
    int option = FindOption(SANE_NAME_SCAN_MODE, &d);
    auto chosen = win::SendDlgItemMessage(dialog, kModeList, win::LB_GETCURSEL, 0, 0);
    if (option > 0 && chosen >= 0) {
        char mode[kMaxOptionText] = "";
        auto n = win::SendDlgItemMessage(dialog, kModeList, win::LB_GETTEXTLEN, win::WPARAM(chosen), 0);
        // A negative length is a list box error, and the limit leaves room for the text's zero.
        if (n >= 0 && size_t(n) < sizeof mode) {
            win::SendDlgItemMessage(dialog, kModeList, win::LB_GETTEXT, win::WPARAM(chosen), win::LPARAM(mode));
            SetText(option, d, mode);
        }
    }
    // Looked up again after the mode is set, because in SANE setting one option can change which
    // others are active.
    option = FindOption(SANE_NAME_SCAN_RESOLUTION, &d);
    win::BOOL ok = win::FALSE;
    const int dpi = int(win::GetDlgItemInt(dialog, kResolutionEdit, &ok, win::FALSE));
    if (option > 0 && ok && dpi > 0) SetNumber(option, d, dpi);
}

// The event the application learns at its next message.
void Signal(TW_UINT16 event) {
    // The event is stored before the empty message is posted, as that message only wakes the
    // application's loop and carries nothing; ProcessEvent recognises it by the window and reads
    // the event from here.
    gSource.pendingEvent = event;
    win::PostMessage(gSource.parent, win::WM_NULL, 0, 0);
}

win::INT_PTR ScanDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG: FillScanDialog(dialog); return win::TRUE;
    case win::WM_COMMAND:
        // From the time an image is reported ready until EndTransfer, presses are ignored, so no
        // second scan is announced during a transfer.
        if (gSource.state != kEnabled) return win::FALSE;
        if (win::LOWORD(wParam) == win::IDOK) {
            ApplyScanDialog(dialog);
            Signal(MSG_XFERREADY);
            return win::TRUE;
        }
        if (win::LOWORD(wParam) == win::IDCANCEL) {
            Signal(MSG_CLOSEDSREQ);
            return win::TRUE;
        }
        return win::FALSE;
    default: return win::FALSE;
    }
}

void CloseDialog() {
    // The handle may be stale, for a dialog goes when its parent window is destroyed.
    if (gSource.dialog && win::IsWindow(gSource.dialog)) win::DestroyWindow(gSource.dialog);
    gSource.dialog = 0;
}

// ---- Transfer ----

bool ToParameters(const SANE_Parameters& s, ScanParameters* p) {
    switch (s.format) {
    case SANE_FRAME_GRAY: p->frame = ScanFrame::Gray; break;
    case SANE_FRAME_RGB: p->frame = ScanFrame::Rgb; break;
    case SANE_FRAME_RED: p->frame = ScanFrame::Red; break;
    case SANE_FRAME_GREEN: p->frame = ScanFrame::Green; break;
    case SANE_FRAME_BLUE: p->frame = ScanFrame::Blue; break;
    default: return false;
    }
    p->lastFrame = s.last_frame != SANE_FALSE;
    p->bytesPerLine = s.bytes_per_line;
    p->pixelsPerLine = s.pixels_per_line;
    p->lines = s.lines;
    p->depth = s.depth;
    return true;
}

// The threads of this process.
int ThreadCount() {
    // Linux lists one entry per thread here; the names starting with a dot are the directory's
    // own. If it cannot be read the count is 0, and LetReaderEnd does not wait.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    int n = 0;
    while (const dirent* e = readdir(tasks))
        if (e->d_name[0] != '.') ++n;
    closedir(tasks);
    return n;
}

// A backend may read the scanner in a thread of its own that it cancels
// at once, whatever that thread is doing: cancelled while it frees its
// memory, it takes the process down with it. So a reader that has sent
// everything is left a moment to end by itself first.
void LetReaderEnd(int threadsBefore) {
    // Looks about once a millisecond, up to 500 times, until the count is back to what it was
    // before the scan. An unrelated thread started meanwhile costs only the full wait.
    for (int waited = 0; waited < kReaderEndMs && ThreadCount() > threadsBefore; ++waited) usleep(1000);
}

// One frame read to its end (or to its announced size). Once the announced
// bytes are in, the reader is left to end before the read that answers the
// end, since that read is where the backend cancels it.
SANE_Status ReadFrame(ScanImage* image, bool announced, int threadsBefore) {
    std::vector<uint8_t> buffer(kReadChunk);
    bool letEnd = false;
    for (int empty = 0;;) {
        // Remaining is also 0 when the height is unknown, hence the separate flag; without it the
        // wait would come before the first read. It is done once a frame.
        if (announced && !letEnd && image->Remaining() == 0) {
            LetReaderEnd(threadsBefore);
            letEnd = true;
        }
        SANE_Int length = 0;
        SANE_Int wanted = kReadChunk;
        // Asks for no more than the frame still lacks: 100000 bytes come as 65536 and then at most
        // 34464. With 0 left a full chunk is asked for, and that read is the one expected to
        // report the end.
        if (size_t left = image->Remaining(); left > 0 && left < size_t(kReadChunk)) wanted = SANE_Int(left);
        SANE_Status status = Api()->read(gSource.handle, buffer.data(), wanted, &length);
        if (status == SANE_STATUS_EOF) return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD) return status;
        // Checked before the buffer is used, since Add would otherwise read past it.
        if (length < 0 || length > wanted) return SANE_STATUS_IO_ERROR;
        if (length == 0) {
            if (++empty > kMaxEmptyReads) return SANE_STATUS_IO_ERROR;
            continue;
        }
        // Only empty reads in a row count, so a slow scanner that still delivers is not given up.
        empty = 0;
        if (!image->Add(buffer.data(), size_t(length))) return SANE_STATUS_IO_ERROR;
    }
}

int Resolution() {
    const SANE_Option_Descriptor* d = nullptr;
    int option = FindOption(SANE_NAME_SCAN_RESOLUTION, &d);
    int dpi = 0;
    // Asks the scanner rather than the dialog, so the bitmap carries the value the scanner settled
    // on; 0 tells ToDIB that it is unknown.
    return option > 0 && GetNumber(option, d, &dpi) && dpi > 0 ? dpi : 0;
}

// The scanner's word on a failed scan, for the user.
void ReportFailure(SANE_Status status) {
    // Transfer uses this status for frames it cannot convert, so it gets its own wording in place
    // of the library's general one.
    const char* why = status == SANE_STATUS_INVAL ? "The scanner sent a picture of a kind that cannot be taken"
                                                  : Api()->strstatus(status);
    char text[300];
    std::snprintf(text, sizeof text, "The scan failed: %s.", why ? why : "unknown error");
    win::MessageBox(gSource.dialog ? gSource.dialog : gSource.parent, text, "Scanner", win::MB_OK | win::MB_ICONSTOP);
}

TW_UINT16 Transfer(TW_UINT32* out) {
    if (!out) return TWRC_FAILURE;
    *out = 0;
    if (gSource.state != kReady) return TWRC_FAILURE;
    // Stays so however the scan ends, even on failure or cancel, so the application has to end the
    // transfer before the source can be enabled for another.
    gSource.state = kTransferring;
    win::HCURSOR previous = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    ScanImage image;
    SANE_Status status = SANE_STATUS_GOOD;
    // Counted before the first start, so that a reader thread the backend adds shows up as one
    // more.
    const int threads = ThreadCount();
    // A grey or colour image is one frame; separate red, green and blue take three, and the last
    // one ends the loop by its flag.
    for (int frame = 0; frame < 3; ++frame) {
        if (frame > 0) LetReaderEnd(threads);
        status = Api()->start(gSource.handle);
        if (status != SANE_STATUS_GOOD) break;
        SANE_Parameters sp{};
        ScanParameters p;
        // Asked after start, because before it SANE gives only an estimate.
        status = Api()->getParameters(gSource.handle, &sp);
        if (status != SANE_STATUS_GOOD) break;
        if (!ToParameters(sp, &p) || !image.BeginFrame(p)) {
            status = SANE_STATUS_INVAL;
            break;
        }
        // With a height of -1 the frame is read until the scanner reports its end, without the
        // wait beforehand.
        status = ReadFrame(&image, p.lines > 0, threads);
        if (status != SANE_STATUS_GOOD || p.lastFrame) break;
    }
    LetReaderEnd(threads);
    // Reached on every way out of the loop, failed starts included, as SANE wants a cancel to
    // finish a scan. It comes after the wait so that a reader thread can end by itself.
    Api()->cancel(gSource.handle);
    win::HGLOBAL dib = 0;
    if (status == SANE_STATUS_GOOD) {
        // Three good frames without a last one, or a set missing a colour, are told apart here.
        // Only a complete image is converted, and the block it yields passes to the application
        // through *out.
        if (!image.Complete())
            status = SANE_STATUS_INVAL;
        else if (!(dib = image.ToDIB(Resolution())))
            status = SANE_STATUS_NO_MEM;
    }
    win::SetCursor(previous);
    // A cancelled scan is reported by the return code alone, with no message box.
    if (status == SANE_STATUS_CANCELLED) return TWRC_CANCEL;
    if (status != SANE_STATUS_GOOD) {
        ReportFailure(status);
        return TWRC_FAILURE;
    }
    *out = dib;
    return TWRC_XFERDONE;
}

// ---- Operations ----

TW_UINT16 Enable(TW_USERINTERFACE* ui) {
    if (!ui || gSource.state != kOpen) return TWRC_FAILURE;
    gSource.parent = win::IsWindow(ui->hParent) ? ui->hParent : 0;
    gSource.pendingEvent = MSG_NULL;
    // Set before the event is signalled or the dialog made, because ProcessEvent and the dialog's
    // buttons do nothing in a lower state. If no dialog can be made it is put back.
    gSource.state = kEnabled;
    // Without a dialog the scan is announced at once and runs with the settings the scanner
    // already has.
    if (!ui->ShowUI) {
        Signal(MSG_XFERREADY);
        return TWRC_SUCCESS;
    }
    gSource.dialog = win::CreateDialogParam(win::kLibraryModule, "TWAIN_SCAN", gSource.parent, ScanDialogProc, 0);
    if (!gSource.dialog) {
        gSource.state = kOpen;
        return TWRC_FAILURE;
    }
    win::ShowWindow(gSource.dialog, win::SW_SHOW);
    return TWRC_SUCCESS;
}

TW_UINT16 Disable() {
    // An image that is ready or in transfer must first be ended by EndTransfer.
    if (gSource.state != kEnabled) return TWRC_FAILURE;
    CloseDialog();
    gSource.pendingEvent = MSG_NULL;
    gSource.state = kOpen;
    return TWRC_SUCCESS;
}

// The application's message: the dialog's own, or the signal of an event.
TW_UINT16 ProcessEvent(TW_EVENT* event) {
    if (!event || !event->pEvent || gSource.state < kEnabled) return TWRC_FAILURE;
    event->TWMessage = MSG_NULL;
    win::MSG* m = event->pEvent;
    bool ours = false;
    // Handling a button's message here can run ScanDialogProc and so Signal, in which case the
    // event is reported in this same call. The empty message posted for it then arrives with
    // nothing pending and is left to the application.
    if (gSource.dialog && win::IsWindow(gSource.dialog) &&
        (m->hwnd == gSource.dialog || win::IsChild(gSource.dialog, m->hwnd)))
        ours = win::IsDialogMessage(gSource.dialog, m) != win::FALSE;
    if (m->message == win::WM_NULL && m->hwnd == gSource.parent && gSource.pendingEvent != MSG_NULL) ours = true;
    if (ours && gSource.pendingEvent != MSG_NULL) {
        event->TWMessage = gSource.pendingEvent;
        // The source becomes ready only when the application is told, so Transfer refuses any
        // request made before that.
        if (gSource.pendingEvent == MSG_XFERREADY) gSource.state = kReady;
        gSource.pendingEvent = MSG_NULL;
    }
    return ours ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
}

// One image a press of Scan: the transfer count asked for is taken, and
// what follows a transfer is the dialog again.
TW_UINT16 SetCapability(TW_CAPABILITY* cap) {
    if (!cap || gSource.state < kOpen || gSource.state > kEnabled) return TWRC_FAILURE;
    if (cap->Cap != CAP_XFERCOUNT || cap->ConType != TWON_ONEVALUE) return TWRC_FAILURE;
    if (win::GlobalSize(cap->hContainer) < kOneValueBytes) return TWRC_FAILURE;
    auto* one = static_cast<const uint8_t*>(win::GlobalLock(cap->hContainer));
    if (!one) return TWRC_FAILURE;
    const TW_UINT16 type = GetNative16(one);
    // Only the low 16 bits of the item count, so both 0x0000FFFF and 0xFFFFFFFF mean -1, any
    // number of images. The value is checked but not kept.
    const auto count = int16_t(GetNative32(one + 2));
    win::GlobalUnlock(cap->hContainer);
    return type == TWTY_INT16 && (count == -1 || count >= 1) ? TWRC_SUCCESS : TWRC_FAILURE;
}

TW_UINT16 EndTransfer(TW_PENDINGXFERS* pending, bool reset) {
    if (!pending || (gSource.state != kReady && gSource.state != kTransferring)) return TWRC_FAILURE;
    // A reset may also drop an image that was announced but never fetched; a plain end needs a
    // transfer to have been started.
    if (!reset && gSource.state != kTransferring) return TWRC_FAILURE;
    // No further image is pending, so the application leaves its transfer loop; the source stays
    // enabled and its dialog can start the next scan.
    pending->Count = 0;
    pending->EOJ = 0;
    gSource.state = kEnabled;
    return TWRC_SUCCESS;
}

}  // namespace

TW_UINT16 OpenScannerSource(const char* deviceName, const char* title) {
    if (!Api() || !deviceName || gSource.state != kClosed) return TWRC_FAILURE;
    SANE_Handle h = nullptr;
    if (Api()->open(deviceName, &h) != SANE_STATUS_GOOD || !h) return TWRC_FAILURE;
    // Replaced only after the scanner has opened, so a failed attempt leaves the source closed.
    gSource = Source{};
    gSource.handle = h;
    gSource.device = deviceName;
    gSource.title = title && *title ? title : deviceName;
    gSource.state = kOpen;
    return TWRC_SUCCESS;
}

TW_UINT16 CloseScannerSource() {
    // An enabled source must be disabled first; ResetScannerSource is the way that ignores the
    // state.
    if (gSource.state != kOpen) return TWRC_FAILURE;
    ResetScannerSource();
    return TWRC_SUCCESS;
}

bool ScannerSourceOpen() { return gSource.state != kClosed; }

// Group, type and message together decide what data points to, so each cast is right only for its
// own combination. Whether the operation fits the present state is left to the handler.
TW_UINT16 ScannerSourceEntry(TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    if (gSource.state == kClosed) return TWRC_FAILURE;
    if (group == DG_CONTROL) {
        if (dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) return Enable(static_cast<TW_USERINTERFACE*>(data));
        if (dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) return Disable();
        if (dat == DAT_EVENT && msg == MSG_PROCESSEVENT) return ProcessEvent(static_cast<TW_EVENT*>(data));
        if (dat == DAT_CAPABILITY && msg == MSG_SET) return SetCapability(static_cast<TW_CAPABILITY*>(data));
        if (dat == DAT_PENDINGXFERS && (msg == MSG_ENDXFER || msg == MSG_RESET))
            return EndTransfer(static_cast<TW_PENDINGXFERS*>(data), msg == MSG_RESET);
    } else if (group == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
        return Transfer(static_cast<TW_UINT32*>(data));
    }
    return TWRC_FAILURE;
}

void ResetScannerSource() {
    // Closes from any state, even in mid-transfer. The dialog goes while gSource still describes
    // the source, then the handle; after the reset a second call finds neither and changes
    // nothing.
    CloseDialog();
    if (gSource.handle && Api()) Api()->close(gSource.handle);
    gSource = Source{};
}

}  // namespace twain
