// The StackLogo editor: a frame window ("LogoEditor", titled "StackLogo")
// whose MDI client holds the StackLogo windows: the script window (the
// workspace text, maximized), text windows (a console: what runs there
// prints there and reads its lines there), edit windows (a file or a text,
// run when closed) and turtle windows (a turtle of their own, home at the
// centre). The frame's menu and accelerators run the operations below.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

struct TurtleRecord;

enum LogoWindowKind : uint32_t {
    kLogoScriptWindow = 0,
    kLogoTextWindow = 1,
    kLogoEditWindow = 2,
    kLogoTurtleWindow = 3
};

struct LogoWindow {
    LogoWindow* next = nullptr;
    LogoWindow* prev = nullptr;
    uint32_t kind = kLogoScriptWindow;
    win::HWND frame = 0;          // the MDI child
    win::HWND edit = 0;           // its multi-line edit (kinds 0-2)
    win::HGLOBAL textMemory = 0;  // a text handed in with the window, freed with it
    win::WNDPROC oldEditProc = nullptr;
    char* path = nullptr;            // the file opened or saved; null for none
    TurtleRecord* turtle = nullptr;  // kind 3
};

// The StackLogo windows, the newest first.
extern LogoWindow* gLogoWindows;

// The id of the edit control of a window, and of the MDI client's first child.
constexpr int kLogoEditControlId = 40030;
constexpr unsigned kLogoFirstChildId = 40030;
// The most characters a window holds, every line ending in CR LF.
constexpr uint32_t kLogoWindowTextLimit = 32767;

// The frame's menu commands (menu 101, accelerators 105).
enum LogoCommand : int {
    kLogoCmdNewText = 1101,
    kLogoCmdNewEdit = 1102,
    kLogoCmdNewTurtle = 1103,
    kLogoCmdOpen = 1104,
    kLogoCmdClose = 1105,
    kLogoCmdSave = 1106,
    kLogoCmdSaveAs = 1107,
    kLogoCmdExit = 1108,
    kLogoCmdUndo = 1120,
    kLogoCmdCut = 1121,
    kLogoCmdCopy = 1122,
    kLogoCmdPaste = 1123,
    kLogoCmdDelete = 1124,
    kLogoCmdSelectAll = 1125,
    kLogoCmdPreferences = 1126,
    kLogoCmdCascade = 1130,
    kLogoCmdTile = 1131,
    kLogoCmdAbout = 1140,
};

// Runs the editor on the workspace text (*workspace, CR line ends) until it
// is left; 1 when the script window's text was stored back into *workspace
// (a new handle or the old one resized), else 0. A quit message that comes
// meanwhile ends the editor and stays for the caller's loop. An empty
// rectangle takes the owner's size at the screen's corner.
int OpenLogoEditor(win::HWND owner, Handle* workspace, const win::RECT* rect);
// 1 while the editor runs.
int LogoEditorOpen();

LogoWindow* NewScriptWindow(Handle workspace);
LogoWindow* NewTextWindow();
LogoWindow* NewEditWindow();
// A text block (CR line ends, NUL-ended) in an edit window, which takes the
// block; null (message 2) when the window could not hold all of it.
LogoWindow* NewEditWindowWithText(win::HGLOBAL text);
LogoWindow* NewTurtleWindow();

// The record whose frame or edit is window, or null.
LogoWindow* FindLogoWindow(win::HWND window);
// The frame of the first turtle window, or 0.
win::HWND FindTurtleWindow();
// A new heap text of the window's text with CR line ends (its LFs
// removed), or null when it is empty.
char* GetLogoWindowText(const LogoWindow* w);
// Writes the first script window's text into the workspace handle.
void StoreScriptText();
// Closes one window as its close box does: 1 when it closed.
int CloseLogoWindow(LogoWindow* w);
// 1 when every window closed.
int CloseAllLogoWindows();
// The frame's command handler.
void DoLogoCommand(int command);

// A text window's console: the line typed next (at most 255 characters),
// and one character printed.
char* TextWindowReadLine();
void TextWindowPutChar(char c);

// The editor's frame and MDI client, 0 when it is not open.
win::HWND LogoEditorFrame();
win::HWND LogoEditorClient();
win::HWND LogoEditorOwner();
// The window that is active in the editor, or null.
LogoWindow* ActiveLogoWindow();

void ResetLogoWindowState();
