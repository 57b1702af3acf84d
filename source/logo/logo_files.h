// StackLogo file primitives: eight open-file slots, one reader and one writer.
// Every name is resolved inside the current stack's folder and cannot leave it.
#pragma once

#include <cstdio>
#include <string>

#include "logo_memory.h"

// The host glue sets this from the current stack's folder; without a folder
// no file can be named.
void SetLogoFileFolder(const char* hostFolder);
// The stack's own file (host path, or null): no primitive writes or erases it.
void SetLogoStackFile(const char* hostPath);

// Asked before OPEN makes a new file, SAVE, ERASEFILE and SETWRITE to a
// file; false refuses the write (error 41 naming the primitive). Without a
// check every write may go ahead.
using LogoWriteCheckProc = bool (*)(int primIndex);
void SetLogoWriteCheck(LogoWriteCheckProc check);
bool LogoMayWrite(int primIndex, LogoRef name);

void InitLogoFiles();
void CloseAllLogoFiles();
// The confined path of a name; false after error 41 naming the primitive.
bool LogoFilePath(LogoRef name, int primIndex, std::string* path);
// Opens a confined path with an fopen mode, never through a link and never
// the stack's own file for anything but reading; null when it cannot be.
std::FILE* OpenLogoFile(const std::string& path, const char* mode);
int FindLogoFile(LogoRef name, int primIndex);

int ReadFileChar();
LogoRef ReadFileLine();
int ReaderAtEOF();
bool ReaderIsFile();
bool WriterIsFile();
void WriterPutChar(char c);
void WriterPutString(const char* s);
void FlushWriter();
