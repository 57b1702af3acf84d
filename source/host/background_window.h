// The presentation background: a full-screen window behind the player.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// presentFlags bit 0: the player window has a caption frame.
constexpr uint16_t kPresentFramed = 0x01;

// The presentation settings shown now; ApplyBackgroundSettings compares the
// new ones with them and takes them (the flags start framed, as the player
// does).
extern uint16_t gBackgroundMode;
extern uint16_t gBackgroundFlags;
extern uint16_t gBackgroundValue;

// Shows, hides or repaints the background for the new mode (0 off, 2 a
// colour, 3 the wallpaper), value (the colour's palette index + 1) and flags,
// swapping the player's window when the frame bit changes.
void ApplyBackgroundSettings(uint16_t* mode, uint16_t newMode, uint16_t* flags, uint16_t newFlags, uint16_t* value,
                             uint16_t newValue);
win::LRESULT BackgroundWndProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The stack's frame bit from the window's caption; *flagsOut the flags.
void NoteWindowFrame(win::HWND window, uint16_t* flagsOut, Handle stackHeader);

// The big message: up to twelve lines from count strings from firstId (the
// first character of each says its alignment: 1 centred, 2 right, else
// left; each line feed moves the next string a line down). 1 for OK, 2 for
// Cancel (offered when withCancel). Without force an advanced user, or a
// once-only message already shown, gets 1 at once.
int BigMessage(win::HWND owner, int firstId, int count, int onceOnly, int force, int withCancel);

// The presentation background window, 0 while there is none.
win::HWND GetBackgroundWindow();
// Paints it at once; in a new palette the wallpaper is read again for it.
void RepaintBackground();
void RepaintBackgroundInNewPalette();

// The background window follows the player window's size and activation.
void HideBackgroundOnSize(win::HWND window, win::WPARAM sizeType, Handle stackHeader);
win::LRESULT RaiseBackgroundOnActivate(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                                       Handle stackHeader);
// The full-screen background window, disabled so that it never takes input;
// its class is registered unless already registered. 0 on failure.
win::HWND CreateBackgroundWindow(win::HINSTANCE module, int alreadyRegistered);
