// What StackLogo needs of the player around a run: the keyboard and mouse
// for its input primitives and the Escape test, the question box, the error
// box, the text it prints into the turtle's window, the player's idle work
// during WAIT, the stack's folder and the question before a streamed stack
// writes files.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Puts the player's services behind the interpreter's hooks (each run of
// the player does).
void UsePlayerLogoHooks();
// A new stack: its folder for the file primitives, and a new question
// before its first file write.
void NoteLogoStackOpened();

// The polling services of a player run.
int PlayerEscapePressed();
int PlayerReadChar();
int PlayerKeyPending();
int PlayerMouseButtonDown();
void PlayerMousePos(int32_t* x, int32_t* y);
int ButtonsSwapped();

// The question box (dialog 106): the text typed, malloc'd, or null.
char* PlayerAskDialog(const int32_t rect[4], const char* prompt);

// Text printed into the turtle's window, in twips at the display's 96
// pixels an inch; the context keeps its own state between Begin and End.
void BeginTurtleText(win::HDC dc);
void SyncTurtleTextPos(win::HDC dc);
void TurtleTextChar(win::HDC dc, char c);
void EndTurtleText(win::HDC dc);
void DrawTurtleText(const char* text, size_t length);
// Text units to pixels in the context being drawn (lengths from 0).
int32_t TextToDeviceX(win::HDC dc, int32_t v);
int32_t TextToDeviceY(win::HDC dc, int32_t v);

// Service 42 of the host's callbacks, reached by WAIT until the bridge
// routes it: one turn of the player's idle work.
void LogoHostService(int32_t command);

void ResetLogoHostState();
