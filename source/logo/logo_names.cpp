/*
 * Keeps the Logo workspace's variables and property lists, and carries out the primitives that
 * make, read, print, bury and erase them. An entry is a short list, the name followed by its value
 * or its property list. Global variables hang in seven hash chains, locals on the current frame's
 * own chain, and property lists in one plain chain. Buried entries sit in parallel chains, so ERNS
 * and PONS pass them by while lookups still reach them. Variable lookups go through a small cache,
 * so code that adds, moves or unlinks a variable entry must call NamesChanged.
 */
#include "logo_names.h"

#include <cctype>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_io.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "logo_words.h"

LogoRef gNameBuckets[7];
LogoRef gBuriedNameBuckets[7];
LogoRef gPlists = 0;
LogoRef gBuriedPlists = 0;
int gLoadMode = 0;

namespace {

// The entry's element is the name and the next cell's element the value, so a new value goes into
// that second cell and the entry stays the same node.
LogoRef EntryValueCell(LogoRef entry) { return ListRest(entry); }
LogoRef PlistOf(LogoRef entry) { return ListElem(ListRest(entry)); }

// Case-blind comparison of a name with a word, skipping the word's first
// character (a colon) when asked; no word is made for the lookup.
bool SameName(LogoRef key, LogoRef word, int skip) {
    if ((Node(key).spare | Node(word).spare) & kChunkBounded) {
        WordCharReader ka(key), wb(word);
        for (int i = 0; i < skip; i++) wb.Next();
        for (;;) {
            char a = ka.Next();
            char b = wb.Next();
            if (LogoUpper(a) != LogoUpper(b)) return false;
            if (a == 0) return true;
        }
    }
    auto chars = [](LogoRef c) -> const char* { return c ? ChunkChars(c) : nullptr; };
    LogoRef ca = key, cb = word;
    const char* pa = chars(ca);
    const char* pb = chars(cb);
    int ia = 0, ib = skip;
    if (ib == 4) {
        pb = chars(cb = ChunkNext(cb));
        ib = 0;
    }
    for (;;) {
        // A word that fills its last chunk has no zero in it, so a missing next chunk reads as 0.
        // ABCD against ABCDE agrees for four characters, then compares 0 with E and fails.
        char a = pa ? pa[ia] : 0;
        char b = pb ? pb[ib] : 0;
        if (LogoUpper(a) != LogoUpper(b)) return false;
        if (a == 0) return true;
        if (++ia == 4) {
            pa = chars(ca = ChunkNext(ca));
            ia = 0;
        }
        if (++ib == 4) {
            pb = chars(cb = ChunkNext(cb));
            ib = 0;
        }
    }
}

// Must give the bucket HashName gives for the name without its colon, 16-bit wrap and clamp
// included, or entries filed by one are missed by the other. For :AB with skip 1, h goes 1, 65, 65
// * 66 = 4290, and 4290 % 7 is bucket 6, where AB was filed.
int HashSkipping(LogoRef word, int skip) {
    int16_t h = 1;
    int i = 0;
    ForEachWordChar(word, [&](char c) {
        if (i++ < skip) return;
        auto r = static_cast<int16_t>(static_cast<uint16_t>(h * static_cast<unsigned char>(LogoUpper(c))));
        h = r == -32768 ? -32767 : r;
    });
    return (h < 0 ? -h : h) % 7;
}

LogoRef* FindIn(LogoRef* chain, LogoRef word, int skip) {
    for (LogoRef* slot = chain; *slot; slot = &Node(*slot).a) {
        if (SameName(ListElem(ListElem(*slot)), word, skip)) return slot;
    }
    return nullptr;
}

// Only the current frame is consulted, so a called procedure does not see its caller's locals.
// With no procedure running the result is null.
LogoRef* LocalsChain() { return gCurrentFrame ? &Node(FrameLocalsCell(gCurrentFrame)).b : nullptr; }

// What a name lookup found, by the word looked for. It holds while no name
// is made, moved or erased (gNameChanges), no collection has run (which may
// free the word and hand its number out again) and the same frame's names
// come first.
struct NameLookup {
    LogoRef word = 0, frame = 0, entry = 0;
    int where = 0, skip = 0;
    uint32_t changes = 0, collections = 0;
};
NameLookup gNameLookups[512];
// Starts at 1 so that the zero-filled records cannot match before their first use. Raising it
// makes all of them stale without touching them.
uint32_t gNameChanges = 1;

void NamesChanged() { ++gNameChanges; }

LogoRef SearchNames(LogoRef word, int where, int skip);

// Misses are remembered as well as hits, which is why making a name counts as a change: a
// remembered 0, or a global now hidden by a new local, would otherwise still be returned. Words
// whose numbers differ by a multiple of 256 share a record and overwrite each other.
LogoRef FindNameSkipping(LogoRef word, int where, int skip) {
    if (!IsWordNode(word)) return 0;
    if (LogoPlainPaths()) return SearchNames(word, where, skip);
    NameLookup& n = gNameLookups[(word * 2 + static_cast<LogoRef>(skip)) & 511];
    if (n.word == word && n.where == where && n.skip == skip && n.frame == gCurrentFrame && n.changes == gNameChanges &&
        n.collections == LogoCollections())
        return n.entry;
    LogoRef entry = SearchNames(word, where, skip);
    n = NameLookup{word, gCurrentFrame, entry, where, skip, gNameChanges, LogoCollections()};
    return entry;
}

// The running procedure's local hides a global of the same name, and a buried global is tried
// last. The bits of where combine: 3 means locals and active globals, 7 all three places.
LogoRef SearchNames(LogoRef word, int where, int skip) {
    LogoRef* slot = nullptr;
    if ((where & 1) && LocalsChain()) slot = FindIn(LocalsChain(), word, skip);
    int b = HashSkipping(word, skip);
    if (!slot && (where & 2)) slot = FindIn(&gNameBuckets[b], word, skip);
    if (!slot && (where & 4)) slot = FindIn(&gBuriedNameBuckets[b], word, skip);
    return slot ? ListElem(*slot) : 0;
}

// Moves one entry between an active and a buried chain; already there: nothing.
void MoveEntry(LogoRef* from, LogoRef* to, LogoRef name, bool exact, bool quietWhenThere) {
    NamesChanged();
    LogoRef cell = UnlinkEntry(from, name, exact);
    if (cell) {
        Node(cell).a = *to;
        *to = cell;
        return;
    }
    // Burying what is already buried passes quietly, while unburying what is not buried raises
    // error 9 even if the name is active.
    if (quietWhenThere && FindEntrySlot(to, name, exact)) return;
    LogoError(9, 0, name);
}

void Make(LogoRef name, LogoRef value, int index) {
    if (!CheckWordArg(name, index)) return;
    if (!value) {
        LogoPrimError(29, index, value);
        return;
    }
    // With gLoadMode set, buried names are left out here and the second search below then gives
    // up, so a MAKE of X leaves a buried X untouched. Otherwise 7 finds the buried X and changes
    // its value where it lies.
    LogoRef entry = FindName(name, gLoadMode ? 3 : 7);
    if (entry) {
        SetNameValue(entry, value);
        return;
    }
    if (gLoadMode && FindName(name, 4)) return;
    NewName(name, value, 2);
}

// The pair cell whose element is the property, and the cell before it.
LogoRef FindPair(LogoRef plist, LogoRef prop, LogoRef* before) {
    LogoRef prev = 0;
    // A plist alternates property and value, so the walk steps two cells. prev is the value cell
    // of the pair just passed: in [A 1 B 2] a search for B sets before to the cell of 1, a search
    // for A sets it to 0.
    for (LogoRef c = IsEmptyListNode(plist) ? 0 : plist; c && ListRest(c); c = ListRest(ListRest(c))) {
        if (IsWordNode(ListElem(c)) && CompareWords(ListElem(c), prop) == 0) {
            if (before) *before = prev;
            return c;
        }
        prev = ListRest(c);
    }
    return 0;
}

bool NameAndProp(LogoRef name, LogoRef prop, int index) {
    return CheckWordArg(name, index) && CheckWordArg(prop, index);
}

}  // namespace

void InitLogoNames() {
    NamesChanged();
    for (int i = 0; i < 7; i++) gNameBuckets[i] = gBuriedNameBuckets[i] = 0;
    gPlists = gBuriedPlists = 0;
    gLoadMode = 0;
    // Roots keep the chains alive through a collection. The lookup cache is not a root, so its
    // records hold only while LogoCollections stays the same.
    LogoAddRoots(gNameBuckets, 7);
    LogoAddRoots(gBuriedNameBuckets, 7);
    LogoAddRoots(&gPlists, 1);
    LogoAddRoots(&gBuriedPlists, 1);
}

LogoRef FindName(LogoRef word, int where) { return FindNameSkipping(word, where, 0); }

LogoRef NewName(LogoRef name, LogoRef value, int mode) {
    // Each new cell is held until another structure refers to it, because the next NewListCell may
    // start a collection.
    LogoRef valueCell = PushRoot(NewListCell(value, 0));
    LogoRef entry = valueCell ? PushRoot(NewListCell(name, valueCell)) : 0;
    if (!entry) return 0;
    // Mode 1 asks for a local but falls back to a global when no procedure is running. No existing
    // entry is looked for; callers do that first, since a second entry would hide the older one
    // behind it in the chain.
    LogoRef* chain = (mode == 1 && LocalsChain()) ? LocalsChain() : &gNameBuckets[HashName(name)];
    PushEntry(chain, entry);
    NamesChanged();
    Unhold(valueCell);
    Unhold(entry);
    return entry;
}

// Needs no NamesChanged, as the cache remembers entries and not values.
void SetNameValue(LogoRef entry, LogoRef value) {
    if (entry) Node(EntryValueCell(entry)).b = value;
}

LogoRef GetNameValue(LogoRef word) {
    if (!IsWordNode(word)) return 0;
    int skip = IsColonWord(word) ? 1 : 0;
    // The colon is skipped during the search, so reading :X makes no new word; the bare name is
    // built only for the error. A name that LOCAL declared but nothing has set yields 0 with no
    // error from here.
    LogoRef entry = FindNameSkipping(word, 7, skip);
    if (!entry) {
        LogoRef name = skip ? PushRoot(WordButFirst(word)) : word;
        LogoError(9, 0, name);
        return 0;
    }
    return ListElem(EntryValueCell(entry));
}

LogoRef FindPlist(LogoRef word, int where) {
    if (!IsWordNode(word)) return 0;
    LogoRef* slot = nullptr;
    if (where & 2) slot = FindEntrySlot(&gPlists, word, false);
    if (!slot && (where & 4)) slot = FindEntrySlot(&gBuriedPlists, word, false);
    return slot ? ListElem(*slot) : 0;
}

LogoRef NewPlist(LogoRef name, LogoRef list) {
    LogoRef listCell = PushRoot(NewListCell(list, 0));
    LogoRef entry = listCell ? PushRoot(NewListCell(name, listCell)) : 0;
    if (!entry) return 0;
    PushEntry(&gPlists, entry);
    Unhold(listCell);
    Unhold(entry);
    return entry;
}

void RemovePlist(LogoRef name) {
    if (!UnlinkEntry(&gPlists, name, false)) UnlinkEntry(&gBuriedPlists, name, false);
}

int CheckPropList(LogoRef list, int primIndex) {
    if (!IsListNode(list)) {
        LogoPrimError(41, primIndex, list);
        return 0;
    }
    // The step of two is taken only once the value cell is known to exist. [A 1 B] passes A, then
    // fails at B with error 61.
    for (LogoRef c = list; c; c = ListRest(ListRest(c))) {
        if (!CheckWordArg(ListElem(c), primIndex)) return 0;
        if (!ListRest(c)) {
            LogoError(61, 0, 0);
            return 0;
        }
    }
    return 1;
}

void PrintNameLine(LogoRef entry) {
    LogoPutString("MAKE \"");
    PrintLogoObj(ListElem(entry), 0, 1);
    LogoPutChar(' ');
    PrintShowForm(ListElem(EntryValueCell(entry)), 0, 1);
    LogoPutChar('\n');
}

void PrintPlist(LogoRef entry) {
    LogoPutString("SETPLIST \"");
    PrintLogoObj(ListElem(entry), 1, 1);
    LogoPutChar(' ');
    PrintShowForm(PlistOf(entry), 0, 1);
    LogoPutChar('\n');
}

namespace {
void PrintChain(LogoRef chain, void (*line)(LogoRef)) {
    for (LogoRef c = chain; c && !gStopFlag; c = ListRest(c)) {
        line(ListElem(c));
        CheckLogoBreak();
    }
}
}  // namespace

void PrintNames(int withBuried) {
    for (int b = 0; b < 7 && !gStopFlag; b++) {
        PrintChain(gNameBuckets[b], PrintNameLine);
        if (withBuried) PrintChain(gBuriedNameBuckets[b], PrintNameLine);
    }
}

void PrintPlists(int withBuried) {
    PrintChain(gPlists, PrintPlist);
    if (withBuried) PrintChain(gBuriedPlists, PrintPlist);
}

void BuryAllNames() {
    NamesChanged();
    // Active and buried tables use the same hash, so a chain keeps its index when it moves.
    for (int b = 0; b < 7; b++) MoveAllEntries(&gNameBuckets[b], &gBuriedNameBuckets[b]);
}
void UnburyAllNames() {
    NamesChanged();
    for (int b = 0; b < 7; b++) MoveAllEntries(&gBuriedNameBuckets[b], &gNameBuckets[b]);
}
void BuryAllPlists() { MoveAllEntries(&gPlists, &gBuriedPlists); }
void UnburyAllPlists() { MoveAllEntries(&gBuriedPlists, &gPlists); }
void EraseAllNames() {
    NamesChanged();
    // Dropping the heads is enough, as the collector reclaims the cells. Buried names and locals
    // stay.
    for (LogoRef& b : gNameBuckets) b = 0;
}
void EraseAllPlists() { gPlists = 0; }

LogoRef PrimMake(LogoRef* in) {
    Make(in[0], in[1], kPrim_MAKE);
    return 0;
}

LogoRef PrimName(LogoRef* in) {
    Make(in[1], in[0], kPrim_NAME);
    return 0;
}

LogoRef PrimThing(LogoRef* in) {
    if (!in[0]) {
        LogoPrimError(29, kPrim_THING, 0);
        return 0;
    }
    return GetNameValue(in[0]);
}

LogoRef PrimNamep(LogoRef* in) {
    if (!CheckWordArg(in[0], kPrim_NAMEP)) return kLogoFalse;
    // Tests for an entry, not a value, so a name declared by LOCAL counts before it is set.
    return FindName(in[0], 7) ? kLogoTrue : kLogoFalse;
}

LogoRef PrimLocal(LogoRef* in) {
    if (!gCurrentFrame) {
        LogoError(33, 0, 0);
        return 0;
    }
    if (!CheckWordArg(in[0], kPrim_LOCAL)) return 0;
    // Only the frame's own chain is searched, so a global of the same name is hidden rather than
    // reused, and a second LOCAL keeps the value already there.
    if (!FindIn(LocalsChain(), in[0], 0)) NewName(in[0], 0, 1);
    return 0;
}

LogoRef PrimErn(LogoRef* in) {
    ForNameOrList(in[0], kPrim_ERN, [](LogoRef name) {
        NamesChanged();
        int b = HashName(name);
        if (!UnlinkEntry(&gNameBuckets[b], name, false) && !UnlinkEntry(&gBuriedNameBuckets[b], name, false))
            LogoError(9, 0, name);
    });
    return 0;
}

LogoRef PrimErns(LogoRef*) {
    EraseAllNames();
    return 0;
}

LogoRef PrimBuryname(LogoRef* in) {
    ForNameOrList(in[0], kPrim_BURYNAME, [](LogoRef name) {
        int b = HashName(name);
        MoveEntry(&gNameBuckets[b], &gBuriedNameBuckets[b], name, true, true);
    });
    return 0;
}

LogoRef PrimUnburyname(LogoRef* in) {
    ForNameOrList(in[0], kPrim_UNBURYNAME, [](LogoRef name) {
        int b = HashName(name);
        MoveEntry(&gBuriedNameBuckets[b], &gNameBuckets[b], name, true, false);
    });
    return 0;
}

LogoRef PrimPon(LogoRef* in) {
    ForNameOrList(in[0], kPrim_PON, [](LogoRef name) {
        LogoRef entry = FindName(name, 7);
        if (entry)
            PrintNameLine(entry);
        else
            LogoError(9, 0, name);
    });
    return 0;
}

LogoRef PrimPons(LogoRef*) {
    PrintNames(0);
    return 0;
}

LogoRef PrimPprop(LogoRef* in) {
    LogoRef name = in[0], prop = in[1], value = in[2];
    if (!NameAndProp(name, prop, kPrim_PPROP)) return 0;
    LogoRef entry = FindPlist(name, 6);
    if (!entry) entry = NewPlist(name, 0);
    if (!entry) return 0;
    LogoRef plist = PlistOf(entry);
    LogoRef pair = FindPair(plist, prop, nullptr);
    if (pair) {
        Node(ListRest(pair)).b = value;
        return 0;
    }
    // The two cells are joined before they are linked in, so a failed allocation leaves the
    // existing pairs as they were.
    LogoRef valueCell = PushRoot(NewListCell(value, 0));
    LogoRef propCell = valueCell ? NewListCell(prop, valueCell) : 0;
    if (!propCell) return 0;
    if (IsEmptyListNode(plist) || !plist) {
        Node(ListRest(entry)).b = propCell;
    } else {
        LogoRef last = plist;
        while (ListRest(last)) last = ListRest(last);
        Node(last).a = propCell;
    }
    Unhold(valueCell);
    Unhold(propCell);
    return 0;
}

LogoRef PrimGprop(LogoRef* in) {
    if (!NameAndProp(in[0], in[1], kPrim_GPROP)) return kLogoEmptyList;
    LogoRef entry = FindPlist(in[0], 6);
    LogoRef pair = entry ? FindPair(PlistOf(entry), in[1], nullptr) : 0;
    return pair ? ListElem(ListRest(pair)) : kLogoEmptyList;
}

LogoRef PrimPlist(LogoRef* in) {
    if (!CheckWordArg(in[0], kPrim_PLIST)) return kLogoEmptyList;
    LogoRef entry = FindPlist(in[0], 6);
    return entry && PlistOf(entry) ? PlistOf(entry) : kLogoEmptyList;
}

LogoRef PrimRemprop(LogoRef* in) {
    LogoRef name = in[0], prop = in[1];
    if (!NameAndProp(name, prop, kPrim_REMPROP)) return 0;
    LogoRef entry = FindPlist(name, 6);
    if (!entry) {
        LogoError(9, 0, name);
        return 0;
    }
    LogoRef before = 0;
    LogoRef pair = FindPair(PlistOf(entry), prop, &before);
    if (!pair) {
        LogoError(9, 0, prop);
        return 0;
    }
    // In [A 1 B 2], removing A finds before at 0, so the entry itself is pointed at B; removing B
    // ends the list at the cell of 1.
    LogoRef after = ListRest(ListRest(pair));
    if (before)
        Node(before).a = after;
    else
        Node(ListRest(entry)).b = after;
    if (!PlistOf(entry)) RemovePlist(name);
    return 0;
}

LogoRef PrimSetplist(LogoRef* in) {
    LogoRef name = in[0], list = in[1];
    if (!CheckWordArg(name, kPrim_SETPLIST) || !CheckPropList(list, kPrim_SETPLIST)) return 0;
    // As in Make, gLoadMode leaves a buried plist alone: 2 skips it here, and the test below then
    // refuses to create an active twin.
    LogoRef entry = FindPlist(name, gLoadMode ? 2 : 6);
    if (entry)
        Node(ListRest(entry)).b = list;
    else if (!(gLoadMode && FindPlist(name, 4)))
        NewPlist(name, list);
    return 0;
}

LogoRef PrimErprops(LogoRef*) {
    EraseAllPlists();
    return 0;
}

LogoRef PrimBuryplist(LogoRef* in) {
    // Names match case-blind here, while BURYNAME compares them exactly.
    ForNameOrList(in[0], kPrim_BURYPLIST, [](LogoRef name) { MoveEntry(&gPlists, &gBuriedPlists, name, false, true); });
    return 0;
}

LogoRef PrimUnburyplist(LogoRef* in) {
    ForNameOrList(in[0], kPrim_UNBURYPLIST,
                  [](LogoRef name) { MoveEntry(&gBuriedPlists, &gPlists, name, false, false); });
    return 0;
}

LogoRef PrimPps(LogoRef*) {
    PrintPlists(0);
    return 0;
}

LogoRef PrimBuryall(LogoRef*) {
    BuryAllProcs();
    BuryAllNames();
    BuryAllPlists();
    return 0;
}

LogoRef PrimUnburyall(LogoRef*) {
    UnburyAllProcs();
    UnburyAllNames();
    UnburyAllPlists();
    return 0;
}

LogoRef PrimErall(LogoRef*) {
    EraseAllNames();
    EraseAllProcs();
    EraseAllPlists();
    return 0;
}

LogoRef PrimPoall(LogoRef*) {
    PrintNames(0);
    LogoPutChar('\n');
    CheckLogoBreak();
    // A break during one section also suppresses those after it.
    if (gStopFlag) return 0;
    PrintPlists(0);
    LogoPutChar('\n');
    CheckLogoBreak();
    if (gStopFlag) return 0;
    PrintProcedures(0);
    return 0;
}
