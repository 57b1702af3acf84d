// The TWAIN source manager "TWAIN_32.DLL", built into the platform over the
// scanner library (SANE): its sources are the scanners attached to this
// machine (network scanners are not looked for), the default one is the
// user's last choice (kept in TWAIN.INI in the Windows folder) or the
// first, and its source-choice dialog is "TWAIN_SOURCES".
#pragma once

#include "platform/twain/twain.h"
#include "platform/win/system/library.h"

namespace twain {

// The entry point, also exported as ordinal 1.
TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data);

// The module, loadable only where the scanner library is.
const win::BuiltInModule& SourceManagerModule();

}  // namespace twain
