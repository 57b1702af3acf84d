#include "document/object_scaling.h"

// Objects keep their size and pictures until the scaling code lands.
void ScaleCardObjects(Handle, int) {}
int ConvertObjectPictures(Handle, int) { return 0; }
