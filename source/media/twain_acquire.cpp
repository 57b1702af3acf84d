/*
 * Obtains one image by taking the TWAIN source manager through its states: open the manager, open
 * a source, show its user interface, pump messages until an image or a close request comes, then
 * undo the steps in reverse. Calls to the manager go through TwainManagerCall and TwainSourceCall,
 * which both leave their return code in gTwainResult, so a caller has to look at it before the
 * next call overwrites it. The image passes from TransferImage to AcquireTwainImage through
 * gTwainImage, and its arrival also ends the event loop.
 */
#include "media/twain_acquire.h"

#include <cstring>

#include "display/dib.h"
#include "host/player_shell.h"
#include "platform/byte_order.h"
#include "platform/win/system/library.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"

using namespace twain;

namespace {

TW_IDENTITY gAppIdentity;
win::HMODULE gTwainModule = 0;
DSMENTRYPROC gDSMEntry = nullptr;
TW_IDENTITY gSourceIdentity;
TW_UINT16 gTwainResult = TWRC_SUCCESS;
TW_USERINTERFACE gTwainUI;
// Stays 0 after a cancelled choice, so the next acquisition asks again.
int gSourceChosen = 0;
win::HGLOBAL gTwainImage = 0;
int gTwainDone = 0;

// The field must be a TW_STR32. strncpy leaves a text that fills the field unterminated, so the
// last byte is set by hand.
void SetText(char* field, const char* text) {
    std::strncpy(field, text, sizeof(TW_STR32) - 1);
    field[sizeof(TW_STR32) - 1] = 0;
}

void InitAppIdentity() {
    gAppIdentity = TW_IDENTITY{};
    gAppIdentity.Version.MajorNum = 1;
    gAppIdentity.Version.MinorNum = 5;
    gAppIdentity.Version.Language = TWLG_USA;
    gAppIdentity.Version.Country = TWCY_USA;
    SetText(gAppIdentity.Version.Info, "<?>");
    gAppIdentity.ProtocolMajor = 1;
    gAppIdentity.ProtocolMinor = 5;
    gAppIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetText(gAppIdentity.Manufacturer, "<?>");
    SetText(gAppIdentity.ProductFamily, "<?>");
    SetText(gAppIdentity.ProductName, "<?>");
}

// A driver's image is taken only when it is a whole DIB.
win::HGLOBAL CheckedImage(TW_UINT32 handle) {
    const win::HGLOBAL block = win::HGLOBAL(handle);
    if (!block) return 0;
    const auto* dib = static_cast<const uint8_t*>(win::GlobalLock(block));
    const bool whole = dib && DIBIsWhole(dib, win::GlobalSize(block));
    if (dib) win::GlobalUnlock(block);
    if (whole) return block;
    // After a native transfer the block belongs to the application, so a refused one has to be
    // freed here.
    win::GlobalFree(block);
    return 0;
}

void TransferImage() {
    TW_UINT32 handle = 0;
    TwainSourceCall(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    // The result is read now because the calls below overwrite it. A cancelled or failed transfer
    // leaves gTwainImage at 0, and the event loop goes on.
    if (gTwainResult == TWRC_XFERDONE) gTwainImage = CheckedImage(handle);
    TW_PENDINGXFERS pending;
    TwainSourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    // A count other than 0 means that the source has more images ready. The reset drops them,
    // since one is all that is kept.
    if (pending.Count != 0) TwainSourceCall(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

// Asks for one transfer; the source may refuse, and the loop runs all the same.
void AskForOneImage() {
    TW_CAPABILITY cap;
    cap.Cap = CAP_XFERCOUNT;
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = win::GlobalAlloc(win::GHND, kOneValueBytes);
    if (auto* one = static_cast<uint8_t*>(win::GlobalLock(cap.hContainer))) {
        // The container is packed: the 16-bit item type stands at offset 0 and the 32-bit item
        // follows at offset 2 without padding.
        PutNative16(one, TWTY_INT16);
        PutNative32(one + 2, 1);
        win::GlobalUnlock(cap.hContainer);
    }
    TwainSourceCall(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    if (cap.hContainer) win::GlobalFree(cap.hContainer);
}

// The messages go to the source first, until it is done or an image came. A
// quit message ends the loop and is posted again for the loop above.
void RunEventLoop() {
    gTwainDone = 0;
    while (!gTwainDone && !gTwainImage) {
        win::MSG msg{};
        if (!win::GetMessage(&msg, 0, 0, 0)) {
            win::PostQuitMessage(int(msg.wParam));
            break;
        }
        TW_EVENT event;
        event.pEvent = &msg;
        event.TWMessage = MSG_NULL;
        TwainSourceCall(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        // With TWRC_DSEVENT the source has used the message up. After any other code, a failure
        // included, the message is still the program's and must be dispatched, or its windows
        // would stop responding.
        if (gTwainResult != TWRC_DSEVENT) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
            continue;
        }
        if (event.TWMessage == MSG_XFERREADY)
            TransferImage();
        else if (event.TWMessage == MSG_CLOSEDSREQ)
            gTwainDone = 1;
    }
}

// The first time: with more than one source the user chooses the default.
// Nothing stays open; 0 when the manager does not open or no choice is made.
int ChooseSourceOnce(win::HWND window) {
    if (!TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window)) return 0;
    TW_IDENTITY source;
    TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source);
    // With a single source, MSG_GETFIRST takes it and this call answers TWRC_ENDOFLIST, so chosen
    // stays 1 and no question is put.
    TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &source);
    int chosen = 1;
    if (gTwainResult != TWRC_ENDOFLIST) {
        TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source);
        chosen = TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &source);
    }
    TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
    return chosen;
}

}  // namespace

int LoadTwain() {
    if (gDSMEntry) return 1;
    // The module is kept apart from the entry point, so a call after a failed lookup does not load
    // the library a second time.
    if (!gTwainModule) gTwainModule = LoadPlayerDLL("TWAIN_32.DLL");
    if (!gTwainModule) return 0;
    gDSMEntry = reinterpret_cast<DSMENTRYPROC>(win::GetProcAddress(gTwainModule, win::MAKEINTRESOURCE(1)));
    return gDSMEntry ? 1 : 0;
}

int TwainManagerCall(TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    // Without an entry point the call reports TWRC_FAILURE, so callers need no test for a missing
    // manager.
    gTwainResult = gDSMEntry ? gDSMEntry(&gAppIdentity, nullptr, group, dat, msg, data) : TWRC_FAILURE;
    return gTwainResult == TWRC_SUCCESS;
}

int TwainSourceCall(TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    gTwainResult = gDSMEntry ? gDSMEntry(&gAppIdentity, &gSourceIdentity, group, dat, msg, data) : TWRC_FAILURE;
    return gTwainResult == TWRC_SUCCESS;
}

TW_UINT16 TwainResult() { return gTwainResult; }

win::HGLOBAL AcquireTwainImage(win::HWND window) {
    if (!gDSMEntry) InitAppIdentity();
    if (!LoadTwain()) return 0;
    gTwainImage = 0;
    if (!gSourceChosen) {
        // A failed choice opens nothing further: there is no source to use.
        if (!ChooseSourceOnce(window)) return 0;
        gSourceChosen = 1;
    }
    if (!TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window)) return 0;
    // An identity that names no product makes MSG_OPENDS open the default source, which is the one
    // the user selected.
    gSourceIdentity = TW_IDENTITY{};
    if (TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &gSourceIdentity)) {
        gTwainUI.ShowUI = 1;
        gTwainUI.ModalUI = 0;
        gTwainUI.hParent = window;
        TwainSourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &gTwainUI);
        if (gTwainResult != TWRC_FAILURE) {
            AskForOneImage();
            RunEventLoop();
        }
        TwainSourceCall(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &gTwainUI);
        TwainManagerCall(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &gSourceIdentity);
    }
    TwainManagerCall(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
    // Ownership goes to the caller. The global is cleared so that the block is not held in two
    // places.
    win::HGLOBAL image = gTwainImage;
    gTwainImage = 0;
    return image;
}

void ResetTwainAcquire() {
    gAppIdentity = TW_IDENTITY{};
    gTwainModule = 0;
    gDSMEntry = nullptr;
    gSourceIdentity = TW_IDENTITY{};
    gTwainResult = TWRC_SUCCESS;
    gTwainUI = TW_USERINTERFACE{};
    gSourceChosen = 0;
    gTwainImage = 0;
    gTwainDone = 0;
}
