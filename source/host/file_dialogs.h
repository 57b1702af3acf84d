// File dialogs on slots, the search for a file that a stack names but that
// is not where its reference says, and the text import.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

struct FileDialogRequest {
    int16_t promptId = 0;          // string id of the title
    const char* filter = nullptr;  // description, zero, pattern, zero, ... ended by a zero
    uint16_t reserved1 = 1;        // set by callers, not read
    uint16_t reserved2 = 0;
    int16_t slot = 0;  // initial folder and the choice; the search may change it to 0
    int16_t type = 0;  // out: index in FileTypeExtensions, -1 when not there
};

// Save dialog kinds.
enum SaveKind { kSaveStack = 0, kSavePicture = 1, kSaveText = 2, kSaveSound = 3, kSaveMovie = 4 };

// Nonzero when the user chose a file.
int GetFileDialog(win::HWND owner, FileDialogRequest* request);
int GetStackFileDialog(win::HWND owner);
// Nonzero when the user chose a name; fullPathOut (size bytes) gets the
// path when it fits.
int PutFileDialog(win::HWND owner, int kind, char* fullPathOut, int size);
// Finds the file that the request's slot names: near the stack (when
// searchNearStack is set), at its own path, on other drives, then by asking.
// Only the user's own choice may lie outside the folders a stack may name.
int FindMissingFile(FileDialogRequest* request, int destinationSlot, int searchNearStack);
// The same search without the question: nonzero when slot r's file was found
// and put in slot d.
int LocateMissingFile(int r, int destinationSlot, int searchNearStack);
int FindOnOtherDrive(int fromSlot, int toSlot);
win::UINT_PTR OpenDialogHook(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::UINT_PTR SaveDialogHook(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::BOOL ConfirmReplace(win::HWND owner, const char* path);
// Nonzero when a text file was read into *out.
int ImportTextFile(Handle* out);

// The save-stack folder suggestion of the stack writer; null: slot 1's folder.
extern void (*gSuggestSaveStackPathHook)(int kind, int slot, const char* defaultName, int nameLength, char* folderOut,
                                         int folderMax);

// The per-kind name counters start again (they otherwise live for the process).
void ResetSuggestedNameCounters();
