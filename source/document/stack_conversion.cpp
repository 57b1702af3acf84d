#include "document/stack_conversion.h"

int ConvertStack(win::HWND, Handle, Handle) { return 0; }
