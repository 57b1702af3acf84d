// The common head of every object record (ObjectHeader). Each kind's own
// fields: button_record.h, field_record.h, graphic_record.h.
#pragma once

#include <cstdint>

namespace object_record {
// Kinds; 0 ends a card's object list, and lookups take 240 for any kind.
constexpr uint16_t kGraphic = 16, kButton = 48, kText = 96, kAnyKind = 240;
constexpr uint32_t kKind = 0, kID = 2, kRect = 4, kLength = 12, kFlags = 22;
constexpr uint32_t kHeadSize = 24;
constexpr uint16_t kFlagDeleted = 0x01, kFlagBackground = 0x10, kFlagHidden = 0x20;
constexpr uint16_t kFlagFileRef = 0x40, kFlagPad = 0x0200;
}  // namespace object_record
