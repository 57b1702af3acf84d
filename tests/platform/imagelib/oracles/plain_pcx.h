// PCX read the plain way, for the image library's reader to be checked
// against: written apart from it from the format's layout, it shares no
// table or helper with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imagelib/imagelib.h"

// As the library's PCX load: every kind it reads, the same results for
// files it refuses.
int PlainPcxLoad(const uint8_t* file, size_t size, imagelib::ImageDes* image);
