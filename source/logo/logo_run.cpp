#include "logo_run.h"
#include "logo_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "logo_arith.h"
#include "logo_bridge.h"
#include "logo_control.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_files.h"
#include "logo_io.h"
#include "logo_names.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "logo_reader.h"
#include "logo_host.h"
#include "logo_turtle.h"
#include "logo_windows.h"
#include "logo_workspace.h"
#include "display/clip_region.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

int gLogoStarted = 0;
LogoRef gCurrentLine = 0;
win::HWND gRunWindow = 0;
win::HWND gPluginWindow = 0;
int gDrewOffscreen = 0;
TurtleRecord* gPluginTurtle = nullptr;

LogoRef PrimErall(LogoRef*);

namespace {

LogoReaderProc gReaderCallback = nullptr;
LogoWriterProc gWriterCallback = nullptr;
const char* gSourceText = nullptr;
uint32_t gTextRemaining = 0;
int (*gEscapeProc)() = nullptr;
uint32_t (*gClock)() = nullptr;
int gRunDepth = 0;

// What a run changes and a run inside it (a button pressed by a timer
// during WAIT or a box) must give back: the outer run's text, line,
// frames, catches, stop and throw flags, window and turtle. The offscreen
// flag is not among them: it says where the shared record's context
// draws, which only drawing back to the screen changes.
struct RunState {
    LogoReaderProc reader;
    LogoWriterProc writer;
    const char* text;
    uint32_t remaining;
    LogoRef line, frame, frames, catches, running;
    int stop, thrown;
    win::HWND runWindow, turtleWindow;
};

// Each field of the state beside the global it keeps.
template <typename Each>
void EachRunGlobal(RunState& r, Each each) {
    each(r.reader, gReaderCallback);
    each(r.writer, gWriterCallback);
    each(r.text, gSourceText);
    each(r.remaining, gTextRemaining);
    each(r.line, gCurrentLine);
    each(r.frame, gCurrentFrame);
    each(r.frames, gFrameChain);
    each(r.catches, gCatchChain);
    each(r.running, gRunningList);
    each(r.stop, gStopFlag);
    each(r.thrown, gThrowFlag);
    each(r.runWindow, gRunWindow);
    each(r.turtleWindow, gTurtleWindow);
}

struct SavedRun {
    RunState state;
    TurtleRecord* turtle;
    TurtleRecord* plugin;
};

SavedRun SaveRunState() {
    // The outer run's values stay reachable while the inner one collects.
    for (LogoRef v : {gCurrentLine, gCurrentFrame, gFrameChain, gCatchChain, gRunningList}) PushRoot(v);
    SavedRun saved{};
    EachRunGlobal(saved.state, [](auto& field, auto& global) { field = global; });
    saved.turtle = CurrentTurtle();
    saved.plugin = gPluginTurtle;
    return saved;
}

void RestoreRunState(SavedRun& saved) {
    EachRunGlobal(saved.state, [](auto& field, auto& global) { global = field; });
    // A stack opened meanwhile disposed of the player window's turtle.
    bool gone = saved.turtle == saved.plugin && saved.plugin != gPluginTurtle;
    SetCurrentTurtle(gone ? nullptr : saved.turtle);
}

// Drawing goes back to the window before the run lets go of its context,
// so the context released is the window's own and the card picture's goes
// back to the service that handed it out.
void ReleaseTurtleContext() {
    if (!gPluginTurtle || !gPluginTurtle->dc) return;
    if (gDrewOffscreen) DrawTurtleToScreen();
    win::ReleaseDC(gPluginTurtle->window, gPluginTurtle->dc);
    gPluginTurtle->dc = 0;
    gPluginTurtle->offscreenDC = 0;
}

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
        InitPenWords();
        InitRandom();
        gPluginTurtle = nullptr;
        gCurrentLine = 0;
        LogoAddRoots(&gCurrentLine, 1);
        gLogoStarted = 1;
        InitLogoFiles();
    }
    ResetLoadSave();
    return 1;
}

void RunLogoText(const char* text, uint32_t length, LogoReaderProc reader, LogoWriterProc writer, win::HWND window) {
    if (!StartLogo()) return;
    size_t mark = RootMark();
    SavedRun outer = SaveRunState();
    size_t runMark = RootMark();
    bool outermost = gRunDepth++ == 0;
    int outerOffscreen = gDrewOffscreen;
    bool ported = true;
    if (window) {
        gTurtleWindow = window;
        ported = OpenTurtlePort(window) != 0;
    } else if (win::HWND turtleWindow = FindTurtleWindow()) {
        // A run of the editor's windows draws in its first turtle window.
        gTurtleWindow = turtleWindow;
        SetCurrentTurtle(GetTurtleRecord());
    } else if (gPluginWindow) {
        gTurtleWindow = gPluginWindow;
        ported = OpenTurtlePort(gPluginWindow) != 0;
    }
    if (ported) {
        gRunWindow = window;
        gReaderCallback = reader;
        gWriterCallback = writer;
        gSourceText = text;
        gTextRemaining = text ? length : 0;
        gStopFlag = 0;
        gThrowFlag = 0;
        if (outermost) {
            gDrewOffscreen = 0;
            ClearLogoHalt();
            StartLogoStepBudget();
        }
        while (!gStopFlag && (LogoTextRemains() || gLoadFile)) {
            gCurrentFrame = gFrameChain = 0;
            RootRestore(runMark);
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
        EndLogoRun();
        if (outermost)
            ReleaseTurtleContext();
        else if (gDrewOffscreen && !outerOffscreen)
            DrawTurtleToScreen();
    }
    gRunDepth--;
    RootRestore(mark);
    RestoreRunState(outer);
}

void EndLogoRun() { SetCurrentTurtle(nullptr); }

int OpenTurtlePort(win::HWND window) {
    if (gPluginTurtle) {
        // A run inside a run keeps the context the outer one holds.
        if (!gPluginTurtle->dc) {
            gPluginTurtle->window = window;
            gPluginTurtle->dc = win::GetDC(window);
            gPluginTurtle->offscreenDC = 0;
        }
        gPluginTurtle->clipRegion = GetClipRegion();
    } else {
        auto* t = new (std::nothrow) TurtleRecord;
        if (!t) return 0;
        t->window = window;
        t->dc = win::GetDC(window);
        t->clipRegion = GetClipRegion();
        t->offscreenDC = 0;
        win::RECT r{};
        win::GetClientRect(window, &r);
        t->originX = r.left + (r.right - r.left) / 2;
        t->originY = r.top + (r.bottom - r.top) / 2;
        t->originZ = 0;
        TurtleDefaults(t);
        gPluginTurtle = t;
    }
    SetCurrentTurtle(gPluginTurtle);
    return 1;
}

void DisposeTurtlePort() {
    if (!gPluginTurtle) return;
    if (CurrentTurtle() == gPluginTurtle) SetCurrentTurtle(nullptr);
    // A stack opened by a run drawing into the card picture.
    if (gDrewOffscreen && gPluginTurtle->dc) DrawTurtleToScreen();
    if (gPluginTurtle->dc) win::ReleaseDC(gPluginTurtle->window, gPluginTurtle->dc);
    delete gPluginTurtle;
    gPluginTurtle = nullptr;
}

TurtleRecord* GetTurtleRecord() {
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->kind == kLogoTurtleWindow && w->turtle) return w->turtle;
    return gPluginTurtle;
}

void PointTurtleAtOffscreen(win::HDC offscreen) {
    if (!gPluginTurtle || !gPluginTurtle->dc || gDrewOffscreen || !offscreen) return;
    win::ReleaseDC(gPluginTurtle->window, gPluginTurtle->dc);
    gPluginTurtle->dc = offscreen;
    gDrewOffscreen = 1;
}

int RunLogoAction(win::HWND window, Handle* text, int, const win::RECT*) {
    if (!text || !*text) return 0;
    UsePlayerLogoHooks();
    gTurtleTextOn = 1;
    gLogoOutputOn = 1;
    gPluginWindow = window;
    uint8_t* data = HLock(*text);
    if (data)
        RunLogoText(reinterpret_cast<const char*>(data), GetHandlSize(*text), EmptyInputLine, DiscardOutput, window);
    HUnlock(*text);
    return 0;
}

void LoadLogoWorkspace(win::HWND window, Handle workspace) {
    if (!StartLogo()) return;
    UsePlayerLogoHooks();
    NoteLogoStackOpened();
    gTurtleTextOn = 1;
    gLogoOutputOn = 0;
    if (gPluginTurtle || workspace) PrimErall(nullptr);
    if (gPluginTurtle) DisposeTurtlePort();
    if (workspace) {
        uint8_t* data = HLock(workspace);
        gLoadMode = 1;
        if (data)
            RunLogoText(reinterpret_cast<const char*>(data), GetHandlSize(workspace), EmptyInputLine, DiscardOutput,
                        window);
        gLoadMode = 0;
        HUnlock(workspace);
        // The load runs before the window is fitted to the card: the first
        // button run makes the turtle at the centre of the window it plays in.
        DisposeTurtlePort();
    }
    gLogoOutputOn = 1;
}

Handle GetWorkspaceText() {
    if (!StartLogo()) return 0;
    gTurtleTextOn = 1;
    gLogoOutputOn = 1;
    BeginCapture();
    PrintNames(1);
    LogoPutChar('\n');
    PrintPlists(1);
    LogoPutChar('\n');
    PrintProcedures(1);
    win::HGLOBAL block = EndCapture();
    if (!block) return 0;
    Handle h = 0;
    if (const char* p = static_cast<const char*>(win::GlobalLock(block))) {
        uint32_t length = static_cast<uint32_t>(std::strlen(p));
        h = NewHandle(length);
        if (h) {
            std::memcpy(HLock(h), p, length);
            HUnlock(h);
        } else {
            LogoFileAlert(0);
        }
        win::GlobalUnlock(block);
    }
    PrimErall(nullptr);
    win::GlobalFree(block);
    return h;
}

void LogoFileAlert(int code) {
    static const char* const kMessages[] = {
        "Out of memory",
        "Could not create a file dialog",
        "The workspace is too large to edit all at once. Use EDIT to edit individual items.",
        "The file is too large.  It will be truncated.",
        "An error occurred while reading the file.  It was not loaded.",
        "An error occurred while writing the file.  It was not completely saved.",
        "The file could not be opened (or created).  It was not saved.",
    };
    constexpr int kCount = int(sizeof kMessages / sizeof kMessages[0]);
    const char* text = code >= 0 && code < kCount ? kMessages[code] : "Internal Error";
    win::MessageBox(0, text, "StackLogo", win::MB_OK | win::MB_ICONEXCLAMATION | win::MB_TASKMODAL);
}

void CloseStackLogo() { ShutdownLogo(); }

void ShutdownLogo() {
    DisposeTurtlePort();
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
    gPluginWindow = 0;
    gDrewOffscreen = 0;
    gRunDepth = 0;
    ResetLogoTurtleState();
    ResetLogoHostState();
    ResetLogoWindowState();
}
