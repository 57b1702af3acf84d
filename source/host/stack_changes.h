// The change flags of the open stack: its own, its card picture's and its
// background's.
#pragma once

void SetStackChanged();
void SetStackDirty();
void SetCardChanged();
// The flags themselves, for the module service that hands them out.
int* StackChangedFlag();
int* CardChangedFlag();
void SetBackgroundChanged();
void ClearStackChanged();
void ClearCardChanged();
int IsStackChanged();
int IsCardChanged();
void SetConvertedFlag();
// The flags back to their start, for a fresh player.
void ResetStackChanges();
