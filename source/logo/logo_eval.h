// The StackLogo evaluator: one expression at a time, four precedence levels
// (comparison, sum, product, operand), primitives and procedures applied to
// their inputs, whole lists run line by line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logo_errors.h"
#include "logo_memory.h"

extern LogoRef gPendingOperand;
extern int gInParens;
extern LogoRef gArgPos[4];
extern LogoRef gRunningList;
extern int gStopFlag;
extern int gThrowFlag;

void InitLogoEval();
LogoRef LogoEval(LogoRef* cursor, int inParens);
LogoRef EvalCompare(LogoRef* cursor);
LogoRef EvalSum(LogoRef* cursor);
LogoRef EvalProduct(LogoRef* cursor);
LogoRef EvalOperand(LogoRef* cursor);
LogoRef ApplyProc(LogoRef* cursor, int inParens);
LogoRef RunList(LogoRef list);
int AtEndOfInputs(LogoRef cursor);
int IsOperatorWord(LogoRef v);
int IsOneCharWord(LogoRef v, char c);
void CheckLogoBreak();

// A fresh value the caller keeps: rooted for the enclosing scope and no
// longer held on its own.
LogoRef KeepFresh(LogoRef v);

// Machine stack: deep recursion ends with error 69 well before the end.
size_t FreeStackSpace();
bool LogoStackExhausted();  // reports error 69 when so
// After error 69 was shown, until the run ends: nothing more is reported.
bool LogoUnwindingStack();

// Runaway programs: a budget of steps per run (each primitive or procedure
// call, each pass of a loop; 0: no limit) and a stop request a host may make
// at any time. Either ends the run as Escape does, without a message.
void SetLogoStepBudget(uint64_t steps);
void StartLogoStepBudget();
void RequestLogoStop();
bool LogoHalted();
// One pass of a native wait loop: counts against the budget; true when the
// run must end.
bool LogoTickHalts();
// The end of one pass of a loop primitive: counts against the budget, looks
// for Escape; true when the loop must end.
bool LoopPassEnds();
void ClearLogoHalt();

// The inputs of a special form with a variable count: in parentheses up to
// the closing one, else exactly `fixed`; false after error 29 when too few.
template <typename Each>
bool ForEachFormInput(LogoRef* cursor, int primIndex, int fixed, Each each) {
    bool inParens = gInParens != 0;
    int n = 0;
    while (!AtEndOfInputs(*cursor) && (inParens || n < fixed)) {
        LogoRef v = PushRoot(LogoEval(cursor, 0));
        each(v);
        n++;
    }
    if (!inParens && n < fixed) {
        LogoPrimError(29, primIndex, 0);
        return false;
    }
    return true;
}

// Walks a name-or-list input, element by element, for the primitives that
// take either.
template <typename Each>
void ForNameOrList(LogoRef v, int index, Each each) {
    if (IsWordNode(v)) {
        each(v);
    } else if (IsListNode(v)) {
        if (IsEmptyListNode(v)) return;
        for (LogoRef c = v; c; c = ListRest(c)) {
            if (CheckWordArg(ListElem(c), index)) each(ListElem(c));
        }
    } else {
        LogoPrimError(v ? 41 : 29, index, v);
    }
}
