// StackLogo node memory: fixed-size nodes in blocks of 1000, a free list and
// a mark-and-sweep collector. Values are 32-bit node indices (0 = no value),
// never pointers, so they stay 32 bits on a 64-bit build.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using LogoRef = uint32_t;

struct LogoNode {
    uint8_t flags;
    uint8_t spare;   // word chunk: kChunkBounded, kChunkRoom; else nothing
    uint16_t facts;  // first chunk of a word: what a lookup noted of it (0: nothing yet)
    uint32_t a;      // list: rest; word: next chunk; integer: value; free: next free
    uint32_t b;      // list: element; word: four characters
};

constexpr uint8_t kNodeList = 0x01;
constexpr uint8_t kNodeWord = 0x02;
constexpr uint8_t kNodeReal = 0x04;
constexpr uint8_t kNodeInt = 0x08;
constexpr uint8_t kNodeHeld = 0x40;
constexpr uint8_t kNodeMark = 0x80;
constexpr uint8_t kNodeTypes = 0x0F;

constexpr uint32_t kNodesPerBlock = 1000;

// WORD appends into the room of its first input's last chunk, so a chain may
// run on past the end of a word that uses it. The first chunk of such a word
// is marked bounded and its own end is kept beside the nodes; a last chunk
// marked with room is reached by bounded words only, so writing past their
// ends changes none of them.
constexpr uint8_t kChunkBounded = 0x01;
constexpr uint8_t kChunkRoom = 0x02;

// Static nodes live in block 0, which is never swept.
constexpr LogoRef kLogoTrue = 1;
constexpr LogoRef kLogoFalse = 2;  // "FALS" -> "E" (3)
constexpr LogoRef kLogoZero = 4;
constexpr LogoRef kLogoEmptyList = 5;
constexpr LogoRef kLogoEmptyWord = 6;
constexpr LogoRef kLogoErrorWord = 7;  // "ERRO" -> "R" (8)

// Index -1 of the input checks names the math operations; the silent marker
// asks the question without reporting.
constexpr int kMathArg = -1;
constexpr int kSilentArg = -2;

// The blocks lie one after another in one range of address space reserved
// at the first start (and filled as blocks are taken), so a node is found
// by its number alone and never moves.
extern LogoNode* gNodes;
extern std::vector<LogoNode*> gNodeTable;  // [0] static nodes, then the blocks, oldest first

inline LogoNode& Node(LogoRef r) { return gNodes[r]; }
inline uint8_t NodeType(LogoRef r) { return r ? (Node(r).flags & kNodeTypes) : 0; }
inline bool IsListNode(LogoRef r) { return r && (Node(r).flags & kNodeList); }
inline bool IsWordNode(LogoRef r) { return r && (Node(r).flags & kNodeWord); }
inline bool IsIntNode(LogoRef r) { return r && (Node(r).flags & kNodeInt); }
inline bool IsRealNode(LogoRef r) { return r && (Node(r).flags & kNodeReal); }
inline bool IsNumberNode(LogoRef r) { return r && (Node(r).flags & (kNodeInt | kNodeReal)); }
inline LogoRef ListRest(LogoRef r) { return Node(r).a; }
inline LogoRef ListElem(LogoRef r) { return Node(r).b; }
inline LogoRef* ListElemSlot(LogoRef r) { return &Node(r).b; }
inline LogoRef ChunkNext(LogoRef r) { return Node(r).a; }
inline char* ChunkChars(LogoRef r) { return reinterpret_cast<char*>(&Node(r).b); }
// Characters before the first NUL of a chunk (the four bytes read as one
// little-endian word: the lowest zero byte).
static_assert(std::endian::native == std::endian::little);
inline int FillOf(uint32_t chars) {
    uint32_t zero = (chars - 0x01010101u) & ~chars & 0x80808080u;
    return zero ? __builtin_ctz(zero) / 8 : 4;
}
inline int ChunkFill(LogoRef r) { return FillOf(Node(r).b); }
inline int32_t IntValue(LogoRef r) { return static_cast<int32_t>(Node(r).a); }
double RealValue(LogoRef r);
// The empty list: the static node or any cell with no element and no rest.
inline bool IsEmptyListNode(LogoRef r) { return IsListNode(r) && !ListElem(r) && !ListRest(r); }
// Drops the held bit of one node that a rooted structure now keeps.
inline void Unhold(LogoRef r) {
    if (r >= kNodesPerBlock) Node(r).flags &= ~kNodeHeld;
}

// Allocation and collection.
int InitLogoMemory();
void DisposeNodeBlocks();
LogoRef NewNode();
void NewNodeBlock();
LogoRef NewIntNode(int32_t value);
LogoRef NewRealNode(double value);
LogoRef NewListCell(LogoRef element, LogoRef rest);
// New cells of list's elements up to (not including) stop, ending on last,
// taken from the free list in one loop as NewListCell would take them one
// by one (a short copy when nodes run out). The copy's first cell is a value
// root and the others are reached from it, so none of them stays held:
// letting go of the copy touches one cell, not the whole list.
LogoRef CopyListCells(LogoRef list, LogoRef stop, LogoRef last);
void RecycleNodes();
uint32_t FreeNodeCount();
// Counts the collections (and restarts) of the process: a note kept beside
// the nodes that names a node by its number holds only while this is the
// same, since a collection may free the node and hand its number out again.
uint32_t LogoCollections();
LogoRef PrimRecycle(LogoRef* in);
LogoRef PrimNodes(LogoRef* in);

// Collector roots owned by other modules register their slots once at start-up.
void LogoAddRoots(LogoRef* slots, size_t count);

// Values in flight: native code that keeps a value across an allocation puts
// it on this stack; a scope gives back everything pushed inside it.
extern std::vector<LogoRef> gValueRoots;
inline LogoRef PushRoot(LogoRef v) {
    gValueRoots.push_back(v);
    return v;
}
inline size_t RootMark() { return gValueRoots.size(); }
inline void RootRestore(size_t mark) { gValueRoots.resize(mark); }
struct LogoRootScope {
    size_t mark = RootMark();
    ~LogoRootScope() { RootRestore(mark); }
};

// Holding (the walks stop at nodes already in the wanted state, so shared
// tails are visited once and a list that contains itself ends the walk).
void HoldNode(LogoRef v);
void ReleaseValue(LogoRef v);
// Most values let go of are numbers, or are not held: those need no walk.
inline void ReleaseNode(LogoRef v) {
    if (v < kNodesPerBlock) return;
    LogoNode& n = Node(v);
    if (!(n.flags & kNodeHeld)) return;
    if (n.flags & (kNodeInt | kNodeReal)) {
        n.flags &= ~kNodeHeld;
        return;
    }
    ReleaseValue(v);
}
// Keeps v and what it reaches from the running collection's sweep.
void UnmarkNode(LogoRef v);

// Words.
// The last chunk of a bounded word and the characters it gives the word.
LogoRef BoundedWordEnd(LogoRef word, int* count);

// The chunks of one word, each with the number of its characters that belong
// to the word (up to the first NUL, and never past a bounded word's end).
struct WordChunks {
    LogoRef chunk;
    int count = 0;
    LogoRef end = 0;
    int endCount = 0;
    explicit WordChunks(LogoRef word) : chunk(word) {
        if (!word) return;
        LogoNode& n = Node(word);
        if (n.spare & kChunkBounded) end = BoundedWordEnd(word, &endCount);
        Load(n);
    }
    const char* Chars() const { return chars; }
    // Goes on from a later chunk of the same word, as Next would reach it.
    void Seek(LogoRef later) {
        chunk = later;
        Load(Node(later));
    }
    void Next() {
        chunk = (count < 4 || chunk == end) ? 0 : next;
        count = 0;
        if (chunk) Load(Node(chunk));
    }

private:
    const char* chars = nullptr;
    LogoRef next = 0;
    void Load(const LogoNode& n) {
        chars = reinterpret_cast<const char*>(&n.b);
        next = n.a;
        count = FillOf(n.b);
        if (chunk == end && count > endCount) count = endCount;
    }
};

// Calls fn(c) for each character of a word. A first chunk holds only its
// word's characters, so a bounded word is only asked about past it.
template <typename Fn>
inline void ForEachWordChar(LogoRef word, Fn fn) {
    if (!word) return;
    const LogoNode* n = &Node(word);
    for (bool first = true;; first = false) {
        const char* ch = reinterpret_cast<const char*>(&n->b);
        for (int i = 0; i < 4; i++) {
            if (!ch[i]) return;
            fn(ch[i]);
        }
        if (!n->a) return;
        if (first && (n->spare & kChunkBounded)) {
            WordChunks at(word);
            for (at.Next(); at.chunk; at.Next())
                for (int i = 0; i < at.count; i++) fn(at.Chars()[i]);
            return;
        }
        n = &Node(n->a);
    }
}

// The same, a character at a time; 0 at the end.
struct WordCharReader {
    WordChunks at;
    int index = 0;
    explicit WordCharReader(LogoRef word) : at(word) {}
    char Next() {
        if (index < at.count) return at.Chars()[index++];
        if (at.count < 4) return 0;
        at.Next();
        index = 0;
        return at.count ? at.Chars()[index++] : 0;
    }
};

void BeginWord();
void AddWordChar(char c);
LogoRef EndWord();
void BeginWordRead(LogoRef word);
char NextWordChar();
LogoRef CStrToWord(const char* s);
LogoRef PStrToWord(const unsigned char* counted);
LogoRef MakeWord(std::string_view text);
LogoRef WordButFirst(LogoRef word);
LogoRef NumToWord(LogoRef value);
int CompareWords(LogoRef a, LogoRef b);
int CompareAndShareWord(LogoRef* slot, LogoRef b);
std::string WordText(LogoRef word);
char FirstWordChar(LogoRef word);
std::string AtomText(LogoRef value);  // a word's characters or a number's text
// Chunk walks that read a word without copying it out.
uint32_t WordLength(LogoRef word);
char LastWordChar(LogoRef word);
// New words made of whole or shifted chunks: without the first character
// (`empty` when nothing remains), without the last one (a fresh empty word
// when nothing remains).
LogoRef WordButFirstOr(LogoRef word, LogoRef empty);
LogoRef WordButLast(LogoRef word);

// Builds a new word from pieces, a chunk at a time where the pieces line up.
// The chunks come out of NewNode held, so the word survives the collections
// its own growth runs; a failed allocation drops the whole word.
struct WordAppender {
    LogoRef first = 0, last = 0;
    int fill = 4;  // characters in the last chunk
    bool failed = false;
    uint32_t length = 0;
    LogoRef shared = 0;  // the other word's last chunk that this one goes on in
    void Add(char c);
    void AddChars(std::string_view text);
    void AddWord(LogoRef word);
    // Starts with a word's characters; when nothing was written past the end
    // of a word made by FinishWithRoom, only its first chunk is copied and the
    // rest goes on in its last chunk's room.
    void Extend(LogoRef word);
    LogoRef Finish();  // no characters: a fresh empty word
    // The same, and later words may extend this one in place.
    LogoRef FinishWithRoom();
};

// A value for the rest of a word from one of its chunks (a tail of the
// chain, or a copy when the chain runs on past the word).
LogoRef WordTail(LogoRef word, LogoRef chunk);

// The word primitives and helpers keep their first, string-through forms
// behind this switch, so the chunk forms can be checked and timed beside them.
void SetLogoPlainWords(bool on);
bool LogoPlainWords();

// The upper case of a character as the standard library maps it in the C
// locale, which is the process's: the player never sets another.
inline constexpr std::array<uint8_t, 256> kLogoUpper = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; c++) t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}();
inline char LogoUpper(char c) { return static_cast<char>(kLogoUpper[static_cast<unsigned char>(c)]); }

// The evaluator's and the primitives' quick ways (lookups that note what
// they found beside the nodes, list copies in one loop, expressions without
// an operator) keep their first forms behind this switch, so that the two
// can be checked and timed beside each other.
void SetLogoPlainPaths(bool on);
bool LogoPlainPaths();

// Tests.
int IsList(LogoRef v);
int IsEmptyList(LogoRef v);
int IsColonWord(LogoRef v);
int IsTrue(LogoRef v);
int IsFalse(LogoRef v);
bool IsNumericText(std::string_view text);

// Input checks; index is the reporting primitive's table entry.
int CheckWordArg(LogoRef v, int index);
int CheckNumber(LogoRef v, int index);
int32_t GetIntArg(LogoRef v, int index);
double GetRealArg(LogoRef v, int index);

// Limits for hosts and tests: at most this many blocks (0: no limit), and a
// mode in which every allocation runs the collector first. A program's
// memory is bounded from the start: past the default limit (about four
// million nodes) it runs out of space, as a full machine's would.
constexpr uint32_t kLogoNodeBlockLimit = 4096;
void SetLogoNodeBlockLimit(uint32_t blocks);
void SetLogoCollectEveryAlloc(bool on);
bool LogoCollectEveryAlloc();
