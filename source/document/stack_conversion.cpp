#include "document/stack_conversion.h"

// No conversion runs yet, so no depth is kept for it.
int InitConvertDepth() { return 0; }

int ConvertStack(win::HWND, Handle, Handle) { return 0; }
