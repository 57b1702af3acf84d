// Running a StackLogo text: starting the interpreter, the run loop over the
// text's lines, the console of the run and the host's polling services.
// The player's button runner and workspace glue wrap RunLogoText.
#pragma once

#include <cstdint>
#include <string>

#include "host/handles.h"
#include "logo_memory.h"
#include "platform/win/win_types.h"

using LogoReaderProc = char* (*)();     // a malloc'd line, or null when input has ended
using LogoWriterProc = void (*)(char c);

extern int gLogoStarted;
extern LogoRef gCurrentLine;
extern win::HWND gRunWindow;

int StartLogo();
void RunLogoText(const char* text, uint32_t length, LogoReaderProc reader, LogoWriterProc writer,
                 win::HWND window);
void EndLogoRun();
void ShutdownLogo();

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
