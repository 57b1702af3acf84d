// What the camera dialogs ask of a camera back end.
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"

struct CameraBackEndOps {
    // 0 when connected, with PictureCount, ThumbWidth and ThumbHeight read;
    // else the back end's failure code.
    int (*connect)();
    // Thumbnail n (from 1) in a new handle of ThumbWidth x 3 x ThumbHeight
    // bytes, or none.
    Handle (*thumbnail)(int32_t picture);
    // Picture n as a new 24-bit DIB, or none.
    DIBHandle (*picture)(int32_t picture);
    void (*disconnect)();
};
