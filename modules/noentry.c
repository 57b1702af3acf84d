/*
 * A module without ZEBMain: it can be chosen for a stack and loaded, but is
 * never called. Its about text is longer than the player's usual room for
 * one, and says more after a '/'.
 */
#include <string.h>

#include "zeb_module.h"

#define ABOUT_LENGTH 40000

static char gAbout[ABOUT_LENGTH + 16];

ZEBModuleInfo zeb_module_info = {"NOENTRY.DLL", "No entry point here at all, a long name", gAbout, 7, 78};

void ZEBAttach(const ZEBHost* host) {
    (void)host;
    memset(gAbout, 'A', ABOUT_LENGTH);
    memcpy(gAbout + ABOUT_LENGTH, "/hidden", 8);
}
