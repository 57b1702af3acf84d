/*
 * Runs what a button record asks for and edits the list of action entries behind its head.
 * DoButtonById finds the record and calls DoButtonActions, which works in a fixed order: answer,
 * sounds, opening the movie, animation, laserdisc, starting the movie, module, logo, and last a
 * move or a launch. FindAction is the walk that locates an entry for the runners, the lookups by
 * id and the editors. Media and module calls go through gButtonActionCalls. A module or logo
 * program can change the card, so the record's offset is looked up again after each of them.
 */
#include "objects/button_actions.h"
#include "objects/objects_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/clip_region.h"
#include "display/palette.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "document/stack_open.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "logo/logo_run.h"
#include "media/frame_animation.h"
#include "media/laser_player.h"
#include "media/launch.h"
#include "media/movies.h"
#include "media/sound_player.h"
#include "media/sprite_host.h"
#include "modules/host_callbacks.h"
#include "modules/module_cache.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "objects/button_stepping.h"
#include "objects/hot_link_record.h"
#include "objects/test_answers.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

uint8_t CurrentButtonName[32] = {};
uint32_t gRunningButton = 0;
// The depth of DoButtonActions calls in progress, which is more than 1 when one action runs
// another.
int gActionsRunning = 0;
int32_t gButtonCenter[2] = {0, 0};
win::COLORREF gButtonColor = 0;

// What the calls are at start; tests put recorders in their place.
const ButtonActionCalls kButtonActionCalls = {
    RecordAnswer,        PlaySoundResource, PlaySoundFile, OpenObjectMovie,     IsSpriteData,       PlaySpriteAction,
    StartFrameAnimation, PlayLaserSequence, PlayMovie,     StartButtonStepping, SendZEBMessage,     RunLogoAction,
    StopLaserPlayer,     LaunchApplication, SoundIdle,     StepFrameAnimations, AnimTimerProc,      SpriteIdle,
    IsSpriteRunning,     MoviesEvent,       QueryZEBsBusy, MovieDone,           FrameAnimationDone, KillFrameAnimations,
    KillSprites,         DisposeAllMovies,
};
ButtonActionCalls gButtonActionCalls = kButtonActionCalls;

namespace {

namespace ar = action_record;
namespace br = button_record;

constexpr uint32_t kActn = 0x4163746Eu;  // 'Actn'
constexpr uint32_t kHlnk = hot_link_record::kType;
constexpr win::UINT kKeyLast = 0x0109;
constexpr uint16_t kSteppingModule = 3145;
constexpr int kNoMemory = kStrNotEnoughMemory;

// The record's bytes within its handle: its length field, no further than
// the handle goes. 0 when not even the head fits.
uint32_t RecordSpan(const uint8_t* record, uint32_t available) {
    // Both the handle and the record's own length must cover the head. Where they do, a length of
    // 120 with 500 bytes left gives 120, and a length of 900 gives 500.
    if (available < br::kHeadSize) return 0;
    uint32_t length = GetNative32(record + object_record::kLength);
    if (length < br::kHeadSize) return 0;
    return length < available ? length : available;
}

// The bytes of a record at an offset in a locked handle.
uint32_t Available(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    return offset <= size ? size - offset : 0;
}

// The record at an offset in a locked handle; null when the offset lies past
// the handle.
const uint8_t* RecordAt(const HandleLock& l, Handle h, uint32_t offset) {
    return l && offset <= GetHandlSize(h) ? l.get() + offset : nullptr;
}

// An entry's data length without its pad byte.
uint32_t DataLength(const uint8_t* action) {
    // The length counts the 32-byte head, so 46 with the pad flag set gives 46 - 32 - 1 = 13
    // bytes. A length under 32 would wrap here; FindAction refuses such entries.
    uint32_t n = GetNative32(action + ar::kLength) - ar::kHeadSize;
    if ((GetNative16(action + ar::kFlags) & ar::kFlagPad) && n > 0) --n;
    return n;
}

// A short rectangle (left, top, right, bottom in memory) widened.
win::RECT WideRect(const uint8_t* p) {
    return win::RECT{int16_t(GetNative16(p)), int16_t(GetNative16(p + 2)), int16_t(GetNative16(p + 4)),
                     int16_t(GetNative16(p + 6))};
}

// Runs f(action) on the record's first entry of a kind, with the record
// locked; false when there is none.
template <typename F>
bool WithAction(Handle record, uint32_t recordOffset, uint16_t kind, F f) {
    // The pointer handed to f is good only while the lock is held, so f must copy out whatever is
    // needed later.
    HandleLock l(record);
    const uint8_t* action = nullptr;
    if (!FindAction(RecordAt(l, record, recordOffset), Available(record, recordOffset), kind, &action)) return false;
    f(action);
    return true;
}

// The file reference that is an entry's data into a file slot: 1, 0 when the
// record has no such entry, -1 when its reference is damaged.
int ActionRefToSlot(Handle record, uint32_t recordOffset, uint16_t kind, int slot) {
    int set = 0;
    bool found = WithAction(record, recordOffset, kind, [&](const uint8_t* action) {
        set = SetFileSlot(slot, action + ar::kData, DataLength(action));
    });
    return found ? (set ? 1 : -1) : 0;
}

win::COLORREF MainPaletteColour(int16_t fillColour) {
    win::PALETTEENTRY e;
    // Colour numbers start at 1, so 1 reads palette entry 0. No palette, a number below 1 or one
    // past the palette's end gives black.
    if (!MainPalette || fillColour < 1 || win::GetPaletteEntries(MainPalette, win::UINT(fillColour - 1), 1, &e) != 1)
        return win::RGB(0, 0, 0);
    return win::RGB(e.peRed, e.peGreen, e.peBlue);
}

int StackHeaderWord(uint32_t offset) {
    HandleLock h(gStackHeader);
    // A missing or short header reads as 0, so the flags its callers test count as clear. The
    // offset itself is not checked and must lie within the header.
    return h && GetHandlSize(gStackHeader) >= stack_header::kSize ? GetNative16(h.get() + offset) : 0;
}

// A 'Hlnk' resource's button record: after the head and its two strings.
bool HotLinkButtonOffset(Handle link, uint32_t* offset) {
    HandleLock l(link);
    uint32_t size = GetHandlSize(link);
    namespace hl = hot_link_record;
    if (!l || size < hl::kHeadSize) return false;
    // The two string lengths in the head tell where the button record begins. The test of at
    // against size comes first so that size - at cannot wrap.
    uint32_t at = hl::kWord + GetNative16(l.get() + hl::kWordLength) + GetNative16(l.get() + hl::kSecondLength);
    if (at > size || size - at < br::kHeadSize) return false;
    *offset = at;
    return true;
}

bool IsCard(Handle h) {
    int index = GetCardIndex(h);
    // Going to the index and back to the handle tells a card from an 'Actn' or 'Hlnk' handle,
    // which the same action code also runs.
    return index >= 1 && index <= CountCards() && GetCardByIndex(index) == h;
}

// The animation step: a sprite record goes to the sprite host, anything else
// is a frame animation that keeps its frames in the action.
int StartAnimation(Handle record, uint32_t recordOffset, uint16_t objectId) {
    int started = 0;
    WithAction(record, recordOffset, ar::kAnimation, [&](const uint8_t* action) {
        Handle data = GetActionData(action);
        if (!data) {
            AlertById(kNoMemory);
            return;
        }
        if (gButtonActionCalls.isSpriteData(data)) {
            // The sprite host is handed the copy, and it is not disposed of here; on the frame
            // animation path the copy is dropped.
            started = gButtonActionCalls.playSpriteAction(data, objectId);
            return;
        }
        DisposeHandle(data);
        win::RECT rect = WideRect(action + ar::kRect);
        // Enough for the animation head and the head of the first item, which ends at 18 + 12 =
        // 30. The frames themselves are not copied.
        constexpr uint32_t kHeadBlock = 34;
        Handle head = NewHandle(kHeadBlock);
        if (!head) {
            AlertById(kNoMemory);
            return;
        }
        {
            HandleLock h(head);
            std::memcpy(h.get(), action + ar::kData, std::min(kHeadBlock, DataLength(action)));
            h.get()[13] |= 0x01;  // the frames stay in the button's action
        }
        gButtonActionCalls.startFrameAnimation(head, &rect, objectId);
        started = 1;
    });
    return started;
}

// The module step; false when the module changed or removed what runs.
bool RunModule(Handle record, uint32_t* recordOffset, uint16_t objectId, int* moduleStarted) {
    uint16_t moduleID = 0;
    Handle data = 0;
    bool found = WithAction(record, *recordOffset, ar::kModule, [&](const uint8_t* action) {
        moduleID = GetNative16(action + ar::kModuleID);
        ClearCallBackBlock();
        // The module works on a copy of the data, so it may change the card meanwhile. The copy
        // stays owned here and is disposed of after the message returns.
        data = GetActionData(action);
    });
    // Having no module entry is no reason to stop: the remaining steps still run.
    if (!found) return true;
    // Noted before the module runs. If the record's handle is gone or has another size afterwards,
    // the record may have been altered, and the caller must drop the remaining steps.
    uint32_t size = GetHandlSize(record);
    PutNative32(gCallBackBlock + callback_block::kParam1, data);
    if (moduleID == kSteppingModule) gButtonActionCalls.startButtonStepping(data);
    if (data) {
        PutNative16(gCallBackBlock + callback_block::kButtonID, objectId);
        PutNative32(gCallBackBlock + callback_block::kParam2, GetHandlSize(data));
        gButtonActionCalls.sendZEBMessage(moduleID, 4, 0);
        DisposeHandle(data);
        *moduleStarted = 1;
    } else {
        AlertById(kNoMemory);
    }
    return IsHandleValid(record) && GetHandlSize(record) == size && ButtonStillExists(record, objectId, recordOffset);
}

// The StackLogo step; false when the program removed the button.
bool RunLogo(win::HWND window, Handle record, uint32_t* recordOffset, uint16_t objectId) {
    Handle text = 0;
    win::RECT rect{};
    bool found = WithAction(record, *recordOffset, ar::kLogo, [&](const uint8_t* action) {
        rect = WideRect(action + ar::kRect);
        text = GetActionData(action);
    });
    if (!found) return true;
    if (!text) {
        AlertById(kNoMemory);
        return true;
    }
    // With Alt held down the menu bar is shown for the length of the program, unless the stack is
    // locked or the bar is there already. The flag makes sure that only a bar shown here is hidden
    // again.
    bool menuShown =
        (win::GetKeyState(win::VK_MENU) & 0x8000) && !StackHeaderWord(stack_header::kLocked) && !HasMenuBar();
    if (menuShown) ToggleMenuBarIfUnlocked(gStackHeader);
    // The program gets the address of the handle, so the line below disposes of whatever handle
    // text holds after the run.
    gButtonActionCalls.runLogoAction(window, &text, 0, &rect);
    DisposeHandle(text);
    if (menuShown) ToggleMenuBarIfUnlocked(gStackHeader);
    return ButtonStillExists(record, objectId, recordOffset) != 0;
}

void DropWaitingClicks() {
    win::MSG m;
    // This message range covers presses, releases and double clicks of the left, right and middle
    // buttons.
    while (win::PeekMessage(&m, 0, win::WM_LBUTTONDOWN, win::WM_MBUTTONDBLCLK, win::PM_REMOVE)) {}
}

}  // namespace

// Gives the first entry of the kind as a pointer into the caller's record, good only as long as
// that memory stays put. When nothing is found, *action is null.
int FindAction(const uint8_t* record, uint32_t size, uint16_t kind, const uint8_t** action) {
    if (action) *action = nullptr;
    uint32_t end = record ? RecordSpan(record, size) : 0;
    // An entry shorter than its head or running past the record ends the
    // walk.
    for (uint32_t p = br::kFirstAction; p < end && end - p >= ar::kHeadSize;) {
        uint32_t length = GetNative32(record + p + ar::kLength);
        // The length is compared with the bytes left instead of being added to p, so a huge value
        // cannot wrap past the test. Its minimum of 32 also keeps the walk moving forward.
        if (length < ar::kHeadSize || length > end - p) return 0;
        if (GetNative16(record + p + ar::kKind) == kind) {
            if (action) *action = record + p;
            return 1;
        }
        // Entries of 48 and 40 bytes are looked at 0, 48 and 88 bytes past the first action.
        p += length;
    }
    return 0;
}

// Gives an offset rather than a pointer because the lock ends on return. It counts from the start
// of the record, so callers add recordOffset to get a place in the handle.
int FindActionInHandle(Handle h, uint32_t recordOffset, uint16_t kind, uint32_t* offset) {
    HandleLock l(h);
    const uint8_t* record = RecordAt(l, h, recordOffset);
    const uint8_t* action = nullptr;
    if (!FindAction(record, Available(h, recordOffset), kind, &action)) return 0;
    if (offset) *offset = uint32_t(action - record);
    return 1;
}

// Tries the button, then an 'Actn' and then a 'Hlnk' resource of the same id. A button that lacks
// the kind does not end the search. The offset given back counts from the start of the handle, and
// both outputs stay untouched when the result is 0.
int FindActionById(uint16_t objectId, uint16_t kind, Handle* h, uint32_t* offset) {
    Handle card = 0;
    uint32_t at = 0, inRecord = 0;
    if (FindObject(object_record::kButton, objectId, &card, &at) && FindActionInHandle(card, at, kind, &inRecord)) {
        *h = card;
        *offset = at + inRecord;
        return 1;
    }
    if (Handle actn = GetResource(kActn, objectId); actn && FindActionInHandle(actn, 0, kind, &inRecord)) {
        *h = actn;
        *offset = inRecord;
        return 1;
    }
    Handle link = GetResource(kHlnk, objectId);
    if (link && HotLinkButtonOffset(link, &at) && FindActionInHandle(link, at, kind, &inRecord)) {
        *h = link;
        *offset = at + inRecord;
        return 1;
    }
    return 0;
}

// The caller owns the new handle, and 0 means it could not be made. The pad byte is left out, so
// the handle's size is the true data length.
Handle GetActionData(const uint8_t* action) {
    uint32_t n = DataLength(action);
    Handle h = NewHandle(n);
    if (!h) return 0;
    HandleLock l(h);
    if (n) std::memcpy(l.get(), action + ar::kData, n);
    return h;
}

int ButtonStillExists(Handle record, uint16_t buttonId, uint32_t* recordOffset) {
    // Only a button on a card can be removed by its own action. For other records the answer is 1
    // and the offset stays as it was.
    if (!gRunningButton || !IsCard(record)) return 1;
    uint32_t offset = 0;
    if (!FindObjectOnCard(object_record::kButton, buttonId, record, &offset)) return 0;
    *recordOffset = offset;
    return 1;
}

int DoButtonActions(win::HWND window, Handle record, uint32_t recordOffset, uint16_t objectId, int, int waitAtEnd,
                    const char* answerText) {
    // A guard object, so that the count also drops on the early returns below.
    struct Running {
        Running() { ++gActionsRunning; }
        ~Running() { --gActionsRunning; }
    } running;
    // These are copied while the record is locked, because after a module or logo step the old
    // pointer could be stale.
    int16_t destination = 0, answer = 0;
    uint16_t transition = 0, flags = 0, speed = 0;
    {
        HandleLock l(record);
        const uint8_t* r = RecordAt(l, record, recordOffset);
        if (!r || !RecordSpan(r, Available(record, recordOffset))) return 0;
        win::RECT box = WideRect(r + object_record::kRect);
        // Half the width is added to the left edge: 10 to 31 gives 10 + 21 / 2 = 20.
        gButtonCenter[0] = box.left + (box.right - box.left) / 2;
        gButtonCenter[1] = box.top + (box.bottom - box.top) / 2;
        gButtonColor = MainPaletteColour(int16_t(GetNative16(r + br::kFillColour)));
        destination = int16_t(GetNative16(r + br::kDestination));
        transition = GetNative16(r + br::kTransition);
        flags = GetNative16(r + br::kActionFlags);
        answer = int16_t(GetNative16(r + br::kAnswer));
        speed = GetNative16(r + br::kSpeed);
    }
    auto& calls = gButtonActionCalls;
    if (answer) calls.recordAnswer(answer, answerText ? answerText : "");
    if (flags & br::kActSoundResource)
        WithAction(record, recordOffset, ar::kSoundResource, [&](const uint8_t* a) {
            calls.playSoundResource(GetNative16(a + ar::kSoundID), GetNative16(a + ar::kSoundFlags),
                                    GetNative16(a + ar::kVolume));
        });
    if (flags & br::kActSoundFile)
        WithAction(record, recordOffset, ar::kSoundFile, [&](const uint8_t* a) {
            if (SetFileSlot(2, a + ar::kData, DataLength(a)))
                calls.playSoundFile(GetNative16(a + ar::kSoundFlags), GetNative16(a + ar::kVolume));
        });
    // The movie is only opened here. It starts after the animation and laserdisc steps, so the
    // opening does not come between their start and its own.
    if (flags & br::kActMovie)
        WithAction(record, recordOffset, ar::kMovie, [&](const uint8_t* a) {
            if (SetFileSlot(14, a + ar::kData, DataLength(a))) calls.openObjectMovie(a, objectId, 0, gMediaCaps);
        });
    int animationStarted = 0, movieStarted = 0, moduleStarted = 0;
    if (flags & br::kActAnimation) animationStarted = StartAnimation(record, recordOffset, objectId);
    if (flags & br::kActLaserdisc)
        WithAction(record, recordOffset, ar::kLaserdisc, [&](const uint8_t* a) {
            // The walk has checked that the entry's length lies within the record.
            calls.playLaserSequence(window, a, GetNative32(a + ar::kLength));
        });
    if (flags & br::kActMovie) {
        movieStarted = 1;
        calls.playMovie(objectId);
    }
    // A false result ends the whole run: no move, no launch and no wait, since the record can no
    // longer be relied on.
    if ((flags & br::kActModule) && !RunModule(record, &recordOffset, objectId, &moduleStarted)) return 0;
    if ((flags & br::kActLogo) && !RunLogo(window, record, &recordOffset, objectId)) return 0;

    // Captures by reference, so it sees the started flags as they stand when it is called, not as
    // they are here.
    auto wait = [&] { WaitForActionsToFinish(animationStarted, movieStarted, moduleStarted, objectId); };
    // A move wins over a launch: with both flags set, the launch is not done.
    if (flags & br::kActGo) {
        int stackRef = ActionRefToSlot(record, recordOffset, ar::kGoStack, 8);
        // A damaged stack reference is no move: slot 8 would still name the
        // stack it named before.
        if (stackRef > 0) {
            // The wait must come before the move, because it also ends the animations, sprites and
            // movies of the card being left.
            wait();
            // This is 0 only when the home stack goes to the first card of another stack; any
            // other move passes 1.
            int searchNearStack = IsHomeStackName(GetStackName()) && destination == br::kGoStackFirst ? 0 : 1;
            GoToStack(8, destination, transition, speed, 1, searchNearStack);
        } else if (stackRef == 0) {
            // With no stack entry the destination lies in the open stack.
            wait();
            GoToCardByCode(destination, transition, speed);
        }
    } else if (flags & br::kActLaunch) {
        uint16_t options = 0;
        if (GetLaunchAction(record, recordOffset, &options)) {
            // Called only once the entry has proved whole, so a damaged launch entry does not cut
            // short what is playing.
            wait();
            calls.stopLaserPlayer();
            // The launcher closes the player window itself, after a start.
            calls.launchApplication(options);
        }
    }
    // DoButtonById passes 0 here, so without a move or launch the media it started go on playing
    // after it returns.
    if (waitAtEnd) wait();
    // Clicks made while the actions ran would otherwise be handled as new ones after the return.
    if (StackHeaderWord(stack_header::kFlags) & stack_header::kFlagIgnoreClicks) DropWaitingClicks();
    return 0;
}

int DoButtonById(win::HWND window, uint16_t id, int flag) {
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(object_record::kButton, id, &card, &offset)) return 0;
    char name[33] = "";
    {
        HandleLock l(card);
        if (!l || Available(card, offset) < br::kHeadSize) return 0;
        std::memcpy(CurrentButtonName, l.get() + offset + br::kName, sizeof CurrentButtonName);
        // The name is a length byte and up to 31 characters, so a damaged length of 200 is cut to
        // 31 and the copy stays within both arrays.
        size_t n = std::min<size_t>(CurrentButtonName[0], sizeof CurrentButtonName - 1);
        std::memcpy(name, CurrentButtonName + 1, n);
        name[n] = 0;
    }
    // An action can run another button, so the former value is put back instead of 0; the outer
    // run still needs it for ButtonStillExists.
    uint32_t outer = gRunningButton;
    gRunningButton = 1;
    // The button's name goes along as the text recorded with its answer.
    int rc = DoButtonActions(window, card, offset, id, flag, 0, name);
    gRunningButton = outer;
    return rc;
}

void GoToCardByCode(int code, int transition, int speed) {
    switch (code) {
    case br::kGoMarked: GoMarkedCard(transition, speed); break;
    case br::kGoBack: GoBack(transition, speed); break;
    case br::kGoHome: GoHome(transition, speed); break;
    case br::kGoPrevious: GoPrevCard(transition, speed); break;
    case br::kGoNext: GoNextCard(transition, speed); break;
    // Any other code is a card id. The destination was read as signed, so id 40000 arrives as
    // -25536 and the cast turns it back into 40000.
    default: GoToCardID(uint16_t(code), transition, speed); break;
    }
}

// Gives 1 only after arriving in the new stack. A 0 can mean that the move was put off, that the
// user refused at the save question, or that no stack was found or loaded.
int GoToStack(int fileSlot, int cardId, int transition, int speed, int remember, int searchNearStack) {
    if (DeferStackMove(fileSlot, cardId, transition, speed, remember, searchNearStack)) return 0;
    MoveGuard move(true);
    // Asked before CloseCard, so a refusal leaves the current card as it is.
    if (!AskSaveChanges()) return 0;
    CloseCard(remember);
    win::ValidateRect(gPlayerWindow, nullptr);
    char filterName[80] = "";
    GetIndString(kStrFindStacksFilter, filterName, sizeof filterName);
    // The file dialog wants each string ended by a null and the list by one more. The nulls are
    // added as single characters because a literal would be cut at its first null.
    std::string filter = std::string(filterName) + '\0' + "*.skx" + '\0' + '\0';
    FileDialogRequest request;
    request.promptId = kStrFindTheStack;
    request.filter = filter.c_str();
    request.slot = int16_t(fileSlot);
    if (!FindMissingFile(&request, 1, searchNearStack)) {
        FlushCard(1);
        return 0;
    }
    // A failed load ends in a new stack, not back on the former card.
    if (LoadStack() != 0) {
        NewStack(0);
        return 0;
    }
    gCurCard = cardId != br::kGoStackFirst ? GetCardByID(uint16_t(cardId)) : 0;
    // Both kGoStackFirst and an id that the stack does not have lead to card 1. The card must be
    // settled before its id is taken and ArriveAtCard runs.
    if (!gCurCard) gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
    ArriveAtCard(transition, speed, 1);
    return 1;
}

// Drives the media itself until all are done or the user clicks or presses a key, then clears
// them. Sounds are served but not waited for. When nothing was started the loop is skipped, but
// the clearing at the end still happens.
void WaitForActionsToFinish(int animationStarted, int movieStarted, int moduleStarted, uint16_t objectId) {
    auto& calls = gButtonActionCalls;
    if (animationStarted || movieStarted || moduleStarted) {
        int moduleBusy = 0;
        for (;;) {
            calls.soundIdle();
            win::MSG m;
            // The message is only looked at, not removed, so a click or key that ends the wait is
            // still there for whoever reads the queue next. Mouse messages are looked for before
            // keys.
            bool inputWaiting = win::PeekMessage(&m, 0, win::WM_LBUTTONDOWN, win::WM_MBUTTONDBLCLK, win::PM_NOREMOVE) ||
                                win::PeekMessage(&m, 0, win::WM_KEYDOWN, kKeyLast, win::PM_NOREMOVE);
            calls.stepFrameAnimations(gPlayerWindow, GetClipRegion());
            calls.animTimerProc(gPlayerWindow, win::WM_TIMER, 0, win::GetTickCount());
            calls.spriteIdle();
            // Asked after spriteIdle, so a sprite that finishes in this turn can end the wait in
            // the same turn.
            int spriteRunning = calls.isSpriteRunning(objectId);
            if (inputWaiting && calls.moviesEvent(gPlayerWindow, m.message, m.wParam, m.lParam, gMediaCaps)) {
                // Taken by a movie: it must not be offered again next turn.
                win::MSG taken;
                win::PeekMessage(&taken, m.hwnd, m.message, m.message, win::PM_REMOVE);
                inputWaiting = false;
            }
            // Without a started module this stays 0 and cannot hold up the end; only the value 1
            // counts as busy.
            if (moduleStarted) moduleBusy = calls.queryZEBsBusy();
            if (calls.movieDone(objectId) && calls.frameAnimationDone(objectId) && !spriteRunning && moduleBusy != 1)
                break;
            if (inputWaiting) break;
            win::WaitTick();
        }
    }
    calls.killFrameAnimations();
    calls.killSprites();
    calls.disposeAllMovies(0);
}

int GetLaunchAction(Handle record, uint32_t recordOffset, uint16_t* options) {
    // Both slots are emptied first, so a reference that this entry lacks cannot be taken from an
    // earlier launch.
    for (int slot : {9, 15}) {
        SetSlotPath(slot, "");
        SetSlotName(slot, "");
    }
    bool whole = false;
    bool found = WithAction(record, recordOffset, ar::kLaunch, [&](const uint8_t* a) {
        *options = GetNative16(a + ar::kLaunchOptions);
        // The data holds two file references back to back. With 60 bytes and a first length of 40,
        // slot 15 takes the first 40 and slot 9 the other 20; a first length of 0 gives all 60 to
        // slot 9.
        uint32_t n = GetNative32(a + ar::kLaunchFirstRef), data = DataLength(a);
        // A first reference longer than the entry makes a damaged entry that
        // launches nothing.
        if (n > data) return;
        whole = true;
        if (n) SetFileSlot(15, a + ar::kData, n);
        if (data > n) SetFileSlot(9, a + ar::kData + n, data - n);
    });
    return found && whole;
}

// Looks at buttons only, unlike FindActionById. Either output may be null, and the offset counts
// from the start of the card.
int FindButtonActionOffset(uint16_t buttonId, uint16_t kind, Handle* card, uint32_t* offset) {
    Handle holder = 0;
    uint32_t record = 0, inRecord = 0;
    if (!FindObject(object_record::kButton, buttonId, &holder, &record) ||
        !FindActionInHandle(holder, record, kind, &inRecord))
        return 0;
    if (card) *card = holder;
    if (offset) *offset = record + inRecord;
    return 1;
}

namespace {

// The button's record and card lengths, and its action flags, changed by an
// entry of delta bytes and the flag bit set or cleared.
void AdjustButton(Handle card, uint32_t record, int64_t delta, uint16_t flagBit, bool set) {
    // Must run after the bytes have been moved, so that both length fields agree with the handle
    // again. Taking out 46 bytes turns a record length of 300 into 254. The record's own offset
    // holds, since entries lie behind its head.
    HandleLock l(card);
    uint8_t* c = l.get();
    uint8_t* r = c + record;
    PutNative32(r + object_record::kLength, uint32_t(int64_t(GetNative32(r + object_record::kLength)) + delta));
    PutNative32(c + card_record::kLength, uint32_t(int64_t(GetNative32(c + card_record::kLength)) + delta));
    uint16_t flags = GetNative16(r + br::kActionFlags);
    PutNative16(r + br::kActionFlags, uint16_t(set ? flags | flagBit : flags & ~flagBit));
}

}  // namespace

// Takes out the first entry of the kind and gives its size in bytes, or 0 when nothing was
// removed.
uint32_t RemoveButtonAction(uint16_t buttonId, uint16_t kind, uint16_t flagBit) {
    Handle card = 0;
    uint32_t record = 0, inRecord = 0;
    if (!FindObject(object_record::kButton, buttonId, &card, &record) ||
        !FindActionInHandle(card, record, kind, &inRecord))
        return 0;
    // Read before the deletion, because afterwards another entry or record may lie at this place.
    uint32_t length = 0;
    {
        HandleLock l(card);
        length = GetNative32(l.get() + record + inRecord + ar::kLength);
    }
    // When the deletion fails, the lengths and the flag stay as they were, still matching the
    // card.
    if (DeleteHandleBytes(card, record + inRecord, length) != 0) return 0;
    AdjustButton(card, record, -int64_t(length), flagBit, false);
    return length;
}

namespace {

// The entry a spec makes, head and data; false when its data is missing.
bool MakeEntry(const ActionSpec& spec, std::vector<uint8_t>* entry) {
    // spec.data is an address, a handle or a plain number, depending on dataMode. The head is
    // zeroed first, so fields not set below are 0.
    entry->assign(ar::kHeadSize, 0);
    if (spec.dataMode == kActionDataBytes && spec.dataLength) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(spec.data);
        if (!bytes) return false;
        entry->insert(entry->end(), bytes, bytes + spec.dataLength);
    } else if (spec.dataMode == kActionDataHandle) {
        Handle data = Handle(spec.data);
        HandleLock d(data);
        if (!d) return false;
        entry->insert(entry->end(), d.get(), d.get() + GetHandlSize(data));
    }
    uint16_t flags = 0;
    // Entries are kept at an even length. Thirteen data bytes make 45, the pad makes 46, and the
    // flag lets DataLength get back to 13.
    if (entry->size() & 1) {
        entry->push_back(0);
        flags = ar::kFlagPad;
    }
    uint8_t* head = entry->data();
    PutNative16(head + ar::kKind, spec.kind);
    PutNative32(head + ar::kLength, uint32_t(entry->size()));
    PutNative16(head + ar::kFlags, flags);
    // A plain number needs no data: it goes into the head at 16, where module and sound entries
    // keep their id.
    if (spec.dataMode == kActionDataValue) PutNative16(head + 16, uint16_t(spec.data));
    return true;
}

}  // namespace

uint32_t ReplaceButtonAction(uint16_t buttonId, const ActionSpec* spec) {
    if (!spec) return 0;
    // The old entry goes first, so that the new one does not end up beside it. The button is
    // looked up only afterwards, in the card as changed.
    RemoveButtonAction(buttonId, spec->kind, spec->flagBit);
    Handle card = 0;
    uint32_t record = 0;
    std::vector<uint8_t> entry;
    if (!FindObject(object_record::kButton, buttonId, &card, &record) || !MakeEntry(*spec, &entry)) {
        AlertById(kNoMemory);
        return 0;
    }
    // The card must have room for the data and a head more; the trial size
    // is set back before the entry goes in.
    const uint32_t size = GetHandlSize(card);
    // Summed in 64 bits so that a total too large for a handle is caught by the UINT32_MAX test
    // instead of wrapping to a small size.
    const uint64_t trial = uint64_t(size) + (entry.size() - ar::kHeadSize) + br::kHeadSize;
    if (record > size || size - record < br::kHeadSize || trial > UINT32_MAX ||
        SetHandleSize(card, uint32_t(trial)) != 0 || SetHandleSize(card, size) != 0 ||
        InsertHandleBytes(card, entry.data(), record + br::kFirstAction, uint32_t(entry.size())) != 0) {
        AlertById(kNoMemory);
        return 0;
    }
    AdjustButton(card, record, int64_t(entry.size()), spec->flagBit, true);
    // The entry went in directly behind the button's head, ahead of the others, so its offset is
    // known without a walk.
    return record + br::kFirstAction;
}

void DiscardActionEdits(win::HWND dialog, PendingActionEdits* pending, int all) {
    if (!pending) return;
    for (int i = 0; i < kPendingActionPieces; ++i) {
        if (!pending->pieces[i]) continue;
        // Unless all is set, a piece whose box is checked is kept; box i belongs to piece i.
        if (!all && win::IsDlgButtonChecked(dialog, kPendingActionBox + i) != win::BST_UNCHECKED) continue;
        DisposeHandle(pending->pieces[i]);
        // Cleared so that a later call does not dispose of the same handle twice.
        pending->pieces[i] = 0;
    }
}

void ResetButtonActionsState() {
    gRunningButton = 0;
    gActionsRunning = 0;
    gButtonCenter[0] = gButtonCenter[1] = 0;
    gButtonColor = 0;
    // A length byte of 0 is enough to make the name empty.
    CurrentButtonName[0] = 0;
    // Puts the real calls back in place of any recorders a test has set.
    gButtonActionCalls = kButtonActionCalls;
}
