// Preparing a loaded stack for playing: header fix-ups, the module records
// its buttons need, its settings taken into the player and the card
// pictures brought to the screen's depth.
#pragma once

#include <cstdint>
#include <vector>

// Called by the load once every card was read.
void FinishStackOpen();
// presentValue, version and every card's size brought up to date.
void FixStackHeader();
// Every button of every card and of the 'Actn' and 'Hlnk' resources that
// names an action module gets the module's 'ZEBs' record when the stack
// lacks it and the module's file is found.
void ResolveModuleRefs();
void ResolveModuleRef(const uint8_t* button, uint32_t length);
// The module id of a button record (in memory form) that announces an
// action module and has one: 1, else 0.
int ButtonModuleID(const uint8_t* button, uint32_t length, uint16_t* id);

// What the load noted of each card while it had the record in hand, so that
// the open's fix-ups skip walks over the cards that could find nothing. In
// use only while the cards are as the load left them.
struct CardLoadNotes {
    int valid = 0;
    // The module ids of the cards' buttons, in card and walk order.
    std::vector<uint16_t> moduleIDs;
    // By card index - 1: 1 when the card holds a graphic object (one whose
    // picture may decode, when the open converts object pictures).
    std::vector<uint8_t> graphics;
    // A card marked deleted, or an object marked deleted on a card.
    int deleted = 0;
};
extern CardLoadNotes gCardLoadNotes;
// Notes a card record in its held form (as the object walks read it);
// with decodes, its graphics' pictures are tried.
void NoteLoadedCard(const uint8_t* card, uint32_t size, bool decodes);
