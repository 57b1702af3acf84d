/*
 * Evaluates instruction lists directly, by recursive descent, without building a tree first.
 * RunList takes a list one instruction at a time through LogoEval, which reads one whole
 * expression and moves the caller's cursor past it; ApplyProc calls primitives and procedures,
 * whose inputs come back through LogoEval. Infix operators are handled by EvalCompare, EvalSum,
 * EvalProduct and EvalOperand, from the loosest binding to the tightest. Values stay alive on the
 * root stack, which callers mark and restore. Errors, throws and stops travel as flags and emptied
 * cursors, not as exceptions.
 */
#include "logo_eval.h"

#include <atomic>
#include <pthread.h>

#include "logo_errors.h"
#include "logo_names.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "logo_words.h"
#include "platform/win/system/clock.h"

// An operand that has been read already and that the next EvalOperand returns instead of reading
// the cursor. It is used once; 0 means none.
LogoRef gPendingOperand = 0;
int gInParens = 0;
// The cells where the inputs of the current primitive begin, so that an error can point at the
// input as written. Places without an input hold 0.
LogoRef gArgPos[4] = {};
LogoRef gRunningList = 0;
// Ends the whole run, while gThrowFlag ends lists only as far as the matching CATCH.
int gStopFlag = 0;
int gThrowFlag = 0;

namespace {

// A budget of 0 means no limit.
uint64_t gStepBudget = 0;
uint64_t gStepsLeft = 0;
// Atomic so that another thread may ask for a stop. It carries no other data, so relaxed order is
// enough.
std::atomic<bool> gStopRequest{false};
// Stays set until ClearLogoHalt, and CountStep raises gStopFlag from it again at every step.
bool gHalted = false;
bool gStackUnwinding = false;

// Stack kept free below the limit, so that reporting the error and returning through the calls
// still have room.
constexpr size_t kStackReserve = 512 * 1024;
// The simulated time a step of a program takes: one millisecond for this
// many steps, charged at each break check.
constexpr uint32_t kStepsPerMillisecond = 1000;
uint32_t gStepsUncharged = 0;

// Gives 0 for anything but a word of exactly one operator character. The closing parenthesis is
// not among them, which is how it ends the operator loops.
char OperatorChar(LogoRef v) {
    if (!IsWordNode(v) || ChunkNext(v)) return 0;
    const char* ch = ChunkChars(v);
    if (ch[1] != 0) return 0;
    switch (ch[0]) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '=':
    case '(': return ch[0];
    default: return 0;
    }
}

char CursorOperator(LogoRef cursor) { return cursor ? OperatorChar(ListElem(cursor)) : 0; }

// Whether an infix operator comes next: without one, an operand that has
// been read is the whole expression, as the descent through the operator
// levels would find.
bool InfixFollows(LogoRef cursor) {
    // With plain paths on, the shortcut is off and the full descent is taken, which gives the same
    // value.
    if (LogoPlainPaths()) return true;
    switch (CursorOperator(cursor)) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '>':
    case '=': return true;
    default: return false;
    }
}

void CountStep() {
    ++gStepsUncharged;
    // With a budget of 3, the third step brings the count to 0 and halts the run.
    if (gStepBudget && gStepsLeft && --gStepsLeft == 0) gHalted = true;
    if (gStopRequest.load(std::memory_order_relaxed)) gHalted = true;
    if (gHalted) gStopFlag = 1;
}

// A quoted word of an instruction list evaluates to the same word each
// time: the one made last is handed out again until a collection, which may
// free it (words never change, so sharing it shows nowhere).
struct QuotedWord {
    LogoRef quoted = 0, value = 0;
    uint32_t collections = 0;
};
// The low eight bits of the reference pick the place, so two words can share one; the newer then
// replaces the older.
QuotedWord gQuotedWords[256];

LogoRef QuotedValue(LogoRef e) {
    if (LogoPlainPaths()) return KeepFresh(WordButFirst(e));
    QuotedWord& q = gQuotedWords[e & 255];
    // The collection count must match too, since after a collection the same reference may stand
    // for another node.
    if (q.quoted == e && q.collections == LogoCollections()) return PushRoot(q.value);
    LogoRef v = KeepFresh(WordButFirst(e));
    if (v) q = QuotedWord{e, v, LogoCollections()};
    return v;
}

// Integer results wrap to 32 bits: 2147483647 + 1 gives -2147483648. Callers compute them
// unsigned, because signed overflow is undefined in C++.
LogoRef IntOrReal(bool ints, int64_t i, double d) {
    return KeepFresh(ints ? NewIntNode(static_cast<int32_t>(static_cast<uint32_t>(i))) : NewRealNode(d));
}

}  // namespace

void InitLogoEval() {
    // References remembered from an earlier start would no longer name the same words.
    for (QuotedWord& q : gQuotedWords) q = QuotedWord{};
    gPendingOperand = 0;
    gRunningList = 0;
    gStopFlag = 0;
    gThrowFlag = 0;
    LogoAddRoots(&gPendingOperand, 1);
    LogoAddRoots(&gRunningList, 1);
}

// Trades the hold a new node comes with for a place on the root stack. The push comes first, so
// the node is never without both.
LogoRef KeepFresh(LogoRef v) {
    PushRoot(v);
    ReleaseNode(v);
    return v;
}

int IsOperatorWord(LogoRef v) { return OperatorChar(v) != 0; }

int IsOneCharWord(LogoRef v, char c) {
    if (!IsWordNode(v) || ChunkNext(v)) return 0;
    const char* ch = ChunkChars(v);
    return ch[0] == c && ch[1] == 0;
}

int AtEndOfInputs(LogoRef cursor) { return !cursor || IsOneCharWord(ListElem(cursor), ')'); }

namespace {

// The machine stack of the thread that runs StackLogo: its bounds, and the
// lowest address a run may reach before it stops, kept for the thread they
// were read on. Stacks of threads never overlap, so an address outside the
// bounds means another thread, whose own are read then.
struct MachineStack {
    const char* low = nullptr;
    const char* high = nullptr;
    const char* limit = nullptr;
};
MachineStack gMachineStack;

const MachineStack& StackOfThisThread(const char* here) {
    MachineStack& s = gMachineStack;
    // Before the first reading both bounds are null, so this test fails and the bounds are read.
    if (here >= s.low && here < s.high) return s;
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    s.low = static_cast<const char*>(addr);
    s.high = s.low ? s.low + size : nullptr;
    // A small stack gives up a quarter at most: 1 MB reserves 256 KB, while 8 MB reserves the full
    // 512 KB.
    const size_t reserve = size ? std::min(kStackReserve, size / 4) : kStackReserve;
    s.limit = s.low ? s.low + reserve : nullptr;
    return s;
}

// The frame's own address, not a local's: a sanitizer may keep locals
// elsewhere.
const char* StackHere() { return static_cast<const char*>(__builtin_frame_address(0)); }

}  // namespace

// The stack grows downwards, so the distance to its low end is what is left. Unknown bounds give
// 0.
size_t FreeStackSpace() {
    const char* here = StackHere();
    const MachineStack& s = StackOfThisThread(here);
    if (!s.low || here < s.low) return 0;
    return static_cast<size_t>(here - s.low);
}

bool LogoStackExhausted() {
    const char* here = StackHere();
    const MachineStack& s = StackOfThisThread(here);
    // If the bounds could not be read, the stack counts as not exhausted and evaluation goes on
    // unchecked.
    if (!s.low || here >= s.limit) return false;
    // The flag is set only if the error stopped the run. When a CATCH "ERROR took it, a later
    // overflow can be reported again.
    if (!gStackUnwinding) {
        LogoError(69, 0, 0);
        // One box: the calls the run unwinds through have nothing to add.
        gStackUnwinding = gStopFlag != 0;
    }
    return true;
}

bool LogoUnwindingStack() { return gStackUnwinding; }

LogoRef EvalOperand(LogoRef* cursor) {
    // Must come before the cursor test, because the pending operand may have been the last element
    // of the list.
    if (gPendingOperand) {
        LogoRef v = gPendingOperand;
        gPendingOperand = 0;
        return v;
    }
    if (!*cursor) {
        LogoErrorCStr(19, "expression", 0);
        // Zero stands in for the missing operand, so the operator that asked for it can finish
        // after the report.
        return kLogoZero;
    }
    if (LogoStackExhausted()) {
        *cursor = 0;
        return 0;
    }
    LogoRef e = ListElem(*cursor);
    char op = OperatorChar(e);
    // The minus takes just the next operand, so -2 * 3 is read as (-2) * 3.
    if (op == '-') {
        *cursor = ListRest(*cursor);
        LogoRef x = EvalOperand(cursor);
        if (!x) return 0;
        // Unsigned subtraction keeps the smallest integer defined: its negation wraps back to
        // itself.
        if (IsIntNode(x)) return KeepFresh(NewIntNode(static_cast<int32_t>(0u - static_cast<uint32_t>(IntValue(x)))));
        return KeepFresh(NewRealNode(-GetRealArg(x, kPrim_MINUS)));
    }
    if (op == '(') {
        *cursor = ListRest(*cursor);
        LogoRef v = EvalCompare(cursor);
        // A closing parenthesis is stepped over if it is there; its absence is not reported.
        if (*cursor && IsOneCharWord(ListElem(*cursor), ')')) *cursor = ListRest(*cursor);
        return v;
    }
    if (IsWordNode(e)) {
        char first = ChunkChars(e)[0];
        if (first == ':') {
            *cursor = ListRest(*cursor);
            return PushRoot(GetNameValue(e));
        }
        if (first == '"') {
            *cursor = ListRest(*cursor);
            return QuotedValue(e);
        }
        // The silent check lets a word that is not a number fall through to a procedure call
        // without an error.
        if (CheckNumber(e, kSilentArg)) {
            *cursor = ListRest(*cursor);
            return e;
        }
        return ApplyProc(cursor, 0);
    }
    *cursor = ListRest(*cursor);
    // Lists and number nodes are their own value.
    return e;
}

LogoRef EvalProduct(LogoRef* cursor) {
    LogoRef left = PushRoot(EvalOperand(cursor));
    // Looping, not recursing, on the right side groups from the left: 8 / 2 / 2 is 2.
    for (char op; (op = CursorOperator(*cursor)) == '*' || op == '/';) {
        *cursor = ListRest(*cursor);
        LogoRef right = PushRoot(EvalOperand(cursor));
        // Without a right operand the value built so far is returned.
        if (!right) break;
        if (op == '*') {
            if (IsIntNode(left) && IsIntNode(right)) {
                left = IntOrReal(true,
                                 static_cast<int64_t>(static_cast<uint32_t>(IntValue(left)) *
                                                      static_cast<uint32_t>(IntValue(right))),
                                 0);
            } else {
                double l = GetRealArg(left, kPrim_TIMES);
                left = IntOrReal(false, 0, l * GetRealArg(right, kPrim_TIMES));
            }
        } else {
            double divisor = GetRealArg(right, kPrim_DIVIDE);
            // LogoError returns, so the quotient is still formed; 1 replaces the zero until the
            // flags end the run.
            if (divisor == 0.0) {
                LogoError(13, 0, 0);
                divisor = 1.0;
            }
            // Division gives a real even for two integers: 7 / 2 is 3.5.
            left = IntOrReal(false, 0, GetRealArg(left, kPrim_DIVIDE) / divisor);
        }
    }
    return left;
}

// Each side is a whole product, so 2 + 3 * 4 is 14, and 10 - 4 - 3 groups from the left to give 3.
LogoRef EvalSum(LogoRef* cursor) {
    LogoRef left = PushRoot(EvalProduct(cursor));
    for (char op; (op = CursorOperator(*cursor)) == '+' || op == '-';) {
        *cursor = ListRest(*cursor);
        LogoRef right = PushRoot(EvalProduct(cursor));
        if (!right) break;
        if (IsIntNode(left) && IsIntNode(right)) {
            uint32_t l = static_cast<uint32_t>(IntValue(left)), r = static_cast<uint32_t>(IntValue(right));
            left = IntOrReal(true, op == '+' ? l + r : l - r, 0);
        } else {
            int index = op == '+' ? kPrim_PLUS : kPrim_MINUS;
            double l = GetRealArg(left, index);
            double r = GetRealArg(right, index);
            left = IntOrReal(false, 0, op == '+' ? l + r : l - r);
        }
    }
    return left;
}

LogoRef EvalCompare(LogoRef* cursor) {
    LogoRef left = PushRoot(EvalSum(cursor));
    for (char op; (op = CursorOperator(*cursor)) == '<' || op == '>' || op == '=';) {
        *cursor = ListRest(*cursor);
        LogoRef right = PushRoot(EvalSum(cursor));
        if (!right) break;
        bool yes;
        // Equality takes values of all kinds, while < and > ask for numbers.
        if (op == '=') {
            yes = LogoEqualp(left, right);
        } else if (IsIntNode(left) && IsIntNode(right)) {
            yes = op == '<' ? IntValue(left) < IntValue(right) : IntValue(left) > IntValue(right);
        } else {
            int index = op == '<' ? kPrim_LESS : kPrim_GREATER;
            double l = GetRealArg(left, index);
            double r = GetRealArg(right, index);
            yes = op == '<' ? l < r : l > r;
        }
        // The result becomes the left side of a further comparison: 1 < 2 = "TRUE compares TRUE
        // with TRUE.
        left = yes ? kLogoTrue : kLogoFalse;
    }
    return left;
}

namespace {

// Equality is the one operator a list can start. Its right side is a whole expression, so it may
// be a list too.
LogoRef CompareListValue(LogoRef* cursor, LogoRef list) {
    if (*cursor && IsOneCharWord(ListElem(*cursor), '=')) {
        *cursor = ListRest(*cursor);
        LogoRef right = PushRoot(LogoEval(cursor, 0));
        return LogoEqualp(list, right) ? kLogoTrue : kLogoFalse;
    }
    return list;
}

LogoRef EvalExpression(LogoRef* cursor, int inParens) {
    LogoRef e = ListElem(*cursor);
    // The empty list is a cell with no element, so it yields no value, but the cursor still has to
    // move on.
    if (!e) {
        *cursor = ListRest(*cursor);
        return 0;
    }
    if (IsListNode(e)) {
        *cursor = ListRest(*cursor);
        return CompareListValue(cursor, e);
    }
    if (!IsWordNode(e)) return EvalCompare(cursor);
    char first = ChunkChars(e)[0];
    LogoRef value;
    if (first == '"') {
        *cursor = ListRest(*cursor);
        value = QuotedValue(e);
        if (value && !InfixFollows(*cursor)) return value;
        // The cursor is already past this word, so EvalCompare gets it as its first operand this
        // way.
        gPendingOperand = value;
        return EvalCompare(cursor);
    }
    if (first == ':') {
        *cursor = ListRest(*cursor);
        value = PushRoot(GetNameValue(e));
        if (IsListNode(value)) return CompareListValue(cursor, value);
        if (!value) return 0;
        if (!InfixFollows(*cursor)) return value;
        gPendingOperand = value;
        return EvalCompare(cursor);
    }
    char op = OperatorChar(e);
    if (op == '-') return EvalCompare(cursor);
    if (op == '(') {
        *cursor = ListRest(*cursor);
        // The 1 tells a primitive called right after the parenthesis that it stands inside one.
        value = PushRoot(LogoEval(cursor, 1));
        if (*cursor && IsOneCharWord(ListElem(*cursor), ')')) *cursor = ListRest(*cursor);
    } else {
        value = ApplyProc(cursor, inParens);
    }
    // A call or a parenthesis can be the left side of an operator. With A at 2, (:A + 3) * 4 first
    // gives 5, which then becomes the pending operand, and the result is 20.
    if ((IsWordNode(value) || IsNumberNode(value)) && *cursor && InfixFollows(*cursor)) {
        gPendingOperand = value;
        return EvalCompare(cursor);
    }
    return value;
}

}  // namespace

LogoRef LogoEval(LogoRef* cursor, int inParens) {
    if (!*cursor) return 0;
    if (LogoStackExhausted()) {
        *cursor = 0;
        return 0;
    }
    // An inner expression, such as an input of a call, must not use up the operand that an outer
    // one has waiting. It is rooted here because the global no longer protects it.
    LogoRef saved = PushRoot(gPendingOperand);
    gPendingOperand = 0;
    LogoRef result = EvalExpression(cursor, inParens);
    gPendingOperand = saved;
    return PushRoot(result);
}

// The result replaces all roots made during the call. The cursor ends behind the inputs, or at 0
// after a halt, which drops the rest of the list.
LogoRef ApplyProc(LogoRef* cursor, int inParens) {
    gInParens = inParens;
    LogoRef cell = *cursor;
    CountStep();
    if (gHalted) {
        *cursor = 0;
        return 0;
    }
    size_t mark = RootMark();
    LogoRef result = 0;
    int index = FindPrimitive(ListElemSlot(cell));
    LogoRef c = ListRest(cell);
    if (index < 0) {
        result = CallProcedure(ListElemSlot(cell), &c);
    } else {
        const PrimitiveEntry& prim = gPrimitiveTable[index];
        // A negative count marks a primitive that reads its own inputs, such as IF or WHILE, and
        // so gets the cursor.
        if (prim.inputs < 0) {
            gCurrentPrim = index;
            result = prim.handler(&c);
        } else {
            LogoRef args[4] = {};
            LogoRef pos[4] = {};
            bool complete = true;
            for (int i = 0; i < prim.inputs; i++) {
                if (!c) {
                    LogoPrimError(29, index, 0);
                    complete = false;
                    break;
                }
                pos[i] = c;
                // Each input is a whole expression, so operators inside it are worked out before
                // the call.
                args[i] = PushRoot(LogoEval(&c, 0));
            }
            if (complete) {
                // Copied only after the last input is evaluated, since that may run other
                // primitives that set the same globals. gCurrentPrim waits for the same reason.
                for (int i = 0; i < 4; i++) gArgPos[i] = pos[i];
                gCurrentPrim = index;
                result = prim.handler(args);
            }
        }
    }
    *cursor = c;
    RootRestore(mark);
    return KeepFresh(result);
}

LogoRef RunList(LogoRef list) {
    if (!list) return 0;
    if (!IsListNode(list)) {
        LogoPrimError(41, kPrim_RUN, list);
        return 0;
    }
    gRunningList = list;
    // An empty list has neither an element nor a rest; it runs nothing.
    if (!ListElem(list) && !ListRest(list)) return 0;
    size_t mark = RootMark();
    PushRoot(list);
    LogoRef cursor = list;
    LogoRef value = 0;
    for (;;) {
        // Keeps the list itself rooted and frees what the previous instruction left.
        RootRestore(mark + 1);
        LogoRef before = cursor;
        value = PushRoot(LogoEval(&cursor, 0));
        // Only the last instruction may leave a value: [:A] returns it, while [:A PRINT :B]
        // reports it as error 38.
        if (cursor && value) {
            LogoError(38, 0, value);
            value = 0;
        }
        if (gThrowFlag || gStopFlag) cursor = 0;
        // An instruction that did not move the cursor would be run forever.
        if (!cursor || cursor == before) break;
    }
    RootRestore(mark);
    return PushRoot(value);
}

LogoRef PrimRun(LogoRef* in) { return RunList(in[0]); }

void CheckLogoBreak() {
    if (gStopFlag) return;
    if (gStopRequest.load(std::memory_order_relaxed)) gHalted = true;
    // A busy program's time passes, so that the user's Escape can come; a
    // user who will give no more input is no one to wait for.
    if (gStepsUncharged >= kStepsPerMillisecond) {
        // Whole milliseconds are charged and the rest is carried over: 2500 steps charge 2 and
        // keep 500.
        win::ChargeWork(gStepsUncharged / kStepsPerMillisecond);
        gStepsUncharged %= kStepsPerMillisecond;
    }
    if (gHalted || EscapePressed() || win::InputOver()) gStopFlag = 1;
}

void SetLogoStepBudget(uint64_t steps) { gStepBudget = steps; }
// The budget set above counts only from this call on.
void StartLogoStepBudget() { gStepsLeft = gStepBudget; }
// Takes effect at the next counted step or break check, not at once.
void RequestLogoStop() { gStopRequest.store(true, std::memory_order_relaxed); }
bool LogoHalted() { return gHalted; }
bool LogoTickHalts() {
    CountStep();
    return gHalted;
}
// Called after each pass of a loop. An empty body calls nothing that counts steps, so without this
// a long loop over [] could not be stopped.
bool LoopPassEnds() {
    CountStep();
    CheckLogoBreak();
    return gStopFlag || gThrowFlag;
}
// Leaves gStopFlag, gThrowFlag and the remaining budget as they are.
void ClearLogoHalt() {
    gStepsUncharged = 0;
    gHalted = false;
    gStackUnwinding = false;
    gStopRequest.store(false, std::memory_order_relaxed);
}
