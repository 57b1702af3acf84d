// The one open source of the source manager: a scanner of the scanner
// library (SANE) behind the operations a TWAIN source answers. Its own
// modeless scan dialog "TWAIN_SCAN" (mode and resolution; Scan and Cancel)
// is shown while it is enabled; the scan is read whole into a packed DIB.
#pragma once

#include "platform/twain/twain.h"

namespace twain {

// Opens the scanner of that device name, shown to the user by its title;
// TWRC_SUCCESS or TWRC_FAILURE.
TW_UINT16 OpenScannerSource(const char* deviceName, const char* title);
// Closes the open source (its dialog and the scanner); TWRC_FAILURE when
// none is open or it is still enabled.
TW_UINT16 CloseScannerSource();
bool ScannerSourceOpen();
// An operation addressed to the open source.
TW_UINT16 ScannerSourceEntry(TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, void* data);
// Closes whatever is open, at once, and forgets it.
void ResetScannerSource();

}  // namespace twain
