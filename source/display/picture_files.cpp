#include "display/picture_files.h"

// No picture is saved yet, so the objects are never drawn for one.
win::HDC GetSaveGfileDC() { return 0; }
