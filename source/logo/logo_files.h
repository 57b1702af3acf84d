// StackLogo file primitives: eight open-file slots, one reader and one writer.
// Every name is resolved inside the current stack's folder and cannot leave it.
#pragma once

#include <cstdio>
#include <string>

#include "logo_memory.h"

// The host glue sets this from the current stack's folder; without a folder
// no file can be named.
void SetLogoFileFolder(const char* hostFolder);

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
int FindLogoFile(LogoRef name, int primIndex);

int ReadFileChar();
LogoRef ReadFileLine();
int ReaderAtEOF();
bool ReaderIsFile();
bool WriterIsFile();
void WriterPutChar(char c);
void WriterPutString(const char* s);
void FlushWriter();
