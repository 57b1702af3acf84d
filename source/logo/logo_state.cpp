/*
 * Puts the interpreter back to its start state inside a running process. One function does it in
 * three stages: the old run is shut down, the settings, hooks and per-file states are reset, and
 * the evaluator's, name table's and procedure table's shared globals are set directly.
 */
#include "logo_state.h"

#include <algorithm>
#include <iterator>

#include "logo_control.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_files.h"
#include "logo_memory.h"
#include "logo_names.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "logo_words.h"

// The shutdown has to come first: it works on the nodes and files of the old run, and the
// assignments further down drop the chains and buckets that lead to them.
void ResetLogoState() {
    ShutdownLogo();
    InitLogoFiles();
    SetLogoFileFolder(nullptr);
    SetLogoStackFile(nullptr);
    SetLogoWriteCheck(nullptr);
    SetLogoNodeBlockLimit(kLogoNodeBlockLimit);
    SetLogoCollectEveryAlloc(false);
    SetLogoPlainPaths(false);
    SetLogoStepBudget(0);
    StartLogoStepBudget();
    ClearLogoHalt();
    SetLogoErrorBoxProc(nullptr);
    SetLogoInputHooks(LogoInputHooks{});
    ResetLogoArithState();
    ResetLogoIoState();
    ResetLogoReaderState();
    ResetLogoRunState();
    ResetLogoBridgeState();
    ResetLogoWordsState();

    gCatchChain = 0;
    gCaughtError = 0;
    gLogoHostCallBack = nullptr;

    gPendingOperand = 0;
    gInParens = 0;
    std::fill(std::begin(gArgPos), std::end(gArgPos), 0);
    gRunningList = 0;
    gStopFlag = 0;
    gThrowFlag = 0;

    std::fill(std::begin(gNameBuckets), std::end(gNameBuckets), 0);
    std::fill(std::begin(gBuriedNameBuckets), std::end(gBuriedNameBuckets), 0);
    gPlists = gBuriedPlists = 0;
    gLoadMode = 0;

    gCurrentPrim = -1;
    std::fill(std::begin(gProcBuckets), std::end(gProcBuckets), 0);
    std::fill(std::begin(gBuriedProcBuckets), std::end(gBuriedProcBuckets), 0);
    gFrameChain = gCurrentFrame = gProcLines = gNextLine = gOutputValue = 0;
    gDefiningProc = 0;
}
