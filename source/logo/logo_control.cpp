/*
 * Steers a running program by changing shared interpreter state rather than by C++ jumps. Handlers
 * that take a cursor evaluate their own inputs and move it past what they used; the others get
 * inputs that ApplyProc has already evaluated. A THROW cuts the catch and frame chains back and
 * raises gThrowFlag, which ends the running lists one by one until the matching PrimCatch is
 * reached. STOP, OUTPUT and GO work by setting gNextLine. InitLogoControl has to run first,
 * because it registers the catch chain as a root.
 */
#include "logo_control.h"

#include <cmath>
#include <ctime>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "logo_words.h"
#include "platform/win/system/clock.h"

// The innermost active CATCH comes first; 0 means that none is active.
LogoRef gCatchChain = 0;
// Set when a CATCH "ERROR takes an error, and kept until the next one is taken, so ERROR can be
// asked more than once.
int32_t gCaughtError = 0;
LogoHostCallBackProc gLogoHostCallBack = nullptr;

namespace {

// A CatchFrame is three cells: [previous catch] -> [tag] -> [procedure frame].
LogoRef CatchTag(LogoRef frame) { return ListElem(ListRest(frame)); }
LogoRef CatchProcFrame(LogoRef frame) { return ListElem(ListRest(ListRest(frame))); }

// Unwinds to a catch frame; the procedure frames above it are cut off the
// chain at once, so no dead frame stays reachable.
void UnwindTo(LogoRef frame) {
    // PrimCatch knows that a throw was meant for it by finding its own frame here, so the chain
    // must point at the target frame itself, not at the one before it.
    gCatchChain = frame;
    gThrowFlag = 1;
    gCurrentFrame = CatchProcFrame(frame);
    gFrameChain = gCurrentFrame;
}

// Walks from the innermost frame outwards, so with equal tags the nearest CATCH wins.
LogoRef FindCatch(LogoRef tag) {
    for (LogoRef f = gCatchChain; f; f = ListElem(f)) {
        if (CompareWords(CatchTag(f), tag) == 0) return f;
    }
    return 0;
}

bool InProcedure() {
    if (gCurrentFrame) return true;
    LogoError(33, 0, 0);
    return false;
}

// Runs a list that should leave no value. A value left over is rooted again before error 38 is
// reported, since RootRestore has just dropped it, and is returned so that REPEAT can end its
// loop.
LogoRef RunListChecked(LogoRef list) {
    size_t mark = RootMark();
    LogoRef v = RunList(list);
    RootRestore(mark);
    if (v) {
        PushRoot(v);
        LogoError(38, 0, v);
    }
    return v;
}

// Builds from the back: {10, 5, 7} with a last element w gives [10 5 7 w]. Each new node is rooted
// before the next allocation, and a failed allocation ends the loop and returns 0.
LogoRef ListOfInts(std::initializer_list<int32_t> ints, LogoRef last) {
    LogoRef list = PushRoot(LogoFput(last, kLogoEmptyList));
    for (auto it = std::rbegin(ints); it != std::rend(ints) && list; ++it) {
        LogoRef n = PushRoot(NewIntNode(*it));
        list = n ? PushRoot(LogoFput(n, list)) : 0;
    }
    return list;
}

// SYSTEMTIME has the full year and months from 1, while tm counts years from 1900 and months from
// 0, so March becomes 2.
std::tm LocalNow() {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    std::tm tm{};
    tm.tm_year = now.wYear - 1900;
    tm.tm_mon = now.wMonth - 1;
    tm.tm_mday = now.wDay;
    tm.tm_wday = now.wDayOfWeek;
    tm.tm_hour = now.wHour;
    tm.tm_min = now.wMinute;
    tm.tm_sec = now.wSecond;
    return tm;
}

// The list is stepped over whether or not it runs; otherwise it would be read as the next
// instruction. The test result is compared by reference, which works because PrimTest stores
// kLogoTrue or kLogoFalse itself.
LogoRef TestBranch(LogoRef* cursor, LogoRef wanted, int index) {
    LogoRef c = *cursor;
    if (!InProcedure()) {
        *cursor = c ? ListRest(c) : 0;
        return 0;
    }
    if (!c || !IsListNode(ListElem(c))) {
        LogoPrimError(41, index, c);
        *cursor = c ? ListRest(c) : 0;
        return 0;
    }
    *cursor = ListRest(c);
    if (ListElem(FrameTestCell(gCurrentFrame)) == wanted) RunListChecked(ListElem(c));
    return 0;
}

}  // namespace

void InitLogoControl() {
    gCatchChain = 0;
    gThrowFlag = 0;
    gStopFlag = 0;
    LogoAddRoots(&gCatchChain, 1);
}

// Returns 1 once unwinding to a CATCH "ERROR has begun; the caller then records the error number
// and shows no box.
int ThrowToErrorCatch() {
    LogoRef f = FindCatch(kLogoErrorWord);
    if (!f) return 0;
    UnwindTo(f);
    return 1;
}

// A LABEL line still holds its word as written, with the quote, while GO gets an evaluated word.
// One leading quote is therefore dropped from each side, so "LOOP and LOOP match.
int LabelMatches(LogoRef a, LogoRef b) {
    std::string x = WordText(a), y = WordText(b);
    if (!x.empty() && x[0] == '"') x.erase(0, 1);
    if (!y.empty() && y[0] == '"') y.erase(0, 1);
    LogoRef wa = PushRoot(MakeWord(x)), wb = PushRoot(MakeWord(y));
    return wa && wb && CompareWords(wa, wb) == 0;
}

// Moves the cursor past both lists before it runs either. A wrong shape is reported at most once,
// and as error 25 when the condition itself is neither TRUE nor FALSE.
LogoRef PrimIf(LogoRef* cursor) {
    LogoRef condition = PushRoot(LogoEval(cursor, 0));
    bool reported = false;
    auto reportShape = [&] {
        if (reported) return;
        reported = true;
        if (!IsTrue(condition) && !IsFalse(condition))
            LogoError(25, 0, condition);
        else
            LogoPrimError(41, kPrim_IF, *cursor);
    };
    LogoRef thenList = 0, elseList = 0;
    if (*cursor && IsListNode(ListElem(*cursor)))
        thenList = ListElem(*cursor);
    else
        reportShape();
    if (*cursor) *cursor = ListRest(*cursor);
    // Whatever follows the first list is taken as the second one, so a further instruction in this
    // place is reported as a bad input.
    if (*cursor) {
        if (IsListNode(ListElem(*cursor)))
            elseList = ListElem(*cursor);
        else
            reportShape();
        *cursor = ListRest(*cursor);
    }
    // The chosen list's value is handed back, so IF can serve as an input. A missing second list
    // is 0, for which RunList returns 0.
    if (IsTrue(condition)) return thenList ? RunList(thenList) : 0;
    if (IsFalse(condition)) return RunList(elseList);
    if (!reported) LogoError(25, 0, condition);
    return 0;
}

// The result lives in the current procedure frame for a later IFTRUE or IFFALSE. A value that is
// neither TRUE nor FALSE leaves the earlier result in place.
LogoRef PrimTest(LogoRef* in) {
    if (!InProcedure()) return 0;
    LogoRef v = in[0];
    if (IsTrue(v))
        Node(FrameTestCell(gCurrentFrame)).b = kLogoTrue;
    else if (IsFalse(v))
        Node(FrameTestCell(gCurrentFrame)).b = kLogoFalse;
    else
        LogoError(25, 0, v);
    return 0;
}

LogoRef PrimIftrue(LogoRef* cursor) { return TestBranch(cursor, kLogoTrue, kPrim_IFTRUE); }
LogoRef PrimIffalse(LogoRef* cursor) { return TestBranch(cursor, kLogoFalse, kPrim_IFFALSE); }

LogoRef PrimRepeat(LogoRef* in) {
    int32_t count = GetIntArg(in[0], kPrim_REPEAT);
    if (!IsListNode(in[1])) {
        LogoPrimError(41, kPrim_REPEAT, in[1]);
        return 0;
    }
    if (count < 0) {
        LogoPrimError(41, kPrim_REPEAT, in[0]);
        return 0;
    }
    while (count > 0) {
        count--;
        // A value left by the pass has already been reported, so the loop just ends.
        if (RunListChecked(in[1])) break;
        if (LoopPassEnds()) break;
    }
    return 0;
}

LogoRef PrimWhile(LogoRef* cursor) {
    if (!*cursor) {
        LogoPrimError(29, kPrim_WHILE, 0);
        return 0;
    }
    for (;;) {
        // The condition starts here. After a true pass the cursor returns to this cell and the
        // condition is evaluated afresh; after a false one it moves on past the body.
        LogoRef at = *cursor;
        size_t mark = RootMark();
        LogoRef condition = PushRoot(LogoEval(cursor, 0));
        if (!*cursor) {
            LogoPrimError(29, kPrim_WHILE, 0);
            return 0;
        }
        if (!IsListNode(ListElem(*cursor))) {
            LogoPrimError(41, kPrim_WHILE, *cursor);
            *cursor = 0;
            return 0;
        }
        bool yes = IsTrue(condition);
        if (yes) {
            RunList(ListElem(*cursor));
            *cursor = at;
        } else if (IsFalse(condition)) {
            *cursor = ListRest(*cursor);
        } else {
            LogoError(25, 0, condition);
            *cursor = 0;
            return 0;
        }
        // Drops the roots of this pass; without it the root stack would grow with the number of
        // passes.
        RootRestore(mark);
        if (LoopPassEnds()) {
            *cursor = 0;
            return 0;
        }
        if (!yes) return 0;
    }
}

// The body comes before the condition, so it runs at least once. Each pass sets the cursor back to
// the condition, and the last evaluation leaves it just behind.
LogoRef PrimDountil(LogoRef* cursor) {
    if (!*cursor) {
        LogoPrimError(29, kPrim_DOUNTIL, 0);
        return 0;
    }
    LogoRef list = ListElem(*cursor);
    if (!IsListNode(list)) {
        LogoPrimError(41, kPrim_DOUNTIL, *cursor);
        *cursor = 0;
        return 0;
    }
    LogoRef conditionAt = ListRest(*cursor);
    if (!conditionAt) {
        LogoPrimError(29, kPrim_DOUNTIL, 0);
        *cursor = 0;
        return 0;
    }
    for (;;) {
        size_t mark = RootMark();
        RunList(list);
        *cursor = conditionAt;
        LogoRef condition = PushRoot(LogoEval(cursor, 0));
        bool done = IsTrue(condition);
        if (!done && !IsFalse(condition)) {
            LogoError(25, 0, condition);
            *cursor = 0;
            return 0;
        }
        RootRestore(mark);
        if (LoopPassEnds()) {
            *cursor = 0;
            return 0;
        }
        if (done) return 0;
    }
}

LogoRef PrimCatch(LogoRef* in) {
    LogoRef tag = in[0], list = in[1];
    if (!CheckWordArg(tag, kPrim_CATCH)) return 0;
    if (!IsListNode(list)) {
        LogoPrimError(41, kPrim_CATCH, gArgPos[1]);
        return 0;
    }
    // The frame is made from its last cell to its first, with the finished cells rooted while the
    // next one is allocated. If memory runs out, the list still runs, but without a frame for
    // THROW to find.
    LogoRef procCell = PushRoot(NewListCell(gCurrentFrame, 0));
    LogoRef tagCell = procCell ? PushRoot(NewListCell(tag, procCell)) : 0;
    LogoRef frame = tagCell ? NewListCell(gCatchChain, tagCell) : 0;
    if (frame) {
        // From here the chain, a registered root, reaches all three cells, so their separate holds
        // can go.
        gCatchChain = frame;
        Unhold(procCell);
        Unhold(tagCell);
        Unhold(frame);
    }
    size_t mark = RootMark();
    LogoRef v = RunList(list);
    RootRestore(mark);
    // A THROW to an outer CATCH passes through this one: its frame is gone
    // already and the unwinding goes on.
    bool mine = !frame || gCatchChain == frame;
    if (mine) gThrowFlag = 0;
    if (v && mine) {
        PushRoot(v);
        LogoError(38, 0, v);
    }
    if (frame && mine) gCatchChain = ListElem(frame);
    return 0;
}

// Returns normally even after a match: RunList sees gThrowFlag after the instruction and stops,
// level by level.
LogoRef PrimThrow(LogoRef* in) {
    if (!CheckWordArg(in[0], kPrim_THROW)) return 0;
    LogoRef f = FindCatch(in[0]);
    if (f)
        UnwindTo(f);
    else
        LogoError(21, 0, in[0]);
    return 0;
}

// Gives a list of one number, such as [13] after a caught division by zero.
LogoRef PrimError(LogoRef*) {
    LogoRef n = PushRoot(NewIntNode(gCaughtError));
    return n ? LogoFput(n, kLogoEmptyList) : 0;
}

// PrimCatch clears gThrowFlag but not gStopFlag, so no CATCH holds this up.
LogoRef PrimToplevel(LogoRef*) {
    gStopFlag = 1;
    return 0;
}

LogoRef PrimStop(LogoRef*) {
    // With gNextLine at 0 no further line of the procedure is taken up.
    if (InProcedure()) gNextLine = 0;
    return 0;
}

LogoRef PrimOutput(LogoRef* in) {
    if (!InProcedure()) return 0;
    gOutputValue = in[0];
    gNextLine = 0;
    return 0;
}

LogoRef PrimGo(LogoRef* in) {
    if (!InProcedure()) return 0;
    if (!CheckWordArg(in[0], kPrim_GO)) return 0;
    // The search starts at the procedure's first line, so GO can jump backwards or forwards, and
    // the first of two equal labels wins. A label counts only when LABEL is the first word of its
    // line.
    for (LogoRef c = gProcLines; c; c = ListRest(c)) {
        LogoRef line = ListElem(c);
        if (!IsListNode(line) || IsEmptyListNode(line)) continue;
        LogoRef first = ListElem(line), second = ListRest(line) ? ListElem(ListRest(line)) : 0;
        if (IsWordNode(first) && IsWordNode(second) && CompareWords(first, PrimNameWord(kPrim_LABEL)) == 0 &&
            LabelMatches(second, in[0])) {
            gNextLine = c;
            return 0;
        }
    }
    LogoError(7, 0, in[0]);
    return 0;
}

// Running a LABEL merely checks its input; GO finds it by reading the lines.
LogoRef PrimLabel(LogoRef* in) {
    if (!InProcedure()) return 0;
    CheckWordArg(in[0], kPrim_LABEL);
    return 0;
}

LogoRef PrimWait(LogoRef* in) {
    uint32_t start = LogoMillis();
    int32_t count = GetIntArg(in[0], kPrim_WAIT);
    // The count is in sixtieths of a second: 90 gives 1500 milliseconds, and 1 gives 16 after
    // truncation.
    if (count <= 0) return 0;
    auto span = static_cast<uint64_t>(std::trunc(count * 1000.0 / 60.0));
    // Escape does not end a WAIT; a host's stop request does, and so does
    // the end of all the user's input: nothing is left to wait for.
    while (static_cast<uint64_t>(static_cast<uint32_t>(LogoMillis() - start)) < span) {
        // The hook may be null. The tick below counts a step, so a step budget can end a WAIT too.
        if (gLogoHostCallBack) gLogoHostCallBack(42);
        if (LogoTickHalts() || win::InputOver()) break;
    }
    return 0;
}

// Gives [month day year text], with the whole written date as a single word at the end.
LogoRef PrimDate(LogoRef*) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    std::tm tm = LocalNow();
    char text[80];
    std::snprintf(text, sizeof text, "%s, %s %d, %d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday,
                  tm.tm_year + 1900);
    LogoRef word = PushRoot(MakeWord(text));
    return word ? ListOfInts({tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900}, word) : 0;
}

// The numbers keep the 24-hour clock while the text uses 12 hours: 13, 5, 9 gives [13 5 9]
// followed by the word 1:05:09 PM. Hour 0 is written as 12 AM.
LogoRef LogoTimeList(int hour, int minute, int second) {
    char text[40];
    std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute, second,
                  hour < 12 ? "AM" : "PM");
    LogoRef word = PushRoot(MakeWord(text));
    return word ? ListOfInts({hour, minute, second}, word) : 0;
}

LogoRef PrimTime(LogoRef*) {
    std::tm tm = LocalNow();
    return LogoTimeList(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

LogoRef PrimVersion(LogoRef*) {
    LogoRef release = PushRoot(MakeWord("2.3.1"));
    LogoRef system = PushRoot(MakeWord("Windows"));
    LogoRef tail = release ? PushRoot(LogoFput(release, kLogoEmptyList)) : 0;
    tail = (tail && system) ? PushRoot(LogoFput(system, tail)) : 0;
    LogoRef list = tail;
    // Putting 1, 3 and 2 in front, in that order, makes the list begin with 2 3 1.
    for (int32_t n : {1, 3, 2}) {
        LogoRef num = list ? PushRoot(NewIntNode(n)) : 0;
        list = num ? PushRoot(LogoFput(num, list)) : 0;
    }
    return list;
}
