// The desktop suites run on SDL's offscreen video and dummy audio drivers:
// never a real display, so no box or window may wait for a person.
#pragma once

#include <cstdlib>

inline void UseOffscreenDrivers() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
