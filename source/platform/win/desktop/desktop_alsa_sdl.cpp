// ALSA's library writes its own complaints (no sound card, an unknown
// device) straight to standard error while SDL looks for a device; the
// desktop says what matters itself, so they are kept off the terminal.
#include <dlfcn.h>

#include "platform/win/desktop/desktop_sdl.h"

namespace win::desktop {

namespace {

void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    // The same library SDL loads later: one instance, one handler.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(Silent);
}

}  // namespace win::desktop
