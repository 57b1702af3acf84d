// StackLogo names (global, buried and a procedure's locals) and property lists.
#pragma once

#include "logo_memory.h"

extern LogoRef gNameBuckets[7];
extern LogoRef gBuriedNameBuckets[7];
extern LogoRef gPlists;
extern LogoRef gBuriedPlists;
extern int gLoadMode;

void InitLogoNames();

// where: 1 the running procedure's locals, 2 global names, 4 buried names.
LogoRef FindName(LogoRef word, int where);
LogoRef NewName(LogoRef name, LogoRef value, int mode);
void SetNameValue(LogoRef entry, LogoRef value);
LogoRef GetNameValue(LogoRef word);

// where: 2 active, 4 buried.
LogoRef FindPlist(LogoRef word, int where);
LogoRef NewPlist(LogoRef name, LogoRef list);
void RemovePlist(LogoRef name);
int CheckPropList(LogoRef list, int primIndex);

void PrintNames(int withBuried);
void PrintNameLine(LogoRef entry);
void PrintPlists(int withBuried);
void PrintPlist(LogoRef entry);
void BuryAllNames();
void UnburyAllNames();
void BuryAllPlists();
void UnburyAllPlists();
void EraseAllNames();
void EraseAllPlists();
