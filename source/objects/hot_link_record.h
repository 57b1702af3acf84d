// The hot link record (HotLinkRec), the data of an 'Hlnk' resource: a
// 24-byte head, the link word, the second string and, when the link runs
// actions, a button record (button_record.h) after the two strings.
#pragma once

#include <cstdint>

namespace hot_link_record {
constexpr uint32_t kType = 0x486C6E6Bu;  // 'Hlnk'
constexpr uint32_t kLinkID = 0, kTextID = 2, kSecondLength = 4, kWordLength = 6, kRuns = 8;
constexpr uint32_t kHeadSize = 24, kWord = 24;
// The word begins one byte earlier when stored.
constexpr uint32_t kStoredWord = 23;
// The head's fields that are numbers: big-endian when stored (the one at
// kRuns is stored as held).
inline constexpr uint32_t kSwap16[] = {kLinkID, kTextID, kSecondLength, kWordLength};
}  // namespace hot_link_record
