// The stored stack format: header, card, object and action records, and
// their conversion between the stored big-endian form and the form held in
// memory (host order, rectangles left-top-right-bottom, host file
// references). Every converter checks the record's lengths against what holds
// it and answers -1 without touching anything outside the record.
#pragma once

#include <cstdint>

#include "host/handles.h"

// StackHeader offsets.
namespace stack_header {
constexpr uint32_t kSize = 128;
constexpr uint32_t kAutoSave = 0, kExperiencedUser = 2, kCardCount = 4, kReserved6 = 6;
constexpr uint32_t kVersion = 8, kNextCardID = 10, kNextObjectID = 12, kFlags = 14;
constexpr uint32_t kDepth = 16, kTimersOn = 20, kReserved22 = 22, kLocked = 24;
constexpr uint32_t kShowCardNumber = 26, kPassword = 32, kPresentMode = 48;
constexpr uint32_t kPresentValue = 50, kPresentFlags = 54, kCardWidth = 56, kCardHeight = 58;
constexpr uint32_t kResAreaOffset = 60, kResCount = 64, kLastResID = 68;
constexpr uint32_t kArriveAction = 72, kLeaveAction = 74, kCursorID = 76, kClickAction = 78;
constexpr uint16_t kFlagKeepResources = 0x01, kFlagIgnoreClicks = 0x02;
constexpr uint16_t kFlagHighCompression = 0x04, kFlagMacOrder = 0x10;
}  // namespace stack_header

// CardRecord offsets.
namespace card_record {
constexpr uint32_t kHeadSize = 96, kMinSize = 100;
constexpr uint32_t kID = 0, kLength = 2, kBkgndKind = 6, kBkgndCardID = 8, kFlags = 10;
constexpr uint32_t kMenuBar = 16, kDepth = 18, kWidth = 20, kHeight = 22, kAnswer = 24;
constexpr uint32_t kName = 32, kArriveAction = 48, kLeaveAction = 50, kClickAction = 52;
constexpr uint32_t kCursorID = 54;
// Picture block, at card offset 96.
constexpr uint32_t kPicture = 96, kPictureHeadSize = 24;
constexpr uint32_t kPicFormat = 98, kPicFlags = 106, kPicLength = 108, kPicCTabLength = 112;
constexpr uint32_t kPicCTab = 120;
constexpr uint16_t kFlagDeleted = 0x01, kFlagMarked = 0x80;
constexpr uint16_t kEndMark = 0xFACE;
}  // namespace card_record

// ObjectHeader offsets and kinds.
namespace object_record {
constexpr uint16_t kGraphic = 16, kButton = 48, kText = 96, kAnyKind = 240;
constexpr uint32_t kKind = 0, kID = 2, kRect = 4, kLength = 12, kFlags = 22;
constexpr uint32_t kGraphicHead = 80, kButtonHead = 136, kTextHead = 128;
constexpr uint32_t kGraphicName = 38, kButtonName = 28, kTextName = 72;
constexpr uint32_t kMaskLength = 60, kAfterMaskLength = 64;
constexpr uint16_t kFlagDeleted = 0x01, kFlagBackground = 0x10, kFlagHidden = 0x20;
constexpr uint16_t kFlagFileRef = 0x40, kFlagPad = 0x0200;
constexpr uint32_t kSubHead = 16;
}  // namespace object_record

// ActionRec.
namespace action_record {
constexpr uint32_t kHeadSize = 32, kLength = 12, kFlags = 22;
constexpr uint16_t kFlagPad = 0x0200;
}  // namespace action_record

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

// A header just read: convert it and forget the Macintosh-origin decision of
// the previous load.
void FlipStackHeader(uint8_t* header);

// Converts a card record just read (the handle holds exactly the stored
// record) into the form held in memory. 0, or -1 for a record whose lengths
// break its bounds (the card is then not usable).
int FlipCardData(Handle card);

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
