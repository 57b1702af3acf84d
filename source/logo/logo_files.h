// StackLogo file primitives: eight open-file slots, one reader and one writer.
// Every name is resolved inside the current stack's folder and cannot leave it.
#pragma once

#include <cstdio>
#include <string>

#include "logo_memory.h"

// The host glue sets this from the current stack's folder; without a folder
// no file can be named.
void SetLogoFileFolder(const char* hostFolder);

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
