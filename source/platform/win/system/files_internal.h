// Shared inside the platform's file services only.
#pragma once

#include <string>

namespace win::detail {
// The running program's folder, ending with "/".
std::string ExecutableFolder();
}  // namespace win::detail
