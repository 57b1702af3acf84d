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
#include "logo_memory.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "logo_errors.h"
#include "logo_io.h"
#include "logo_prims.h"
#include "platform/win/assert_box.h"

std::vector<LogoNode*> gNodeTable;
std::vector<LogoRef> gValueRoots;

namespace {

LogoRef gFreeList = 0;
uint32_t gFreeCount = 0;
uint32_t gBlockLimit = 0;
bool gCollectEveryAlloc = false;
bool gCollecting = false;
std::vector<std::pair<LogoRef*, size_t>> gRootSlots;
std::vector<LogoRef> gWalk;

struct WordBuilder {
    LogoRef first = 0;
    LogoRef current = 0;
    int index = 4;
    bool reported = false;
} gBuilder;

struct WordReader {
    LogoRef chunk = 0;
    int index = 0;
} gReader;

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

template <typename Step>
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
                x = n.a;
            } else {
                break;
            }
        }
    }
}

void Trace(LogoRef v) {
    Walk(v, [](LogoRef r, LogoNode& n) {
        if (r < kNodesPerBlock || !(n.flags & kNodeMark)) return false;
        n.flags &= ~kNodeMark;
        return true;
    });
}

uint32_t TotalNodes() { return static_cast<uint32_t>(gNodeTable.size() - 1) * kNodesPerBlock; }

}  // namespace

double RealValue(LogoRef r) {
    double d;
    std::memcpy(&d, reinterpret_cast<const char*>(&Node(r)) + offsetof(LogoNode, a), sizeof d);
    return d;
}

int InitLogoMemory() {
    DisposeNodeBlocks();
    gNodeTable.push_back(new LogoNode[kNodesPerBlock]());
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
    for (LogoNode* block : gNodeTable) delete[] block;
    gNodeTable.clear();
    gFreeList = 0;
    gFreeCount = 0;
    gRootSlots.clear();
    gValueRoots.clear();
    gBuilder = WordBuilder{};
    gReader = WordReader{};
}

void NewNodeBlock() {
    if (gBlockLimit && gNodeTable.size() > gBlockLimit) return;
    auto* block = new (std::nothrow) LogoNode[kNodesPerBlock]();
    if (!block) return;
    gNodeTable.push_back(block);
    LogoRef base = static_cast<LogoRef>(gNodeTable.size() - 1) * kNodesPerBlock;
    for (uint32_t i = 0; i < kNodesPerBlock; i++) {
        block[i].a = (i + 1 < kNodesPerBlock) ? base + i + 1 : gFreeList;
    }
    gFreeList = base;
    gFreeCount += kNodesPerBlock;
}

LogoRef NewNode() {
    if (!gCollecting && (gFreeList == 0 || gCollectEveryAlloc)) {
        RecycleNodes();
        // A heap that stays nearly full would collect on almost every
        // allocation; take a new block while at least a quarter is not free.
        if (gFreeCount < TotalNodes() / 4) NewNodeBlock();
    }
    if (!gFreeList) {
        LogoError(23, 0, 0);
        return 0;
    }
    LogoRef r = gFreeList;
    LogoNode& n = Node(r);
    const bool linkOk = n.a == 0 || (n.a >= kNodesPerBlock && n.a / kNodesPerBlock < gNodeTable.size());
    if (!SW_CHECK(n.flags == 0 && linkOk)) {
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
    return r;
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
    for (size_t b = 1; b < gNodeTable.size(); b++) {
        LogoNode* block = gNodeTable[b];
        for (uint32_t i = 0; i < kNodesPerBlock; i++) block[i].flags |= kNodeMark;
    }
    for (auto& [slots, count] : gRootSlots) {
        for (size_t i = 0; i < count; i++) Trace(slots[i]);
    }
    for (size_t i = 0; i < gValueRoots.size(); i++) Trace(gValueRoots[i]);
    for (size_t b = 1; b < gNodeTable.size(); b++) {
        for (uint32_t i = 0; i < kNodesPerBlock; i++) {
            if (gNodeTable[b][i].flags & kNodeHeld) {
                LogoRef r = static_cast<LogoRef>(b) * kNodesPerBlock + i;
                Trace(r);
            }
        }
    }
    gFreeList = 0;
    gFreeCount = 0;
    for (size_t b = gNodeTable.size() - 1; b >= 1; b--) {
        LogoNode* block = gNodeTable[b];
        for (uint32_t i = 0; i < kNodesPerBlock; i++) {
            if (block[i].flags & kNodeMark) {
                block[i].flags = 0;
                block[i].a = gFreeList;
                gFreeList = static_cast<LogoRef>(b) * kNodesPerBlock + i;
                gFreeCount++;
            }
        }
    }
    gCollecting = false;
}

uint32_t FreeNodeCount() { return gFreeCount; }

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
    Walk(v, [](LogoRef r, LogoNode& n) {
        if (r < kNodesPerBlock || (n.flags & kNodeHeld)) return false;
        n.flags |= kNodeHeld;
        return true;
    });
}

void ReleaseNode(LogoRef v) {
    Walk(v, [](LogoRef r, LogoNode& n) {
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
        if (gBuilder.current) Node(gBuilder.current).a = chunk;
        else gBuilder.first = chunk;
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

void BeginWordRead(LogoRef word) {
    gReader.chunk = word;
    gReader.index = 0;
}

char NextWordChar() {
    if (!gReader.chunk) return 0;
    char c = ChunkChars(gReader.chunk)[gReader.index];
    if (c == 0) return 0;
    if (++gReader.index == 4) {
        gReader.chunk = ChunkNext(gReader.chunk);
        gReader.index = 0;
    }
    return c;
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
        if (last) Node(last).a = chunk;
        else first = chunk;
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
    for (LogoRef c = word; c; c = ChunkNext(c)) {
        const char* ch = ChunkChars(c);
        for (int i = 0; i < 4; i++) {
            if (!ch[i]) return s;
            s += ch[i];
        }
    }
    return s;
}

char FirstWordChar(LogoRef word) { return IsWordNode(word) ? ChunkChars(word)[0] : 0; }

std::string AtomText(LogoRef value) {
    if (IsNumberNode(value)) return NumToString(value);
    if (IsWordNode(value)) return WordText(value);
    return std::string();
}

LogoRef WordButFirst(LogoRef word) {
    std::string s = WordText(word);
    if (s.size() <= 1) return kLogoEmptyWord;
    return MakeWord(std::string_view(s).substr(1));
}

LogoRef NumToWord(LogoRef value) {
    if (!IsNumberNode(value)) return value;
    return MakeWord(NumToString(value));
}

int CompareWords(LogoRef a, LogoRef b) {
    if (a == b) return 0;
    while (a && b) {
        const char* ca = ChunkChars(a);
        const char* cb = ChunkChars(b);
        for (int i = 0; i < 4; i++) {
            signed char x = static_cast<signed char>(std::toupper(static_cast<unsigned char>(ca[i])));
            signed char y = static_cast<signed char>(std::toupper(static_cast<unsigned char>(cb[i])));
            if (x != y) return x > y ? 1 : -1;
            if (x == 0) return 0;
        }
        a = ChunkNext(a);
        b = ChunkNext(b);
    }
    if (a) return 1;
    if (b) return -1;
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
    if (!v) LogoPrimError(29, index, v);
    else LogoPrimError(41, index, v);
    return 0;
}

int CheckNumber(LogoRef v, int index) {
    if (IsNumberNode(v)) return 1;
    if (IsWordNode(v) && IsNumericText(WordText(v))) return 1;
    if (index == kSilentArg) return 0;
    if (index == kMathArg) LogoError(74, 0, v);
    else if (!v) LogoPrimError(29, index, v);
    else LogoPrimError(41, index, v);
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
