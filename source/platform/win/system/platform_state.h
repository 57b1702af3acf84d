// The platform's headless state put back as it is when the process starts,
// for a fresh player in the same process.
#pragma once

namespace win::testing {

// No windows, timers, queued messages, GDI objects but the stock ones,
// scripted answers or resource overrides; drives, module path, memory
// limit, clock and the modelled system at their defaults.
void ResetPlatformState();

}  // namespace win::testing
