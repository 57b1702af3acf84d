// One image from a scanner or camera through the TWAIN source manager
// (TWAIN_32.DLL, loaded through the player's library table at first use),
// as a packed device-independent bitmap of a native transfer.
#pragma once

#include "platform/twain/twain.h"
#include "platform/win/win_types.h"

// 1 when the source manager is loaded and its entry point (ordinal 1) found.
int LoadTwain();
// The entry point with the program's identity and no destination, or the
// open source's; 1 when the return code (kept) is TWRC_SUCCESS.
int TwainManagerCall(twain::TW_UINT32 group, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
int TwainSourceCall(twain::TW_UINT32 group, twain::TW_UINT16 dat, twain::TW_UINT16 msg, void* data);
// The return code of the last call.
twain::TW_UINT16 TwainResult();
// The image acquired over window: a global block holding a packed DIB, or 0.
// The first time in the player's life a machine with more than one source
// lets the user choose one; the choice is the default from then on.
win::HGLOBAL AcquireTwainImage(win::HWND window);

void ResetTwainAcquire();
