/*
 * A test file named like an Extra that is none: it exports no ZEBMain.
 * Were it ever loaded, its constructor would write the file SW_XTR_MARKER
 * names.
 */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void Loaded(void) {
    const char* marker = getenv("SW_XTR_MARKER");
    FILE* f = marker && *marker ? fopen(marker, "a") : NULL;
    if (f) {
        fputs("xtrmarker\n", f);
        fclose(f);
    }
}

int xtrmarker_present(void) { return 1; }
