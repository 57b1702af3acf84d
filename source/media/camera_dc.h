// The DC camera back end over the module "swkdc32.dll".
#pragma once

#include "media/camera_back_end.h"

// 1 when the module loads, all its entries resolve and its driver opens.
int ProbeKDCCamera();
const CameraBackEndOps& KDCBackEnd();
void ResetKDCBackEnd();
