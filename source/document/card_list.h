// The open stack in memory: its header, one handle per card record, and the
// card list in stack order; making and disposing stacks and cards, and the
// card lookups. Lookups are small, synchronous and never report.
#pragma once

#include <cstdint>

#include "host/handles.h"

constexpr uint32_t kCardListEntrySize = 16;

extern Handle gStackHeader;  // host order; 0 when no stack is open
extern Handle gCardList;     // CardListEntry records
extern uint16_t gCardCount;
extern Handle gCurCard;
extern uint16_t gCurCardID;
extern uint16_t gPrevCardID;

// The player's settings that a new stack header takes (or clears), kept
// here until the Preferences code that edits them.
extern int gStackLocked;        // the stack is locked
extern int gAutoSave;           // save changes without asking
extern int gIgnoreExtraClicks;  // header flag 0x02
extern int gTimersOn;           // automatic timers and hot links
extern int gShowCardNumber;     // the window title shows the card number
// The presentation background in use: mode, flags and value.
extern uint16_t gPresentMode;
extern uint16_t gPresentFlags;
extern uint16_t gPresentValue;
// Object editing's per-stack note that an object was pasted; cleared with
// every new or loaded stack.
extern int gObjectPasted;

// Stacks.
int NewStack(int showHint);
void MakeEmptyStack();
Handle NewStackHeader();
void DisposeStack();
// Frees the header and every card without running the stack's leave action
// (for a stack whose load failed).
void DiscardStack();

// Cards.
Handle NewCard(int blank, int grouped);
Handle NewCardHandle(uint32_t n);
void DisposeCard(Handle card);
int InsertCard(Handle card, int n);
// Puts count cards after the last one, the list grown once; 0, or 1 after
// the memory alert (the cards are then not in the list).
int AppendCards(const Handle* cards, int count);
// Takes the entry at a 1-based index out of the list (the card is not freed).
int RemoveCardEntry(int index);
uint16_t NewObjectID();

// Card lookups (0 = none).
Handle GetCardByIndex(int index);
Handle GetCardByID(uint16_t id);
// While one lives, GetCardByID answers from an index of the card ids made at
// its first use, for walks over every card that add, remove and renumber no
// card (a lookup per object would otherwise scan the whole list).
struct CardIdIndexScope {
    CardIdIndexScope();
    ~CardIdIndexScope();
    CardIdIndexScope(const CardIdIndexScope&) = delete;
    CardIdIndexScope& operator=(const CardIdIndexScope&) = delete;
};
Handle GetCardByName(const uint8_t* name);
int GetCardIndex(Handle card);
int CountCards();
uint16_t GetCardID(Handle card);
uint16_t GetBkgndKind(Handle card);
uint16_t GetBkgndOwnerID(Handle card);
int IsBkgndShared(Handle card);
int IsGroupCard(Handle card);
uint32_t GetFirstObjOffset(Handle card);
// The same on a card record's bytes.
uint32_t FirstObjOffsetIn(const uint8_t* card, uint32_t size);
uint32_t GetObjListEnd(Handle card);
uint8_t* GetFirstObjectPtr(Handle card);
uint8_t* DerefHandle(Handle h);
int CTabSizeForDepth();

// Walks over a card's object records. The offset of the record after the
// one at p, or 0 when the list ends there (kind 0) or the record's length
// would leave the card.
uint32_t NextObjectOffset(const uint8_t* card, uint32_t size, uint32_t p);
// Whether a record starts at p (not the list's end).
bool IsObjectAt(const uint8_t* card, uint32_t size, uint32_t p);
// Compares a counted name field of fieldWidth bytes with a counted string.
int EqualNameField(const uint8_t* field, uint32_t fieldWidth, const uint8_t* name, int trim);
