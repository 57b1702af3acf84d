// Text fields on the styled-text engine: the engine's start and stop, the
// engine document of each field node, and the field's stored text (its
// sub-records, style runs and the Macintosh character set) read into the
// document and written back into the card.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "host/handles.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/win_types.h"

extern pg_mem_globals gPgMemGlobals;
extern pg_globals gPgGlobals;
// The card that was current when the last new card was made; 0 = none.
extern uint16_t gNewCardSourceID;

// The scroll arrows: up, down, pressed up, pressed down.
enum { kArrowUp = 0, kArrowDown = 1, kArrowUpPressed = 2, kArrowDownPressed = 3 };
win::HBITMAP GetScrollArrow(int which);

void InitTextEngine();
void ShutdownTextEngine();
void DisposeScrollArrows();

void NewFieldText(const uint8_t* fieldRecord, DataBaseNode* node);
void DisposeFieldText(DataBaseNode* node);
void FieldTextRect(const DataBaseNode* node, win::RECT* rect);
void RectToPgRect(const win::RECT* rect, pg_rect* out);
void PgRectToRect(const pg_rect* rect, win::RECT* out);

// The sub-record to show for the card, as an offset from the record's
// start; 0 when the record has none. The record's own length bounds it.
uint32_t FindFieldCardText(const uint8_t* record, uint16_t cardId);
void LoadFieldCardText(pg_ref pg, const uint8_t* record, uint16_t cardId);
void ApplyFieldCardStyles(pg_ref pg, const uint8_t* record, uint16_t cardId);
// runs: a StyleRuns of available bytes.
void ApplyFieldStyleRuns(pg_ref pg, const uint8_t* runs, uint32_t available, int32_t textLength);
void LoadFieldTextFile(pg_ref pg, const uint8_t* record);

Handle BuildStyleRuns(pg_ref pg);
Handle CopyEngineText(pg_ref pg);
// The record at recordOffset in the card handle. The text handle is always
// freed, the style handle when it was taken. 0 or -1 (after the alert).
int StoreFieldText(Handle card, uint32_t recordOffset, Handle text, Handle styles, uint16_t cardId);
void StoreFieldFromEngine(Handle card, uint32_t recordOffset, pg_ref pg, uint16_t cardId);
void StoreFileFieldStyle(Handle card, uint32_t recordOffset, pg_ref pg);
void SaveCardFieldText(Handle card);
Handle GetFieldFirstStyle(const uint8_t* record, uint16_t cardId);
void DeleteFieldCardText(uint16_t fieldId, Handle card, int keepThisCard);
// 0, or -1 when memory ran out.
int NewFieldRecord(const DataBaseNode* node, const uint8_t* name);

// Between the Macintosh set of the stack and the Windows set of the engine.
// A Macintosh code that the table shares with an earlier code is held as a
// Windows code no entry names, so that every stored code comes back as it
// was.
void MacToAnsi(uint8_t* bytes, uint32_t length);
void AnsiToMac(uint8_t* bytes, uint32_t length);
// Whether a Windows character can be held in the Macintosh set.
int MacCanHold(uint8_t ansi);

void ResetFieldTextState();
