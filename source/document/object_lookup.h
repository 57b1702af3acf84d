// Object lookups over the open stack's cards: by kind and id, by name, by
// position, and the scan over the objects that a card shows (its own and
// those of the card that owns its background).
#pragma once

#include <cstdint>

#include "host/handles.h"

struct ObjectScan {
    uint32_t record;    // offset of the record last yielded; 0 = not started
    Handle card;        // card being walked (locked while walked)
    uint32_t yieldAll;  // 1: every live object; 0: background objects only
    uint32_t backgroundFirst;
    uint16_t askedID;
    Handle asked;
    uint16_t cardsWalked;
    uint16_t done;
};

struct StackStats {
    uint16_t cards;
    uint16_t buttons;
    uint16_t graphics;
    uint16_t texts;
    uint32_t cardBytes;
    uint32_t resourceBytes;
};

int FindObjectOnCard(uint16_t kind, uint16_t id, Handle card, uint32_t* offset);
int FindObject(uint16_t kind, uint16_t id, Handle* card, uint32_t* offset);
uint8_t* GetObjectPtr(uint16_t kind, uint16_t id);
int GetObjectIndex(Handle card, uint16_t kind, uint16_t id);
int FindObjectByNameOnCard(uint16_t kind, const uint8_t* name, Handle* card, uint32_t* offset, int trim);
int FindObjectByName(uint16_t kind, const uint8_t* name, Handle* card, uint32_t* offset, int trim);
int GetIndObject(uint16_t kind, int n, Handle* card, uint32_t* offset);

void BeginObjectScan(ObjectScan* scan, Handle card, int backgroundFirst);
// 1 while a record is yielded: *record points into the walked card
// (scan->card, at scan->record) and stays valid until the next memory
// operation.
int NextObject(ObjectScan* scan, uint8_t** record, int crossCards);
void EndObjectScan(ObjectScan* scan, Handle card);

uint32_t GetStackStats(StackStats* stats);
