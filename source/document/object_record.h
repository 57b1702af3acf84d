// The common head of every object record (ObjectHeader). Each kind's own
// fields are in its header: button_record.h, field_record.h, graphic_record.h.
#pragma once

#include <cstdint>

#include "display/graphic_record.h"
#include "objects/button_record.h"
#include "objects/field_record.h"

namespace object_record {
// Kinds; 0 ends a card's object list, and lookups take 240 for any kind.
constexpr uint16_t kGraphic = 16, kButton = 48, kText = 96, kAnyKind = 240;
constexpr uint32_t kKind = 0, kID = 2, kRect = 4, kLength = 12, kFlags = 22;
constexpr uint32_t kHeadSize = 24;
constexpr uint16_t kFlagDeleted = 0x01, kFlagBackground = 0x10, kFlagHidden = 0x20;
constexpr uint16_t kFlagFileRef = 0x40, kFlagPad = 0x0200;
// The kind heads and their fields by the names the stack code first gave
// them.
constexpr uint32_t kGraphicHead = graphic_record::kHeadSize, kButtonHead = button_record::kHeadSize;
constexpr uint32_t kTextHead = field_record::kHeadSize;
constexpr uint32_t kGraphicName = graphic_record::kName, kButtonName = button_record::kName;
constexpr uint32_t kTextName = field_record::kName;
constexpr uint32_t kMaskLength = graphic_record::kMaskLength;
constexpr uint32_t kAfterMaskLength = graphic_record::kAfterMaskLength;
constexpr uint32_t kSubHead = field_text_record::kHeadSize;
}  // namespace object_record
