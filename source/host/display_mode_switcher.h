// The display-mode switcher: changes the display's colour depth and
// resolution for the program that calls it. The command line is the
// caller's token and a comma, then "r" or the bits per pixel, width and
// height, each after a comma ("SWDISPMODE,32,800,600").
#pragma once

#include "platform/win/win_types.h"

// The ten letters a caller starts its command line with.
inline constexpr const char* kDisplayModeCallerToken = "SWDISPMODE";

// ChangeDisplayMode (commandLine); answers 0.
int DisplayModeEntry(win::HWND window, win::HINSTANCE module, const char* commandLine, int showCommand);
void ChangeDisplayMode(const char* commandLine);
// 1 when text begins with prefix (the same characters).
int HasTextPrefix(const char* text, const char* prefix);
// A message box with the text, caption "Stackwright", no owner.
void DisplayModeMessage(const char* text);
