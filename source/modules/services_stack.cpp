// Module services for moving between cards, the stack, its cards and object
// records, memory handles and the player window.
#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/stack_file.h"
#include "document/stack_save.h"
#include "host/counted_strings.h"
#include "host/file_slots.h"
#include "host/main_handler.h"
#include "host/menu_commands.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/stack_changes.h"
#include "modules/services.h"
#include "objects/tool_state.h"
#include "display/palette.h"
#include "platform/byte_order.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/menus.h"
#include "platform/win/windows/messages.h"
#include "string_ids.h"

// Carries out the requests a module makes of the player: moving between cards, asking about the
// stack, reaching card and object records, managing memory handles, and driving the menus and
// window. The services take no C++ arguments; they read what they need with Param, write answers
// over the same numbered slots with SetParam, and mostly return 0 whether or not the request
// succeeded. Memory reaches a module as tokens with a stated size and access, not as raw
// addresses. LockService and UnlockService share a list of outstanding locks, which
// ResetStackServices empties along with putting the redraw mode back to 1.
int gRedrawMode = 1;

namespace {

// A module's handles stay below this, so that a bad size cannot take the
// player's memory.
constexpr uint32_t kMostHandleSize = 64u << 20;
// Must match the highest code in kTransitionNames, whose entries use each code from 1 to 27 once.
constexpr int kLastTransition = 27;
constexpr uint16_t kNewStackCommand = 100;
constexpr uint16_t kMarkedFlag = 0x80;
constexpr uint32_t kMessageRecordSize = 28;

// Keeps the low 16 bits, so of 0x00080003 it gives 3; callers shift right by 16 first to get the
// 8.
uint16_t Low(uint32_t v) { return uint16_t(v); }

// Handles 16 locked for the callers, with their tokens.
struct Locked {
    Handle handle;
    AddressToken token;
};
std::vector<Locked>& LockedHandles() {
    static std::vector<Locked> v;
    return v;
}

// Undoes the latest of 16's locks of a handle, or all of them.
void ReleaseLocks(Handle h, bool all) {
    auto& v = LockedHandles();
    // Walking from the end finds the latest lock first. It also keeps the erase harmless to the
    // loop: removing entry 2 shifts only later entries, which have been checked already, so entry
    // 1 is still the next to look at.
    for (size_t i = v.size(); i-- > 0;)
        if (v[i].handle == h) {
            // The token goes before the lock does, so a module holds no live token to a block that
            // is free to move.
            ReleaseAddress(v[i].token);
            HUnlock(h);
            v.erase(v.begin() + long(i));
            if (!all) return;
        }
}

// Ties a string resource to a transition code. The name is loaded when needed, so matching follows
// the text in the player's resources.
struct TransitionName {
    unsigned stringId;
    int code;
};
constexpr TransitionName kTransitionNames[] = {{kStrTransLeftToRight, 1},
                                               {kStrTransRightToLeft, 2},
                                               {kStrTransFastest, 3},
                                               {kStrTransBottomToTop, 4},
                                               {2754, 11},
                                               {kStrTransFadeToBlack, 5},
                                               {kStrTransFadeToWhite, 6},
                                               {kStrTransBlocks, 7},
                                               {kStrTransDiagonalRight, 8},
                                               {kStrTransDiagonalLeft, 9},
                                               {2760, 10},
                                               {2761, 12},
                                               {2762, 13},
                                               {2763, 14},
                                               {2764, 15},
                                               {2765, 16},
                                               {2766, 20},
                                               {2767, 19},
                                               {2768, 18},
                                               {2769, 17},
                                               {2770, 26},
                                               {2771, 25},
                                               {2772, 24},
                                               {2773, 23},
                                               {2774, 22},
                                               {2775, 21},
                                               {kStrTransFadeToButtonColor, 27}};

std::string IndString(unsigned id) {
    char text[256];
    win::LoadString(gInstance, id, text, sizeof text);
    return text;
}

std::string Upper(std::string s) {
    // The cast to uint8_t keeps accented characters, which are above 127, from being passed on as
    // negative values.
    for (char& c : s) c = char(win::cp1252::ToUpper(uint8_t(c)));
    return s;
}

// A menu text without "&", cut at its first "." or tab when asked.
std::string MenuText(win::HMENU menu, int position, bool cut) {
    char text[64] = "";
    win::GetMenuString(menu, win::UINT(position), text, sizeof text, win::MF_BYPOSITION);
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (cut && (*p == '.' || *p == '\t')) break;
        if (*p != '&') out += *p;
    }
    return out;
}

// The first byte is the length and the text follows without a closing zero: the bytes 3, 'a', 'b',
// 'c' give "abc".
std::string CountedText(const uint8_t* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Gives 0 when the token cannot be read as a counted string, so callers handle a bad token like a
// missing card.
Handle CardNamed(uint32_t token) {
    uint8_t name[256];
    return ReadCounted(token, name) ? GetCardByName(name) : 0;
}

}  // namespace

// Navigation.

int32_t GoFirstService() {
    GoFirstCard(Low(Param(1)), Low(Param(2)));
    return 0;
}
int32_t GoLastService() {
    GoLastCard(Low(Param(1)), Low(Param(2)));
    return 0;
}
int32_t GoPrevService() {
    GoPrevCard(Low(Param(1)), Low(Param(2)));
    return 0;
}
int32_t GoNextService() {
    GoNextCard(Low(Param(1)), Low(Param(2)));
    return 0;
}

// Param 1 is a card ID, or 0 to go by the name in Param 3. Param 2 packs the transition in its low
// word and the speed in its high word: 0x00100005 is transition 5 at speed 16.
int32_t GoToCardService() {
    int transition = Low(Param(2)), speed = Low(Param(2) >> 16);
    // One bad half replaces both. Transition 5 with speed 4 becomes transition 3 at speed 8, and
    // the valid 5 is not kept.
    if (transition < 1 || transition > kLastTransition || (speed != 0 && speed != 8 && speed != 16)) {
        transition = 3;
        speed = 8;
    }
    uint16_t id = Low(Param(1));
    if (id == 0) {
        Handle card = CardNamed(Param(3));
        if (!card) return 0;
        id = GetCardID(card);
    }
    GoToCardID(id, transition, speed);
    return 0;
}

int32_t FlushCardService() {
    FlushCard(0);
    return 0;
}

// The home card is a card ID plus the stack file it belongs to, so the ID and the file slot are
// recorded together.
int32_t SetHomeService() {
    gHomeCardID = gCurCardID;
    CopyFileSlot(1, 13);
    return 0;
}

int32_t MarkedCardService() {
    // Set before the lookup runs, so whatever the caller passed in this slot is overwritten.
    SetParam(2, 3);
    FoundObject found;
    // The flag is read at a fixed offset in the card's data, so the handle must first prove to be
    // an open card.
    if (!LookupObject(&found) || !IsOpenCard(found.card)) return 0;
    const uint8_t* c = DerefHandle(found.card);
    if (!c || !(GetNative16(c + card_record::kFlags) & kMarkedFlag)) return 0;
    gMarkedCardID = GetCardID(found.card);
    if (gStackHasFile)
        CopyFileSlot(1, 10);
    else
        SetSlotPath(10, "");
    return 0;
}

// Stack and player.

int32_t StackNameService() {
    const char* name = GetStackName();
    bool has = gStackHasFile && name && name[0];
    SetParam(
        1,
        has ? HostBufferToken(kBufStackName, const_cast<char*>(name), uint32_t(std::strlen(name) + 1), kTokenRead) : 0);
    return 0;
}

int32_t LockStateService() {
    // The top bit is set either way, so the answer is 0x80000000 or 0x80000001 and can be told
    // from a plain 0.
    SetParam(1, 0x80000000u + (gStackLocked ? 1 : 0));
    return 0;
}

int32_t HostVersionService() {
    SetParam(1, 5);
    SetParam(2, 0);
    return 0;
}

// Slot 1 holds the open stack's file. Its reference word and its path go out as two separate
// read-only ranges, so the rest of the slot is not reachable through them.
int32_t StackFileService() {
    if (!gStackHasFile || !gFileSlots) {
        SetParam(1, 0);
        return 0;
    }
    FileSlot* s = &gFileSlots[1];
    SetParam(1, HostBufferToken(kBufSlotRef, &s->refWord, 2, kTokenRead));
    SetParam(2, HostBufferToken(kBufSlotPath, s->path, sizeof s->path, kTokenRead));
    return 0;
}

int32_t CardCountService() {
    SetParam(1, uint32_t(CountCards()));
    return 0;
}

int32_t StackRecordsService() {
    SetParam(1, gStackHeader);
    SetParam(2, gCardList);
    return 0;
}

int32_t FileSlotsService() {
    SetParam(
        1, gFileSlots ? HostBufferToken(kBufFileSlots, gFileSlots, sizeof(FileSlot) * kFileSlotCount, kTokenRead) : 0);
    return 0;
}

// The first answer is a plain value, but the other two are writable tokens: a module changes the
// player's stack and card flags by writing through them.
int32_t StateFlagsService() {
    SetParam(1, uint32_t(gAdvancedUser));
    SetParam(2, HostBufferToken(kBufStackChanged, StackChangedFlag(), sizeof(int), kTokenReadWrite));
    SetParam(3, HostBufferToken(kBufCardChanged, CardChangedFlag(), sizeof(int), kTokenReadWrite));
    return 0;
}

int32_t CardSizeService() {
    SetParam(1, uint32_t(gCardWidth));
    SetParam(2, uint32_t(gCardHeight));
    return 0;
}

// Param 1 of 1 selects the tool in Param 2; any other value only asks. The old tool is fetched
// first because the answer to a change holds both the new tool and the old one.
int32_t ToolService() {
    uint32_t old = GetCurrentTool();
    if (Param(1) == 1) {
        // A number that names no tool changes nothing: the answer says so.
        if (!IsKnownTool(Param(2))) {
            SetParam(1, old);
            SetParam(2, old);
            return -1;
        }
        SetCurrentTool(Param(2));
        // Read back rather than copied from Param 2, so the caller learns which tool is in force.
        SetParam(1, GetCurrentTool());
        SetParam(2, old);
    } else {
        SetParam(1, old);
        SetParam(2, 0);
    }
    return 0;
}

// Works both ways. With Param 2 at 0 it turns a counted name into its code, ignoring case, or -1
// if none matches; otherwise it takes a code in Param 1 and writes the counted name into the
// caller's handle in Param 3.
int32_t TransitionByName() {
    if (Param(2) == 0) {
        uint8_t name[256];
        int code = -1;
        if (ReadCounted(Param(1), name)) {
            std::string wanted = Upper(CountedText(name));
            for (const TransitionName& t : kTransitionNames)
                if (Upper(IndString(t.stringId)) == wanted) {
                    code = t.code;
                    break;
                }
        }
        SetParam(1, uint32_t(code));
        return 0;
    }
    std::string name;
    for (const TransitionName& t : kTransitionNames)
        if (uint32_t(t.code) == Param(1)) name = IndString(t.stringId);
    Handle h = Param(3);
    // An unknown code leaves the name empty, and a handle that isn't the caller's must not be
    // written to; both answer -1.
    if (name.empty() || !IsCallerHandle(h)) {
        SetParam(1, uint32_t(-1));
        return 0;
    }
    // The caller's handle grows to hold the name.
    uint32_t need = uint32_t(name.size()) + 1;
    // One byte more than the text, for the length: a 7-character name needs 8. A handle that is
    // already larger keeps its size. Resizing comes before the lock below, since the block may
    // move as it grows.
    if (GetHandlSize(h) < need && SetHandleSize(h, need) != 0) {
        SetParam(1, uint32_t(-1));
        return 0;
    }
    HandleLock l(h);
    if (!l) {
        SetParam(1, uint32_t(-1));
        return 0;
    }
    // The length always fits in one byte, because IndString loads into 256 bytes and so gives at
    // most 255 characters.
    l.get()[0] = uint8_t(name.size());
    std::memcpy(l.get() + 1, name.data(), name.size());
    return 0;
}

int32_t ReservedService() {
    SetParam(1, 0);
    return 0;
}
int32_t PaletteService() {
    SetParam(1, MainPalette);
    return 0;
}

// Only 1 and 2 are kept; anything else becomes 1. The value is taken as signed, so 0xFFFFFFFF
// counts as -1 and also gives 1.
int32_t RedrawModeService() {
    int32_t mode = int32_t(Param(1));
    gRedrawMode = mode < 1 || mode > 2 ? 1 : mode;
    return 0;
}

int32_t SaveBackgroundService() {
    SaveBackground();
    return 0;
}
int32_t MacStackService() {
    SetParam(1, uint32_t(IsMacStack()));
    return 0;
}

// Cards and object records.

int32_t FirstCardRecordService() {
    SetParam(1, GetCardByIndex(1));
    return 0;
}

int32_t CurrentCardService() {
    SetParam(1, gCurCard);
    SetParam(2, uint32_t(GetCardIndex(gCurCard)));
    return 0;
}

// Answers 0 for a handle that isn't an open card, so a stale handle isn't taken as a place in the
// card list.
int32_t NextCardRecordService() {
    Handle card = Param(1);
    int index = IsOpenCard(card) ? GetCardIndex(card) : 0;
    SetParam(1, index ? GetCardByIndex(index + 1) : 0);
    return 0;
}

int32_t CardByIdService() {
    SetParam(1, GetCardByID(Low(Param(1))));
    return 0;
}
// Card positions count from 1, so 0 is answered with 0 and not looked up.
int32_t CardByIndexService() {
    SetParam(1, Low(Param(1)) ? GetCardByIndex(Low(Param(1))) : 0);
    return 0;
}

int32_t FirstObjectService() {
    Handle card = Param(1);
    SetParam(1, IsOpenCard(card) ? GetFirstObjOffset(card) : 0);
    return 0;
}

// The offset is in Param 1 and the card in Param 2, so an offset from FirstObjectService can be
// fed back in to walk the card. It is checked against the card before any record is read.
int32_t NextObjectService() {
    Handle card = Param(2);
    uint32_t offset = Param(1);
    if (!IsRecordOf(card, offset)) {
        SetParam(1, 0);
        return 0;
    }
    HandleLock l(card);
    uint32_t size = GetHandlSize(card);
    // At the end mark (kind 0) there is no next one.
    SetParam(1, l && IsObjectAt(l.get(), size, offset) ? NextObjectOffset(l.get(), size, offset) : 0);
    return 0;
}

// Swaps two cards' places by exchanging their entries in the card list; the card records
// themselves stay put. The names in Params 3 and 4 are used only if both numbers are 0.
int32_t SwapCardsService() {
    int a = Low(Param(1)), b = Low(Param(2));
    if (a == 0 && b == 0) {
        a = GetCardIndex(CardNamed(Param(3)));
        b = GetCardIndex(CardNamed(Param(4)));
    }
    int n = CountCards();
    // This also catches a name that led to index 0, as it fails the test for positions from 1 to
    // n.
    if (a < 1 || b < 1 || a > n || b > n || !gCardList) return 0;
    {
        HandleLock l(gCardList);
        // The list must really hold n entries, or the pointers below could reach past its end.
        if (!l || GetHandlSize(gCardList) < uint32_t(n) * kCardListEntrySize) return 0;
        uint8_t entry[kCardListEntrySize];
        // Positions count from 1 and entries from 0, so card 3 starts two entries in.
        uint8_t* pa = l.get() + (a - 1) * kCardListEntrySize;
        uint8_t* pb = l.get() + (b - 1) * kCardListEntrySize;
        std::memcpy(entry, pa, sizeof entry);
        std::memcpy(pa, pb, sizeof entry);
        std::memcpy(pb, entry, sizeof entry);
    }
    // Runs after the inner block has ended, so the card list is no longer locked by then.
    SetStackTitle(1);
    return 0;
}

int32_t StackChangedService() {
    SetStackDirty();
    return 0;
}
int32_t CardChangedService() {
    SetCardChanged();
    return 0;
}

// Memory.

int32_t NewHandleService() {
    uint32_t size = Param(1);
    Handle h = size <= kMostHandleSize ? NewHandle(size) : 0;
    // Recording the handle as the caller's is what later lets the module write to it, resize it or
    // dispose of it; those services check for this.
    NoteCallerHandle(h);
    SetParam(1, h);
    return 0;
}

// Each success holds three things together: the lock, the token and a list entry. ReleaseLocks
// undoes them as a set.
int32_t LockService() {
    Handle h = Param(1);
    if (!IsHandleValid(h) || !HLock(h)) {
        SetParam(1, 0);
        return 0;
    }
    // The player's own data can be read, not written.
    AddressToken token = RegisterHandleRange(h, IsCallerHandle(h) ? kTokenReadWrite : kTokenRead);
    if (!token) {
        // Without a token there will be no list entry, so UnlockService could not undo this lock;
        // it has to be undone here.
        HUnlock(h);
        SetParam(1, 0);
        return 0;
    }
    LockedHandles().push_back(Locked{h, token});
    SetParam(1, token);
    return 0;
}

int32_t UnlockService() {
    ReleaseLocks(Param(1), false);
    return 0;
}

// Drops every recorded lock on the handle at once, unlike UnlockService, which undoes just the
// latest.
void ReleaseHandleLocks(Handle h) { ReleaseLocks(h, true); }

// Ignores handles that aren't the caller's, so a module cannot free the player's own data. The
// record is removed while the handle still exists.
int32_t DisposeService() {
    Handle h = Param(1);
    if (!IsCallerHandle(h)) return 0;
    ForgetCallerHandle(h);
    DisposeHandle(h);
    return 0;
}

// Gives its answer as the return value and leaves the parameters alone; 0 means the handle isn't
// valid.
int32_t SystemBlockService() { return int32_t(IsHandleValid(Param(1)) ? GetHandleGlobal(Param(1)) : 0); }

int32_t ResizeService() {
    Handle h = Param(1);
    uint32_t size = Param(2);
    // The tests run left to right, so SetHandleSize is reached only for a caller's handle within
    // the size limit. The answer is 0 on success and 0xFFFFFFFF otherwise.
    SetParam(1, IsCallerHandle(h) && size <= kMostHandleSize && SetHandleSize(h, size) == 0 ? 0 : uint32_t(-1));
    return 0;
}

int32_t SizeService() {
    SetParam(1, GetHandlSize(Param(1)));
    return 0;
}

int32_t BlockFlagsService() {
    if (win::HGLOBAL block = IsHandleValid(Param(1)) ? GetHandleGlobal(Param(1)) : 0)
        SetParam(1, win::GlobalFlags(block));
    return 0;
}

int32_t PurgedService() {
    SetParam(1, uint32_t(IsHandlePurged(Param(1))));
    return 0;
}

// Player window and messages.

int32_t MenuCommandService() {
    uint8_t title[256], item[256];
    if (!ReadCounted(Param(3), title) || !ReadCounted(Param(4), item)) return 0;
    TrimPString(title);
    TrimPString(item);
    while (item[0] && item[item[0]] == '.') --item[0];
    std::string wantedTitle = CountedText(title), wantedItem = CountedText(item);
    win::HMENU menu = win::GetMenu(gPlayerWindow);
    bool loaded = !menu;
    // When the window has no menu, the names are looked up in a copy loaded from the resources.
    // Only that copy is destroyed below; the window's own menu must stay.
    if (loaded) menu = win::LoadMenu(gInstance, "SW");
    int command = -1;
    for (int i = 0, n = win::GetMenuItemCount(menu); i < n && command < 0; ++i) {
        if (!win::cp1252::EqualIgnoringCase(MenuText(menu, i, false).c_str(), wantedTitle.c_str())) continue;
        win::HMENU sub = win::GetSubMenu(menu, i);
        std::string last;
        for (int j = 0, m = win::GetMenuItemCount(sub); j < m; ++j) {
            bool separator = win::GetMenuState(sub, win::UINT(j), win::MF_BYPOSITION) & win::MF_SEPARATOR;
            if (!separator) last = MenuText(sub, j, true);
            if (win::cp1252::EqualIgnoringCase(last.c_str(), wantedItem.c_str())) {
                command = int(win::GetMenuItemID(sub, j));
                break;
            }
        }
        // Only the first menu with the wanted title is searched, whether or not the item was in
        // it.
        break;
    }
    if (loaded) win::DestroyMenu(menu);
    // An item that opens a submenu has no ID of its own and gives -1, so it isn't run. The new
    // stack command is refused to modules.
    if (command >= 0 && command != kNewStackCommand && command != int(0xFFFFFFFF))
        DoMenuCommand(gPlayerWindow, command, 0);
    return 0;
}

// The module's record is seven 32-bit fields, 28 bytes in all. It is copied field by field because
// the platform's MSG may be laid out with other sizes.
int32_t DispatchService() {
    const auto* p = static_cast<const uint8_t*>(ResolveRange(Param(1), 0, kMessageRecordSize, kTokenRead));
    if (!p) return 0;
    win::MSG m;
    m.hwnd = GetNative32(p);
    m.message = GetNative32(p + 4);
    m.wParam = GetNative32(p + 8);
    // Going through int32_t keeps the sign if LPARAM is wider than 32 bits: 0xFFFFFFFF arrives as
    // -1.
    m.lParam = win::LPARAM(int32_t(GetNative32(p + 12)));
    m.time = GetNative32(p + 16);
    m.pt.x = int32_t(GetNative32(p + 20));
    m.pt.y = int32_t(GetNative32(p + 24));
    win::DispatchMessage(&m);
    return 0;
}

int32_t OneEventService() {
    ProcessOneEvent();
    return 0;
}
int32_t CloseService() {
    // Posted rather than sent, so the service returns to the module before the window handles the
    // close.
    win::PostMessage(gPlayerWindow, win::WM_CLOSE, 0, 0);
    return 0;
}

void ResetStackServices() {
    // After this, UnlockService finds no entry for a handle locked earlier and does nothing.
    LockedHandles().clear();
    gRedrawMode = 1;
}
