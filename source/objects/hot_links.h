// Hot links: the words of a text field that run actions when clicked.
#pragma once

#include <cstdint>

// The end of a field click: a release on a linked word runs its link.
// Answers the field tracking flag's value when it was set and Ctrl is up,
// else 0; the flag is cleared.
int FieldMouseUp(int x, int y, int ctrlKey, int* fieldTracking);
