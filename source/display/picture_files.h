// Picture files: the picture save's drawing context for the objects.
#pragma once

#include "platform/win/win_types.h"

// The context the picture save draws the objects into; 0 while no picture
// is being saved.
win::HDC GetSaveGfileDC();
