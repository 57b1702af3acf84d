// The Extras: action modules the user installs once, as "*.xtr" files of
// the Extras folder (file slot 17) listed in section "ExtraIDs" of the
// preferences, shown as commands of an Extras menu whatever stack is open;
// and the Extra Manager that adds and deletes them. Extras hear only PARAM
// (their menu text), RUN and CLOSE.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

namespace extras {
// ExtrasList, 6 bytes of global memory: the record count (i16) and the
// records' global memory (u32; one record's room when the count is 0).
constexpr uint32_t kListSize = 6, kListCount = 0, kListRecords = 2;
// ExtraRec, 296 bytes: the file's full path, the menu text the Extra gave,
// its module while it stays loaded, its menu id.
constexpr uint32_t kRecordSize = 296, kRecordPath = 0, kRecordName = 256, kRecordModule = 290, kRecordMenuID = 294;
constexpr uint32_t kPathSize = 256, kNameSize = 34, kNameOffered = 33;
// Menu ids: not in the menu, deleted, else kFirstCommand + the record's index.
constexpr uint16_t kNotInMenu = 0, kDeleted = 1;
constexpr int kManagerCommand = 450, kFirstCommand = 451, kLastCommand = 499;
constexpr int kMostExtras = kLastCommand - kFirstCommand + 1;
// RunExtra's answer when the file or its entry point cannot be had.
constexpr int32_t kNoExtra = 16;
}  // namespace extras

// The list of the Extras named in the preferences that exist in the Extras
// folder (at most 49, read up to the first key without a value); 0 when
// memory is short.
win::HGLOBAL LoadExtrasList(win::HINSTANCE module);
// Puts a fresh Extras submenu at the end of the window's menu: "Extra
// Manager..." and an item for each Extra that gives its name; with no list
// the submenu is taken away. The menu bar is redrawn.
void BuildExtrasMenu(win::HGLOBAL list, win::HWND window);
// Asks a record's Extra its name (a new path, when given, replaces the
// record's first) and, when it answers 0, gives it its menu id and appends
// its item to menu (the Extras submenu; none: the id alone). The answer.
int32_t AddExtraMenuItem(int index, win::HGLOBAL records, win::HMENU menu, const char* newPath);
// 1 when the id is not an Extras command (450-499); 450 opens the manager,
// 451-499 run the Extra of that id.
int DoExtrasCommand(win::HWND window, int commandId, win::HGLOBAL list);
// RUN to a record's Extra, loaded for it when it is not loaded; 0 keeps it
// loaded for the next run. The answer, kNoExtra when it cannot be had.
int32_t RunExtra(win::HGLOBAL records, int index, win::HWND window);
// CLOSE to every record's loaded Extra, then its module is freed; an Extra
// inside its own call is left as it is.
void CloseExtras(win::HGLOBAL records, int count);
// CloseExtras on the player's list when a stack's resources close: the list
// and the menu stay.
void CloseLoadedExtras();
// With a nonzero flag: CloseExtras, then the player's list is freed.
void DisposeExtrasList(int flag);

// The manager dialog "EXTRA_MNGR" over the player's list.
void ExtrasManagerDialog(win::HWND window);
// Writes the section anew from the records that are not deleted.
void SaveExtrasList(win::HWND dialog, win::HGLOBAL list);
// Asks for an Extra with the open dialog and adds it (AddExtraFile); its
// name goes into the manager's list box.
void AddExtraDialog(win::HWND dialog);
// After the alert's OK, the list box's selected Extra leaves the box, the
// menu and the list; its module is freed.
void DeleteSelectedExtra(win::HWND dialog, win::HWND listBox, win::HGLOBAL list);
// Adds the file the user chose: it must be named "*.xtr", export ZEBMain
// and not be listed yet, all found out before it is ever loaded; a file
// from elsewhere is copied into the Extras folder first. 0 with the
// record's index, or -12 when the user was told why not.
int AddExtraFile(win::HGLOBAL list, const char* windowsPath, int* index);

// Replaces the window's menu by a fresh menu "SW" and, unless noExtras,
// puts the Extras submenu on it.
void ReloadPlayerMenu(win::HWND window, int noExtras);

void ResetExtrasState();
