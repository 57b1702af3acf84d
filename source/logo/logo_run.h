// Running a StackLogo text: starting the interpreter, the run loop over the
// text's lines, the console of the run and the host's polling services.
// The player's button runner and workspace glue wrap RunLogoText.
#pragma once

#include <cstdint>
#include <string>

#include "host/handles.h"
#include "logo_memory.h"
#include "platform/win/win_types.h"

using LogoReaderProc = char* (*)();  // a malloc'd line, or null when input has ended
using LogoWriterProc = void (*)(char c);

extern int gLogoStarted;
extern LogoRef gCurrentLine;
extern win::HWND gRunWindow;
extern win::HWND gPluginWindow;  // the player window of the last RunLogoAction
extern int gDrewOffscreen;       // DRAWTOOFFSCREEN is in force

struct TurtleRecord;
extern TurtleRecord* gPluginTurtle;

int StartLogo();
void RunLogoText(const char* text, uint32_t length, LogoReaderProc reader, LogoWriterProc writer, win::HWND window);
void EndLogoRun();
void ShutdownLogo();

// The player window's turtle: made at its window's centre on the first run,
// given the window's context and the card clip region at each run.
int OpenTurtlePort(win::HWND window);
void DisposeTurtlePort();
// Drawing of the run goes into an offscreen context until the run ends
// (the bridge's DRAWTOOFFSCREEN); the context stays its owner's.
void PointTurtleAtOffscreen(win::HDC offscreen);

// The run's console.
char* ConsoleReadLine();
void ConsolePutChar(char c);
void ConsolePutString(const char* s);
char* EmptyInputLine();
void DiscardOutput(char c);
bool ConsoleIsInteractive();

// The text being run.
bool LogoTextRemains();
bool LogoSourceRemains();  // the text, or a LOAD file still being read
std::string TakeSourceLine();

// Host services: Escape, and a millisecond clock (tests may drive their own).
int EscapePressed();
uint32_t LogoMillis();
void SetLogoEscapeProc(int (*proc)());
void SetLogoClock(uint32_t (*millis)());

// Runs a button's StackLogo text (the handle stays the caller's) in the
// action's rectangle.
int RunLogoAction(win::HWND window, Handle* text, int, const win::RECT* rect);
// The workspace as StackLogo text (a new handle, or 0); the unburied
// workspace is erased afterwards.
Handle GetWorkspaceText();
void CloseStackLogo();
// StackLogo's task-modal file and memory messages, by code (0 out of memory).
void LogoFileAlert(int code);
