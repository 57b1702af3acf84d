#include "logo_run.h"
#include "logo_state.h"

#include <cstdlib>
#include <cstring>

#include "logo_arith.h"
#include "logo_control.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_files.h"
#include "logo_io.h"
#include "logo_names.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "logo_reader.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

int gLogoStarted = 0;
LogoRef gCurrentLine = 0;
win::HWND gRunWindow = 0;

namespace {

LogoReaderProc gReaderCallback = nullptr;
LogoWriterProc gWriterCallback = nullptr;
const char* gSourceText = nullptr;
uint32_t gTextRemaining = 0;
int (*gEscapeProc)() = nullptr;
uint32_t (*gClock)() = nullptr;

// Only busy waits read the clock, so each read is one step of the platform's wait.
uint32_t WaitStepMillis() { return win::WaitTick(); }

bool IsPromptChar(char c) { return c == '>' || c == '?'; }

// The player's keyboard: a loop takes no messages, so the key state that
// follows the queue stands still; the asynchronous one moves with the keys.
// The peek lets the window system take the keys typed since the last look.
int EscapeKeyDown() {
    win::MSG m;
    win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE);
    return (win::GetAsyncKeyState(win::VK_ESCAPE) & 0x8000) != 0;
}

}  // namespace

int StartLogo() {
    if (!gLogoStarted) {
        gLoadMode = 0;
        if (!InitLogoMemory()) return 0;
        InitLogoEval();
        InitLogoControl();
        InitPrimitives();
        InitLogoNames();
        InitLogoIO();
        InitRandom();
        gCurrentLine = 0;
        LogoAddRoots(&gCurrentLine, 1);
        gLogoStarted = 1;
        InitLogoFiles();
    }
    ResetLoadSave();
    return 1;
}

void RunLogoText(const char* text, uint32_t length, LogoReaderProc reader, LogoWriterProc writer,
                 win::HWND window) {
    if (!StartLogo()) return;
    gRunWindow = window;
    gReaderCallback = reader;
    gWriterCallback = writer;
    gSourceText = text;
    gTextRemaining = text ? length : 0;
    gStopFlag = 0;
    gThrowFlag = 0;
    ClearLogoHalt();
    StartLogoStepBudget();
    while (!gStopFlag && (LogoTextRemains() || gLoadFile)) {
        gCurrentFrame = gFrameChain = 0;
        RootRestore(0);
        gCurrentLine = ReadLineWord(1);
        ReleaseNode(gCurrentLine);
        LogoRef parsed = ParseLine(gCurrentLine);
        gCurrentLine = parsed;
        ReleaseNode(parsed);
        if (!IsEmptyListNode(gCurrentLine)) {
            gPromptChar = 0;
            LogoRef v = RunList(gCurrentLine);
            if (v) LogoError(38, 0, v);
        }
    }
    RootRestore(0);
    gCurrentFrame = gFrameChain = 0;
    EndLogoRun();
    gSourceText = nullptr;
    gTextRemaining = 0;
}

void EndLogoRun() {}

void ShutdownLogo() {
    ResetLoadSave();
    CloseAllLogoFiles();
    DisposeNodeBlocks();
    gLogoStarted = 0;
}

char* ConsoleReadLine() {
    char* line = gReaderCallback ? gReaderCallback() : nullptr;
    if (line && IsPromptChar(line[0])) std::memmove(line, line + 1, std::strlen(line));
    return line;
}

void ConsolePutChar(char c) {
    if (c == 0) return;
    if (c == '\r') c = '\n';
    if (gWriterCallback) gWriterCallback(c);
}

void ConsolePutString(const char* s) {
    while (*s) ConsolePutChar(*s++);
}

char* EmptyInputLine() { return static_cast<char*>(std::calloc(1, 1)); }
void DiscardOutput(char) {}

bool ConsoleIsInteractive() { return gReaderCallback && gReaderCallback != EmptyInputLine; }

bool LogoTextRemains() { return gSourceText && gTextRemaining > 0; }
bool LogoSourceRemains() { return LogoTextRemains() || gLoadFile; }

std::string TakeSourceLine() {
    std::string line;
    while (gTextRemaining > 0 && *gSourceText != '\r' && *gSourceText != '\n') {
        line += *gSourceText++;
        gTextRemaining--;
    }
    if (gTextRemaining > 0) {
        gSourceText++;
        gTextRemaining--;
    }
    return line;
}

int EscapePressed() { return gEscapeProc ? gEscapeProc() : EscapeKeyDown(); }
uint32_t LogoMillis() { return gClock ? gClock() : WaitStepMillis(); }
void SetLogoEscapeProc(int (*proc)()) { gEscapeProc = proc; }
void SetLogoClock(uint32_t (*millis)()) { gClock = millis; }

void ResetLogoRunState() {
    gLogoStarted = 0;
    gCurrentLine = 0;
    gRunWindow = 0;
    gReaderCallback = nullptr;
    gWriterCallback = nullptr;
    gSourceText = nullptr;
    gTextRemaining = 0;
    gEscapeProc = nullptr;
    gClock = nullptr;
}
int RunLogoAction(win::HWND, Handle*, int, const win::RECT*) { return 0; }
