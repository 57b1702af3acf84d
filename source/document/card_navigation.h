// Leaving and arriving at cards, the moves, the Back history and the named
// actions of the stack and its cards.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The home stack's card to return to, and whether a home stack was found or
// opened (file slot 13 then holds it).
extern uint16_t gHomeCardID;
extern int gHomeStackKnown;
// The newest CardHistoryNode (0: empty) and the number of nodes, at most 16.
extern Handle gCardHistory;
extern uint16_t gHistoryCount;
constexpr uint16_t kMaxCardHistory = 16;
// The last marked card left; its stack's file is in file slot 10.
extern uint16_t gMarkedCardID;

void CloseCard(int remember);
void ArriveAtCard(int transition, int speed, int stackArrive);
void FlushCard(int arriving);
void SaveCardEdits();

void GoFirstCard(int transition, int speed);
void GoLastCard(int transition, int speed);
void GoPrevCard(int transition, int speed);
void GoNextCard(int transition, int speed);
void GoToCardID(uint16_t id, int transition, int speed);
void GoToCardIDNoHistory(uint16_t id, int transition, int speed);
void GoBack(int transition, int speed);
void GoHome(int transition, int speed);
void GoMarkedCard(int transition, int speed);
void GoToCardInSlot(uint16_t id, int slot, int transition, int speed, int remember);

int PushCardHistory();
// 1 with the newest entry's card (0 when its stack can no longer be
// reached) and whether its stack must be reopened (from file slot 7); 0
// when the history is empty.
int PopCardHistory(uint16_t* cardID, int* reopen);
// Empties the history (the process keeps it otherwise).
void DisposeCardHistory();
// Everything here as at the process's start, for a fresh player; the
// history's handles go with the handle table.
void ResetCardNavigationState();

int DoNamedAction(uint16_t actionID, int a, int waitAtEnd, int labelStringID);
int RunActionResource(uint16_t actionID, int a, int waitAtEnd, const char* label);
// The player window's title: the stack's name, with the card's number when
// the stack shows it. Without force an unnumbered title already there is
// left alone.
void SetStackTitle(int force);

void JumpToCardDialog(win::HWND owner);
win::INT_PTR JumpToCardProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// A card by its position (digits) or its name; 0 when none.
Handle FindCardByEntry(const char* text, int count, int maxLength);

// A move is being made from its leaving to the end of its arrival; an open
// of a stack from the loading of its file to the end of its arrival. A move
// asked for while one is being made is not nested in it: it waits, the last
// one asked replacing any before it, and is made after the current arrival
// has ended, from a timer of the player window, so that the player's
// messages, timers, Escape and a close still come between the moves of a
// loop of arrive actions. A move the user makes meanwhile replaces it.
class MoveGuard {
public:
    explicit MoveGuard(bool opensStack = false);
    ~MoveGuard();
    MoveGuard(const MoveGuard&) = delete;
    MoveGuard& operator=(const MoveGuard&) = delete;

private:
    bool opensStack_;
};
// Whether a move asked for now must wait; when so it is kept, and the caller
// makes nothing. A stack that names itself while it is opening is refused
// outright (true, nothing kept).
bool DeferCardMove(uint16_t id, int transition, int speed, int remember);
bool DeferStackMove(int slot, int cardId, int transition, int speed, int remember, int searchNearStack);
bool DeferStackOpen(int ask);
// Whether a move is being made now.
int MoveInProgress();
// Whether a move waits to be made.
int MovePending();
// The waiting move is dropped (Escape, a close).
void CancelPendingMove();
// A stack was loaded or made: a card move asked for in the one before it
// has nothing to go to.
void NoteStackReplaced();

// The other parts that leaving and arriving reach, under their own names
// there; tests put recorders in their place.
struct CardNavigationCalls {
    void (*notifyZEBs)(int message);
    int (*disposeAllMovies)(int invalidate);
    void (*killSprites)();
    void (*killFrameAnimations)();
    void (*closeCaptureWindow)();
    void (*endTextEditing)();
    void (*showCard)(Handle card, int16_t effect, int16_t speed, uint32_t arriving);
};
extern CardNavigationCalls gCardNavigationCalls;
