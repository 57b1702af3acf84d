// The event script: a user written down, one command a line, played on the
// headless world. The reader checks the whole text before anything runs;
// the script backend then plays it from the program's own message loop on
// the simulated clock, answers alerts, dialogs and file dialogs from it and
// writes the player window and the sound played when it asks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/win_types.h"

namespace win::script {

enum class Op {
    Wait,
    Click,
    DoubleClick,
    Down,
    Up,
    Move,
    Key,
    Type,
    Answer,
    File,
    Png,
    Wav,
    Screen,
    Menu,
    Hold,
    Release,
    Clip
};

struct Command {
    Op op = Op::Wait;
    int line = 0;
    DWORD ms = 0;      // wait
    int x = 0, y = 0;  // the mouse commands, in the player window's client coordinates
    // key: the virtual key, or 0 for a character that has none (then text
    // holds it); the modifiers held around it.
    int vk = 0;
    bool ctrl = false, shift = false, alt = false;
    // type: the characters (code page 1252); png, wav, file: the path as
    // written; key: the character of a key without a virtual key.
    std::string text;
    // answer: a button by its id (IDOK, IDCANCEL, IDYES, IDNO), else by its
    // 1-based place (number).
    int buttonId = 0;
    int number = 0;
    // menu: the top-level item's text, then each submenu's item down to
    // the one picked.
    std::vector<std::string> path;
    // clip: the picture as a packed DIB, read when the script is loaded.
    std::string picture;
};

// Longest wait of one line, and of all the lines together.
constexpr DWORD kLongestWait = 24u * 60 * 60 * 1000;
constexpr DWORD kLongestScript = 0x7FFFFFFFu;

// Reads a whole script. On a fault nothing is kept and *error says
// "line N: why".
bool ReadScript(std::string_view text, std::vector<Command>* out, std::string* error);
// Reads a script file; its file and clip commands' paths are taken from its
// folder, and each clip's picture is read (a file that is not a PNG or BMP
// picture is a fault of its line).
bool LoadScript(const char* hostPath, std::vector<Command>* out, std::string* error);

// Makes the script backend current with a screen of this depth (8, 16, 24,
// 32) and these commands. The script begins at the first input wait outside
// a modal loop (the program's own loop); its times count from there.
void UseScript(std::vector<Command> commands, int depth = 32);
// The window the script's points and png pictures are in.
void SetPlayerWindow(HWND window);
// How a host path becomes the system's form for a file dialog's answer
// (the host code's one mapping); without it the host path goes as it is.
using PathMapper = bool (*)(const char* hostPath, char* out, size_t size);
void SetPathMapper(PathMapper map);
// The program's own message loop while the script plays: dispatches until
// the script is over and nothing is left to do, or a quit comes (FALSE; the
// quit stays queued).
BOOL RunScriptLoop();
// Every command played and the script's time used up.
bool ScriptOver();
// png and wav files the script could not write (each told on stderr).
int ScriptFailures();
// The backend itself, for a caller that sets it again after another.
const backend::Backend& ScriptBackend();

// A WAV file of interleaved stereo frames at the sound-out rate.
bool WriteWav(const char* hostPath, const std::vector<int16_t>& frames);

}  // namespace win::script
