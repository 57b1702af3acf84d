// Macintosh-compatibility and platform helpers: byte swaps, short
// rectangles, counted strings, file kinds, the preferences file, the tick
// clock, the change flags of the open stack and a few leftovers.
// Counted strings: a length byte n (0-255), then n characters, no zero.
// Byte strings are code page 1252.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

// In memory left, top, right, bottom (the stack file stores top first).
struct ShortRect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

// String-table string of the library; empty string when missing.
void GetIndString(unsigned id, char* buffer, size_t size);
// The same, from the given module's table.
void LoadModuleString(win::HINSTANCE module, unsigned id, char* buffer, size_t size);
// Stop icon, caption string kStrErrorCaption, owned by the player window when there is one.
void ErrorBox(const char* text);

// Delete or destroy when not 0; TRUE for 0.
win::BOOL SafeDeleteObject(win::HGDIOBJ object);
win::BOOL SafeDestroyCursor(win::HCURSOR cursor);
win::BOOL SafeDestroyIcon(win::HICON icon);

// Byte order and rectangles.
void SwapShort(void* p);
void SwapLong(void* p);
void ShortRectToRect(const ShortRect* s, win::RECT* r);
void RectToShortRect(const win::RECT* r, ShortRect* s);
void OffsetShortRect(ShortRect* r, int dh, int dv);
int EqualShortRect(const ShortRect* a, const ShortRect* b);
// (a, b, c, d) becomes (b, a, d, c).
void SwapRectAxes(win::RECT* r);
void NormalizeRect(win::RECT* r);
void GetRectCenter(const win::RECT* r, int16_t* h, int16_t* v);
void CenterRectOnRect(const win::RECT* r, const win::RECT* on, win::RECT* out);
// Both corners from screen to the window's client coordinates.
void ScreenRectToClient(win::HWND hwnd, win::RECT* r);

// Counted strings and text.
void PStrCopy(const uint8_t* source, uint8_t* destination);
// Copies only when the source's length is below limit.
void PStrCopyMax(const uint8_t* source, uint8_t* destination, int limit);
char* PtoCstr(uint8_t* s);
// At most 255 characters are taken.
uint8_t* CtoPstr(char* s);
// out may be a or b; the result is cut at 255 characters.
void PStrConcat(const uint8_t* a, const uint8_t* b, uint8_t* out);
// A-Z compare as a-z; two empty strings are unequal.
int EqualPString(const uint8_t* a, const uint8_t* b);
void TrimPString(uint8_t* s);
void StripAmpersands(char* s);
void HexPString(uint16_t value, uint8_t* out, int keepZeros);
// When name has no ".", appends "." and extension (within size bytes).
void AddExtension(char* name, size_t size, const char* extension);
void ReplaceChar(char* s, char from, char to);
int IsPrintableChar(int c);

// File kinds.
constexpr int kFileTypeCount = 20;
extern const char* const FileTypeExtensions[kFileTypeCount];
// Index of the extension after the last "." (ignoring case), -1 when none.
int GetFileTypeIndex(const char* name);
int IsImageFile(const char* name);

// The preferences file "SWPREFS.INI" beside the library. buffer holds 64
// bytes; a missing value reads "Bad".
constexpr size_t kPrefValueSize = 64;
void GetPrefString(const char* section, const char* key, char* buffer);
void SetPrefString(const char* section, const char* key, const char* value);
// A value of at most size - 1 characters, def when the key has none.
void GetPrefText(const char* section, const char* key, const char* def, char* buffer, size_t size);

// Loads the library named by the slot's path followed by fileName; 0 when
// it cannot be loaded. Loading goes through gLoadLibraryHook.
win::HMODULE LoadSlotDLL(const char* fileName, int slot);
extern win::HMODULE (*gLoadLibraryHook)(const char* hostPath);
// Slot to := slot from, named by string id (also the path's last part);
// 0, or -1 when the string is missing or the path would not fit.
int SetSlotFromString(win::HINSTANCE module, int fromSlot, unsigned stringId, int toSlot);

// Clock and the change flags of the open stack.
uint32_t TickCount();
int IsPlayerEnabled();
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

// QuickTime image description of JPEG data (86 bytes, big-endian); answers
// the address of its name field.
constexpr int kJPEGImageDescSize = 86;
uint8_t* MakeJPEGImageDesc(uint8_t* description, int width, int height, int depth);
int GetJPEGImageDescSize();

// Cursor masks: (cursor width / 8) x cursor height bytes each. TRUE when
// both blocks were made; else both are 0 (a missing XOR block is reported).
win::BOOL CreateCursorBitmaps(win::HGLOBAL* andMask, win::HGLOBAL* xorMask);
// Sets bit x (from the left, highest bit first) of row y of such a mask;
// points outside the cursor are ignored.
void SetCursorMaskBit(uint8_t* mask, int x, int y);

// Leftovers of the button and cursor code.
constexpr size_t kButtonTemplateSize = 186;
uint8_t* GetButtonTemplate();
int SetButtonTemplate(const uint8_t* source);
int GetButtonTemplateCopy(uint8_t* destination);
int MoveCodeForIndex(int index);
int GetButtonToolCount();
void SetButtonWindowOwner(win::HWND owner);
int HasButtonWindow();
