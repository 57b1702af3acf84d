// The Cm/Ip camera back end over the modules "swqtcd32.dll" (camera
// control) and "swqtci32.dll" (image processing): their entries as the
// player calls them and the records they fill (fields little-endian).
#pragma once

#include <cstdint>

#include "media/camera_back_end.h"

// Camera information record: the picture count and the thumbnail size.
constexpr uint32_t kCmCameraInfoBytes = 100;
constexpr uint32_t kCmInfoPictures = 2;      // 16 bits
constexpr uint32_t kCmInfoThumbWidth = 18;   // 16 bits
constexpr uint32_t kCmInfoThumbHeight = 22;  // 16 bits
// Port information: its flags, bit 0 set when a camera answers there.
constexpr uint32_t kCmPortInfoBytes = 24306;
constexpr uint32_t kCmPortFlags = 0;  // 16 bits
constexpr uint16_t kCmPortHasCamera = 0x1;
constexpr uint32_t kCmThumbnailBufferBytes = 2400;
// Picture information: the bytes of its data, its size and format.
constexpr uint32_t kCmPictureInfoBytes = 24;
constexpr uint32_t kCmPictureBytes = 0;   // 32 bits
constexpr uint32_t kCmPictureWidth = 4;   // 16 bits
constexpr uint32_t kCmPictureHeight = 6;  // 16 bits
constexpr uint32_t kCmPictureFormat = 8;  // 16 bits
// The image descriptor of a thumbnail's conversion: width and height.
constexpr uint32_t kCmDescriptorBytes = 8;
// The largest picture data the player takes.
constexpr uint32_t kCmMaxPictureBytes = 64u << 20;

using CmConnectProc = int32_t (*)(uint16_t instance, uint8_t* portInfo);
using CmGetThumbnailImageProc = int32_t (*)(uint16_t instance, int32_t picture, uint8_t* buffer, uint32_t size,
                                            int32_t flags, uint32_t* image);
using CmGetFullSizeImageProc = int32_t (*)(uint16_t instance, int32_t picture, uint8_t* buffer, uint32_t size,
                                           int32_t flags, uint32_t* image);
using CmDisconnectProc = int32_t (*)(uint16_t instance);
using CmOpenDriverProc = int32_t (*)(uint16_t instance);
using CmCloseDriverProc = int32_t (*)(uint16_t instance);
using CmGetPictureInfoProc = int32_t (*)(uint16_t instance, int32_t picture, uint8_t* info);
using CmCheckIfReadyProc = int32_t (*)(uint16_t instance);
using CmGetCameraInfoProc = int32_t (*)(uint16_t instance, uint8_t* info);
using CmGetPortInfoProc = int32_t (*)(uint16_t instance, int32_t port, uint8_t* portInfo);
using CmDisposePortInfoProc = int32_t (*)(uint16_t instance, uint8_t* portInfo);
using GetCameraInstanceProc = uint16_t (*)(uint32_t window16);
using SizeOfHandle16Proc = uint32_t (*)(uint32_t handle16);
using IpInitIPMProc = int32_t (*)(uint32_t image);
using IpConvertThumbnailToRGBProc = int32_t (*)(uint32_t image, const uint8_t* portInfo, uint8_t* rgb,
                                                const uint8_t* descriptor);
using IpCalculateColorTablesProc = int32_t (*)(uint32_t image);
using IpEndIPMProc = int32_t (*)(uint32_t image);
// Answers the RGB rows in a 16-bit buffer of the module's.
using IpConvertImageToRGBProc = int32_t (*)(uint32_t image, const uint8_t* data, uint16_t format, uint32_t rgbBytes,
                                            uint32_t* rgb16);
using ReleaseRGBImageBufferProc = int32_t (*)();

// 1 when both modules load, their 19 entries resolve and the driver opens
// and closes.
int ProbeCamDriver();
const CameraBackEndOps& CmBackEnd();
void ResetCmBackEnd();
