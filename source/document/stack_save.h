// Saving the stack: the save question, Save and Save As, and the save
// itself, which writes the whole new file beside the target and puts it in
// the target's place in one step once it is complete on the disk.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// 1 while a stack is being written.
extern uint32_t gSaving;

// 1 to go on, 0 when the user cancelled.
int AskSaveChanges();
// 1 when the stack was saved, 0 otherwise.
int DoSave();
int DoSaveAs();
// 0, kAlreadyReported or an error code. The target and the stack's own file
// are left as they were unless the whole save succeeds.
int SaveStack(int slot, int sameFile);

// The steps of SaveStack, each 0 or a code. The new file is slot 0's.
int PrepareSaveFile(int slot, int32_t* totalBytes, uint32_t* newResOffset, uint32_t* oldResOffset, int* useTemp,
                    win::HFILE* file);
// A free "SWTMPnnn.TMP" in the slot's folder, created, into slot 0; 16 when
// there is none or it cannot be made.
int CreateSaveTempFile(int slot, int useTemp, int32_t totalBytes, win::HFILE* file);
// The name alone: path receives the slot folder's first free temporary name
// (260 bytes); 0, or 16 past SWTMP999.TMP.
int FindSaveTempName(int slot, char* path);
int WriteStackFile(win::HFILE file, uint32_t newResOffset, win::HGLOBAL buffer);
// The resource area copied into the new file, opened there as the current
// resource file (newRef), with the font map and the workspace stored and the
// unused resources dropped.
int SaveStackResources(win::HFILE file, uint32_t newResOffset, win::HGLOBAL buffer, int* newRef);
// The new file flushed and put in the target's place; the stack then reads
// its resources from there and is marked saved.
int FinishStackSave(int slot, int newRef, uint32_t newResOffset);

// The save dialog's starting folder: the "SaveStackPath" preference.
void SuggestSaveStackPath(int kind, int slot, const char* defaultName, int nameLength, char* folderOut, int folderMax);

// The screen, when it was painted since the card was shown, becomes the
// picture of the card (of its group's owner for a group card).
void SaveBackground();
void SaveCardBackground(Handle card);
// The screen bitmap's card area packed; 0 on failure.
Handle PackScreenPicture();
// A bottom-up DIB as a packed card picture: the fill prefix and the LZRW1
// data of its Macintosh rows, the screen's two spare rows left out when
// fromScreen is set. The DIB is left top-down. 0 on failure.
Handle PackCardPicture(uint8_t* dib, int fromScreen);
// A packed card picture (its fill prefix and LZRW1 data) and its colour
// table (0: one of the current palette) become the card's own picture; a
// card of a group's background is left alone. 0, or 16 with the card
// unchanged when it cannot grow.
int StoreCardPicture(Handle card, Handle pictureData, Handle colourTable);
// Writes an 'Actn' or 'Hlnk' resource's data in stored form at the file's
// position; 0 or an error code.
int WriteResourceRecord(uint32_t type, Handle data, win::HFILE file);
