/*
 * Answers the application's calls to the source manager and hands those meant for an open source
 * on to the scanner source. DSM_Entry splits them by destination: with none, Parent starts and
 * ends the manager and Identity lists, picks, opens and closes sources. All of them work on
 * gManager, whose device list RefreshDevices rebuilds and whose positions serve as cursor, dialog
 * row and default. An application opens the manager, then a source, and undoes both in the reverse
 * order; calls out of that order return TWRC_FAILURE.
 */
#include "platform/twain/twain_dsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/twain/sane_api.h"
#include "platform/twain/twain_source.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/profile.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace twain {

namespace {

constexpr int kSourceList = 101;
constexpr TW_UINT32 kApplicationId = 1;
// Source ids start above the application's id and above 0, which SourceFor reads as "no id given"
// and openSource as "none open".
constexpr TW_UINT32 kFirstSourceId = 2;
constexpr size_t kMaxDevices = 256;
// RememberedSource reads into a buffer one byte longer, so a name cut to this length comes back
// from the profile whole and still matches.
constexpr size_t kMaxDeviceText = 255;
const char* const kProfile = "TWAIN.INI";
const char* const kProfileSection = "Default Source";
const char* const kProfileKey = "Source";

struct Device {
    std::string name;   // the scanner library's
    std::string title;  // vendor and model
    TW_IDENTITY identity;
};

struct Manager {
    bool open = false;
    win::HWND parent = 0;
    std::vector<Device> devices;
    // The device that MSG_GETNEXT hands out next; MSG_GETFIRST puts it back to 0.
    size_t cursor = 0;
    TW_UINT32 openSource = 0;  // the identity id of the open source
};

Manager gManager;

// The target must be a whole TW_STR32: of its 34 bytes at most 32 take text, and the zero goes no
// further than index 32. A 40-character name keeps its first 32.
void CopyText(char* out, const std::string& text) {
    const size_t n = std::min(text.size(), sizeof(TW_STR32) - 2);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string Bounded(const char* text) { return text ? std::string(text, strnlen(text, kMaxDeviceText)) : ""; }

// The old list goes first, so a failed search leaves no devices. Ids follow list positions, and
// pointers into the list do not outlive a refresh.
void RefreshDevices() {
    gManager.devices.clear();
    const SANE_Device** list = nullptr;
    // Attached scanners only: a search of the network takes seconds.
    if (Sane()->getDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return;
    for (size_t i = 0; list[i] && gManager.devices.size() < kMaxDevices; ++i) {
        const SANE_Device* d = list[i];
        // A device without a name could be neither opened nor remembered. It uses up no id, since
        // ids come from the count of devices kept.
        if (!d->name || !*d->name) continue;
        Device dev;
        dev.name = Bounded(d->name);
        std::string vendor = Bounded(d->vendor), model = Bounded(d->model);
        dev.title = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
        if (dev.title.empty()) dev.title = dev.name;
        TW_IDENTITY& id = dev.identity;
        // The first device kept gets id 2, the second 3.
        id.Id = kFirstSourceId + TW_UINT32(gManager.devices.size());
        id.Version.MajorNum = 1;
        id.Version.MinorNum = 0;
        id.Version.Language = TWLG_USA;
        id.Version.Country = TWCY_USA;
        CopyText(id.Version.Info, "SANE");
        id.ProtocolMajor = 1;
        id.ProtocolMinor = 5;
        id.SupportedGroups = DG_CONTROL | DG_IMAGE;
        CopyText(id.Manufacturer, vendor);
        CopyText(id.ProductFamily, model);
        // This copy may be cut; the full name stays in dev.name, which is what opens the scanner
        // and goes into the profile.
        CopyText(id.ProductName, dev.name);
        gManager.devices.push_back(std::move(dev));
    }
}

std::string RememberedSource() {
    char name[kMaxDeviceText + 1] = "";
    win::GetPrivateProfileString(kProfileSection, kProfileKey, "", name, sizeof name, kProfile);
    return name;
}

// The result is -1 only for an empty list; a remembered scanner that is no longer attached gives
// way to the first one. The list is not refreshed here, so callers do that beforehand.
int DefaultIndex() {
    if (gManager.devices.empty()) return -1;
    const std::string remembered = RememberedSource();
    for (size_t i = 0; i < gManager.devices.size(); ++i)
        if (gManager.devices[i].name == remembered) return int(i);
    return 0;
}

// lParam carries the row to preselect. Rows are added in device order and the row number is later
// used as device index, so the list box must keep that order.
win::INT_PTR SourcesDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        for (const Device& d : gManager.devices) {
            const std::string line = d.title + " (" + d.name + ")";
            win::SendDlgItemMessage(dialog, kSourceList, win::LB_ADDSTRING, 0, win::LPARAM(line.c_str()));
        }
        win::SendDlgItemMessage(dialog, kSourceList, win::LB_SETCURSEL, win::WPARAM(lParam), 0);
        return win::TRUE;
    }
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case kSourceList:
            if (win::HIWORD(wParam) != win::LBN_DBLCLK) return win::FALSE;
            [[fallthrough]];
        case win::IDOK: {
            auto chosen = win::SendDlgItemMessage(dialog, kSourceList, win::LB_GETCURSEL, 0, 0);
            // With no row selected the answer is negative, and the dialog stays open.
            if (chosen < 0) return win::TRUE;
            // Shifted by one to keep 0 for Cancel: row 0 ends the dialog with 1, and UserSelect
            // takes the 1 off again.
            win::EndDialog(dialog, chosen + 1);
            return win::TRUE;
        }
        case win::IDCANCEL: win::EndDialog(dialog, 0); return win::TRUE;
        default: return win::FALSE;
        }
    default: return win::FALSE;
    }
}

TW_UINT16 UserSelect(TW_IDENTITY* id) {
    RefreshDevices();
    const int preset = DefaultIndex();
    if (preset < 0) {
        win::MessageBox(gManager.parent, "No scanner is attached.", "Select Source", win::MB_OK | win::MB_ICONSTOP);
        return TWRC_FAILURE;
    }
    win::INT_PTR chosen =
        win::DialogBoxParam(win::kLibraryModule, "TWAIN_SOURCES", gManager.parent, SourcesDialogProc, preset);
    // Only 0 is the user's cancel; a negative result or one past the list means the dialog itself
    // failed.
    if (chosen < 1 || size_t(chosen) > gManager.devices.size()) return chosen == 0 ? TWRC_CANCEL : TWRC_FAILURE;
    const Device& d = gManager.devices[size_t(chosen - 1)];
    win::WritePrivateProfileString(kProfileSection, kProfileKey, d.name.c_str(), kProfile);
    *id = d.identity;
    return TWRC_SUCCESS;
}

// The identity's source: by its id, else by its product name, else the
// default.
const Device* SourceFor(const TW_IDENTITY* id) {
    // Filled only when empty, because a new search could renumber the ids the application already
    // holds.
    if (gManager.devices.empty()) RefreshDevices();
    for (const Device& d : gManager.devices) {
        if (id->Id != 0 && d.identity.Id == id->Id) return &d;
        // 33 covers the 32 characters and the zero, so names must be equal as stored, not merely
        // begin alike.
        if (id->Id == 0 && id->ProductName[0] && strncmp(d.identity.ProductName, id->ProductName, 33) == 0) return &d;
    }
    // An identity that names a source not in the list fails here; only a blank one gets the
    // default.
    if (id->Id != 0 || id->ProductName[0]) return nullptr;
    const int i = DefaultIndex();
    return i < 0 ? nullptr : &gManager.devices[size_t(i)];
}

TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id) {
    if (!id) return TWRC_FAILURE;
    switch (msg) {
    case MSG_GETFIRST:
        RefreshDevices();
        gManager.cursor = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        // The cursor stays at the end, so further MSG_GETNEXT calls give the same answer until
        // MSG_GETFIRST.
        if (gManager.cursor >= gManager.devices.size()) return TWRC_ENDOFLIST;
        *id = gManager.devices[gManager.cursor++].identity;
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
        if (gManager.devices.empty()) RefreshDevices();
        const int i = DefaultIndex();
        if (i < 0) return TWRC_FAILURE;
        *id = gManager.devices[size_t(i)].identity;
        return TWRC_SUCCESS;
    }
    case MSG_USERSELECT: return UserSelect(id);
    case MSG_OPENDS: {
        if (ScannerSourceOpen()) return TWRC_FAILURE;
        const Device* d = SourceFor(id);
        if (!d || OpenScannerSource(d->name.c_str(), d->title.c_str()) != TWRC_SUCCESS) return TWRC_FAILURE;
        *id = d->identity;
        // DSM_Entry compares later destinations with this id, so the application must pass the
        // identity filled in above.
        gManager.openSource = d->identity.Id;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!ScannerSourceOpen() || id->Id != gManager.openSource) return TWRC_FAILURE;
        // A source that is still enabled refuses to close, and openSource then keeps its id.
        if (CloseScannerSource() != TWRC_SUCCESS) return TWRC_FAILURE;
        gManager.openSource = 0;
        return TWRC_SUCCESS;
    default: return TWRC_FAILURE;
    }
}

TW_UINT16 Parent(TW_UINT16 msg, TW_IDENTITY* origin, void* data) {
    if (msg == MSG_OPENDSM) {
        if (gManager.open || !data) return TWRC_FAILURE;
        SANE_Int version = 0;
        if (Sane()->init(&version, nullptr) != SANE_STATUS_GOOD) return TWRC_FAILURE;
        // Reset only once the library is up, so that an open manager stands for one init that
        // still needs its exit.
        gManager = Manager{};
        gManager.open = true;
        gManager.parent = *static_cast<win::HWND*>(data);
        origin->Id = kApplicationId;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDSM) {
        // Its sources are closed first.
        if (!gManager.open || ScannerSourceOpen()) return TWRC_FAILURE;
        gManager.devices.clear();
        Sane()->exit();
        gManager = Manager{};
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

// Works in any state: the source's handle is closed before the library exits, and a manager that
// was never opened skips the exit.
void CloseAll() {
    ResetScannerSource();
    if (gManager.open && Sane()) Sane()->exit();
    gManager = Manager{};
}

bool Attach() { return Sane() != nullptr; }

const win::BuiltInExport kExports[] = {{1, "DSM_Entry", reinterpret_cast<void*>(&DSM_Entry)}};
const win::BuiltInModule kModule{"TWAIN_32.DLL", kExports, 1, Attach, CloseAll, CloseAll};

}  // namespace

// A call with a destination needs that source to be the open one. Without one, only control calls
// are taken, and Identity also needs the manager open, while Parent checks that for itself.
TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    if (!origin || !Sane()) return TWRC_FAILURE;
    if (dest) {
        if (!gManager.open || !ScannerSourceOpen() || dest->Id != gManager.openSource) return TWRC_FAILURE;
        return ScannerSourceEntry(group, dat, msg, data);
    }
    if (group != DG_CONTROL) return TWRC_FAILURE;
    if (dat == DAT_PARENT) return Parent(msg, origin, data);
    if (dat == DAT_IDENTITY && gManager.open) return Identity(msg, static_cast<TW_IDENTITY*>(data));
    return TWRC_FAILURE;
}

const win::BuiltInModule& SourceManagerModule() { return kModule; }

}  // namespace twain
