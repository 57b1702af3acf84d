/*
 * Takes MCI commands, by number or as text, and passes them to the laserdisc players that are
 * open. The open devices live in one list at file scope, each with an id and the player it owns.
 * Opening adds an entry and hands its id to the caller; later numbered commands find the entry by
 * that id, while command strings find it by its type. Flags, records and words are checked here
 * first, and the player then checks positions and items itself before it talks to the line.
 */
#include "platform/mci/mci.h"

#include <memory>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/mci/videodisc.h"
#include "platform/win/system/debug_output.h"

namespace win {

namespace {

constexpr const char* kVideodisc = "videodisc";

// One open device. It owns its player through the unique_ptr, so an entry can be moved but not
// copied, and erasing it destroys the player as well.
struct Device {
    MCIDEVICEID id = 0;
    std::string type;
    std::unique_ptr<videodisc::Player> player;
};

// In order of opening, newest last. Find and FindNamed return pointers into this vector, so none
// may be kept across an open or a close, which can move the entries.
std::vector<Device> gDevices;
MCIDEVICEID gLastId = 0;

Device* Find(MCIDEVICEID id) {
    for (Device& d : gDevices)
        if (d.id == id) return &d;
    return nullptr;
}

// The device a command string names by its type; the newest when several.
Device* FindNamed(const std::string& name) {
    // Entries are appended on open, so walking from the back meets the newest first.
    for (auto it = gDevices.rbegin(); it != gDevices.rend(); ++it)
        if (strcasecmp(it->type.c_str(), name.c_str()) == 0) return &*it;
    return nullptr;
}

// Counts up from the last id given, passing over 0 and ids still in use should the counter wrap.
// An id just closed is therefore not handed out again at once: after 1 and 2 are opened and 2 is
// closed, the next is 3.
MCIDEVICEID NextId() {
    do { ++gLastId; } while (gLastId == 0 || Find(gLastId));
    return gLastId;
}

MCIERROR Open(DWORD flags, MCI_OPEN_PARMS* p) {
    if (!p) return MCIERR_MISSING_PARAMETER;
    // Allowed lets these two flags through for MCI_OPEN, but they are refused here, before any
    // port is touched.
    if (flags & (MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS)) return MCIERR_UNSUPPORTED_FUNCTION;
    if (!(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType) return MCIERR_MISSING_PARAMETER;
    if (strcasecmp(p->lpstrDeviceType, kVideodisc) != 0) return MCIERR_INVALID_DEVICE_NAME;
    auto player = std::make_unique<videodisc::Player>();
    std::string why;
    // The player is opened before an id is taken or the list changed, so a failed open leaves no
    // trace in either. The caller gets only the code; the reason in words goes to the debug
    // output.
    if (MCIERROR e = player->Open(&why)) {
        OutputDebugString(("videodisc: " + why + "\n").c_str());
        return e;
    }
    Device d;
    d.id = NextId();
    d.type = kVideodisc;
    d.player = std::move(player);
    p->wDeviceID = d.id;
    gDevices.push_back(std::move(d));
    return 0;
}

MCIERROR Close(MCIDEVICEID id) {
    for (auto it = gDevices.begin(); it != gDevices.end(); ++it)
        if (it->id == id) {
            it->player->Close();
            // The erase invalidates the iterator, so the loop must be left right after it.
            gDevices.erase(it);
            return 0;
        }
    return MCIERR_INVALID_DEVICE_ID;
}

// The flags each command takes beside MCI_WAIT.
DWORD Allowed(UINT command) {
    switch (command) {
    case MCI_OPEN: return MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS;
    case MCI_STATUS: return MCI_STATUS_ITEM;
    case MCI_SET:
        return MCI_SET_DOOR_OPEN | MCI_SET_TIME_FORMAT | MCI_SET_AUDIO | MCI_SET_VIDEO | MCI_SET_ON | MCI_SET_OFF;
    case MCI_SEEK: return MCI_TO;
    case MCI_PLAY: return MCI_FROM | MCI_TO | MCI_VD_PLAY_REVERSE | MCI_VD_PLAY_SPEED;
    case MCI_SPIN: return MCI_VD_SPIN_UP;
    case MCI_STEP: return MCI_VD_STEP_FRAMES | MCI_VD_STEP_REVERSE;
    // MCI_CLOSE and MCI_PAUSE come here: they take no flag but MCI_WAIT.
    default: return 0;
    }
}

// The cast checks nothing. The command alone settles which record param points at, so each call
// must name the type that belongs to its command.
template <typename T>
T* Record(DWORD_PTR param) {
    return reinterpret_cast<T*>(param);
}

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param) {
    switch (command) {
    case MCI_OPEN:
    case MCI_CLOSE:
    case MCI_PLAY:
    case MCI_SEEK:
    case MCI_PAUSE:
    case MCI_SPIN:
    case MCI_SET:
    case MCI_STEP:
    case MCI_STATUS: break;
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
    // Every command runs to its end here: there is no one to notify.
    if (flags & ~DWORD_PTR(MCI_WAIT | Allowed(command))) return MCIERR_UNSUPPORTED_FUNCTION;
    // Nothing is lost in narrowing: the test above works at the full width of DWORD_PTR and has
    // refused any bit beyond a DWORD.
    const DWORD f = DWORD(flags);
    // Open and close come before the lookup: an open has no device yet and tests its record for
    // null itself, and a close needs no record.
    if (command == MCI_OPEN) return Open(f, Record<MCI_OPEN_PARMS>(param));
    if (command == MCI_CLOSE) return Close(device);
    Device* d = Find(device);
    if (!d) return MCIERR_INVALID_DEVICE_ID;
    videodisc::Player& p = *d->player;
    // Pause and spin take no record, so they must come before the test for a null param.
    if (command == MCI_PAUSE) return p.Pause();
    if (command == MCI_SPIN) return p.Spin(f);
    if (!param) return MCIERR_MISSING_PARAMETER;
    switch (command) {
    case MCI_STATUS: return p.Status(f, Record<MCI_STATUS_PARMS>(param));
    case MCI_SET: return p.Set(f, Record<MCI_SET_PARMS>(param));
    case MCI_SEEK: return p.Seek(f, Record<MCI_SEEK_PARMS>(param));
    case MCI_PLAY: return p.Play(f, Record<MCI_VD_PLAY_PARMS>(param));
    // Only MCI_STEP is left by now, as the first switch and the returns above have dealt with the
    // others.
    default: return p.Step(f, Record<MCI_VD_STEP_PARMS>(param));
    }
}

MCIERROR mciSendString(const char* command, char* returnText, UINT returnSize, HWND) {
    // Emptied before anything can fail, so the caller finds an empty string on errors too.
    if (returnText && returnSize) returnText[0] = 0;
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return MCIERR_MISSING_COMMAND_STRING;
    auto is = [](const std::string& w, const char* s) { return strcasecmp(w.c_str(), s) == 0; };
    if (is(words.back(), "notify")) return MCIERR_UNSUPPORTED_FUNCTION;
    if (is(words.back(), "wait")) words.pop_back();
    const std::string verb = words[0];
    if (!is(verb, "keylock") && !is(verb, "index") && !is(verb, "play")) return MCIERR_UNRECOGNIZED_COMMAND;
    // Guards both words[1] and the range from the third word on, which is empty when there are
    // just two words.
    if (words.size() < 2) return MCIERR_MISSING_PARAMETER;
    Device* d = FindNamed(words[1]);
    if (!d) return MCIERR_INVALID_DEVICE_NAME;
    videodisc::Player& p = *d->player;
    const std::vector<std::string> rest(words.begin() + 2, words.end());
    if (is(verb, "play")) {
        bool scan = false, reverse = false;
        // The words may come in either order and may repeat; an unknown one ends the command
        // before anything is sent.
        for (const std::string& w : rest) {
            if (is(w, "scan"))
                scan = true;
            else if (is(w, "reverse"))
                reverse = true;
            else
                return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        // Only scanning plays are asked for by name.
        if (!scan) return MCIERR_UNSUPPORTED_FUNCTION;
        return p.Scan(reverse);
    }
    if (rest.size() != 1) return MCIERR_MISSING_PARAMETER;
    if (!is(rest[0], "on") && !is(rest[0], "off")) return MCIERR_UNRECOGNIZED_KEYWORD;
    const bool on = is(rest[0], "on");
    return is(verb, "keylock") ? p.KeyLock(on) : p.Index(on);
}

namespace testing {

// Resetting the counter as well makes the next device opened get id 1 again.
void CloseMciDevices() {
    for (Device& d : gDevices) d.player->Close();
    gDevices.clear();
    gLastId = 0;
}

int OpenMciDeviceCount() { return int(gDevices.size()); }

}  // namespace testing

}  // namespace win
