// The card converter as it was before the one-pass one, for comparison.
#pragma once

#include <cstdint>

#include "host/handles.h"

int PlainFlipCardData(Handle card);
int PlainFlipButton(Handle h, uint32_t offset);
int PlainFlipGraphic(Handle h, uint32_t offset);
int PlainFlipText(Handle h, uint32_t offset);
