#include "document/stack_conversion.h"

#include "host/window_helpers.h"

int16_t gConvertDepth = 0;
uint32_t gConvertingStack = 0;

int16_t GetConvertDepth() { return gConvertDepth; }

void SetConvertDepth(int depth) {
    int screen = GetScreenDepth();
    gConvertDepth = int16_t(depth > screen ? screen : depth);
}

// No conversion runs yet, so no depth is kept for it.
int InitConvertDepth() { return 0; }

int ConvertStack(win::HWND, Handle, Handle) { return 0; }

void StepProgressBox() {}
