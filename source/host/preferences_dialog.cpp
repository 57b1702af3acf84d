#include "host/preferences_dialog.h"

// Neither box is shown until the preferences code lands.
void DoAbout(win::HWND) {}
void DoPreferences(win::HWND, Handle) {}
