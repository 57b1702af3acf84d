// The primitive table with its hash index, user procedures (active and
// buried), the procedure call with its frame, and the primitives that define,
// list, copy, bury and erase procedures.
#pragma once

#include <cstdint>

#include "logo_memory.h"
#include "logo_prim_list.h"

using LogoPrimProc = LogoRef (*)(LogoRef* in);  // inputs, or the cursor for a special form

enum LogoPrimIndex : int {
#define LOGO_PRIM_ENUM(id, name, count, handler) kPrim_##id,
    LOGO_PRIMITIVES(LOGO_PRIM_ENUM)
#undef LOGO_PRIM_ENUM
        kPrim_PLUS,
    kPrim_MINUS,
    kPrim_LESS,
    kPrim_GREATER,
    kPrim_TIMES,
    kPrim_DIVIDE,
    kPrimCount
};

struct PrimitiveEntry {
    const char* name;
    int16_t inputs;
    LogoPrimProc handler;
};

extern const PrimitiveEntry gPrimitiveTable[kPrimCount];
extern int gCurrentPrim;  // the entry whose handler runs (for the shared handlers)

// Procedure state.
extern LogoRef gProcBuckets[7];
extern LogoRef gBuriedProcBuckets[7];
extern LogoRef gFrameChain;
extern LogoRef gCurrentFrame;
extern LogoRef gProcLines;
extern LogoRef gNextLine;
extern LogoRef gOutputValue;
extern int gDefiningProc;

void InitPrimitives();
LogoRef PrimNameWord(int index);
int HashPrimName(LogoRef word);
int HashName(LogoRef word);
int FindPrimitive(LogoRef* slot);
LogoRef FindProcedure(LogoRef* slot);
LogoRef NewProcedure(LogoRef name);
LogoRef CallProcedure(LogoRef* nameSlot, LogoRef* cursor);
int IsDefiningProc();
void PrintProcTitle(LogoRef proc);
void PrintProcedure(LogoRef proc);
void PrintProcedures(int withBuried);
void BuryAllProcs();
void UnburyAllProcs();
void EraseAllProcs();

// Frame cells: [previous frame] -> [locals] -> [TEST value].
inline LogoRef FrameLocalsCell(LogoRef frame) { return ListRest(frame); }
inline LogoRef FrameTestCell(LogoRef frame) { return ListRest(ListRest(frame)); }

// Bucket chains: cells whose elements are entries whose first element is the
// name word (procedures, name entries, property-list entries).
LogoRef* FindEntrySlot(LogoRef* chain, LogoRef name, bool exactCase);
LogoRef UnlinkEntry(LogoRef* chain, LogoRef name, bool exactCase);
void PushEntry(LogoRef* chain, LogoRef entry);
void MoveAllEntries(LogoRef* from, LogoRef* to);
