// The QuickTime image description of JPEG data.
#pragma once

#include <cstdint>

constexpr int kJPEGImageDescSize = 86;
uint8_t* MakeJPEGImageDesc(uint8_t* description, int width, int height, int depth);
int GetJPEGImageDescSize();
