// The stored stack format's conversion between the stored big-endian form
// and the form held in memory (host order, rectangles left-top-right-bottom,
// host file references); the records' layouts are in their families'
// headers, included here. Every converter checks the record's lengths against
// what holds it and answers -1 without touching anything outside the record.
#pragma once

#include <cstdint>
#include <vector>

#include "display/graphic_record.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/stack_header.h"
#include "host/handles.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "objects/field_record.h"

// Header conversions: in place, each its own inverse. The buffer must hold
// the whole head.
void SwapStackHeader(uint8_t* header);
void SwapCardHeader(uint8_t* card);
void SwapPictureBlockHeader(uint8_t* block);
void FlipRect(uint8_t* rect);
void FlipObjectHead(uint8_t* object);
void SwapButtonHead(uint8_t* object);
void SwapGraphicHead(uint8_t* object);
void SwapTextHead(uint8_t* object);
void SwapTextSubHead(uint8_t* sub);
void SwapFrameAnimHead(uint8_t* head);
// The head length of an object record of a kind (24 for kinds without
// their own head).
uint32_t ObjectHeadSize(uint16_t kind);

// A header just read: convert it and forget the Macintosh-origin decision of
// the previous load.
void FlipStackHeader(uint8_t* header);

// Converts a card record just read (the handle holds exactly the stored
// record) into the form held in memory. 0, or -1 for a record whose lengths
// break its bounds (the card is then not usable).
int FlipCardData(Handle card);
// The same on a record's bytes before they go into a handle; references
// taking their held form grow or shrink them.
int FlipCardBytes(std::vector<uint8_t>& card);
// The same from a stored record that is converted in place as it is read
// (then left in no useful form); the held record goes into held.
int FlipCardRecord(uint8_t* stored, uint32_t size, std::vector<uint8_t>& held);

// Convert the object record at offset inside a handle, after its kind and
// FlipObjectHead. They may change the handle's size and correct the
// object's length. 0 or -1. recordEnd bounds the object (its container).
int FlipButton(Handle h, uint32_t offset);
int FlipGraphic(Handle h, uint32_t offset);
int FlipText(Handle h, uint32_t offset);

// Whether the stack came from the Macintosh edition.
int GetMacStackFlag();
int IsMacStack();
extern int gStackHasFile;
