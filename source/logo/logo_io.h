// Where StackLogo's printed characters go (capture, SAVE file, writer file,
// console, turtle window) and where its input lines come from (LOAD file, the
// text being run, the console, the question box).
#pragma once

#include <cstdint>
#include <cstdio>

#include "logo_memory.h"
#include "platform/win/win_types.h"

extern uint32_t gLogoOutputOn;
extern uint32_t gTurtleTextOn;
extern uint32_t gPrintToWriter;
extern FILE* gSaveFile;
extern FILE* gLoadFile;
extern uint8_t gPromptChar;
extern int32_t gAskRect[4];  // left, top, right, bottom (screen)
extern char* gAskPrompt;

void InitLogoIO();
void LogoPutChar(char c);
void LogoPutString(const char* s);
void LogoPutChunk(LogoRef chunk, int escape, int first, int count = 4);
int ChunkCharNeedsEscape(char c, int first);

void BeginCapture();
win::HGLOBAL EndCapture();  // the text with a NUL at its end, or 0

LogoRef ReadInputLine();
LogoRef AskInputLine();
void SetPresetInput(char* text);  // takes a malloc'd text; null clears
int HasPresetInput();
LogoRef ReadLineWord(int fromText);
char* LogoAskDialog(const int32_t rect[4], const char* prompt);

// TO without text left reads the console only where someone can answer.
bool LogoConsoleInteractive();
bool LogoInputEnded();  // the console reader said there is no more input

// Hooks until the turtle and the dialogs exist: text drawn in the turtle
// window (dropped without one) and the question box (none: no answer).
using LogoTurtleTextProc = void (*)(const char* text, size_t length);
using LogoAskProc = char* (*)(const int32_t rect[4], const char* prompt);  // malloc'd or null
void SetLogoTurtleTextProc(LogoTurtleTextProc proc);
void SetLogoAskProc(LogoAskProc proc);
