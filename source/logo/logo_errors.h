// StackLogo error reporting and the text forms the interpreter's own code needs.
#pragma once

#include <cstdint>
#include <string>

#include "logo_memory.h"

// Reports an error: a CATCH "ERROR takes it silently, else the message box
// shows it and the run stops.
void LogoError(int number, LogoRef name, LogoRef value);
void LogoErrorCStr(int number, const char* name, LogoRef value);
void LogoPrimError(int number, int primIndex, LogoRef value);  // names a table entry
void LogoErrorBox(const std::string& text, const std::string& where);
std::string LogoErrorMessage(int number, const std::string& primName, LogoRef value);

// Bounds for the walks that build text or compare values: a list can contain
// itself (PPROP can make one), and no program may hang the player.
constexpr int kLogoMaxDepth = 1000;
constexpr size_t kLogoMaxText = 1 << 20;

// Where the box goes; the default shows the platform's message box.
using LogoErrorBoxProc = void (*)(const char* boxText);
void SetLogoErrorBoxProc(LogoErrorBoxProc proc);

// Error 98 is ours: a primitive of a family this build does not carry.
constexpr int kLogoErrorUnavailable = 98;

std::string FormatValue(LogoRef value);
std::string FormatChunk(LogoRef chunk, bool firstMode, int count = 4);
int NeedsEscape(char c);
int IsSpecialChar(char c);
std::string NumToString(LogoRef number);
std::string ValueToCString(LogoRef value);
int32_t RoundReal(double x);
int32_t TruncReal(double x);
int32_t ClampRealToInt(double x);
