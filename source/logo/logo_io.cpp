/*
 * Chooses where printed characters go and where input lines come from. Output funnels into Route,
 * which gives the text to the first destination that is switched on and to no other. Input starts
 * at ReadLineWord, which tries the LOAD file, then the running text, then ReadInputLine, where
 * preset text comes before the question box or the console. A console line is itself stored as
 * preset text, so both are split into lines by the same code.
 */
#include "logo_io.h"
#include "logo_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "logo_files.h"
#include "logo_run.h"
#include "platform/win/system/memory.h"

uint32_t gLogoOutputOn = 1;
uint32_t gTurtleTextOn = 0;
uint32_t gPrintToWriter = 0;
FILE* gSaveFile = nullptr;
FILE* gLoadFile = nullptr;
uint8_t gPromptChar = 0;
int32_t gAskRect[4] = {50, 50, 384, 181};
// Owned here and freed with std::free after the next question, so it must be malloc'd.
char* gAskPrompt = nullptr;

namespace {

constexpr int32_t kDefaultAskRect[4] = {50, 50, 384, 181};
constexpr size_t kCaptureStep = 4096;

struct Capture {
    bool on = false;
    win::HGLOBAL block = 0;
    // While a capture is sound, used + free equals size.
    size_t size = 0, used = 0, free = 0;
    bool failed = false;
} gCapture;

// The text is either null or has at least one character left to read; HasPresetInput relies on
// this.
struct Preset {
    char* text = nullptr;
    size_t index = 0;
} gPreset;

bool gInputEnded = false;
LogoTurtleTextProc gTurtleTextProc = nullptr;
LogoAskProc gAskProc = nullptr;

// Called only when the block is full, so copying its whole size copies just what was captured. On
// failure the old block is freed and the capture ends as 0.
void GrowCapture() {
    win::HGLOBAL bigger = win::GlobalAlloc(win::GMEM_MOVEABLE, gCapture.size + kCaptureStep);
    if (!bigger) {
        win::GlobalFree(gCapture.block);
        gCapture.block = 0;
        gCapture.failed = true;
        return;
    }
    void* from = win::GlobalLock(gCapture.block);
    void* to = win::GlobalLock(bigger);
    std::memcpy(to, from, gCapture.size);
    win::GlobalUnlock(bigger);
    win::GlobalUnlock(gCapture.block);
    win::GlobalFree(gCapture.block);
    gCapture.block = bigger;
    gCapture.size += kCaptureStep;
    gCapture.free += kCaptureStep;
}

// Line feeds are stored as carriage returns. The character after the first 4096 makes the block
// grow to 8192.
void CapturePutChar(char c) {
    if (gCapture.free == 0 && !gCapture.failed) GrowCapture();
    if (gCapture.failed) return;
    auto* p = static_cast<char*>(win::GlobalLock(gCapture.block));
    p[gCapture.used++] = c == '\n' ? '\r' : c;
    gCapture.free--;
    win::GlobalUnlock(gCapture.block);
}

// Sends text through the destinations in their fixed order. `raw` is what
// the SAVE file gets, unchanged.
void Route(const char* text, size_t n) {
    if (!gLogoOutputOn) return;
    // Capture comes before the files, so text being collected does not reach an open SAVE file.
    if (gCapture.on) {
        for (size_t i = 0; i < n; i++) CapturePutChar(text[i]);
        return;
    }
    if (gSaveFile) {
        std::fwrite(text, 1, n, gSaveFile);
        return;
    }
    // With the flag set but no file behind the writer, the text goes on to the console or the
    // turtle window.
    if (gPrintToWriter && WriterIsFile()) {
        for (size_t i = 0; i < n; i++) WriterPutChar(text[i]);
        return;
    }
    if (!gTurtleTextOn) {
        for (size_t i = 0; i < n; i++) ConsolePutChar(text[i]);
        return;
    }
    if (gTurtleTextProc) gTurtleTextProc(text, n);
}

char NextPresetChar() {
    if (!gPreset.text) return '\n';
    char c = gPreset.text[gPreset.index];
    if (c == 0) {
        SetPresetInput(nullptr);
        return '\n';
    }
    gPreset.index++;
    // The text is released with its last character, not one call later. After "FD" and a carriage
    // return the next read therefore asks for new input instead of returning an extra empty line.
    if (gPreset.text[gPreset.index] == 0) SetPresetInput(nullptr);
    return c == '\r' ? '\n' : c;
}

LogoRef WordFromChars(const std::string& s) {
    LogoRef w = MakeWord(s);
    return w ? w : 0;
}

}  // namespace

// Output switches, hooks and open files are left as they are.
void InitLogoIO() {
    gPrintToWriter = 0;
    gPromptChar = 0;
    std::memcpy(gAskRect, kDefaultAskRect, sizeof gAskRect);
    std::free(gAskPrompt);
    gAskPrompt = nullptr;
    SetPresetInput(nullptr);
    gInputEnded = false;
}

// A digit or a dot needs the backslash only at the front: 3A becomes \3A, while A3 stays.
int ChunkCharNeedsEscape(char c, int first) {
    if (first && ((c >= '0' && c <= '9') || c == '.' || c == '[' || c == ' ')) return 1;
    switch (c) {
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']': return 1;
    default: return 0;
    }
}

void LogoPutChar(char c) { Route(&c, 1); }

void LogoPutString(const char* s) { Route(s, std::strlen(s)); }

void LogoPutChunk(LogoRef chunk, int escape, int first, int count) {
    const char* ch = ChunkChars(chunk);
    // Four characters, each with a backslash, fill all eight bytes, so count must not exceed 4.
    char out[8];
    size_t n = 0;
    for (int i = 0; i < count && ch[i]; i++) {
        char c = ch[i];
        if (escape) {
            if (c == '\r') c = ' ';
            if (ChunkCharNeedsEscape(c, first && i == 0)) out[n++] = '\\';
        }
        out[n++] = c;
    }
    Route(out, n);
}

// Captures do not nest: the state starts afresh, so EndCapture must have taken the earlier block.
void BeginCapture() {
    gCapture = Capture{};
    gCapture.on = true;
    gCapture.block = win::GlobalAlloc(win::GMEM_MOVEABLE, kCaptureStep);
    gCapture.size = gCapture.free = kCaptureStep;
    gCapture.failed = gCapture.block == 0;
}

win::HGLOBAL EndCapture() {
    // The closing NUL may itself need a larger block, so failure is judged after it. The caller
    // owns the block returned.
    CapturePutChar(0);
    gCapture.on = false;
    win::HGLOBAL block = gCapture.failed ? 0 : gCapture.block;
    gCapture = Capture{};
    return block;
}

void SetPresetInput(char* text) {
    // The old text is freed first, so never pass the pointer already held here.
    std::free(gPreset.text);
    gPreset = Preset{};
    if (text && !*text) {
        std::free(text);
        return;
    }
    gPreset.text = text;
}

int HasPresetInput() { return gPreset.text != nullptr; }

bool LogoConsoleInteractive() { return gTurtleTextOn ? gAskProc != nullptr : ConsoleIsInteractive(); }

bool LogoInputEnded() { return gInputEnded; }

LogoRef ReadInputLine() {
    gInputEnded = false;
    if (!HasPresetInput()) {
        if (gTurtleTextOn) return AskInputLine();
        if (gPromptChar) ConsolePutChar(static_cast<char>(gPromptChar));
        char* line = ConsoleReadLine();
        if (!line) gInputEnded = true;
        // An empty or null line leaves no preset text, and the loop below then yields an empty
        // word at once; LogoInputEnded tells the two apart. Further lines of a longer preset wait
        // for later calls.
        SetPresetInput(line);
    }
    std::string s;
    for (char c; (c = NextPresetChar()) != '\n';) s += c;
    return WordFromChars(s);
}

LogoRef AskInputLine() {
    char* text = LogoAskDialog(gAskRect, gAskPrompt);
    // A null answer from an installed box is just an empty reply; only a missing box ends the
    // input.
    if (!text) gInputEnded = gAskProc == nullptr;
    // The rectangle and prompt serve one question, and are reset only after the box has used them.
    std::memcpy(gAskRect, kDefaultAskRect, sizeof gAskRect);
    std::free(gAskPrompt);
    gAskPrompt = nullptr;
    LogoRef w = CStrToWord(text);
    std::free(text);
    return w;
}

char* LogoAskDialog(const int32_t rect[4], const char* prompt) { return gAskProc ? gAskProc(rect, prompt) : nullptr; }

LogoRef ReadLineWord(int fromText) {
    if (gLoadFile) {
        std::string s;
        int c;
        while ((c = std::fgetc(gLoadFile)) != EOF && c != '\n' && c != '\r') s += static_cast<char>(c);
        // A last line without a line end is still returned. Clearing the pointer sends the next
        // read to the other sources.
        if (c == EOF) {
            std::fclose(gLoadFile);
            gLoadFile = nullptr;
        }
        return WordFromChars(s);
    }
    if (fromText && LogoTextRemains()) return WordFromChars(TakeSourceLine());
    return ReadInputLine();
}

void SetLogoTurtleTextProc(LogoTurtleTextProc proc) { gTurtleTextProc = proc; }
void SetLogoAskProc(LogoAskProc proc) { gAskProc = proc; }

LogoRef PrimTextio(LogoRef*) {
    gTurtleTextOn = 0;
    return 0;
}

LogoRef PrimTurtleio(LogoRef*) {
    gTurtleTextOn = 1;
    return 0;
}

void ResetLogoIoState() {
    InitLogoIO();
    // A capture still open is dropped along with its block.
    if (gCapture.block) win::GlobalFree(gCapture.block);
    gCapture = Capture{};
    gLogoOutputOn = 1;
    gTurtleTextOn = 0;
    gTurtleTextProc = nullptr;
    gAskProc = nullptr;
}
