// The open stack's resource file and closing it when the stack is left.
#pragma once

extern int gStackResFile;  // reference number, 0 when the stack has none

void CloseStackResources(int arg);
