// The standalone player: a framed window and its frameless full-screen
// twin with the presentation background behind them, the message loop with
// the keyboard shortcuts, one player at a time on the desktop, and an
// orderly shutdown.
#pragma once

#include <string>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The class of the two player windows.
inline constexpr const char* kStandaloneClassName = "SWPlayerWindow";

// 1 when one player at a time is the rule (the desktop); headless runs may
// run side by side.
extern int gSingleInstanceRule;

// 1 when this player may run: no other holds the single-instance lock (or
// "MultipleInstances" in section "user" is "Yes"), and the display's depth
// is one the player draws on.
int CheckSingleInstance(win::HINSTANCE module, int showCommand, const char* className);
void ActivateOtherInstance(win::HINSTANCE module, const char* className);
// The framed window when all three were made, else 0.
win::HWND CreatePlayerWindows(win::HINSTANCE module, int backgroundRegistered, const char* className, win::HWND* framed,
                              win::HWND* frameless, win::HWND* background);
// The create case of the player windows' handler: the framed window starts
// the player's window state (0), -1 when it cannot draw.
win::LRESULT OnPlayerCreate(win::HWND window, win::LPARAM createData);
// The class procedure of the two windows: the player's handler, and the
// menu and key commands.
win::LRESULT StandaloneWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Until the quit message (or until no input can come); its code.
int PlayerMessageLoop(Handle* stackHeader);
// 1 when the key message was a shortcut and its command was sent.
int TranslateKeyCommand(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                        Handle* stackHeader);
// The command of a shortcut (Ctrl is taken as held; Shift is read), -1 when
// the key is none in this state.
int KeyToCommand(int virtualKey, int locked);

void SwapPlayerWindow(int framed);
int ToggleStackMenuBar(Handle stackHeader, Handle settings);
void ShutdownPlayer();
// A diagnostic: the top-level entries of the player's menu (the locked one
// with locked) laid side by side, each its text and two of the font's widest
// characters wide; each row that fills the card's width goes to the
// debugger's output. Nothing unless doIt.
void MeasureMenuRows(win::HWND window, int doIt, int locked);

// The player program's run: a stack file (host path) in the player's
// windows until the user quits, or until the headless input ends.
struct StandaloneRun {
    const char* stack = nullptr;
    // Written from the player window's client area when the loop ends with
    // the window still there; null for none.
    const char* png = nullptr;
    int desktop = 0;
    // Told the player window once the stack has chosen it (the event
    // script's window).
    void (*windowReady)(win::HWND window) = nullptr;
    // The tools palette is opened beside the player window.
    int toolPalette = 0;
    // The display-mode switcher's command line, run before the player's
    // windows are made; null for none.
    const char* displayMode = nullptr;
    // The StackLogo editor opens on the stack's workspace before the player
    // takes input.
    int stackLogo = 0;
};
// The exit status; *error, when given, says why a run could not go on.
int RunStandalonePlayer(const StandaloneRun& run, std::string* error);
