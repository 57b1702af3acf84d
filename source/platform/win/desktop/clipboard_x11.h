// The desktop's clipboard on X: the CLIPBOARD selection on a connection of
// the player's own, served by a thread of its own so that other programs
// are answered whatever the player is doing. The player's text goes out as
// UTF8_STRING (and STRING), its pictures as image/png and image/bmp (in
// pieces, INCR, when large); from other programs it takes UTF8_STRING or
// STRING text and image/png or image/bmp pictures.
//
// The calls take the backend's forms (CF_TEXT in the system's code page,
// CF_DIB a packed DIB) and wait for the thread, running pump meanwhile so
// that another client on the calling thread (SDL's own window) can answer
// a request of ours.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win::desktop::x11 {

using Pump = void (*)();

// Opens the connection to the server that DISPLAY names and starts the
// thread; false when no server answers.
bool StartClipboard();
// Ends the thread and closes the connection; what the player owned is gone.
void StopClipboard();
bool ClipboardRunning();

bool EmptyClipboard(Pump pump);
bool PutClipboard(UINT format, const std::string& data, Pump pump);
bool ClipboardFormats(std::vector<UINT>* out, Pump pump);
bool GetClipboard(UINT format, std::string* out, Pump pump);

}  // namespace win::desktop::x11
