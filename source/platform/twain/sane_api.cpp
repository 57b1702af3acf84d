#include "platform/twain/sane_api.h"

#include <pthread.h>

#include <type_traits>

#include "platform/foreign_calls.h"

namespace twain {

namespace {

SaneApi gReal;

bool ResolveAll(void* library, SaneApi* api) {
    bool ok = true;
    ok = foreign::Resolve<&SaneApi::init, &gReal>(library, "sane_init", api) && ok;
    ok = foreign::Resolve<&SaneApi::exit, &gReal>(library, "sane_exit", api) && ok;
    ok = foreign::Resolve<&SaneApi::getDevices, &gReal>(library, "sane_get_devices", api) && ok;
    ok = foreign::Resolve<&SaneApi::open, &gReal>(library, "sane_open", api) && ok;
    ok = foreign::Resolve<&SaneApi::close, &gReal>(library, "sane_close", api) && ok;
    ok = foreign::Resolve<&SaneApi::getOptionDescriptor, &gReal>(library, "sane_get_option_descriptor", api) && ok;
    ok = foreign::Resolve<&SaneApi::controlOption, &gReal>(library, "sane_control_option", api) && ok;
    ok = foreign::Resolve<&SaneApi::getParameters, &gReal>(library, "sane_get_parameters", api) && ok;
    ok = foreign::Resolve<&SaneApi::start, &gReal>(library, "sane_start", api) && ok;
    ok = foreign::Resolve<&SaneApi::read, &gReal>(library, "sane_read", api) && ok;
    ok = foreign::Resolve<&SaneApi::cancel, &gReal>(library, "sane_cancel", api) && ok;
    ok = foreign::Resolve<&SaneApi::strstatus, &gReal>(library, "sane_strstatus", api) && ok;
    return ok;
}

void* EndAtOnce(void*) { pthread_exit(nullptr); }

// A backend may cancel its reader thread wherever it is. The first thread a
// process ends that way loads the unwinder, and a cancellation that strikes
// during that load leaves the loader's lock held for good (the next dlopen
// or dlclose never returns). One thread ended here first loads it safely.
void LoadTheUnwinder() {
    pthread_t t;
    if (pthread_create(&t, nullptr, EndAtOnce, nullptr) == 0) pthread_join(t, nullptr);
}

}  // namespace

const SaneApi* Sane() {
    static SaneApi api;
    static const bool opened = (LoadTheUnwinder(), foreign::OpenLibrary(SW_SANE_LIBRARY, &api, ResolveAll));
    return opened ? &api : nullptr;
}

}  // namespace twain
