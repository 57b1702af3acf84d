/*
 * Holds the table of primitives and the user's procedures: defining, finding, calling, printing,
 * burying and erasing them. A procedure is one list, its name, its input names, then its lines,
 * filed in one of seven hash chains with a parallel set for buried ones. InitPrimitives must run
 * first, since FindPrimitive relies on the index it builds. CallProcedure pushes a frame, fills it
 * with inputs evaluated from the caller's line, runs the lines through RunList and then puts back
 * the saved line position and output value. The chain helpers also serve variables and property
 * lists.
 */
#include "logo_prims.h"

#include <cctype>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_io.h"
#include "logo_names.h"
#include "logo_print.h"
#include "logo_reader.h"
#include "logo_run.h"
#include "logo_words.h"

#define LOGO_PRIM_DECLARE(id, name, count, handler) LogoRef handler(LogoRef* in);
LOGO_PRIMITIVES(LOGO_PRIM_DECLARE)
#undef LOGO_PRIM_DECLARE

const PrimitiveEntry gPrimitiveTable[kPrimCount] = {
#define LOGO_PRIM_ENTRY(id, name, count, handler) {name, count, handler},
    LOGO_PRIMITIVES(LOGO_PRIM_ENTRY)
#undef LOGO_PRIM_ENTRY
        {"+", 0, nullptr},
    {"-", 0, nullptr},
    {"<", 0, nullptr},
    {">", 0, nullptr},
    {"*", 0, nullptr},
    {"/", 0, nullptr},
};

int gCurrentPrim = -1;
LogoRef gProcBuckets[7];
LogoRef gBuriedProcBuckets[7];
// Links the frames, newest first, while gCurrentFrame is the one whose locals are searched. The
// two differ while inputs are evaluated: the new frame is already on the chain, but names still
// resolve in the caller's.
LogoRef gFrameChain = 0;
LogoRef gCurrentFrame = 0;
// This and gNextLine are not roots; CallProcedure holds the procedure itself while they point into
// it.
LogoRef gProcLines = 0;
LogoRef gNextLine = 0;
LogoRef gOutputValue = 0;
int gDefiningProc = 0;

namespace {

constexpr int kNamedPrims = kPrim_PLUS;  // entries found by name
// What FindPrimitive notes in a word's facts: looked up, and the entry + 1
// (0: no primitive).
constexpr uint16_t kFactPrimKnown = 0x8000;
constexpr uint16_t kFactPrimIndex = 0x01FF;
// The stored number is the index + 1, so the largest must fit in nine bits. Entry 0 is noted as
// 0x8001, a word that names no primitive as 0x8000.
static_assert(kNamedPrims < kFactPrimIndex);
constexpr int kPrimBuckets = 361;

LogoRef gPrimNameWords[kPrimCount];
// Table indexes sorted by hash bucket; gPrimFirst and gPrimCount give the run that belongs to a
// bucket.
int16_t gPrimOrder[kNamedPrims];
uint16_t gPrimFirst[kPrimBuckets];
uint16_t gPrimCount[kPrimBuckets];

// Keeps the low 16 bits as a signed number, so 40000 becomes -25536, and turns -32768 into -32767.
// HashSkipping repeats this arithmetic for variable names, so the two must change together.
int16_t Wrap16(int32_t h) {
    auto r = static_cast<int16_t>(static_cast<uint16_t>(h));
    return r == -32768 ? -32767 : r;
}

int Upper(char c) { return static_cast<unsigned char>(LogoUpper(c)); }

bool IsProcName(LogoRef v) {
    char c = FirstWordChar(v);
    return IsWordNode(v) && c != ':' && c != '"';
}

void PrintNewline() { LogoPutChar('\n'); }

// Only the single word END, in upper or lower case, closes a definition. END followed by more
// words is an ordinary line.
bool IsEndLine(LogoRef line) {
    if (!IsListNode(line) || ListRest(line)) return false;
    LogoRef w = ListElem(line);
    std::string s = IsWordNode(w) ? WordText(w) : std::string();
    return s.size() == 3 && Upper(s[0]) == 'E' && Upper(s[1]) == 'N' && Upper(s[2]) == 'D';
}

LogoRef* BucketFor(LogoRef name, bool buried) {
    int b = HashName(name);
    return buried ? &gBuriedProcBuckets[b] : &gProcBuckets[b];
}

void EraseProcedure(LogoRef name) {
    if (!UnlinkEntry(BucketFor(name, false), name, false)) UnlinkEntry(BucketFor(name, true), name, false);
}

// Appends cell after tail in a rooted structure; the new cell is kept plain.
LogoRef AppendPlain(LogoRef tail, LogoRef element) {
    LogoRef cell = NewListCell(element, 0);
    if (!cell) return 0;
    Node(tail).a = cell;
    Unhold(cell);
    return cell;
}

// ListRest(proc) has the very form DEFINE accepts. For a procedure with input N it is [[N] [OUTPUT
// :N * :N]], the inputs first and the lines after them.
LogoRef ProcInputs(LogoRef proc) { return ListElem(ListRest(proc)); }
LogoRef ProcLinesOf(LogoRef proc) { return ListRest(ListRest(proc)); }

void MoveProc(LogoRef name, bool toBuried) {
    LogoRef* from = BucketFor(name, !toBuried);
    LogoRef* to = BucketFor(name, toBuried);
    LogoRef cell = UnlinkEntry(from, name, false);
    if (cell) {
        Node(cell).a = *to;
        *to = cell;
    } else if (!toBuried || !FindEntrySlot(to, name, false)) {
        LogoError(9, 0, name);
    }
}

}  // namespace

// A slot is the link that points to the cell, either the chain head or the link in the cell
// before, so UnlinkEntry needs no special case for the first cell.
LogoRef* FindEntrySlot(LogoRef* chain, LogoRef name, bool exactCase) {
    for (LogoRef* slot = chain; *slot; slot = &Node(*slot).a) {
        LogoRef key = ListElem(ListElem(*slot));
        if (exactCase ? LogoEqualp(key, name) : CompareWords(key, name) == 0) return slot;
    }
    return nullptr;
}

LogoRef UnlinkEntry(LogoRef* chain, LogoRef name, bool exactCase) {
    LogoRef* slot = FindEntrySlot(chain, name, exactCase);
    if (!slot) return 0;
    LogoRef cell = *slot;
    *slot = ListRest(cell);
    Node(cell).a = 0;
    return cell;
}

void PushEntry(LogoRef* chain, LogoRef entry) {
    LogoRef cell = NewListCell(entry, *chain);
    if (!cell) return;
    *chain = cell;
    Unhold(cell);
}

// Relinks the cells without allocating, which reverses their order: A, B moved onto C gives B, A,
// C.
void MoveAllEntries(LogoRef* from, LogoRef* to) {
    while (*from) {
        LogoRef cell = *from;
        *from = ListRest(cell);
        Node(cell).a = *to;
        *to = cell;
    }
}

// For TO, h goes 1 * 84 + 251 = 335, then 335 * 79 + 251 = 26716; shifted right by two that is
// 6679, and 6679 % 361 is bucket 181.
int HashPrimName(LogoRef word) {
    int16_t h = 1;
    ForEachWordChar(word, [&](char c) { h = Wrap16(h * Upper(c) + 251); });
    int v = h >> 2;
    return (v < 0 ? -v : v) % kPrimBuckets;
}

// Being a plain product, it puts AB and BA in one bucket, and the comparison along the chain tells
// them apart. ABC gives 4290 * 67 = 287430, which wraps to 25286, bucket 2.
int HashName(LogoRef word) {
    int16_t h = 1;
    ForEachWordChar(word, [&](char c) { h = Wrap16(h * Upper(c)); });
    return (h < 0 ? -h : h) % 7;
}

void InitPrimitives() {
    gDefiningProc = 0;
    gCurrentPrim = -1;
    for (int i = 0; i < 7; i++) gProcBuckets[i] = gBuriedProcBuckets[i] = 0;
    gFrameChain = gCurrentFrame = gProcLines = gNextLine = gOutputValue = 0;
    LogoAddRoots(gProcBuckets, 7);
    LogoAddRoots(gBuriedProcBuckets, 7);
    LogoAddRoots(&gFrameChain, 1);
    LogoAddRoots(&gOutputValue, 1);
    LogoAddRoots(gPrimNameWords, kPrimCount);
    for (int i = 0; i < kPrimCount; i++) gPrimNameWords[i] = 0;
    for (int i = 0; i < kPrimCount; i++) {
        gPrimNameWords[i] = CStrToWord(gPrimitiveTable[i].name);
        ReleaseNode(gPrimNameWords[i]);
        // With its index noted in the word itself, a name word is answered without hashing. The
        // operators from kNamedPrims on are left out, so + is not found by name.
        if (gPrimNameWords[i] && i < kNamedPrims)
            Node(gPrimNameWords[i]).facts = static_cast<uint16_t>(kFactPrimKnown | (i + 1));
    }
    int keys[kNamedPrims];
    for (int i = 0; i < kNamedPrims; i++) {
        gPrimOrder[i] = static_cast<int16_t>(i);
        keys[i] = HashPrimName(gPrimNameWords[i]);
    }
    // Keys and indexes are swapped together. Order within a bucket does not matter, as
    // FindPrimitive compares the names there.
    for (int i = 0; i < kNamedPrims; i++) {
        for (int j = i + 1; j < kNamedPrims; j++) {
            if (keys[j] < keys[i]) {
                std::swap(keys[i], keys[j]);
                std::swap(gPrimOrder[i], gPrimOrder[j]);
            }
        }
    }
    int pos = 0;
    // With sorted keys 3, 3, 7, bucket 3 gets first 0 and count 2, bucket 7 first 2 and count 1,
    // and those between a count of 0, so a lookup there compares nothing.
    for (int b = 0; b < kPrimBuckets; b++) {
        gPrimFirst[b] = static_cast<uint16_t>(pos);
        int n = 0;
        while (pos < kNamedPrims && keys[pos] == b) {
            pos++;
            n++;
        }
        gPrimCount[b] = static_cast<uint16_t>(n);
    }
}

LogoRef PrimNameWord(int index) { return index >= 0 && index < kPrimCount ? gPrimNameWords[index] : 0; }

int FindPrimitive(LogoRef* slot) {
    if (!IsWordNode(*slot)) return -1;
    // A word's characters never change, so once looked up it carries the
    // answer: the primitive's name words their entries, others "none".
    LogoNode& n = Node(*slot);
    const bool noted = !LogoPlainPaths();
    // A noted miss has no index bits set, so it comes out as 0 - 1 = -1 without a branch of its
    // own.
    if (noted && (n.facts & kFactPrimKnown)) return static_cast<int>(n.facts & kFactPrimIndex) - 1;
    int b = HashPrimName(*slot);
    for (int p = gPrimFirst[b]; p < gPrimFirst[b] + gPrimCount[b]; p++) {
        int index = gPrimOrder[p];
        if (CompareAndShareWord(slot, gPrimNameWords[index]) == 0) return index;
    }
    if (noted) n.facts |= kFactPrimKnown;
    return -1;
}

// An active definition wins over a buried one. The word is passed by address for
// CompareAndShareWord; callers that want their input left alone pass a copy.
LogoRef FindProcedure(LogoRef* slot) {
    if (!IsWordNode(*slot)) return 0;
    LogoRef* found = FindEntrySlot(BucketFor(*slot, false), *slot, false);
    if (!found) found = FindEntrySlot(BucketFor(*slot, true), *slot, false);
    if (!found) return 0;
    LogoRef proc = ListElem(*found);
    CompareAndShareWord(slot, ListElem(proc));
    return proc;
}

LogoRef NewProcedure(LogoRef name) {
    // Starts with no inputs and no lines; PrimTo adds both through this cell. An older definition
    // is not looked for, so it must be erased first.
    LogoRef inputs = PushRoot(NewListCell(0, 0));
    LogoRef proc = inputs ? PushRoot(NewListCell(name, inputs)) : 0;
    if (!proc) return 0;
    PushEntry(BucketFor(name, false), proc);
    Unhold(inputs);
    Unhold(proc);
    return proc;
}

int IsDefiningProc() { return gDefiningProc; }

LogoRef CallProcedure(LogoRef* nameSlot, LogoRef* cursor) {
    // Line position and output value are globals that the call overwrites. The old output is
    // rooted because the global that kept it alive is about to change.
    LogoRef savedLines = gProcLines, savedNext = gNextLine;
    LogoRef savedOutput = PushRoot(gOutputValue);
    auto restore = [&] {
        gProcLines = savedLines;
        gNextLine = savedNext;
        gOutputValue = savedOutput;
    };
    if (LogoStackExhausted()) {
        *cursor = 0;
        return 0;
    }
    // Held so that the body can run on after one of its lines has erased the procedure.
    LogoRef proc = PushRoot(FindProcedure(nameSlot));
    if (!proc) {
        LogoError(35, *nameSlot, 0);
        *cursor = 0;
        return 0;
    }
    LogoRef name = ListElem(proc);
    // A frame's element is the older chain, the next cell's element the locals, and testCell
    // follows. The holds may be dropped before gFrameChain takes the frame, because nothing is
    // allocated in between.
    LogoRef testCell = PushRoot(NewListCell(0, 0));
    LogoRef localsCell = testCell ? PushRoot(NewListCell(0, testCell)) : 0;
    LogoRef frame = localsCell ? NewListCell(gFrameChain, localsCell) : 0;
    if (!frame) return 0;
    Unhold(testCell);
    Unhold(localsCell);
    Unhold(frame);
    gFrameChain = frame;
    LogoRef callerFrame = gCurrentFrame;
    gCurrentFrame = frame;

    bool inputsComplete = true;
    LogoRef inputs = ProcInputs(proc);
    for (LogoRef c = IsEmptyListNode(inputs) ? 0 : inputs; c; c = ListRest(c)) {
        LogoRef input = ListElem(c);
        if (!IsWordNode(input)) continue;
        if (!FindName(input, 1)) NewName(input, 0, 1);
        if (!*cursor) {
            LogoError(29, name, 0);
            inputsComplete = false;
            break;
        }
        // The expression must see the caller's names. In SQ :N, where SQ's own input is also N,
        // the new frame would offer the N just created, which has no value yet; the caller's frame
        // gives the intended one.
        gCurrentFrame = callerFrame;
        LogoRef value = LogoEval(cursor, 0);
        if (gThrowFlag) {  // unwound past this call: the chain is already cut
            restore();
            return 0;
        }
        gCurrentFrame = frame;
        if (!value) {
            LogoPrimError(29, kPrim_MAKE, 0);
            continue;
        }
        SetNameValue(FindName(input, 1), value);
    }

    if (inputsComplete) {
        gProcLines = gNextLine = ProcLinesOf(proc);
        gOutputValue = 0;
        while (gNextLine) {
            LogoRef line = ListElem(gNextLine);
            // Moved on before the line runs, so what the line does to gNextLine decides where
            // execution goes next, and a 0 ends the procedure.
            gNextLine = ListRest(gNextLine);
            if (IsListNode(line) && !IsEmptyListNode(line)) {
                size_t mark = RootMark();
                LogoRef left = RunList(line);
                RootRestore(mark);
                // A value that the line produced and nothing used up is error 38 and ends the
                // body.
                if (left) {
                    LogoError(38, 0, left);
                    gNextLine = 0;
                }
            }
            CheckLogoBreak();
            if (gStopFlag) gNextLine = 0;
            // The frame has already been left by an unwinding, so the chain must not be popped
            // again: that would bring back frames already discarded.
            if (gCurrentFrame != frame) {
                LogoRef result = PushRoot(gOutputValue);
                restore();
                return result;
            }
        }
    }
    gFrameChain = ListElem(frame);
    gCurrentFrame = gFrameChain;
    // Rooted before restore writes the caller's output value over the global.
    LogoRef result = PushRoot(gOutputValue);
    restore();
    return result;
}

LogoRef PrimTo(LogoRef* cursor) {
    gDefiningProc = 1;
    bool fromText = LogoSourceRemains();
    LogoRef c = *cursor;
    *cursor = 0;
    if (!c) {
        gDefiningProc = 0;
        return 0;
    }
    LogoRef* nameSlot = ListElemSlot(c);
    LogoRef name = *nameSlot;
    if (!IsProcName(name)) {
        LogoPrimError(41, kPrim_TO, name);
        gDefiningProc = 0;
        return 0;
    }
    if (FindPrimitive(nameSlot) >= 0) {
        LogoError(6, 0, *nameSlot);
        gDefiningProc = 0;
        return 0;
    }
    // The old definition goes before the inputs are read, so a bad input below leaves the name
    // undefined. DEFINE checks first and erases afterwards.
    EraseProcedure(name);
    LogoRef proc = NewProcedure(name);
    if (!proc) {
        gDefiningProc = 0;
        return 0;
    }
    LogoRef inputsCell = ListRest(proc);
    LogoRef inputsTail = 0;
    for (c = ListRest(c); c; c = ListRest(c)) {
        LogoRef e = ListElem(c);
        if (!IsColonWord(e)) LogoPrimError(41, kPrim_TO, e);
        LogoRef input = IsColonWord(e) ? PushRoot(WordButFirst(e)) : 0;
        LogoRef cell = input ? NewListCell(input, 0) : 0;
        if (!cell) {
            EraseProcedure(name);
            gDefiningProc = 0;
            return 0;
        }
        if (inputsTail)
            Node(inputsTail).a = cell;
        else
            Node(inputsCell).b = cell;
        inputsTail = cell;
        Unhold(cell);
        ReleaseNode(input);
    }

    // Lines hang behind the inputs cell, so the first one is appended there.
    LogoRef tail = inputsCell;
    for (;;) {
        // Input that runs out before END raises error 71, and the lines read so far stay defined.
        if (fromText ? !LogoSourceRemains() : !LogoConsoleInteractive()) {
            LogoError(71, 0, 0);
            break;
        }
        // Roots pushed for one line are dropped before the next, so a long definition does not
        // pile them up.
        size_t mark = RootMark();
        uint8_t prompt = gPromptChar;
        gPromptChar = '>';
        LogoRef word = PushRoot(ReadLineWord(1));
        gPromptChar = prompt;
        if (!fromText && LogoInputEnded()) {
            RootRestore(mark);
            LogoError(71, 0, 0);
            break;
        }
        LogoRef line = PushRoot(ParseLine(word));
        bool end = IsEndLine(line);
        if (!end && line) {
            LogoRef cell = AppendPlain(tail, line);
            if (cell) tail = cell;
            ReleaseNode(line);
        }
        RootRestore(mark);
        if (end) break;
        CheckLogoBreak();
        if (gStopFlag) break;
    }
    gDefiningProc = 0;
    return 0;
}

LogoRef PrimDefine(LogoRef* in) {
    LogoRef name = in[0], def = in[1];
    if (!IsProcName(name)) {
        LogoPrimError(name ? 41 : 29, kPrim_DEFINE, name);
        return 0;
    }
    LogoRef slot = name;
    if (FindPrimitive(&slot) >= 0) {
        LogoError(6, 0, name);
        return 0;
    }
    if (!IsListNode(def) || IsEmptyListNode(def)) {
        LogoPrimError(def ? 41 : 29, kPrim_DEFINE, def);
        return 0;
    }
    // The whole definition is checked before the old one is erased, so a refused DEFINE changes
    // nothing. [[N] [PRINT :N]] passes; [[N] PRINT] is refused at PRINT.
    for (LogoRef c = def; c; c = ListRest(c)) {
        if (!IsListNode(ListElem(c))) {
            LogoPrimError(41, kPrim_DEFINE, ListElem(c));
            return 0;
        }
    }
    EraseProcedure(name);
    LogoRef proc = NewListCell(name, def);
    if (!proc) return 0;
    PushRoot(proc);
    PushEntry(BucketFor(name, false), proc);
    Unhold(proc);
    return 0;
}

namespace {
LogoRef ProcedureArg(LogoRef v, int index) {
    if (!CheckWordArg(v, index)) return 0;
    LogoRef slot = v;
    LogoRef proc = FindProcedure(&slot);
    if (!proc) LogoError(9, 0, v);
    return proc;
}
}  // namespace

LogoRef PrimText(LogoRef* in) {
    LogoRef proc = ProcedureArg(in[0], kPrim_TEXT);
    if (!proc) return 0;
    LogoRef inputs = ProcInputs(proc);
    // TO leaves the input field at 0 when there are no inputs. An empty list is put in its place
    // below, so that the result has the form DEFINE takes.
    if (inputs) return ListRest(proc);
    return NewListCell(kLogoEmptyList, ProcLinesOf(proc));
}

LogoRef PrimCopydef(LogoRef* in) {
    LogoRef from = ProcedureArg(in[0], kPrim_COPYDEF);
    if (!from) return 0;
    if (!CheckWordArg(in[1], kPrim_COPYDEF)) return 0;
    LogoRef slot = in[1];
    LogoRef to = FindProcedure(&slot);
    if (to) {
        // The target keeps its name and its place, buried or not; only the definition changes.
        // Both procedures then share the same input and line cells.
        Node(to).a = ListRest(from);
        return 0;
    }
    LogoRef proc = NewListCell(in[1], ListRest(from));
    if (!proc) return 0;
    PushRoot(proc);
    PushEntry(BucketFor(in[1], false), proc);
    Unhold(proc);
    return 0;
}

LogoRef PrimDefinedp(LogoRef* in) {
    LogoRef slot = in[0];
    return FindProcedure(&slot) ? kLogoTrue : kLogoFalse;
}

LogoRef PrimPrimitivep(LogoRef* in) {
    LogoRef slot = in[0];
    return FindPrimitive(&slot) >= 0 ? kLogoTrue : kLogoFalse;
}

LogoRef PrimErase(LogoRef* in) {
    ForNameOrList(in[0], kPrim_ERASE, [](LogoRef name) {
        if (!UnlinkEntry(BucketFor(name, false), name, false) && !UnlinkEntry(BucketFor(name, true), name, false))
            LogoError(9, 0, name);
    });
    return 0;
}

void EraseAllProcs() {
    // Buried procedures stay, and one that is running lives on through the root in CallProcedure.
    for (LogoRef& b : gProcBuckets) b = 0;
}

LogoRef PrimErps(LogoRef*) {
    EraseAllProcs();
    return 0;
}

LogoRef PrimBury(LogoRef* in) {
    ForNameOrList(in[0], kPrim_BURY, [](LogoRef name) { MoveProc(name, true); });
    return 0;
}

LogoRef PrimUnbury(LogoRef* in) {
    ForNameOrList(in[0], kPrim_UNBURY, [](LogoRef name) {
        // BURY ignores a name that is already buried, but this reports one that is not buried,
        // even if it is active.
        LogoRef cell = UnlinkEntry(BucketFor(name, true), name, false);
        if (!cell) {
            LogoError(9, 0, name);
            return;
        }
        LogoRef* to = BucketFor(name, false);
        Node(cell).a = *to;
        *to = cell;
    });
    return 0;
}

void BuryAllProcs() {
    for (int b = 0; b < 7; b++) MoveAllEntries(&gProcBuckets[b], &gBuriedProcBuckets[b]);
}

void UnburyAllProcs() {
    for (int b = 0; b < 7; b++) MoveAllEntries(&gBuriedProcBuckets[b], &gProcBuckets[b]);
}

void PrintProcTitle(LogoRef proc) {
    LogoPutString("TO ");
    PrintLogoObj(ListElem(proc), 0, 1);
    LogoRef inputs = ProcInputs(proc);
    for (LogoRef c = IsEmptyListNode(inputs) ? 0 : inputs; c; c = ListRest(c)) {
        // Puts back the colon that TO removed when it stored the input.
        LogoPutString(" :");
        PrintLogoObj(ListElem(c), 0, 1);
    }
    PrintNewline();
}

void PrintProcedure(LogoRef proc) {
    PrintProcTitle(proc);
    for (LogoRef c = ProcLinesOf(proc); c; c = ListRest(c)) {
        PrintLogoObj(ListElem(c), 0, 1);
        PrintNewline();
        CheckLogoBreak();
        // A listing stopped by a break ends without its END.
        if (gStopFlag) return;
    }
    LogoPutString("END");
    PrintNewline();
}

void PrintProcedures(int withBuried) {
    // Kept across the buckets, so blank lines fall between procedures and not before the first.
    bool first = true;
    auto list = [&](LogoRef chain) {
        for (LogoRef c = chain; c && !gStopFlag; c = ListRest(c)) {
            if (!first) PrintNewline();
            first = false;
            PrintProcedure(ListElem(c));
            CheckLogoBreak();
        }
    };
    for (int b = 0; b < 7 && !gStopFlag; b++) {
        list(gProcBuckets[b]);
        if (withBuried) list(gBuriedProcBuckets[b]);
    }
}

namespace {
LogoRef ListEach(LogoRef v, int index, void (*print)(LogoRef)) {
    ForNameOrList(v, index, [&](LogoRef name) {
        // A copy, so that sharing in FindProcedure acts on it and not on the word passed in.
        LogoRef slot = name;
        LogoRef proc = FindProcedure(&slot);
        if (proc)
            print(proc);
        else
            LogoError(9, 0, name);
    });
    return 0;
}
}  // namespace

LogoRef PrimPo(LogoRef* in) { return ListEach(in[0], kPrim_PO, PrintProcedure); }
LogoRef PrimPot(LogoRef* in) { return ListEach(in[0], kPrim_POT, PrintProcTitle); }

LogoRef PrimPots(LogoRef*) {
    for (int b = 0; b < 7 && !gStopFlag; b++) {
        for (LogoRef c = gProcBuckets[b]; c && !gStopFlag; c = ListRest(c)) {
            PrintProcTitle(ListElem(c));
            CheckLogoBreak();
        }
    }
    return 0;
}

LogoRef PrimPops(LogoRef*) {
    PrintProcedures(0);
    return 0;
}
