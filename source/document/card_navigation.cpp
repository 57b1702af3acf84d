/*
 * Moves the player between cards by closing the current one, setting gCurCardID and arriving at
 * the card with that id. A MoveGuard lives through such a move; a move asked for meanwhile is kept
 * in gPendingMove, which holds one, and a timer makes it once the guards are gone and no button
 * actions or module call run. Leaving can push the card on a linked list of handles, newest first,
 * from which GoBack pops. File slots carry stack files between the steps: 1 is the open stack's, 7
 * the Back target's, 10 the marked card's, and 0 is scratch.
 */
#include "document/card_navigation.h"
#include "document/document_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/display_list.h"
#include "display/palette.h"
#include "display/show_card.h"
#include "document/card_list.h"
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
#include "host/window_helpers.h"
#include "media/capture_window.h"
#include "media/frame_animation.h"
#include "media/movies.h"
#include "media/sprite_host.h"
#include "modules/module_cache.h"
#include "objects/button_actions.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

uint16_t gHomeCardID = 0;
int gHomeStackKnown = 0;
Handle gCardHistory = 0;
uint16_t gHistoryCount = 0;
uint16_t gMarkedCardID = 0;

// What the calls are at start; tests put recorders in their place.
const CardNavigationCalls kCardNavigationCalls = {
    NotifyZEBs, DisposeAllMovies, KillSprites, KillFrameAnimations, CloseCaptureWindow, EndTextEditing, ShowCard,
};
// CloseCard, ArriveAtCard and FlushCard call through this copy, so a replaced entry takes effect
// at once; ResetCardNavigationState puts the defaults back.
CardNavigationCalls gCardNavigationCalls = kCardNavigationCalls;

namespace {

constexpr uint32_t kActn = 0x4163746Eu;  // 'Actn'
constexpr unsigned kUntitledName = kStrUntitled;
constexpr unsigned kCardNumberText = kStrCardNumberPrefix;  // " - Card "
constexpr int kNoSuchCard = kStrCardNotFound, kNoMarkedCard = kStrNoMarkedCard;
constexpr int kLabelArriveCard = kStrArriveCardLabel, kLabelLeaveCard = kStrLeaveCardLabel,
              kLabelArriveStack = kStrArriveStackLabel;
constexpr int kLeaveCardMessage = 9, kArriveCardMessage = 10;
constexpr int kBrowseTool = 18;
constexpr int kBackSlot = 7, kMarkedSlot = 10;
constexpr int kJumpEntry = 300, kJumpEntryMax = 16;

// CardHistoryNode: the card left, whether its stack had a file, a FileRef
// handle of that file, the next older node.
namespace history_node {
// The 4-byte fields start at 2, 6 and 10, where a plain struct would pad them, so nodes are read
// and written by offset.
constexpr uint32_t kCardID = 0, kHadFile = 2, kFileRef = 6, kNext = 10, kSize = 14;
}

// Whether the last title set showed a card number.
int gTitleShowedNumber = 0;
// The JUMP_TO_CARD dialog's card count and entry length.
int gJumpCardCount = 0;

struct Node {
    uint16_t cardID = 0;
    uint32_t hadFile = 0;
    Handle fileRef = 0;
    Handle next = 0;
};

// Copies the fields out, so that they can still be used after the node is freed. A handle that
// cannot be locked or is too short gives false and leaves n as it was.
bool ReadNode(Handle h, Node* n) {
    HandleLock l(h);
    if (!l || GetHandlSize(h) < history_node::kSize) return false;
    n->cardID = GetNative16(l.get() + history_node::kCardID);
    n->hadFile = GetNative32(l.get() + history_node::kHadFile);
    n->fileRef = GetNative32(l.get() + history_node::kFileRef);
    n->next = GetNative32(l.get() + history_node::kNext);
    return true;
}

void SetNodeNext(Handle h, Handle next) {
    HandleLock l(h);
    if (l && GetHandlSize(h) >= history_node::kSize) PutNative32(l.get() + history_node::kNext, next);
}

// Frees the node's file reference with it but not the next node, so a caller that walks on must
// have read next first.
void DisposeNode(Handle h) {
    Node n;
    if (ReadNode(h, &n)) DisposeHandle(n.fileRef);
    DisposeHandle(h);
}

// The stack file of an entry into a file slot.
bool NodeFileToSlot(const Node& n, int slot) {
    HandleLock l(n.fileRef);
    return l && SetFileSlot(slot, l.get(), GetHandlSize(n.fileRef));
}

// The offset must leave two bytes within the 96-byte head. A missing or short card gives 0, which
// callers take as no flags or no action.
uint16_t CardWord(Handle card, uint32_t offset) {
    HandleLock l(card);
    return l && GetHandlSize(card) >= card_record::kHeadSize ? GetNative16(l.get() + offset) : 0;
}

uint16_t HeaderWord(uint32_t offset) {
    HandleLock h(gStackHeader);
    return h && GetHandlSize(gStackHeader) >= stack_header::kSize ? GetNative16(h.get() + offset) : 0;
}

int StackShowsCardNumber() { return HeaderWord(stack_header::kShowCardNumber) != 0; }

// The current card's position among the cards not marked deleted; 0 when
// no card is current.
int CurrentCardNumber() {
    if (!gCurCard) return 0;
    int number = 0;
    // Deleted cards still take a place in the list but no number: with the second of three cards
    // deleted, the third is number 2.
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle card = GetCardByIndex(i);
        if (!(CardWord(card, card_record::kFlags) & card_record::kFlagDeleted)) ++number;
        if (card == gCurCard) return number;
    }
    return 0;
}

void GoToCardIDRemembering(uint16_t id, int transition, int speed, int remember);

// ---- Moves that wait ----

enum class MoveKind { None, Card, Stack, Open };

// The move asked for last while another was being made, as it was asked:
// a card move by the card it chose, a stack move with its file slot as it
// stood.
struct PendingMove {
    MoveKind kind = MoveKind::None;
    int cardId = 0;
    int transition = 0, speed = 0, remember = 0, searchNearStack = 0;
    int slot = 0, ask = 0;
    FileSlot file{};
    uint32_t stack = 0;  // the stack a card move was asked in
};

// The number of MoveGuards alive, and below it how many of them open a stack. While the first is
// not 0, the Defer functions hold moves back.
int gMovesMaking = 0;
int gStacksOpening = 0;
PendingMove gPendingMove;
// Raised by NoteStackReplaced. A waiting card move carries the value it was asked under, because a
// card id means nothing in another stack.
uint32_t gStackSerial = 0;
win::UINT_PTR gPendingTimer = 0;
win::HWND gPendingTimerWindow = 0;

constexpr win::UINT_PTR kPendingMoveTimer = 0x4D56;  // 'MV'
constexpr win::UINT kPendingMoveDelay = win::USER_TIMER_MINIMUM;

// The window the timer was set on is remembered, since gPlayerWindow may have changed by the time
// the timer is stopped.
void StopPendingTimer() {
    if (gPendingTimer) win::KillTimer(gPendingTimerWindow, gPendingTimer);
    gPendingTimer = 0;
    gPendingTimerWindow = 0;
}

void MakePendingMove(const PendingMove& m) {
    switch (m.kind) {
    case MoveKind::Card:
        if (m.stack == gStackSerial) GoToCardIDRemembering(uint16_t(m.cardId), m.transition, m.speed, m.remember);
        break;
    case MoveKind::Stack:
        if (gFileSlots && m.slot >= 0 && m.slot < kFileSlotCount) {
            // The slot may have been refilled while the move waited, so the file it held at the
            // asking is put back first.
            gFileSlots[m.slot] = m.file;
            GoToStack(m.slot, m.cardId, m.transition, m.speed, m.remember, m.searchNearStack);
        }
        break;
    case MoveKind::Open:
        if (gFileSlots) gFileSlots[1] = m.file;
        OpenStack(m.ask);
        break;
    case MoveKind::None: break;
    }
}

// Made only once nothing runs that the move would pull the card from under:
// no move, no button's actions, no module call.
void PendingMoveTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    // Returning before the timer is stopped leaves it running, so the next tick tries again.
    if (gMovesMaking || gActionsRunning || gInZEBCall) return;
    StopPendingTimer();
    // The move works from a copy: its own MoveGuard clears gPendingMove, and a move asked for
    // during it needs that place.
    PendingMove m = gPendingMove;
    gPendingMove = PendingMove{};
    MakePendingMove(m);
}

void StartPendingTimer() {
    // A timer already running will make whatever move is kept when it fires, so a replaced move
    // needs no new one.
    if (gPendingTimer) return;
    gPendingTimerWindow = gPlayerWindow && win::IsWindow(gPlayerWindow) ? gPlayerWindow : 0;
    // Without a window SetTimer ignores the id passed and picks one itself, so the returned id is
    // the one to keep for KillTimer.
    gPendingTimer = win::SetTimer(gPendingTimerWindow, gPendingTimerWindow ? kPendingMoveTimer : 0, kPendingMoveDelay,
                                  PendingMoveTimerProc);
    if (!gPendingTimer) {
        // Nothing can make it later: it is not made.
        gPendingMove = PendingMove{};
        gPendingTimerWindow = 0;
    }
}

// False means that no move is being made and the caller must make this one itself. Otherwise it
// overwrites the move kept before.
bool Keep(const PendingMove& m) {
    if (!gMovesMaking) return false;
    gPendingMove = m;
    return true;
}

}  // namespace

// Only the outermost guard drops the waiting move; an inner one must leave alone what was asked
// for during the move it belongs to.
MoveGuard::MoveGuard(bool opensStack) : opensStack_(opensStack) {
    // A move made now replaces the one that waited for an earlier move.
    if (gMovesMaking++ == 0) {
        gPendingMove = PendingMove{};
        StopPendingTimer();
    }
    if (opensStack_) ++gStacksOpening;
}

MoveGuard::~MoveGuard() {
    if (opensStack_) --gStacksOpening;
    // Waits for the outermost guard: with two alive, the first to go takes the count from 2 to 1
    // and starts nothing.
    if (--gMovesMaking == 0 && gPendingMove.kind != MoveKind::None) StartPendingTimer();
}

bool DeferCardMove(uint16_t id, int transition, int speed, int remember) {
    PendingMove m;
    m.kind = MoveKind::Card;
    m.cardId = id;
    m.transition = transition;
    m.speed = speed;
    m.remember = remember;
    m.stack = gStackSerial;
    return Keep(m);
}

bool DeferStackMove(int slot, int cardId, int transition, int speed, int remember, int searchNearStack) {
    if (!gMovesMaking) return false;
    // True with nothing kept: the caller stands back and a move to a slot that does not exist is
    // dropped.
    if (!gFileSlots || slot < 0 || slot >= kFileSlotCount) return true;
    PendingMove m;
    m.kind = MoveKind::Stack;
    m.slot = slot;
    // The file is copied now, because the slot can be reused before the move is made.
    m.file = gFileSlots[slot];
    m.cardId = cardId;
    m.transition = transition;
    m.speed = speed;
    m.remember = remember;
    m.searchNearStack = searchNearStack;
    if (gStacksOpening && gStackHasFile) {
        // A stack that opens itself while it opens would open for ever.
        const FileSlot scratch = gFileSlots[0];
        // The file found is compared through slot 0, so that slot is saved before the search.
        bool itself =
            LocateMissingFile(slot, 0, searchNearStack) && SameFileOnDisk(gFileSlots[0].path, gFileSlots[1].path);
        // Slot 0 and the slot asked for go back to what they held, whether the move is then
        // refused or kept.
        gFileSlots[0] = scratch;
        gFileSlots[slot] = m.file;
        if (itself) return true;
    }
    return Keep(m);
}

bool DeferStackOpen(int ask) {
    if (!gMovesMaking) return false;
    // Without a dialog the open is of slot 1's stack: the one opening.
    if (!ask && gStacksOpening) return true;
    PendingMove m;
    m.kind = MoveKind::Open;
    m.ask = ask;
    if (gFileSlots) m.file = gFileSlots[1];
    return Keep(m);
}

int MoveInProgress() { return gMovesMaking > 0; }
int MovePending() { return gPendingMove.kind != MoveKind::None; }

void CancelPendingMove() {
    gPendingMove = PendingMove{};
    StopPendingTimer();
}

void NoteStackReplaced() { ++gStackSerial; }

namespace {

// The move to the card at a 1-based position, leaving the current one.
void GoToCardAt(int index, int transition, int speed) {
    // The position becomes an id before CloseCard runs the leave action, and ArriveAtCard finds
    // the card again by that id, so a list changed in between does not shift the target.
    const uint16_t id = GetCardID(GetCardByIndex(index));
    if (DeferCardMove(id, transition, speed, 1)) return;
    MoveGuard move;
    CloseCard(1);
    gCurCardID = id;
    ArriveAtCard(transition, speed, 0);
}

void GoToCardIDRemembering(uint16_t id, int transition, int speed, int remember) {
    if (DeferCardMove(id, transition, speed, remember)) return;
    MoveGuard move;
    CloseCard(remember);
    // With an unknown id gCurCardID stays as it is, and the arrival below shows the card just
    // closed again; without it that card would be left with its movies and sprites gone.
    if (GetCardByID(id))
        gCurCardID = id;
    else
        AlertById(kNoSuchCard);
    ArriveAtCard(transition, speed, 0);
}

// Space, and the control characters from tab (9) to carriage return (13).
bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

void SaveCardEdits() {
    // A floating picture is put down before the card's picture is kept.
    CommitSelection(gPlayerWindow);
    SaveBackground();
    SaveCardFields();
}

// The history comes first, while gCurCard and gCurCardID still name the card being left; callers
// set the new id only after this returns. Modules and the leave action run before movies, sprites
// and text editing are ended, and the edits are saved before ClearDataBase.
void CloseCard(int remember) {
    auto& calls = gCardNavigationCalls;
    if (remember) PushCardHistory();
    calls.notifyZEBs(kLeaveCardMessage);
    if (gCurCard) DoNamedAction(CardWord(gCurCard, card_record::kLeaveAction), 0, 1, kLabelLeaveCard);
    calls.disposeAllMovies(0);
    calls.killSprites();
    calls.killFrameAnimations();
    calls.closeCaptureWindow();
    calls.endTextEditing();
    SaveCardEdits();
    ClearDataBase();
}

// The caller sets gCurCardID first. When no card has that id, gCurCard becomes 0 and the showing
// and the card's action are skipped, but the menu bar, title and palette are still brought up to
// date. The stack's arrive action runs before the card's.
void ArriveAtCard(int transition, int speed, int stackArrive) {
    gCurCard = GetCardByID(gCurCardID);
    ClearCardChanged();
    if (gCurCard) gCardNavigationCalls.showCard(gCurCard, int16_t(transition), int16_t(speed), 1);
    FrameMenuBar(gPlayerWindow);
    // Needs the new gCurCard, up to which CurrentCardNumber counts.
    SetStackTitle(0);
    gCardNavigationCalls.notifyZEBs(kArriveCardMessage);
    if (stackArrive) DoNamedAction(HeaderWord(stack_header::kArriveAction), 0, 0, kLabelArriveStack);
    if (gCurCard) DoNamedAction(CardWord(gCurCard, card_record::kArriveAction), 0, 0, kLabelArriveCard);
    // The card's palette becomes the window's.
    if (gPlayerWindow) win::SendMessage(gPlayerWindow, win::WM_QUERYNEWPALETTE, 0, 0);
    ReloadPatterns();
}

// Saves the current card and shows it again in place: no history entry is made and no leave or
// arrive action runs.
void FlushCard(int arriving) {
    if (!gCurCard) return;
    auto& calls = gCardNavigationCalls;
    SaveCardEdits();
    calls.disposeAllMovies(0);
    calls.killSprites();
    calls.closeCaptureWindow();
    ClearDataBase();
    calls.showCard(gCurCard, 3, 8, uint32_t(arriving));
}

void GoFirstCard(int transition, int speed) { GoToCardAt(1, transition, speed); }
void GoLastCard(int transition, int speed) { GoToCardAt(CountCards(), transition, speed); }

// Wraps from the first card to the last: of 5 cards, 3 goes to 2 and 1 goes to 5. An index outside
// the list also goes to the last.
void GoPrevCard(int transition, int speed) {
    int index = GetCardIndex(gCurCard), count = CountCards();
    GoToCardAt(index > 1 && index <= count ? index - 1 : count, transition, speed);
}

// Wraps from the last card to the first: of 5 cards, 4 goes to 5 and 5 goes to 1.
void GoNextCard(int transition, int speed) {
    int index = GetCardIndex(gCurCard);
    GoToCardAt(index < CountCards() ? index + 1 : 1, transition, speed);
}

void GoToCardID(uint16_t id, int transition, int speed) { GoToCardIDRemembering(id, transition, speed, 1); }

void GoToCardIDNoHistory(uint16_t id, int transition, int speed) { GoToCardIDRemembering(id, transition, speed, 0); }

// Both ways pass remember as 0, so going back does not push the card it leaves; otherwise two
// Backs would swap between the same two cards.
void GoBack(int transition, int speed) {
    uint16_t id = 0;
    int reopen = 0;
    if (!PopCardHistory(&id, &reopen) || !id) return;
    if (reopen)
        GoToStack(kBackSlot, id, transition, speed, 0, 0);
    else
        GoToCardIDNoHistory(id, transition, speed);
}

void GoHome(int transition, int speed) {
    if (gHomeStackKnown) GoToStack(13, gHomeCardID, transition, speed, 1, 0);
}

void GoMarkedCard(int transition, int speed) {
    if (!gMarkedCardID)
        AlertById(kNoMarkedCard);
    else
        GoToCardInSlot(gMarkedCardID, kMarkedSlot, transition, speed, 1);
}

void GoToCardInSlot(uint16_t id, int slot, int transition, int speed, int remember) {
    if (slot < 0 || slot >= kFileSlotCount) return;
    // With a file open, the slot must name the same path as slot 1. Without one, a slot flag of 0
    // stands for the unsaved stack, as PushCardHistory leaves it in slot 10.
    bool openStack = gStackHasFile ? SameSlotPath(slot, 1) != 0 : gFileSlots[slot].flag == 0;
    if (openStack)
        GoToCardIDRemembering(id, transition, speed, remember);
    else
        GoToStack(slot, id, transition, speed, remember, 0);
}

// The result is 0 in every case, so it does not tell whether an entry was made.
int PushCardHistory() {
    if (!gCurCard) return 0;
    // Noted before the duplicate test below, so a marked card is remembered even when the history
    // gains no entry.
    if (CardWord(gCurCard, card_record::kFlags) & card_record::kFlagMarked) {
        gMarkedCardID = gCurCardID;
        if (gStackHasFile)
            CopyFileSlot(1, kMarkedSlot);
        else
            gFileSlots[kMarkedSlot].flag = 0;
    }
    Node newest;
    // Leaving the same card of the same stack twice running makes one entry. The comparison
    // overwrites slot 0 with the entry's file.
    if (gCardHistory && ReadNode(gCardHistory, &newest) && newest.cardID == gCurCardID) {
        bool same = gStackHasFile ? newest.hadFile && NodeFileToSlot(newest, 0) && SameSlotPath(0, 1) : !newest.hadFile;
        if (same) return 0;
    }
    Handle fileRef = 0;
    // Both allocations come before the list is touched, so a failure leaves the history as it was.
    if (gStackHasFile && !MakeFileRef(1, &fileRef)) return 0;
    Handle h = NewHandle(history_node::kSize);
    if (!h) {
        DisposeHandle(fileRef);
        return 0;
    }
    if (gHistoryCount >= kMaxCardHistory) {
        // The oldest entry goes.
        Handle before = 0, oldest = gCardHistory;
        Node n;
        // Ends with oldest on the last node and before on the one ahead of it. At 16 entries this
        // cuts the count to 15, and the new node brings it back to 16.
        while (ReadNode(oldest, &n) && n.next) {
            before = oldest;
            oldest = n.next;
        }
        if (before) {
            SetNodeNext(before, 0);
            DisposeNode(oldest);
            --gHistoryCount;
        }
    }
    {
        HandleLock l(h);
        PutNative16(l.get() + history_node::kCardID, gCurCardID);
        PutNative32(l.get() + history_node::kHadFile, gStackHasFile ? 1 : 0);
        PutNative32(l.get() + history_node::kFileRef, fileRef);
        PutNative32(l.get() + history_node::kNext, gCardHistory);
    }
    gCardHistory = h;
    ++gHistoryCount;
    return 0;
}

int PopCardHistory(uint16_t* cardID, int* reopen) {
    *cardID = 0;
    *reopen = 0;
    Node n;
    if (!gCardHistory || !ReadNode(gCardHistory, &n)) return 0;
    *cardID = n.cardID;
    if (n.hadFile) {
        // Slot 7 is filled even when the stack is already open. A reopen is asked for unless the
        // open stack has a file and its path is the same.
        if (NodeFileToSlot(n, kBackSlot))
            *reopen = !(gStackHasFile && SameSlotPath(1, kBackSlot));
        else
            *cardID = 0;
    } else if (gStackHasFile) {
        // The entry's stack was never saved: nothing names it any more.
        *cardID = 0;
    }
    // The last node is returned but not removed, so once a single entry is left, each further Back
    // gets that one again.
    if (n.next) {
        DisposeNode(gCardHistory);
        gCardHistory = n.next;
        --gHistoryCount;
    }
    return 1;
}

void DisposeCardHistory() {
    Node n;
    while (gCardHistory) {
        Handle next = ReadNode(gCardHistory, &n) ? n.next : 0;
        DisposeNode(gCardHistory);
        gCardHistory = next;
    }
    gHistoryCount = 0;
}

// Runs nothing unless the browse tool is chosen; an id of 0 means that no action is set.
int DoNamedAction(uint16_t actionID, int a, int waitAtEnd, int labelStringID) {
    if (GetCurrentTool() != kBrowseTool || !actionID) return 0;
    char label[256] = "";
    if (labelStringID) GetIndString(unsigned(labelStringID), label, sizeof label);
    return RunActionResource(actionID, a, waitAtEnd, label);
}

// 1 tells that the resource was found, not how its actions ended.
int RunActionResource(uint16_t actionID, int a, int waitAtEnd, const char* label) {
    Handle h = GetResource(kActn, actionID);
    if (!h) return 0;
    DoButtonActions(gPlayerWindow, h, 0, actionID, a, waitAtEnd, label);
    return 1;
}

void SetStackTitle(int force) {
    int number = CurrentCardNumber();
    int showNumber = StackShowsCardNumber();
    char title[160];
    if (gStackHasFile)
        std::snprintf(title, sizeof title, "%s", GetStackName());
    else
        GetIndString(kUntitledName, title, sizeof title);
    if (showNumber && number) {
        char text[32];
        GetIndString(kCardNumberText, text, sizeof text);
        // Marks a group card by its prefix: " - Card " becomes " * Card ", so the third card reads
        // " * Card 3".
        if (text[0] && text[1] && IsGroupCard(gCurCard)) text[1] = '*';
        size_t n = std::strlen(title);
        std::snprintf(title + n, sizeof title - n, "%s%d", text, number);
    }
    // The window's title stays only if neither it nor the new one is numbered, nothing forces it
    // and it is not empty. A number left by the last stack must still be replaced.
    int keep = !showNumber && !gTitleShowedNumber && !force && win::GetWindowTextLength(gPlayerWindow) > 0;
    gTitleShowedNumber = showNumber;
    if (!keep) win::SetWindowText(gPlayerWindow, title);
}

void ResetCardNavigationState() {
    // The timer went with the platform's reset, or goes now.
    StopPendingTimer();
    gPendingMove = PendingMove{};
    // No MoveGuard may be alive here: its destructor would take the count to -1, which Keep reads
    // as a move being made.
    gMovesMaking = 0;
    gStacksOpening = 0;
    gStackSerial = 0;
    gHomeCardID = 0;
    gHomeStackKnown = 0;
    gTitleShowedNumber = 0;
    gCardHistory = 0;
    gHistoryCount = 0;
    gMarkedCardID = 0;
    gJumpCardCount = 0;
    gCardNavigationCalls = kCardNavigationCalls;
}

Handle FindCardByEntry(const char* text, int count, int maxLength) {
    size_t n = strnlen(text, size_t(std::max(maxLength, 0)));
    // An entry of digits alone is always a position, so a card named "12" is not found by that
    // name. An empty entry passes this test too and gives 0.
    if (std::all_of(text, text + n, [](char c) { return c >= '0' && c <= '9'; })) {
        if (n == 0) return 0;
        long number = 0;
        // Stops as soon as the number exceeds count, so a long entry cannot overflow: with 20
        // cards "99999" ends at 99 and gives 0, while "007" gives 7.
        for (size_t i = 0; i < n && number <= count; ++i) number = number * 10 + (text[i] - '0');
        return number >= 1 && number <= count ? GetCardByIndex(int(number)) : 0;
    }
    if (std::all_of(text, text + n, IsBlank)) return 0;
    uint8_t name[34];
    // A counted string: the length byte and at most 33 characters fill the 34 bytes.
    size_t m = std::min<size_t>(n, 33);
    name[0] = uint8_t(m);
    std::memcpy(name + 1, text, m);
    return GetCardByName(name);
}

win::INT_PTR JumpToCardProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    using namespace win;
    switch (message) {
    case WM_INITDIALOG:
        // The limit is 15 characters, which leaves room for the closing zero in the 16 that
        // GetDlgItemText may write.
        SendDlgItemMessage(dialog, kJumpEntry, EM_LIMITTEXT, kJumpEntryMax - 1, 0);
        CenterWindowOnScreen(dialog);
        SetFocus(GetDlgItem(dialog, kJumpEntry));
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            char entry[kJumpEntryMax + 1] = "";
            GetDlgItemText(dialog, kJumpEntry, entry, kJumpEntryMax);
            Handle card = FindCardByEntry(entry, gJumpCardCount, kJumpEntryMax);
            // A blank entry closes the dialog silently, as Cancel does; one that matches no card
            // gives the alert first.
            if (!card && !std::all_of(entry, entry + std::strlen(entry), IsBlank)) AlertById(kNoSuchCard);
            EndDialog(dialog, card ? GetCardID(card) : 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

void JumpToCardDialog(win::HWND owner) {
    // The dialog procedure takes the count from here, so it is set before the dialog opens.
    gJumpCardCount = CountCards();
    win::INT_PTR result = win::DialogBox(gInstance, "JUMP_TO_CARD", owner, JumpToCardProc);
    // Leaves out 0 (cancelled or no card) and the -1 of a dialog that could not be made. The move
    // starts after the dialog has closed.
    if (result >= 1) GoToCardID(uint16_t(result), 3, 8);
}
