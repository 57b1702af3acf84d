// The scanner library (SANE), opened at its first use so that the player
// runs on a machine without it.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

namespace twain {

struct SaneApi {
    decltype(&::sane_init) init;
    decltype(&::sane_exit) exit;
    decltype(&::sane_get_devices) getDevices;
    decltype(&::sane_open) open;
    decltype(&::sane_close) close;
    decltype(&::sane_get_option_descriptor) getOptionDescriptor;
    decltype(&::sane_control_option) controlOption;
    decltype(&::sane_get_parameters) getParameters;
    decltype(&::sane_start) start;
    decltype(&::sane_read) read;
    decltype(&::sane_cancel) cancel;
    decltype(&::sane_strstatus) strstatus;
};

// The library's calls, null when it cannot be opened or lacks one. Opened
// once and kept for the process.
const SaneApi* Sane();

}  // namespace twain
