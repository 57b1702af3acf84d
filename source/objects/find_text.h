// Find Text: the search over the stack's text fields, card after card from
// the current one, and its record of the last search.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// FindRec, 270 bytes in a handle.
namespace find_record {
constexpr uint32_t kCardID = 0, kFieldID = 2, kOffset = 4, kSearched = 8, kFlags = 12, kString = 14;
constexpr uint32_t kSize = 270, kStringSize = 256;
constexpr uint16_t kAllFields = 1, kEditable = 2, kReadOnly = 4, kCaseSensitive = 16, kWrap = 32, kAgain = 64;
constexpr uint16_t kStartFlags = kAllFields | kWrap;
}  // namespace find_record

// 0, or 48 when the record cannot be made.
int InitFindText(win::HWND window);
void DisposeFindText();
// currentCard: the current card's index. 0, -1 when the dialog was
// cancelled, 48 without a record.
int DoFindText(win::HWND window, int currentCard, int cardCount, int fromKey);
// rec: a FindRec. 1 when a match was found and selected.
int SearchFields(uint8_t* rec, int currentCard, int cardCount);
int SearchBytes(const char* string, const uint8_t* text, int32_t* offset, int32_t textLength, int caseSensitive);
int SelectFieldText(uint16_t fieldId, uint16_t fieldFlags, int32_t start, int32_t end);
// The find record's handle, 0 before start-up.
uint32_t GetFindRecord();
void ResetFindTextState();
