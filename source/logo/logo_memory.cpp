// Invariants of the node memory (SW_CHECK guards those marked *):
// 1. Block 0 holds the static nodes; no collection sweeps it and none of its
//    nodes is ever free.
// 2.*A node on the free list has no flags, and its link is 0 or a node of
//    the blocks after block 0 (NewNode); gFreeCount counts the list. A
//    stale value written into a freed node breaks this, and the next
//    allocations would write wherever the link points.
// 3. Every live value is reachable from a root slot, the value roots or a
//    held node when a collection runs; collections do not nest.
// 4. Values are node numbers, never addresses.
// 5. Outside a collection no node carries the mark: the trace stops at a
//    marked node, so a stale mark would let the sweep free what it reaches.
#include "logo_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "logo_errors.h"
#include "logo_io.h"
#include "logo_prims.h"
#include "platform/win/system/assert_box.h"

LogoNode* gNodes = nullptr;

std::vector<LogoNode*> gNodeTable;
std::vector<LogoRef> gValueRoots;

namespace {

// The reserved range: as many nodes as it holds (blocks past it cannot be
// had), and the bytes of it that can be written so far.
uint32_t gArenaNodes = 0;
size_t gArenaCommitted = 0;

// Reserves the range once a process, as large as the system lets it be.
bool ReserveArena() {
    if (gNodes) return true;
    for (uint64_t nodes = uint64_t(1) << 28; nodes >= uint64_t(1) << 16; nodes >>= 1) {
        void* p =
            mmap(nullptr, nodes * sizeof(LogoNode), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) continue;
        gNodes = static_cast<LogoNode*>(p);
        gArenaNodes = static_cast<uint32_t>(nodes / kNodesPerBlock * kNodesPerBlock);
        return true;
    }
    return false;
}

// Block b of the range, made writable and zero; null when memory runs out.
LogoNode* TakeArenaBlock(size_t b) {
    if (!ReserveArena() || (b + 1) * kNodesPerBlock > gArenaNodes) return nullptr;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t end = (b + 1) * kNodesPerBlock * sizeof(LogoNode);
    if (end > gArenaCommitted) {
        const size_t to = (end + page - 1) / page * page;
        if (mprotect(reinterpret_cast<char*>(gNodes) + gArenaCommitted, to - gArenaCommitted, PROT_READ | PROT_WRITE) !=
            0)
            return nullptr;
        gArenaCommitted = to;
    }
    LogoNode* block = gNodes + b * kNodesPerBlock;
    std::memset(static_cast<void*>(block), 0, kNodesPerBlock * sizeof(LogoNode));
    return block;
}

// Gives the range's memory back; it stays reserved for the next start.
void ReleaseArena() {
    if (!gNodes || !gArenaCommitted) return;
    mprotect(gNodes, gArenaCommitted, PROT_NONE);
    madvise(gNodes, gArenaCommitted, MADV_DONTNEED);
    gArenaCommitted = 0;
}

LogoRef gFreeList = 0;
uint32_t gFreeCount = 0;
uint32_t gCollections = 0;
uint32_t gBlockLimit = kLogoNodeBlockLimit;
bool gCollectEveryAlloc = false;
bool gCollecting = false;
bool gPlainWords = false;
bool gPlainLookups = false;
std::vector<std::pair<LogoRef*, size_t>> gRootSlots;
std::vector<LogoRef> gWalk;

struct WordBuilder {
    LogoRef first = 0;
    LogoRef current = 0;
    int index = 4;
    bool reported = false;
} gBuilder;

WordCharReader gReader{0};

struct WordEndEntry {
    LogoRef chunk;
    uint32_t length;
};
std::vector<WordEndEntry> gWordEnds;  // by first chunk; read only where kChunkBounded is set

void SetStatic(LogoRef r, uint8_t type, uint32_t a, uint32_t b) {
    LogoNode& n = Node(r);
    n = LogoNode{};
    n.flags = type;
    n.a = a;
    n.b = b;
}

void SetStaticChunk(LogoRef r, const char* chars, LogoRef next) {
    SetStatic(r, kNodeWord, next, 0);
    std::memcpy(ChunkChars(r), chars, std::strlen(chars));
}

LogoRef NewChunk() {
    LogoRef c = NewNode();
    if (!c) return 0;
    LogoNode& n = Node(c);
    n.flags |= kNodeWord;
    n.a = 0;
    n.b = 0;
    return c;
}

// Frees a partly made chain at once: the next collection takes it back.
void DropChain(LogoRef first) {
    while (first) {
        LogoRef next = Node(first).a;
        Node(first).flags = 0;
        first = next;
    }
}

// A bounded word's walk ends at its own last chunk. Its chain may be shared
// with shorter words already walked, so the collector's walk goes on to that
// end through chunks it has seen (`toWordEnds`); the others stop there.
template <bool toWordEnds, typename Step>
void Walk(LogoRef v, Step step) {
    if (!v) return;
    size_t base = gWalk.size();
    gWalk.push_back(v);
    while (gWalk.size() > base) {
        LogoRef x = gWalk.back();
        gWalk.pop_back();
        while (x) {
            LogoNode& n = Node(x);
            if (!step(x, n)) break;
            if (n.flags & kNodeList) {
                if (n.b) gWalk.push_back(n.b);
                x = n.a;
            } else if (n.flags & kNodeWord) {
                if (!(n.spare & kChunkBounded)) {
                    x = n.a;
                    continue;
                }
                const LogoRef until = gWordEnds[x].chunk;
                while (x != until && (x = Node(x).a) != 0) {
                    LogoNode& c = Node(x);
                    if ((!step(x, c) && !toWordEnds) || !(c.flags & kNodeWord)) break;
                }
                break;
            } else {
                break;
            }
        }
    }
}

// Marks what a live value reaches; the sweep frees the rest.
void Trace(LogoRef v) {
    Walk<true>(v, [](LogoRef r, LogoNode& n) {
        if (r < kNodesPerBlock || (n.flags & kNodeMark)) return false;
        n.flags |= kNodeMark;
        return true;
    });
}

uint32_t TotalNodes() { return static_cast<uint32_t>(gNodeTable.size() - 1) * kNodesPerBlock; }

// A walk down a long word with BUTFIRST would copy the rest of the word at
// every step. Instead each chunk may know the chain that holds its characters
// less the first; the three shifted copies of a word are made at once and
// linked with the word itself in a ring (the third shift of chunk j leads to
// chunk j + 1), so a whole walk makes each chunk once. Chunks never change
// after they are made, so a link stays true while both ends live; the links
// are weak, and the collector drops those whose either end it frees.
std::vector<LogoRef> gShiftLinks;  // by node index; 0: none
bool gAnyShiftLink = false;
constexpr int kRingMinChunks = 4;

LogoRef ShiftLink(LogoRef chunk) { return chunk < gShiftLinks.size() ? gShiftLinks[chunk] : 0; }

void SetShiftLink(LogoRef from, LogoRef to) {
    if (!from || !to) return;
    if (gShiftLinks.size() <= from) gShiftLinks.resize(gNodeTable.size() * kNodesPerBlock);
    gShiftLinks[from] = to;
    gAnyShiftLink = true;
}

void DropDeadShiftLinks() {
    if (!gAnyShiftLink) return;
    bool any = false;
    for (size_t r = 0; r < gShiftLinks.size(); r++) {
        LogoRef to = gShiftLinks[r];
        if (!to) continue;
        if (Node(static_cast<LogoRef>(r)).flags == 0 || Node(to).flags == 0)
            gShiftLinks[r] = 0;
        else
            any = true;
    }
    gAnyShiftLink = any;
}

// Whether the chain read to its NUL or its end holds exactly the word (no
// longer word has written past it).
bool EndsItsChain(LogoRef word) {
    if (!(Node(word).spare & kChunkBounded)) return true;
    int k;
    LogoRef end = BoundedWordEnd(word, &k);
    return ChunkFill(end) == k && (k < 4 || !ChunkNext(end));
}

// A chunk of the word is about to begin a value of its own, which reads to
// the chain's end: the chain takes no more characters.
void CloseRoom(LogoRef word) {
    if (!(Node(word).spare & kChunkBounded)) return;
    int k;
    Node(BoundedWordEnd(word, &k)).spare &= static_cast<uint8_t>(~kChunkRoom);
}

void SetWordEnd(LogoRef first, LogoRef last, uint32_t length) {
    if (gWordEnds.size() <= first) gWordEnds.resize(gNodeTable.size() * kNodesPerBlock);
    gWordEnds[first] = WordEndEntry{last, length};
    Node(first).spare |= kChunkBounded;
    Node(last).spare |= kChunkRoom;
}

bool LongWord(LogoRef word) {
    LogoRef c = word;
    for (int i = 1; i < kRingMinChunks; i++) {
        if (ChunkFill(c) < 4 || !ChunkNext(c)) return false;
        c = ChunkNext(c);
    }
    return ChunkChars(c)[0] != 0;
}

// Builds the ring for a long word and returns its first shift, or 0 when the
// word is short, or when node memory is capped and the free list cannot give
// all three copies (the plain copy then runs, so a capped heap runs out of
// space exactly where it did).
LogoRef ShiftRing(LogoRef word) {
    if (!LongWord(word) || !EndsItsChain(word)) return 0;
    uint32_t n = WordLength(word);
    uint32_t needed = (n - 1 + 3) / 4 + (n - 2 + 3) / 4 + (n - 3 + 3) / 4;
    if (gBlockLimit && gFreeCount < needed) return 0;
    WordAppender shift[3];
    uint32_t i = 0;
    for (LogoRef c = word; c; c = ChunkNext(c)) {
        int k = ChunkFill(c);
        for (int j = 0; j < k; j++, i++) {
            for (uint32_t p = 0; p < 3; p++)
                if (i > p) shift[p].Add(ChunkChars(c)[j]);
        }
        if (k < 4) break;
    }
    if (shift[0].failed || shift[1].failed || shift[2].failed) {
        for (auto& s : shift) DropChain(s.first);
        return 0;
    }
    LogoRef x = word, y = shift[0].first, v = shift[1].first, z = shift[2].first;
    while (y) {
        SetShiftLink(x, y);
        SetShiftLink(y, v);
        SetShiftLink(v, z);
        LogoRef after = ChunkFill(x) == 4 ? ChunkNext(x) : 0;
        if (after && !ChunkChars(after)[0]) after = 0;
        SetShiftLink(z, after);
        x = after;
        y = ChunkNext(y);
        v = v ? ChunkNext(v) : 0;
        z = z ? ChunkNext(z) : 0;
    }
    // Only the first shift is an output; the others live while some value
    // reaches them.
    ReleaseNode(shift[1].first);
    ReleaseNode(shift[2].first);
    CloseRoom(word);
    return shift[0].first;
}

}  // namespace

double RealValue(LogoRef r) {
    double d;
    std::memcpy(&d, reinterpret_cast<const char*>(&Node(r)) + offsetof(LogoNode, a), sizeof d);
    return d;
}

int InitLogoMemory() {
    DisposeNodeBlocks();
    LogoNode* statics = TakeArenaBlock(0);
    if (!statics) {
        LogoError(60, 0, 0);
        return 0;
    }
    gNodeTable.push_back(statics);
    SetStaticChunk(kLogoTrue, "TRUE", 0);
    SetStaticChunk(kLogoFalse, "FALS", 3);
    SetStaticChunk(3, "E", 0);
    SetStatic(kLogoZero, kNodeReal, 0, 0);
    SetStatic(kLogoEmptyList, kNodeList, 0, 0);
    SetStatic(kLogoEmptyWord, kNodeWord, 0, 0);
    SetStaticChunk(kLogoErrorWord, "ERRO", 8);
    SetStaticChunk(8, "R", 0);
    NewNodeBlock();
    if (!gFreeList) {
        LogoError(60, 0, 0);
        return 0;
    }
    return 1;
}

void DisposeNodeBlocks() {
    ++gCollections;
    ReleaseArena();
    gNodeTable.clear();
    gFreeList = 0;
    gFreeCount = 0;
    gRootSlots.clear();
    gValueRoots.clear();
    gBuilder = WordBuilder{};
    gReader = WordCharReader{0};
    gWordEnds.clear();
    gShiftLinks.clear();
    gAnyShiftLink = false;
}

void NewNodeBlock() {
    if (gBlockLimit && gNodeTable.size() > gBlockLimit) return;
    LogoNode* block = TakeArenaBlock(gNodeTable.size());
    if (!block) return;
    gNodeTable.push_back(block);
    LogoRef base = static_cast<LogoRef>(gNodeTable.size() - 1) * kNodesPerBlock;
    for (uint32_t i = 0; i < kNodesPerBlock; i++) { block[i].a = (i + 1 < kNodesPerBlock) ? base + i + 1 : gFreeList; }
    gFreeList = base;
    gFreeCount += kNodesPerBlock;
}

namespace {

// Collects, then takes new blocks until three quarters of the heap are free
// (and at least wanted nodes): a heap that stays nearly full would collect
// on almost every allocation, and so a collection comes only after about
// three times as many allocations as there are live nodes.
void CollectAndGrow(uint32_t wanted) {
    RecycleNodes();
    for (uint32_t total = TotalNodes(); gFreeCount < total / 4 * 3 || gFreeCount < wanted; total = TotalNodes()) {
        NewNodeBlock();
        if (TotalNodes() == total) break;
    }
}

// Invariant 2 for the first free node.
bool FreeNodeSound(const LogoNode& n) {
    const bool linkOk = n.a == 0 || (n.a >= kNodesPerBlock && n.a < gNodeTable.size() * kNodesPerBlock);
    return SW_CHECK(n.flags == 0 && linkOk);
}

}  // namespace

LogoRef NewNode() {
    if (!gCollecting && (gFreeList == 0 || gCollectEveryAlloc)) {
        CollectAndGrow(1);
        // At the limit such a heap would collect all of itself every few
        // allocations for as long as the program grows: it has run out.
        const bool atLimit = gBlockLimit && gNodeTable.size() > gBlockLimit;
        if (atLimit && !gCollectEveryAlloc && gFreeCount < TotalNodes() / 16) {
            LogoError(23, 0, 0);
            return 0;
        }
    }
    if (!gFreeList) {
        LogoError(23, 0, 0);
        return 0;
    }
    LogoRef r = gFreeList;
    LogoNode& n = Node(r);
    if (!FreeNodeSound(n)) {
        // The collector rebuilds the list from what is reachable.
        gFreeList = 0;
        gFreeCount = 0;
        if (!gCollecting) RecycleNodes();
        if (!gFreeList) {
            LogoError(23, 0, 0);
            return 0;
        }
        return NewNode();
    }
    gFreeList = n.a;
    gFreeCount--;
    n.flags = kNodeHeld;
    n.spare = 0;
    n.facts = 0;
    return r;
}

LogoRef CopyListCells(LogoRef list, LogoRef stop, LogoRef last) {
    LogoRef first = 0, tail = 0;
    LogoRef end = static_cast<LogoRef>(gNodeTable.size()) * kNodesPerBlock;
    for (LogoRef c = list; c && c != stop; c = Node(c).a) {
        LogoRef cell = gFreeList;
        LogoNode* n = cell ? &Node(cell) : nullptr;
        // A sound free node is taken as NewNode takes it, without the call;
        // anything else goes through NewNode, which collects, grows, checks
        // and reports.
        if (n && !gCollectEveryAlloc && n->flags == 0 && (n->a == 0 || (n->a >= kNodesPerBlock && n->a < end))) {
            gFreeList = n->a;
            gFreeCount--;
            n->flags = kNodeList;
            n->spare = 0;
            n->facts = 0;
            n->a = 0;
            n->b = Node(c).b;
        } else {
            cell = NewListCell(Node(c).b, 0);
            if (!cell) break;
            Unhold(cell);
            end = static_cast<LogoRef>(gNodeTable.size()) * kNodesPerBlock;
        }
        if (tail)
            Node(tail).a = cell;
        else
            first = PushRoot(cell);
        tail = cell;
    }
    if (last) {
        if (tail) {
            Node(tail).a = last;
            Unhold(last);
        } else {
            first = last;
        }
    }
    return first ? first : kLogoEmptyList;
}

LogoRef NewIntNode(int32_t value) {
    LogoRef r = NewNode();
    if (r) {
        Node(r).flags |= kNodeInt;
        Node(r).a = static_cast<uint32_t>(value);
    }
    return r;
}

LogoRef NewRealNode(double value) {
    LogoRef r = NewNode();
    if (r) {
        Node(r).flags |= kNodeReal;
        std::memcpy(reinterpret_cast<char*>(&Node(r)) + offsetof(LogoNode, a), &value, sizeof value);
    }
    return r;
}

LogoRef NewListCell(LogoRef element, LogoRef rest) {
    LogoRef r = NewNode();
    if (r) {
        Node(r).flags |= kNodeList;
        Node(r).a = rest;
        Node(r).b = element;
    }
    return r;
}

void LogoAddRoots(LogoRef* slots, size_t count) { gRootSlots.emplace_back(slots, count); }

// Held nodes are roots as well (with everything they reach), so a value that
// native code still builds cannot lose its parts.
void RecycleNodes() {
    if (gNodeTable.size() < 2) return;
    gCollecting = true;
    ++gCollections;
    // The held nodes are found by a pass that only reads, and marked with
    // what they reach as they are found; the sweep clears the marks of the
    // live nodes and frees every other.
    const LogoRef end = static_cast<LogoRef>(gNodeTable.size()) * kNodesPerBlock;
    for (auto& [slots, count] : gRootSlots) {
        for (size_t i = 0; i < count; i++) Trace(slots[i]);
    }
    for (size_t i = 0; i < gValueRoots.size(); i++) Trace(gValueRoots[i]);
    for (LogoRef r = kNodesPerBlock; r < end; r++)
        if (gNodes[r].flags & kNodeHeld) Trace(r);
    gFreeList = 0;
    gFreeCount = 0;
    for (size_t b = gNodeTable.size() - 1; b >= 1; b--) {
        LogoNode* block = gNodeTable[b];
        for (uint32_t i = 0; i < kNodesPerBlock; i++) {
            if (block[i].flags & kNodeMark) {
                block[i].flags &= ~kNodeMark;
            } else {
                block[i].flags = 0;
                block[i].a = gFreeList;
                gFreeList = static_cast<LogoRef>(b) * kNodesPerBlock + i;
                gFreeCount++;
            }
        }
    }
    DropDeadShiftLinks();
    gCollecting = false;
}

uint32_t FreeNodeCount() { return gFreeCount; }
uint32_t LogoCollections() { return gCollections; }

LogoRef PrimRecycle(LogoRef*) {
    RecycleNodes();
    return 0;
}

LogoRef PrimNodes(LogoRef*) {
    char text[64];
    std::snprintf(text, sizeof text, "There are %lu free nodes.", static_cast<unsigned long>(gFreeCount));
    LogoPutString(text);
    LogoPutChar('\n');
    return 0;
}

void HoldNode(LogoRef v) {
    Walk<false>(v, [](LogoRef r, LogoNode& n) {
        if (r < kNodesPerBlock || (n.flags & kNodeHeld)) return false;
        n.flags |= kNodeHeld;
        return true;
    });
}

void ReleaseValue(LogoRef v) {
    Walk<false>(v, [](LogoRef r, LogoNode& n) {
        if (r < kNodesPerBlock || !(n.flags & kNodeHeld)) return false;
        n.flags &= ~kNodeHeld;
        return true;
    });
}

void UnmarkNode(LogoRef v) { Trace(v); }

void BeginWord() { gBuilder = WordBuilder{}; }

void AddWordChar(char c) {
    if (gBuilder.index == 4) {
        LogoRef chunk = NewChunk();
        if (!chunk) {
            gBuilder.reported = true;  // NewNode has reported it
            return;
        }
        if (gBuilder.current)
            Node(gBuilder.current).a = chunk;
        else
            gBuilder.first = chunk;
        gBuilder.current = chunk;
        gBuilder.index = 0;
    }
    ChunkChars(gBuilder.current)[gBuilder.index++] = c;
}

LogoRef EndWord() {
    if (!gBuilder.first && !gBuilder.reported) AddWordChar(0);
    LogoRef w = gBuilder.first;
    gBuilder = WordBuilder{};
    return w;
}

void BeginWordRead(LogoRef word) { gReader = WordCharReader(word); }

char NextWordChar() { return gReader.Next(); }

LogoRef BoundedWordEnd(LogoRef word, int* count) {
    const WordEndEntry& e = gWordEnds[word];
    *count = static_cast<int>((e.length - 1) % 4 + 1);
    return e.chunk;
}

LogoRef MakeWord(std::string_view text) {
    size_t n = text.find('\0');
    if (n != std::string_view::npos) text = text.substr(0, n);
    LogoRef first = 0, last = 0;
    size_t pos = 0;
    do {
        LogoRef chunk = NewChunk();
        if (!chunk) {
            DropChain(first);
            return 0;
        }
        size_t take = std::min<size_t>(4, text.size() - pos);
        std::memcpy(ChunkChars(chunk), text.data() + pos, take);
        pos += take;
        if (last)
            Node(last).a = chunk;
        else
            first = chunk;
        last = chunk;
    } while (pos < text.size());
    return first;
}

LogoRef CStrToWord(const char* s) { return s ? MakeWord(s) : kLogoEmptyWord; }

LogoRef PStrToWord(const unsigned char* counted) {
    if (!counted) return kLogoEmptyWord;
    return MakeWord(std::string_view(reinterpret_cast<const char*>(counted + 1), counted[0]));
}

std::string WordText(LogoRef word) {
    std::string s;
    for (WordChunks at(word); at.chunk; at.Next()) s.append(at.Chars(), at.count);
    return s;
}

char FirstWordChar(LogoRef word) { return IsWordNode(word) ? ChunkChars(word)[0] : 0; }

std::string AtomText(LogoRef value) {
    if (IsNumberNode(value)) return NumToString(value);
    if (IsWordNode(value)) return WordText(value);
    return std::string();
}

LogoRef WordButFirst(LogoRef word) {
    if (!gPlainWords) return WordButFirstOr(word, kLogoEmptyWord);
    std::string s = WordText(word);
    if (s.size() <= 1) return kLogoEmptyWord;
    return MakeWord(std::string_view(s).substr(1));
}

void SetLogoPlainWords(bool on) { gPlainWords = on; }
bool LogoPlainWords() { return gPlainWords; }
void SetLogoPlainPaths(bool on) { gPlainLookups = on; }
bool LogoPlainPaths() { return gPlainLookups; }

uint32_t WordLength(LogoRef word) {
    if (word && (Node(word).spare & kChunkBounded)) return gWordEnds[word].length;
    uint32_t n = 0;
    for (WordChunks at(word); at.chunk; at.Next()) n += at.count;
    return n;
}

char LastWordChar(LogoRef word) {
    if (word && (Node(word).spare & kChunkBounded)) {
        int k;
        LogoRef end = BoundedWordEnd(word, &k);
        return ChunkChars(end)[k - 1];
    }
    char last = 0;
    for (WordChunks at(word); at.chunk; at.Next())
        if (at.count) last = at.Chars()[at.count - 1];
    return last;
}

LogoRef WordTail(LogoRef word, LogoRef chunk) {
    if (chunk == word || !chunk) return chunk;
    if (EndsItsChain(word)) {
        CloseRoom(word);
        return chunk;
    }
    LogoRootScope scope;
    PushRoot(word);
    WordAppender out;
    WordChunks at(word);
    while (at.chunk != chunk) at.Next();
    for (; at.chunk; at.Next()) out.AddChars(std::string_view(at.Chars(), at.count));
    return out.Finish();
}

// Each new chunk takes the last three characters of one chunk and the first
// of the next.
LogoRef WordButFirstOr(LogoRef word, LogoRef empty) {
    if (!IsWordNode(word) || !ChunkChars(word)[0] || !ChunkChars(word)[1]) return empty;
    // The word is read while the copy allocates.
    LogoRootScope scope;
    PushRoot(word);
    if (!gPlainWords) {
        if (LogoRef known = ShiftLink(word)) return known;
        if (LogoRef ring = ShiftRing(word)) return ring;
    }
    if (!ChunkNext(word)) {
        // One chunk (the quoted names the evaluator meets): its characters
        // move down one place, the NUL fill with them.
        LogoRef chunk = NewChunk();
        if (chunk) Node(chunk).b = Node(word).b >> 8;
        return chunk;
    }
    LogoRef first = 0, last = 0;
    for (WordChunks at(word); at.chunk && at.count > 1;) {
        LogoRef chunk = NewChunk();
        if (!chunk) {
            DropChain(first);
            return 0;
        }
        const int k = at.count;
        char* out = ChunkChars(chunk);
        std::memcpy(out, at.Chars() + 1, k - 1);
        at.Next();
        if (k == 4 && at.count) out[3] = at.Chars()[0];
        if (last)
            Node(last).a = chunk;
        else
            first = chunk;
        last = chunk;
        if (k < 4 || !out[3]) break;
    }
    return first;
}

LogoRef WordButLast(LogoRef word) {
    uint32_t left = WordLength(word);
    left = left ? left - 1 : 0;
    LogoRootScope scope;
    PushRoot(word);
    WordAppender out;
    for (LogoRef c = word; c && left; c = ChunkNext(c)) {
        uint32_t take = left < 4 ? left : 4;
        out.AddChars(std::string_view(ChunkChars(c), take));
        left -= take;
    }
    return out.Finish();
}

void WordAppender::Add(char c) {
    if (failed) return;
    if (fill == 4) {
        LogoRef chunk = NewChunk();
        if (!chunk) {
            failed = true;
            return;
        }
        if (last)
            Node(last).a = chunk;
        else
            first = chunk;
        last = chunk;
        fill = 0;
    }
    ChunkChars(last)[fill++] = c;
    length++;
}

void WordAppender::AddChars(std::string_view text) {
    for (size_t i = 0; i < text.size() && text[i]; i++) Add(text[i]);
}

void WordAppender::AddWord(LogoRef word) {
    for (WordChunks at(word); at.chunk && !failed; at.Next()) {
        const int k = at.count;
        if (fill == 4 && k) {
            // Lined up: the chunk moves as one piece.
            Add(at.Chars()[0]);
            if (failed) return;
            std::memcpy(ChunkChars(last), at.Chars(), k);
            fill = k;
            length += k - 1;
        } else {
            AddChars(std::string_view(at.Chars(), k));
        }
    }
}

void WordAppender::Extend(LogoRef word) {
    if (!first && (Node(word).spare & kChunkBounded) && EndsItsChain(word)) {
        int k;
        LogoRef end = BoundedWordEnd(word, &k);
        if (end != word && (Node(end).spare & kChunkRoom)) {
            LogoRef copy = NewChunk();
            if (!copy) {
                failed = true;
                return;
            }
            Node(copy).a = Node(word).a;
            Node(copy).b = Node(word).b;
            first = copy;
            last = shared = end;
            fill = k;
            length = gWordEnds[word].length;
            return;
        }
    }
    AddWord(word);
}

LogoRef WordAppender::Finish() {
    if (failed) {
        if (shared) {
            // Only the first chunk and what follows the shared one are ours.
            Node(first).flags = 0;
            DropChain(ChunkNext(shared));
            Node(shared).a = 0;
        } else {
            DropChain(first);
        }
        first = 0;
    } else if (!first) {
        first = NewChunk();
    } else if (shared) {
        // The new chunks hang from the held first one.
        for (LogoRef c = ChunkNext(shared); c; c = ChunkNext(c)) Unhold(c);
    }
    LogoRef w = first;
    *this = WordAppender{};
    return w;
}

LogoRef WordAppender::FinishWithRoom() {
    LogoRef last0 = last;
    uint32_t length0 = length;
    bool bound = !failed && first && last != first;
    LogoRef w = Finish();
    if (bound) SetWordEnd(w, last0, length0);
    return w;
}

LogoRef NumToWord(LogoRef value) {
    if (!IsNumberNode(value)) return value;
    return MakeWord(NumToString(value));
}

int CompareWords(LogoRef a, LogoRef b) {
    if (a == b) return 0;
    if (!a || !b) return a ? 1 : -1;
    // A first chunk holds only its word's characters, so most comparisons
    // end there without a walk.
    const char* ca = ChunkChars(a);
    const char* cb = ChunkChars(b);
    for (int i = 0; i < 4; i++) {
        signed char u = static_cast<signed char>(LogoUpper(ca[i]));
        signed char v = static_cast<signed char>(LogoUpper(cb[i]));
        if (u != v) return u > v ? 1 : -1;
        if (u == 0) return 0;
    }
    WordChunks x(a), y(b);
    for (x.Next(), y.Next(); x.chunk && y.chunk; x.Next(), y.Next()) {
        ca = x.Chars();
        cb = y.Chars();
        for (int i = 0; i < 4; i++) {
            char p = i < x.count ? ca[i] : 0, q = i < y.count ? cb[i] : 0;
            signed char u = static_cast<signed char>(LogoUpper(p));
            signed char v = static_cast<signed char>(LogoUpper(q));
            if (u != v) return u > v ? 1 : -1;
            if (u == 0) return 0;
        }
    }
    if (x.chunk) return 1;
    if (y.chunk) return -1;
    return 0;
}

int CompareAndShareWord(LogoRef* slot, LogoRef b) {
    int r = CompareWords(*slot, b);
    if (r == 0) *slot = b;
    return r;
}

int IsList(LogoRef v) { return IsListNode(v); }
int IsEmptyList(LogoRef v) { return v == 0 || v == kLogoEmptyList; }
int IsColonWord(LogoRef v) { return FirstWordChar(v) == ':'; }
int IsTrue(LogoRef v) { return v == kLogoTrue || (IsWordNode(v) && CompareWords(v, kLogoTrue) == 0); }
int IsFalse(LogoRef v) { return v == kLogoFalse || (IsWordNode(v) && CompareWords(v, kLogoFalse) == 0); }

bool IsNumericText(std::string_view t) {
    size_t i = 0, n = t.size();
    auto digit = [&](size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
    if (i < n && t[i] == '"') i++;
    if (i < n && t[i] == '-') i++;
    if (!(digit(i) || (i < n && t[i] == '.'))) return false;
    while (digit(i)) i++;
    if (i < n && t[i] == '.') {
        i++;
        while (digit(i)) i++;
    }
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        i++;
        if (i < n && (t[i] == '+' || t[i] == '-')) i++;
        if (!digit(i)) return false;
        while (digit(i)) i++;
    }
    return i == n;
}

int CheckWordArg(LogoRef v, int index) {
    if (IsWordNode(v)) return 1;
    if (!v)
        LogoPrimError(29, index, v);
    else
        LogoPrimError(41, index, v);
    return 0;
}

namespace {
// Most words the evaluator meets are names; their first character settles it.
bool MayBeNumeric(LogoRef word) {
    if (gPlainWords) return true;
    char c = ChunkChars(word)[0];
    return c == '"' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}
}  // namespace

int CheckNumber(LogoRef v, int index) {
    if (IsNumberNode(v)) return 1;
    if (IsWordNode(v) && MayBeNumeric(v) && IsNumericText(WordText(v))) return 1;
    if (index == kSilentArg) return 0;
    if (index == kMathArg)
        LogoError(74, 0, v);
    else if (!v)
        LogoPrimError(29, index, v);
    else
        LogoPrimError(41, index, v);
    return 0;
}

namespace {
std::string NumericBody(LogoRef v) {
    std::string s = WordText(v);
    if (!s.empty() && s[0] == '"') s.erase(0, 1);
    return s;
}
}  // namespace

int32_t GetIntArg(LogoRef v, int index) {
    if (!CheckNumber(v, index)) return 0;
    if (IsIntNode(v)) return IntValue(v);
    if (IsRealNode(v)) return ClampRealToInt(RealValue(v));
    std::string s = NumericBody(v);
    long long x = std::strtoll(s.c_str(), nullptr, 10);
    if (x > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (x < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

double GetRealArg(LogoRef v, int index) {
    if (!CheckNumber(v, index)) return 0.0;
    if (IsIntNode(v)) return IntValue(v);
    if (IsRealNode(v)) return RealValue(v);
    return std::strtod(NumericBody(v).c_str(), nullptr);
}

void SetLogoNodeBlockLimit(uint32_t blocks) { gBlockLimit = blocks; }
void SetLogoCollectEveryAlloc(bool on) { gCollectEveryAlloc = on; }
bool LogoCollectEveryAlloc() { return gCollectEveryAlloc; }

namespace {
// Defined last: the blocks go back before the tables that list them are
// destroyed.
struct BlocksAtExit {
    ~BlocksAtExit() { DisposeNodeBlocks(); }
} gBlocksAtExit;
}  // namespace
