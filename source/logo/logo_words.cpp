/*
 * Implements the Logo operations that take apart, join, compare and classify words, lists and
 * numbers. Ordinary primitives read evaluated inputs from an array, while LIST, SENTENCE and WORD
 * get a cursor and evaluate their inputs one by one through ForEachFormInput. Words are handled
 * chunk by chunk, or as std::string text when LogoPlainWords is on; numbers are mostly treated as
 * their printed text. A list chain ends in null, but an empty list is a node of its own, so code
 * that walks or extends a list tests for it first. A bad input is reported with LogoPrimError,
 * after which a substitute value is usually returned. ITEM keeps a cursor between calls, which
 * ResetLogoWordsState clears.
 */
#include "logo_words.h"

#include <cctype>
#include <vector>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_prims.h"

namespace {

// Takes the input number counted from 1. Errors about a null input report this, since the value
// itself has nothing to show.
LogoRef AtInput(int n) { return gArgPos[n - 1]; }

LogoRef CharWord(char c) {
    char text[2] = {c, 0};
    return MakeWord(text);
}

// Null equals only null. Nodes of different types can still be equal as numbers, so the integer 2
// equals the real 2.0; two words are compared by characters alone, so the words 2 and 2.0 differ.
bool EqualDepth(LogoRef a, LogoRef b, int depth) {
    if (!a || !b) return !a && !b;
    uint8_t ta = NodeType(a), tb = NodeType(b);
    if (ta != tb) {
        if (CheckNumber(a, kSilentArg) && CheckNumber(b, kSilentArg))
            return GetRealArg(a, kSilentArg) == GetRealArg(b, kSilentArg);
        return false;
    }
    if (ta & kNodeList) {
        if (a == b) return true;
        // Limits the recursion: lists nested this deep count as unequal unless they are the very
        // same node, which the test above has already accepted.
        if (depth >= kLogoMaxDepth) return false;
        while (a && b) {
            if (!EqualDepth(ListElem(a), ListElem(b), depth + 1)) return false;
            a = ListRest(a);
            b = ListRest(b);
            // Ends the walk at a shared tail, and also when both lists run out together, as both
            // are 0 then. Leaving the loop therefore means that one list is longer.
            if (a == b) return true;
        }
        return !a && !b;
    }
    if (ta & kNodeWord) {
        // Compares chunk against chunk, so it relies on equal texts being split at the same
        // places. A half-filled chunk in the middle of a word would make it differ from the same
        // text packed tightly.
        WordChunks x(a), y(b);
        while (x.chunk && y.chunk) {
            if (x.count != y.count || std::memcmp(x.Chars(), y.Chars(), x.count) != 0) return false;
            x.Next();
            y.Next();
        }
        return !x.chunk && !y.chunk;
    }
    if (ta & kNodeInt) return IntValue(a) == IntValue(b);
    return RealValue(a) == RealValue(b);
}

// A number is never empty; a word is when its first character is NUL.
bool IsEmptyThing(LogoRef v) {
    if (IsListNode(v)) return IsEmptyListNode(v);
    return IsWordNode(v) && ChunkChars(v)[0] == 0;
}

// The characters of a word or a number, or nothing for a list.
bool ThingText(LogoRef v, std::string* text) {
    // On false, text is left as it was, so callers pass in an empty string.
    if (IsWordNode(v) || IsNumberNode(v)) {
        *text = AtomText(v);
        return true;
    }
    return false;
}

// The elements are shared and only the cells are new; last is linked in uncopied. A stop of 0
// copies the whole list.
LogoRef CopyCells(LogoRef list, LogoRef stop, LogoRef last) {
    // Copies the cells of list up to (not including) stop, ending on last.
    if (!LogoPlainPaths()) return CopyListCells(list, stop, last);
    LogoRef first = 0, tail = 0;
    for (LogoRef c = list; c && c != stop; c = ListRest(c)) {
        LogoRef cell = NewListCell(ListElem(c), 0);
        if (!cell) break;
        // Only the first cell is pushed as a root. Later cells are linked to it at once, which
        // keeps them reachable while the next one is allocated.
        if (tail)
            Node(tail).a = cell;
        else
            first = PushRoot(cell);
        tail = cell;
    }
    if (last) {
        if (tail)
            Node(tail).a = last;
        else
            first = last;
    }
    return first ? first : kLogoEmptyList;
}

// Shared body of FIRST and LAST; index is the primitive named in errors. An empty word is handed
// back after the error, an empty list gives 0.
LogoRef Selector(LogoRef v, int index, bool first) {
    if (!v) {
        LogoPrimError(41, index, AtInput(1));
        return 0;
    }
    if (IsListNode(v)) {
        if (IsEmptyListNode(v)) {
            LogoPrimError(41, index, v);
            return 0;
        }
        if (first) return ListElem(v);
        while (ListRest(v)) v = ListRest(v);
        return ListElem(v);
    }
    if (IsWordNode(v) && !LogoPlainWords()) {
        char c = first ? FirstWordChar(v) : LastWordChar(v);
        if (!c) {
            LogoPrimError(41, index, v);
            return v;
        }
        return CharWord(c);
    }
    // Numbers come here in either mode: LAST of 45 gives the character 5.
    std::string s;
    ThingText(v, &s);
    if (s.empty()) {
        LogoPrimError(41, index, v);
        return v;
    }
    return CharWord(first ? s.front() : s.back());
}

// Shared body of BUTFIRST and BUTLAST, with the same error results as Selector.
LogoRef ButSelector(LogoRef v, int index, bool butFirst) {
    if (!v) {
        LogoPrimError(41, index, AtInput(1));
        return 0;
    }
    if (IsListNode(v)) {
        if (IsEmptyListNode(v)) {
            LogoPrimError(41, index, butFirst ? AtInput(1) : v);
            return 0;
        }
        // The rest of a one-element list is null, which must become the empty list node to be a
        // valid value.
        if (!ListRest(v)) return kLogoEmptyList;
        // No copy is made: the result shares its cells with the input, so changing one in place
        // would change both.
        if (butFirst) return ListRest(v);
        LogoRef last = v;
        while (ListRest(last)) last = ListRest(last);
        // Cells link forward only, so dropping the last one means copying those before it: [a b c]
        // copies a and b and stops at the cell of c.
        return CopyCells(v, last, 0);
    }
    if (IsWordNode(v) && !LogoPlainWords()) {
        if (!FirstWordChar(v)) {
            LogoPrimError(41, index, butFirst ? AtInput(1) : v);
            return v;
        }
        if (!butFirst) return WordButLast(v);
        // One character: a fresh empty word, as the plain form makes.
        return ChunkChars(v)[1] ? WordButFirstOr(v, 0) : MakeWord("");
    }
    std::string s;
    ThingText(v, &s);
    if (s.empty()) {
        LogoPrimError(41, index, butFirst ? AtInput(1) : v);
        return v;
    }
    // For a number such as 123 this gives 23 or 12.
    return MakeWord(butFirst ? s.substr(1) : s.substr(0, s.size() - 1));
}

LogoRef CaseMap(LogoRef v, int index, int (*map)(int)) {
    std::string s;
    if (!ThingText(v, &s)) {
        // A null input is error 29, a list error 41.
        LogoPrimError(v ? 41 : 29, index, v);
        return kLogoEmptyWord;
    }
    // The cast to unsigned char is needed because the C case functions are undefined for negative
    // values other than EOF.
    for (char& c : s) c = static_cast<char>(map(static_cast<unsigned char>(c)));
    return MakeWord(s);
}

// Yields the part of where that starts at the first match, and sets found for MEMBERP. In a list
// it is the matching cell itself, shared with the input.
LogoRef Member(LogoRef thing, LogoRef where, int index, bool* found) {
    *found = false;
    if (!thing) {
        LogoPrimError(41, index, AtInput(1));
        return kLogoEmptyList;
    }
    if (!where) {
        LogoPrimError(41, index, AtInput(2));
        return kLogoEmptyList;
    }
    if (IsListNode(where)) {
        if (IsEmptyListNode(where)) return kLogoEmptyList;
        for (LogoRef c = where; c; c = ListRest(c)) {
            if (LogoEqualp(ListElem(c), thing)) {
                *found = true;
                return c;
            }
        }
        return kLogoEmptyList;
    }
    std::string text, sought;
    ThingText(where, &text);
    if (!ThingText(thing, &sought)) return kLogoEmptyWord;
    // Looking for cd in abcdef finds offset 2 and yields cdef. An empty word matches at offset 0,
    // which counts as found only if the searched text is not empty.
    size_t at = text.find(sought);
    if (at == std::string::npos) return kLogoEmptyWord;
    *found = at < text.size();
    return MakeWord(text.substr(at));
}

// A null value tests FALSE whatever yes says.
LogoRef TypeTest(LogoRef v, bool yes) { return (v && yes) ? kLogoTrue : kLogoFalse; }

}  // namespace

bool LogoEqualp(LogoRef a, LogoRef b) { return EqualDepth(a, b, 0); }

// An empty list is replaced by 0, so that its node never becomes the tail of a chain.
LogoRef LogoFput(LogoRef thing, LogoRef list) { return NewListCell(thing, IsEmptyListNode(list) ? 0 : list); }

LogoRef PrimFirst(LogoRef* in) { return Selector(in[0], kPrim_FIRST, true); }
LogoRef PrimLast(LogoRef* in) { return Selector(in[0], kPrim_LAST, false); }
LogoRef PrimButfirst(LogoRef* in) { return ButSelector(in[0], kPrim_BUTFIRST, true); }
LogoRef PrimButlast(LogoRef* in) { return ButSelector(in[0], kPrim_BUTLAST, false); }

namespace {
// The chunk the last ITEM of a word reached, and its number in the word.
struct ItemCursor {
    LogoRef word = 0, chunk = 0;
    // Counts chunks of four characters from 0; at 0 there is nothing to skip, so the cursor is not
    // used.
    int32_t index = 0;
    // The collection count when the cursor was stored. A different count now means that the nodes
    // may have been freed or reused.
    uint32_t collections = 0;
} gItemCursor;
}  // namespace

void ResetLogoWordsState() { gItemCursor = ItemCursor{}; }

LogoRef PrimItem(LogoRef* in) {
    int32_t n = GetIntArg(in[0], kPrim_ITEM);
    LogoRef thing = in[1];
    if (n < 1) {
        LogoPrimError(41, kPrim_ITEM, AtInput(1));
        return 0;
    }
    if (!thing) {
        LogoPrimError(41, kPrim_ITEM, AtInput(2));
        return 0;
    }
    if (IsListNode(thing)) {
        LogoRef c = IsEmptyListNode(thing) ? 0 : thing;
        // Elements count from 1, so n - 1 steps reach the one wanted; running off the end leaves c
        // null.
        for (int32_t i = 1; c && i < n; i++) c = ListRest(c);
        if (!c) {
            LogoPrimError(41, kPrim_ITEM, AtInput(2));
            return kLogoEmptyList;
        }
        return ListElem(c);
    }
    if (IsWordNode(thing)) {
        WordChunks at(thing);
        int32_t k = n - 1;
        // Walking a long word with ITEM goes on from the chunk the last ITEM
        // of the same word reached, not from its first.
        ItemCursor& cursor = gItemCursor;
        const bool fast = !LogoPlainPaths();
        // The cursor can only move forward. After ITEM 10 it holds index 2; ITEM 11 has k = 10,
        // and 10 / 4 = 2 lets it resume there with k = 2, the third character of that chunk. ITEM
        // 3 starts again at the first chunk.
        if (fast && cursor.word == thing && cursor.collections == LogoCollections() && cursor.index <= k / 4 &&
            cursor.index > 0) {
            at.Seek(cursor.chunk);
            k -= 4 * cursor.index;
        }
        while (k >= 4 && at.chunk) {
            at.Next();
            k -= 4;
        }
        if (fast && at.chunk) cursor = ItemCursor{thing, at.chunk, (n - 1) / 4, LogoCollections()};
        // The word ended before chunk or character k was reached.
        if (!at.chunk || k >= at.count) {
            LogoPrimError(41, kPrim_ITEM, AtInput(2));
            return WordTail(thing, at.chunk);
        }
        return CharWord(at.Chars()[k]);
    }
    std::string s = NumToString(thing);
    if (static_cast<size_t>(n) > s.size()) {
        LogoPrimError(41, kPrim_ITEM, AtInput(2));
        return thing;
    }
    return CharWord(s[n - 1]);
}

LogoRef PrimFput(LogoRef* in) {
    if (!IsListNode(in[1]) || !in[0]) {
        LogoPrimError(41, kPrim_FPUT, in[1]);
        return in[1];
    }
    return LogoFput(in[0], in[1]);
}

LogoRef PrimLput(LogoRef* in) {
    if (!IsListNode(in[1]) || !in[0]) {
        LogoPrimError(41, kPrim_LPUT, in[1]);
        return in[1];
    }
    // Rooted because CopyCells allocates more cells before this one is linked to the list.
    LogoRef last = PushRoot(NewListCell(in[0], 0));
    if (!last) return 0;
    if (IsEmptyListNode(in[1])) return last;
    return CopyCells(in[1], 0, last);
}

namespace {
// Builds a list front to back while the inputs are evaluated.
struct ListBuilder {
    // Both are 0 until the first element is added; tail makes adding take the same time however
    // long the list is.
    LogoRef first = 0, tail = 0;
    void Add(LogoRef element) {
        LogoRef cell = NewListCell(element, 0);
        if (!cell) return;
        if (tail)
            Node(tail).a = cell;
        else
            first = PushRoot(cell);
        // Reached from the first cell, a value root, as CopyCells's cells are.
        Unhold(cell);
        tail = cell;
    }
    LogoRef Result() const { return first ? first : kLogoEmptyList; }
};
}  // namespace

LogoRef PrimList(LogoRef* cursor) {
    ListBuilder list;
    if (!ForEachFormInput(cursor, kPrim_LIST, 2, [&](LogoRef v) { list.Add(v); })) return 0;
    return list.Result();
}

LogoRef PrimSentence(LogoRef* cursor) {
    ListBuilder list;
    bool ok = ForEachFormInput(cursor, kPrim_SENTENCE, 2, [&](LogoRef v) {
        // Nulls and empty lists add nothing to the sentence.
        if (!v || IsEmptyListNode(v)) return;
        if (IsListNode(v)) {
            // Opens one level only: [a [b]] and c make [a [b] c].
            for (LogoRef c = v; c; c = ListRest(c)) list.Add(ListElem(c));
        } else {
            list.Add(v);
        }
    });
    return ok ? list.Result() : 0;
}

LogoRef PrimWord(LogoRef* cursor) {
    // Collects the inputs first and joins them after the last is evaluated. An input that is
    // neither word nor number is reported and left out of the result.
    if (!LogoPlainWords()) {
        // The inputs stay on the root stack until the word is made of them.
        LogoRef parts[8];
        std::vector<LogoRef> more;
        size_t n = 0;
        bool ok = ForEachFormInput(cursor, kPrim_WORD, 2, [&](LogoRef v) {
            if (!IsWordNode(v) && !IsNumberNode(v)) {
                LogoPrimError(41, kPrim_WORD, v);
                return;
            }
            // The first eight inputs need no heap memory. The tenth, at i = 9, is more[1].
            if (n < 8)
                parts[n] = v;
            else
                more.push_back(v);
            n++;
        });
        if (!ok) return 0;
        WordAppender out;
        for (size_t i = 0; i < n; i++) {
            LogoRef v = i < 8 ? parts[i] : more[i - 8];
            if (IsWordNode(v))
                out.Extend(v);
            else
                out.AddChars(NumToString(v));
        }
        return out.FinishWithRoom();
    }
    std::string text;
    bool ok = ForEachFormInput(cursor, kPrim_WORD, 2, [&](LogoRef v) {
        std::string part;
        if (ThingText(v, &part))
            text += part;
        else
            LogoPrimError(41, kPrim_WORD, v);
    });
    return ok ? MakeWord(text) : 0;
}

LogoRef PrimEqualp(LogoRef* in) { return LogoEqualp(in[0], in[1]) ? kLogoTrue : kLogoFalse; }
LogoRef PrimEmptyp(LogoRef* in) { return IsEmptyThing(in[0]) ? kLogoTrue : kLogoFalse; }

LogoRef PrimMember(LogoRef* in) {
    bool found;
    return Member(in[0], in[1], kPrim_MEMBER, &found);
}

LogoRef PrimMemberp(LogoRef* in) {
    // Checked here so that a null input returns 0; Member would report it too, but the answer
    // would then be FALSE.
    if (!in[0] || !in[1]) {
        LogoPrimError(41, kPrim_MEMBERP, AtInput(in[0] ? 2 : 1));
        return 0;
    }
    bool found;
    Member(in[0], in[1], kPrim_MEMBERP, &found);
    return found ? kLogoTrue : kLogoFalse;
}

LogoRef PrimBeforep(LogoRef* in) {
    if (!CheckWordArg(in[0], kPrim_BEFOREP) || !CheckWordArg(in[1], kPrim_BEFOREP)) return kLogoFalse;
    std::string a = WordText(in[0]), b = WordText(in[1]);
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        // Compared as signed characters, so codes above 127 sort before the ASCII ones.
        auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y) return x < y ? kLogoTrue : kLogoFalse;
    }
    // With one word a prefix of the other, the shorter comes first: ab is before abc, but ab is
    // not before ab.
    return a.size() < b.size() ? kLogoTrue : kLogoFalse;
}

LogoRef PrimListp(LogoRef* in) { return TypeTest(in[0], IsListNode(in[0])); }
LogoRef PrimNumberp(LogoRef* in) { return TypeTest(in[0], IsNumberNode(in[0])); }
LogoRef PrimIntegerp(LogoRef* in) { return TypeTest(in[0], IsIntNode(in[0])); }
LogoRef PrimFloatp(LogoRef* in) { return TypeTest(in[0], IsRealNode(in[0])); }
// Numbers are words: WORDP is TRUE for every word and number, FALSE for lists.
LogoRef PrimWordp(LogoRef* in) { return TypeTest(in[0], IsWordNode(in[0]) || IsNumberNode(in[0])); }

LogoRef PrimAscii(LogoRef* in) {
    std::string s;
    if (!ThingText(in[0], &s)) {
        LogoPrimError(in[0] ? 41 : 29, kPrim_ASCII, in[0]);
        return NewIntNode(0);
    }
    // Codes above 127 come out negative: 233 gives -23. CHAR masks with 0xFF and so turns -23 back
    // into 233.
    return NewIntNode(s.empty() ? 0 : static_cast<signed char>(s[0]));
}

LogoRef PrimChar(LogoRef* in) {
    if (!CheckNumber(in[0], kPrim_CHAR)) return kLogoEmptyWord;
    // Only the low eight bits count: 321 gives 65, and 256 gives 0 and so an empty word.
    char c = static_cast<char>(GetIntArg(in[0], kPrim_CHAR) & 0xFF);
    return c ? CharWord(c) : MakeWord("");
}

LogoRef PrimCount(LogoRef* in) {
    LogoRef v = in[0];
    if (!v) {
        LogoPrimError(41, kPrim_COUNT, AtInput(1));
        return NewIntNode(0);
    }
    int32_t n = 0;
    if (IsListNode(v)) {
        // The empty list is a node, so walking it would count one element.
        if (!IsEmptyListNode(v))
            for (LogoRef c = v; c; c = ListRest(c)) n++;
    } else if (IsWordNode(v) && !LogoPlainWords()) {
        n = static_cast<int32_t>(WordLength(v));
    } else {
        // A number counts its printed characters, so 123 gives 3.
        n = static_cast<int32_t>(AtomText(v).size());
    }
    return NewIntNode(n);
}

LogoRef PrimUppercase(LogoRef* in) { return CaseMap(in[0], kPrim_UPPERCASE, std::toupper); }
LogoRef PrimLowercase(LogoRef* in) { return CaseMap(in[0], kPrim_LOWERCASE, std::tolower); }
