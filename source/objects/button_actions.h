// Running a button's actions: the action list of a button record (a card's
// button, an 'Actn' resource or the tail of an 'Hlnk'), taken in one fixed
// order, with the wait for the media it started before a move.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The name field of the button run last by DoButtonById.
extern uint8_t CurrentButtonName[32];
// 1 while DoButtonById runs a button's actions.
extern uint32_t gRunningButton;
// How many runs of DoButtonActions are under way (runs nest through
// programs, modules and the boxes they show).
extern int gActionsRunning;
// The running record's centre and its fill colour in the main palette, for
// the transitions that open from the button or fade through its colour.
extern int32_t gButtonCenter[2];
extern win::COLORREF gButtonColor;

// The first entry of a kind in the record's action list; size is the bytes
// that hold the record (its length field is trusted only within them). 1
// when found.
int FindAction(const uint8_t* record, uint32_t size, uint16_t kind, const uint8_t** action);
// The same for the record at recordOffset in a handle; *offset is the
// action's from the start of the record.
int FindActionInHandle(Handle h, uint32_t recordOffset, uint16_t kind, uint32_t* offset);
// The action of a kind in the button of that id, else the 'Actn' resource,
// else the 'Hlnk' resource of that id; *offset is from the start of *h.
int FindActionById(uint16_t objectId, uint16_t kind, Handle* h, uint32_t* offset);
// A new handle holding a copy of the action's data (pad byte left off); 0
// when memory is short.
Handle GetActionData(const uint8_t* action);

int DoButtonActions(win::HWND window, Handle record, uint32_t recordOffset, uint16_t objectId, int ignored,
                    int waitAtEnd, const char* answerText);
// 0 when the stack has no button of that id.
int DoButtonById(win::HWND window, uint16_t id, int flag);
// While a button runs (gRunningButton): whether it is still on the card
// that holds the record, refreshing *recordOffset; a record that is not a
// card's (an 'Actn' or 'Hlnk') has no button to lose. Otherwise 1.
int ButtonStillExists(Handle record, uint16_t buttonId, uint32_t* recordOffset);

// -1 next, -2 previous, -3 home, -4 Back, -5 the marked card; else a card id.
void GoToCardByCode(int code, int transition, int speed);
// cardId -6: the stack's first card. 1 when the stack was opened.
int GoToStack(int fileSlot, int cardId, int transition, int speed, int remember, int searchNearStack);
void WaitForActionsToFinish(int animationStarted, int movieStarted, int moduleStarted, uint16_t objectId);
// 1 when the record has a launch action: its document reference in file slot
// 15 and its program's in slot 9 (each emptied first).
int GetLaunchAction(Handle record, uint32_t recordOffset, uint16_t* options);

// Editing side. An action to put in a button: its kind, the flag bit that
// announces it and its data, by mode.
constexpr uint16_t kActionDataBytes = 0, kActionDataHandle = 1, kActionDataValue = 2;
struct ActionSpec {
    uint16_t kind = 0;
    uint16_t flagBit = 0;
    uint16_t dataMode = kActionDataBytes;
    // Mode 0: the bytes; mode 1: a Handle; mode 2: a value for the head's
    // word at 16.
    uintptr_t data = 0;
    uint32_t dataLength = 0;  // mode 0
};
// The first action of a kind in the button of that id (looked up as
// FindObject does): its card and its offset in the card. 1 when found.
int FindButtonActionOffset(uint16_t buttonId, uint16_t kind, Handle* card, uint32_t* offset);
// Cuts the first action of a kind out of the button and clears the flag bit;
// the bytes removed (0 when there was none).
uint32_t RemoveButtonAction(uint16_t buttonId, uint16_t kind, uint16_t flagBit);
// The button's action of that kind replaced by a new first action; the new
// action's offset in its card, 0 (after the alert) on failure.
uint32_t ReplaceButtonAction(uint16_t buttonId, const ActionSpec* spec);
// A button's action edits not yet stored, one piece for each check box of
// the actions dialog (items 59 to 65).
constexpr int kPendingActionBox = 59, kPendingActionPieces = 7;
struct PendingActionEdits {
    Handle pieces[kPendingActionPieces] = {};
};
// Frees each piece whose check box is clear, or every piece with all.
void DiscardActionEdits(win::HWND dialog, PendingActionEdits* pending, int all);

// The other parts that the actions reach, under their own names there; tests
// put recorders in their place.
struct ButtonActionCalls {
    void (*recordAnswer)(int16_t answer, const char* text);
    int (*playSoundResource)(uint16_t id, uint16_t flags, uint16_t volume);
    int (*playSoundFile)(uint16_t flags, uint16_t volume);
    int (*openObjectMovie)(const uint8_t* action, uint16_t objectId, int beforeTransition, uint32_t mediaCaps);
    int (*isSpriteData)(Handle data);
    int (*playSpriteAction)(Handle data, uint16_t objectId);
    int (*startFrameAnimation)(Handle head, const win::RECT* rect, uint16_t objectId);
    int (*playLaserSequence)(win::HWND window, const uint8_t* action, uint32_t length);
    int (*playMovie)(uint16_t objectId);
    void (*startButtonStepping)(Handle list);
    int (*sendZEBMessage)(uint16_t moduleID, int message, int arg);
    int (*runLogoAction)(win::HWND window, Handle* text, int, const win::RECT* rect);
    int (*stopLaserPlayer)();
    void (*launchApplication)(uint16_t options);
    // The wait.
    void (*soundIdle)();
    int (*stepFrameAnimations)(win::HWND window, win::HRGN clip);
    void (*animTimerProc)(win::HWND window, win::UINT message, win::UINT_PTR id, win::DWORD time);
    void (*spriteIdle)();
    int (*isSpriteRunning)(uint16_t objectId);
    int (*moviesEvent)(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint32_t mediaCaps);
    int (*queryZEBsBusy)();
    int (*movieDone)(uint16_t objectId);
    int (*frameAnimationDone)(uint16_t objectId);
    void (*killFrameAnimations)();
    void (*killSprites)();
    int (*disposeAllMovies)(int invalidate);
};
extern ButtonActionCalls gButtonActionCalls;
