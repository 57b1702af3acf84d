// Module services for sounds, movies, the state of running media, text and
// picture files, file references, running another module, the alert and the
// score of the stack's test questions.
#include <algorithm>
#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_kinds.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "display/picture_files.h"
#include "media/frame_animation.h"
#include "media/movies.h"
#include "media/sound_player.h"
#include "platform/movies/movie_toolbox.h"
#include "platform/movies/video_for_windows.h"
#include "modules/module_cache.h"
#include "modules/services.h"
#include "objects/test_answers.h"
#include "platform/byte_order.h"
#include "platform/win/windows/messages.h"

namespace {

using namespace callback_block;

// The most an alert's text may hold once unescaped. A counted string brings at most 255 bytes and
// unescaping does not lengthen it, so nothing is cut; the array below has one byte more for the
// NUL.
constexpr uint32_t kAlertMost = 256;

// The counted copy of the user's name that service 49 hands out.
uint8_t gUserNameCopy[34] = {};
char gAlertCopy[kAlertMost + 1] = "";

// A caller's file slot record, when its path is one a stack may name.
bool ReadSlotRecord(uint32_t token, FileSlot* out) {
    // The token has to cover a whole FileSlot, since all of it is copied before any of it is
    // judged.
    const void* p = ResolveRange(token, 0, sizeof(FileSlot), kTokenRead);
    if (!p) return false;
    std::memcpy(out, p, sizeof *out);
    // A module may fill both arrays to the last byte, so each is ended here before the path is
    // read as a C string.
    out->path[sizeof out->path - 1] = 0;
    out->name[sizeof out->name - 1] = 0;
    return IsPathAllowedForStack(out->path);
}

// Gives the id of a resource known by its counted name, or 0 when the name can't be read or
// nothing bears it. The callers treat 0 as nothing to play or run.
uint16_t NamedResourceID(uint32_t type, uint32_t nameToken) {
    uint8_t name[256];
    if (!ReadCounted(nameToken, name)) return 0;
    // With loading off, the lookup yields a handle without reading the data, as only the id is
    // wanted. The switch is global, so it goes back on before any return.
    SetResLoad(0);
    Handle h = GetNamedResource(type, name);
    SetResLoad(1);
    uint16_t id = 0;
    if (!h || GetResInfo(h, nullptr, &id, nullptr, nullptr) != 0) return 0;
    return id;
}

}  // namespace

// A card's AnswerRec begins with its right flag, a u32.
int32_t ScoreService() {
    uint32_t answered = 0, right = 0;
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle card = GetCardByIndex(i);
        const uint8_t* c = DerefHandle(card);
        // The card must reach past the four bytes of its answer handle before they are read.
        if (!c || GetHandlSize(card) < card_record::kAnswer + 4) continue;
        Handle answer = GetNative32(c + card_record::kAnswer);
        if (!answer) continue;
        // An answer handle alone makes a card answered; only a flag of exactly 1 makes it right.
        // Three cards with no record, flag 1 and flag 0 give 2 answered and 1 right.
        ++answered;
        HandleLock l(answer);
        if (l && GetHandlSize(answer) >= 4 && GetNative32(l.get()) == 1) ++right;
    }
    const size_t n = strnlen(gUserName, sizeof gUserName);
    gUserNameCopy[0] = uint8_t(n);
    std::memcpy(gUserNameCopy + 1, gUserName, n);
    SetParam(1, answered);
    SetParam(2, right);
    SetParam(3, HostBufferToken(kBufUserName, gUserNameCopy, sizeof gUserNameCopy, kTokenRead));
    return 0;
}

int32_t PlaySoundFileService() {
    FileSlot slot;
    if (!gFileSlots || !ReadSlotRecord(Param(1), &slot)) return 0;
    // The slot is filled before the call below, which is given no path of its own. A refused path
    // leaves slot 2 as it was, and the module gets no sign of it.
    gFileSlots[2] = slot;
    PlaySoundFile(0, uint16_t(Param(2)));
    return 0;
}

int32_t PlaySoundResourceService() {
    uint16_t id = uint16_t(Param(1));
    // Only the low 16 bits of p1 count, so 0x10000 is also 0 here and sends the search to the name
    // in p3.
    if (id == 0) id = NamedResourceID(kSoundType, Param(3));
    if (id) PlaySoundResource(id, 0, uint16_t(Param(2)));
    return 0;
}

// The two "done" answers are turned round, so that 1 means still running in all three parameters.
int32_t MediaStateService() {
    SetParam(1, AllMoviesDone() ? 0 : 1);
    SetParam(2, IsSoundPlaying() ? 1 : 0);
    SetParam(3, AllFrameAnimationsDone() ? 0 : 1);
    return 0;
}

int32_t MovieControlService() {
    uint32_t movie = 0, controller = 0;
    win::HWND window = 0;
    GetFirstMovie(&movie, &controller, &window);
    uint32_t command = Param(1);
    // A movie with a window is driven by MCI messages, and the controller is tried only without
    // one. Both branches give the commands the same sense: 1 play, 2 stop, 3 and 4 one frame on
    // and back, 5 to the start.
    if (window) {
        switch (command) {
        case 1: win::SendMessage(window, win::MCI_PLAY, 0, 0); break;
        case 2: win::SendMessage(window, win::MCI_STOP, 0, 0); break;
        case 3: win::SendMessage(window, win::MCI_STEP, 0, 1); break;
        case 4: win::SendMessage(window, win::MCI_STEP, 0, -1); break;
        case 5: win::SendMessage(window, win::MCI_SEEK, 0, -1); break;
        default: break;
        }
        return 0;
    }
    if (!controller) return 0;
    // These actions take their number in the pointer argument itself, not the address of one. A
    // Fixed rate of 1.0 thus travels as the pointer value 0x10000.
    auto rate = [](qtw::Fixed r) { return reinterpret_cast<void*>(intptr_t(r)); };
    switch (command) {
    case 1: qtw::MCDoAction(controller, qtw::mcActionPlay, rate(qtw::GetMoviePreferredRate(movie))); break;
    // QuickTime has no separate stop here: playing at rate 0 halts the movie.
    case 2: qtw::MCDoAction(controller, qtw::mcActionPlay, nullptr); break;
    case 3: qtw::MCDoAction(controller, qtw::mcActionStep, rate(1)); break;
    case 4: qtw::MCDoAction(controller, qtw::mcActionStep, rate(-1)); break;
    case 5: {
        // Unlike the rates, the time is passed by address. Zero is the start in any scale, and the
        // play at rate 0 that follows leaves the movie standing there.
        qtw::TimeRecord t;
        t.value = 0;
        t.scale = qtw::GetMovieTimeScale(movie);
        qtw::MCDoAction(controller, qtw::mcActionGoToTime, &t);
        qtw::MCDoAction(controller, qtw::mcActionPlay, nullptr);
        break;
    }
    default: break;
    }
    return 0;
}

int32_t PictureFileService() {
    Handle h = Param(1);
    // Cleared first, so every early return below reads as no picture. p4 is written only once a
    // load has been tried.
    SetParam(3, 0);
    if (!IsHandleValid(h)) return 0;
    uint32_t size = GetHandlSize(h);
    const char* bytes = reinterpret_cast<const char*>(DerefHandle(h));
    // A NUL must lie within both the handle and the longest slot path; otherwise building the
    // string would read past the block.
    if (!bytes || !size || !std::memchr(bytes, 0, std::min<uint32_t>(size, kSlotPathSize))) return 0;
    std::string path(bytes);
    if (!IsImageFile(path.c_str()) || !IsPathAllowedForStack(path.c_str())) return 0;
    win::HPALETTE palette = 0;
    win::HBITMAP picture = LoadPictureFile(path.c_str(), win::HWND(Param(2)), &palette, 0);
    SetParam(3, picture);
    SetParam(4, picture ? palette : 0);
    return 0;
}

int32_t ReadTextFileService() {
    Handle h = 0;
    // A failed import may not leave a stray value behind as the answer. The handle is then noted
    // as the caller's, because services 59 and 67 take only handles so noted.
    if (!ImportTextFile(&h)) h = 0;
    NoteCallerHandle(h);
    SetParam(1, h);
    return 0;
}

int32_t WriteTextFileService() {
    Handle h = Param(1);
    if (!IsHandleValid(h) || !gFileSlots) return 0;
    char path[kSlotPathSize];
    if (!PutFileDialog(gPlayerWindow, kSaveText, path, sizeof path)) return 0;
    // The path is the one chosen in the dialog, not one from the module; a cancelled dialog has
    // already returned with slot 3 untouched.
    SetSlotPath(3, path);
    WriteSlotFile(h, int32_t(GetHandlSize(h)), 3);
    return 0;
}

int32_t SlotToRefService() {
    FileSlot slot;
    // Resolved before anything is made, so no reference is created that has nowhere to go.
    auto* out = static_cast<uint8_t*>(ResolveRange(Param(2), 0, 4, kTokenWrite));
    if (!gFileSlots || !out || !ReadSlotRecord(Param(1), &slot)) return 0;
    gFileSlots[0] = slot;
    Handle ref = 0;
    if (!MakeFileRef(0, &ref)) return 0;
    NoteCallerHandle(ref);
    PutNative32(out, ref);
    return 0;
}

int32_t RefToSlotService() {
    uint32_t size = 0;
    const auto* ref = static_cast<const uint8_t*>(ResolveWholeRange(Param(1), kTokenRead, &size));
    void* out = ResolveRange(Param(2), 0, sizeof(FileSlot), kTokenWrite);
    if (!gFileSlots || !ref || !out) return 0;
    FileSlot before = gFileSlots[0];
    if (!SetFileSlot(0, ref, size)) return 0;
    // The path is known only after SetFileSlot has unpacked the reference into slot 0. A refused
    // one is therefore undone from the copy taken before, and the module's record is not written.
    if (!IsPathAllowedForStack(gFileSlots[0].path)) {
        gFileSlots[0] = before;
        return 0;
    }
    std::memcpy(out, &gFileSlots[0], sizeof(FileSlot));
    return 0;
}

int32_t RunModuleService() {
    uint16_t id = uint16_t(Param(1));
    if (id == 0) id = NamedResourceID(kZEBsType, Param(3));
    // A handle that was not made for a caller becomes 0, so the code below can't empty or dispose
    // one of the host's own.
    Handle data = IsCallerHandle(Param(2)) ? Param(2) : 0;
    int message = int16_t(Param(4));
    // The two modules share one block. All of the caller's parameters must be in locals by now,
    // for this wipes them, and it also keeps an old result handle from passing for the new answer.
    std::memset(gCallBackBlock, 0, kSize);
    SetParam(1, data);
    SetParam(2, GetHandlSize(data));
    if (id) SendZEBMessage(id, message, 0);
    // Only a handle made for a module can be handed on as the answer.
    Handle result = BlockGet32(kResultHandle);
    // A new answer replaces the input, which is struck from the callers' handles before it is
    // disposed of, so that no dead handle stays listed.
    if (IsCallerHandle(result) && result != data) {
        if (data) {
            ForgetCallerHandle(data);
            DisposeHandle(data);
        }
        SetParam(2, result);
    } else {
        // Without a new answer, or when no module was found, the caller gets its own handle back
        // emptied.
        if (data) SetHandleSize(data, 0);
        SetParam(2, data);
    }
    return 0;
}

int32_t AlertService() {
    uint8_t text[256];
    if (!ReadCounted(Param(1), text)) {
        SetParam(1, 0);
        return 0;
    }
    std::string in(reinterpret_cast<const char*>(text + 1), text[0]), out;
    for (size_t i = 0; i < in.size() && out.size() < kAlertMost; ++i) {
        // A doubled backslash stands for one, and a single one becomes "~". The bytes 10a\\b\c
        // thus turn into 10a\b~c.
        if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += in[i] == '\\' ? '~' : in[i];
        }
    }
    // The text must open with two digits after unescaping; anything else, including a text shorter
    // than two bytes, is answered with 0 and shows no alert.
    if (out.size() < 2 || out[0] < '0' || out[0] > '9' || out[1] < '0' || out[1] > '9') {
        SetParam(1, 0);
        return 0;
    }
    std::memcpy(gAlertCopy, out.c_str(), out.size() + 1);
    SetParam(1, uint32_t(AlertByText(gAlertCopy)));
    return 0;
}

void ResetMediaServices() {
    std::memset(gUserNameCopy, 0, sizeof gUserNameCopy);
    gAlertCopy[0] = 0;
}
