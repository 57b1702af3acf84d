#include "platform/twain/sane_api.h"

#include <dlfcn.h>

namespace twain {

namespace {

template <typename F>
bool Resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

bool Open(SaneApi* api) {
    void* library = dlopen(SW_SANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool ok = Resolve(library, "sane_init", &api->init) && Resolve(library, "sane_exit", &api->exit) &&
              Resolve(library, "sane_get_devices", &api->getDevices) && Resolve(library, "sane_open", &api->open) &&
              Resolve(library, "sane_close", &api->close) &&
              Resolve(library, "sane_get_option_descriptor", &api->getOptionDescriptor) &&
              Resolve(library, "sane_control_option", &api->controlOption) &&
              Resolve(library, "sane_get_parameters", &api->getParameters) &&
              Resolve(library, "sane_start", &api->start) && Resolve(library, "sane_read", &api->read) &&
              Resolve(library, "sane_cancel", &api->cancel) && Resolve(library, "sane_strstatus", &api->strstatus);
    if (!ok) dlclose(library);
    return ok;
}

}  // namespace

const SaneApi* Sane() {
    static SaneApi api;
    static const bool opened = Open(&api);
    return opened ? &api : nullptr;
}

}  // namespace twain
