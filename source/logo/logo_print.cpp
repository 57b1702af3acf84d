/*
 * Turns Logo values into text, either put out piece by piece or gathered in a string for messages,
 * and holds the primitives that print, take input, load and save workspaces and sound a note.
 * PrintDepth and PrintList call each other to walk nested lists, and MsgText makes a like walk
 * into a string. PRINT and TYPE get the cursor and fetch their own inputs; the others find theirs
 * ready in the array. The load file outlives LOAD, because the run loop goes on with it, while the
 * save file is open only during SAVE.
 */
#include "logo_print.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_files.h"
#include "logo_graphics.h"
#include "logo_io.h"
#include "logo_names.h"
#include "logo_prims.h"
#include "logo_reader.h"
#include "logo_run.h"
#include "platform/midi/midi.h"
#include "platform/win/windows/window.h"

namespace {

LogoInputHooks gInputHooks;

void PrintDepth(LogoRef value, int resolveColon, int escape, int depth);

// Writes no brackets around the list itself, only around those inside it: [a [b c]] comes out as a
// [b c]. The depth limit also ends the descent into a list that contains itself.
void PrintList(LogoRef list, int escape, int depth) {
    if (depth > kLogoMaxDepth) {
        LogoPutString("...");
        return;
    }
    bool first = true;
    for (LogoRef c = IsEmptyListNode(list) ? 0 : list; c && !LogoHalted(); c = ListRest(c)) {
        if (!first) LogoPutChar(' ');
        first = false;
        LogoRef e = ListElem(c);
        if (IsListNode(e)) {
            LogoPutChar('[');
            PrintList(e, escape, depth + 1);
            LogoPutChar(']');
        } else {
            PrintDepth(e, 0, escape, depth + 1);
        }
    }
}

void PrintWordChunks(LogoRef word, int escape) {
    for (WordChunks at(word); at.chunk; at.Next()) LogoPutChunk(at.chunk, escape, at.chunk == word, at.count);
}

// A colon word is resolved once at most: list elements, and the value found for the name, are
// printed with resolveColon off. A value of 0 prints nothing.
void PrintDepth(LogoRef value, int resolveColon, int escape, int depth) {
    if (!value) return;
    if (IsListNode(value)) {
        PrintList(value, escape, depth);
    } else if (IsWordNode(value)) {
        if (resolveColon && IsColonWord(value)) {
            PrintDepth(PushRoot(GetNameValue(value)), 0, escape, depth + 1);
        } else if (IsOneCharWord(value, '"')) {
            // ReadElement takes the character after a quote into the word, so without the space a
            // lone quote before ] would swallow the bracket when read back.
            LogoPutString("\" ");
        } else {
            PrintWordChunks(value, escape);
        }
    } else {
        LogoPutString(NumToString(value).c_str());
    }
}

// The length is tested before a piece is added, not after, so the last word can carry the text
// past kLogoMaxText.
void MsgText(std::string& s, LogoRef value, int resolveColon, int depth) {
    if (s.size() >= kLogoMaxText) return;
    if (IsListNode(value)) {
        if (depth > kLogoMaxDepth) {
            s += "...";
            return;
        }
        bool first = true;
        for (LogoRef c = IsEmptyListNode(value) ? 0 : value; c && s.size() < kLogoMaxText; c = ListRest(c)) {
            if (!first) s += ' ';
            first = false;
            LogoRef e = ListElem(c);
            if (IsListNode(e)) {
                s += '[';
                MsgText(s, e, 0, depth + 1);
                s += ']';
            } else if (e) {
                MsgText(s, e, 0, depth + 1);
            }
        }
    } else if (resolveColon && IsColonWord(value)) {
        LogoRef entry = FindName(value, 7);
        (void)entry;
        MsgText(s, PushRoot(GetNameValue(value)), 0, depth + 1);
    } else {
        s += AtomText(value);
    }
}

// Everything printed inside goes to the writer file when one is chosen.
struct ToWriter {
    ToWriter() { gPrintToWriter = 1; }
    ~ToWriter() { gPrintToWriter = 0; }
};

// The writer guard lives only while one value is printed, so it does not cover what happens
// between values. The newline is left out when the walk fails.
LogoRef PrintForm(LogoRef* cursor, int index, bool spaced, bool newline) {
    int n = 0;
    bool ok = ForEachFormInput(cursor, index, 1, [&](LogoRef v) {
        ToWriter w;
        if (spaced && n > 0) LogoPutChar(' ');
        PrintLogoObj(v, 0, 0);
        n++;
    });
    if (ok && newline) {
        ToWriter w;
        LogoPutChar('\n');
    }
    return 0;
}

// Gives an open stream that the caller must close, or null. A missing name raises error 29, a
// value that is no word 41, and a file that does not open the caller's failure code.
FILE* OpenWorkspaceFile(LogoRef name, int index, const char* mode, int failure) {
    if (!IsWordNode(name)) {
        LogoPrimError(name ? 41 : 29, index, name);
        return nullptr;
    }
    std::string path;
    if (!LogoFilePath(name, index, &path)) return nullptr;
    FILE* f = OpenLogoFile(path, mode);
    if (!f) LogoError(failure, 0, name);
    return f;
}

}  // namespace

void PrintLogoObj(LogoRef value, int resolveColon, int escape) { PrintDepth(value, resolveColon, escape, 0); }

void PrintShowForm(LogoRef value, int resolveColon, int escape) {
    if (IsWordNode(value)) {
        if (resolveColon && IsColonWord(value)) {
            PrintLogoObj(PushRoot(GetNameValue(value)), 0, escape);
            return;
        }
        LogoPutChar('"');
        PrintWordChunks(value, escape);
    } else if (IsListNode(value)) {
        LogoPutChar('[');
        PrintList(value, escape, 0);
        LogoPutChar(']');
    } else {
        PrintLogoObj(value, resolveColon, escape);
    }
}

std::string ValueToMsgText(LogoRef value, int resolveColon) {
    if (!value) return "[]";
    std::string s;
    MsgText(s, value, resolveColon, 0);
    return s;
}

std::string QuoteValueText(LogoRef value, int resolveColon) {
    if (!value) return "[]";
    std::string s;
    if (IsWordNode(value)) {
        s = '"';
        s += WordText(value);
    } else if (IsListNode(value)) {
        s = '[';
        s += ValueToMsgText(value, resolveColon);
        s += ']';
    } else {
        s = ValueToMsgText(value, resolveColon);
    }
    return s;
}

// StartLogo calls this even when Logo is already running, and the run loop goes on while gLoadFile
// is set, so a pointer left here would feed an old file to the next run.
void ResetLoadSave() {
    // Forgotten files are closed, not leaked.
    if (gLoadFile) std::fclose(gLoadFile);
    if (gSaveFile) std::fclose(gSaveFile);
    gLoadFile = gSaveFile = nullptr;
}

void SetLogoInputHooks(const LogoInputHooks& hooks) { gInputHooks = hooks; }
int ReadCharPump() {
    if (gInputHooks.readChar) return gInputHooks.readChar();
    gStopFlag = 1;  // no keyboard: the wait would never end
    return 0;
}
int KeyPending() { return gInputHooks.keyPending ? gInputHooks.keyPending() : 0; }
int MouseButtonDown() { return gInputHooks.mouseButtonDown ? gInputHooks.mouseButtonDown() : 0; }
void GetMousePos(int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (gInputHooks.mousePos) gInputHooks.mousePos(x, y);
}

LogoRef PrimPrint(LogoRef* cursor) { return PrintForm(cursor, kPrim_PRINT, true, true); }
LogoRef PrimType(LogoRef* cursor) { return PrintForm(cursor, kPrim_TYPE, false, false); }

LogoRef PrimShow(LogoRef* in) {
    ToWriter w;
    if (IsListNode(in[0])) {
        PrintShowForm(in[0], 0, 0);
    } else {
        PrintLogoObj(in[0], 0, 0);
    }
    LogoPutChar('\n');
    return 0;
}

LogoRef PrimReadword(LogoRef*) { return ReaderIsFile() ? ReadFileLine() : ReadLineWord(0); }

LogoRef PrimReadlist(LogoRef*) {
    // The word is rooted because ParseLine allocates while still reading from it.
    LogoRef word = PushRoot(PrimReadword(nullptr));
    return word ? ParseLine(word) : kLogoEmptyList;
}

LogoRef PrimReadchar(LogoRef*) {
    char c = static_cast<char>(ReadCharPump());
    char text[2] = {c, 0};
    return MakeWord(text);
}

LogoRef PrimReadchars(LogoRef* in) {
    int32_t n = GetIntArg(in[0], kPrim_READCHARS);
    if (n < 1) {
        LogoPrimError(41, kPrim_READCHARS, in[0]);
        return 0;
    }
    std::string s;
    // A 0 from the pump uses up a turn but adds nothing, so the word can be shorter than n.
    for (int32_t i = 0; i < n && !gStopFlag && !LogoTickHalts(); i++) {
        char c = static_cast<char>(ReadCharPump());
        if (c) s += c;
    }
    return MakeWord(s);
}

LogoRef PrimKeyp(LogoRef*) {
    if (ReaderIsFile()) return ReaderAtEOF() ? kLogoFalse : kLogoTrue;
    return KeyPending() ? kLogoTrue : kLogoFalse;
}

LogoRef PrimButtonp(LogoRef*) { return MouseButtonDown() ? kLogoTrue : kLogoFalse; }

LogoRef PrimMouse(LogoRef*) {
    int32_t x, y;
    GetMousePos(&x, &y);
    // Built from the back, the cell for y first and x in front, giving [x y]. Each node is rooted
    // before the next allocation, and a failed one makes the result 0.
    LogoRef ny = PushRoot(NewIntNode(y));
    LogoRef tail = ny ? PushRoot(NewListCell(ny, 0)) : 0;
    LogoRef nx = tail ? PushRoot(NewIntNode(x)) : 0;
    return nx ? NewListCell(nx, tail) : 0;
}

LogoRef PrimLoad(LogoRef* in) {
    // Nothing is run here; RunLogoText's loop takes the lines later. The new file is opened before
    // the old one is closed, so a LOAD that fails leaves the current one in place.
    FILE* f = OpenWorkspaceFile(in[0], kPrim_LOAD, "rb", 58);
    if (!f) return 0;
    if (gLoadFile) std::fclose(gLoadFile);
    gLoadFile = f;
    return 0;
}

LogoRef PrimSave(LogoRef* in) {
    // Permission is asked before opening, since mode wb empties the file at once. A name that is
    // no word goes on to OpenWorkspaceFile, which reports it.
    if (IsWordNode(in[0]) && !LogoMayWrite(kPrim_SAVE, in[0])) return 0;
    FILE* f = OpenWorkspaceFile(in[0], kPrim_SAVE, "wb", 57);
    if (!f) return 0;
    if (gSaveFile) std::fclose(gSaveFile);
    gSaveFile = f;
    PrintNames(0);
    LogoPutChar('\n');
    PrintPlists(0);
    LogoPutChar('\n');
    PrintProcedures(0);
    std::fclose(gSaveFile);
    gSaveFile = nullptr;
    return 0;
}

LogoRef PrimSetrwprompt(LogoRef* in) {
    // The old prompt goes first, so a bad input leaves none set.
    std::free(gAskPrompt);
    gAskPrompt = nullptr;
    if (!IsWordNode(in[0])) {
        LogoPrimError(in[0] ? 41 : 29, kPrim_SETRWPROMPT, in[0]);
        return 0;
    }
    gAskPrompt = strdup(WordText(in[0]).c_str());
    return 0;
}

// The rectangle in turtle coordinates, taken to the screen through the
// run's window.
LogoRef PrimSetrwrect(LogoRef* in) {
    win::RECT r;
    if (!GetLogoRectArg(in[0], kPrim_SETRWRECT, &r)) return 0;
    win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    for (win::POINT& p : corners) win::ClientToScreen(gRunWindow, &p);
    gAskRect[0] = corners[0].x;
    gAskRect[1] = corners[0].y;
    gAskRect[2] = corners[1].x;
    gAskRect[3] = corners[1].y;
    return 0;
}

LogoRef PrimToot(LogoRef* in) {
    win::UINT devices = win::midiOutGetNumDevs();
    win::UINT best = 0;
    win::WORD bestTech = 0;
    for (win::UINT i = 0; i < devices; i++) {
        win::MIDIOUTCAPS caps{};
        // Strictly greater keeps the lowest-numbered device among equals. If bestTech is still 0
        // after the loop, TOOT returns silently.
        if (win::midiOutGetDevCaps(i, &caps, sizeof caps) == win::MMSYSERR_NOERROR && caps.wTechnology > bestTech) {
            bestTech = caps.wTechnology;
            best = i;
        }
    }
    win::HMIDIOUT out = 0;
    if (!bestTech || win::midiOutOpen(&out, best, 0, 0, 0) != win::MMSYSERR_NOERROR) return 0;
    int32_t note = GetIntArg(in[0], kPrim_TOOT);
    if (note < 1 || note > 127) {
        LogoPrimError(41, kPrim_TOOT, in[0]);
        note = 49;
    }
    int32_t duration = GetIntArg(in[1], kPrim_TOOT);
    // The message is packed from the low byte up as status, note and velocity: note 60 gives
    // 0x403C90, a note-on for the first channel at velocity 64.
    win::midiOutShortMsg(out, 0x90u | static_cast<win::DWORD>(note) << 8 | 0x40u << 16);
    uint32_t start = LogoMillis();
    // The duration counts sixtieths of a second: 30 gives 500 ms, and a negative one gives 0.
    auto span = static_cast<uint64_t>(std::max(0.0, std::trunc(duration * 1000.0 / 60.0)));
    // The unsigned difference stays right when the 32-bit clock wraps. A halt only leaves the
    // wait, so the note-off and the close below still run.
    while (static_cast<uint32_t>(LogoMillis() - start) < span) {
        if (LogoTickHalts()) break;
    }
    win::midiOutShortMsg(out, 0x80u | static_cast<win::DWORD>(note) << 8 | 0x40u << 16);
    win::midiOutReset(out);
    win::midiOutClose(out);
    return 0;
}

