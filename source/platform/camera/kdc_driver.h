// The DC camera driver "swkdc32.dll", built into the platform over the
// camera library (libgphoto2). Port n is the n-th camera of the [camera]
// section of SWKDC32.INI in the Windows folder (keys portN and modelN, a
// libgphoto2 port and model such as "disk:/path" and "Directory Browse"),
// or, without that section, the n-th camera the library detects. A camera's
// pictures are its JPEG files, folder by folder in name order; a thumbnail
// is the camera's preview, or the whole picture, fitted into the thumbnail
// size on white. Pictures and thumbnails come as bottom-up rows of blue,
// green, red bytes without padding, in buffers that the driver lends as
// 16-bit handles (global memory blocks) until they are freed or released.
//
// The records are byte arrays that the caller owns, fields little-endian.
#pragma once

#include <cstdint>

#include "platform/win/system/library.h"

namespace camera {

constexpr uint16_t kDriverVersion = 4514;

// Driver record: the caller's instance, and the driver's id once open.
constexpr uint32_t kDriverRecordBytes = 12;
constexpr uint32_t kDriverInstance = 0;  // 32 bits
constexpr uint32_t kDriverId = 4;        // 32 bits

// Camera record: the setting (1), the flags, the port to open (1-4), and
// the driver's and the camera's ids.
constexpr uint32_t kCameraRecordBytes = 16;
constexpr uint32_t kCameraSetting = 0;   // 16 bits
constexpr uint32_t kCameraFlags = 2;     // 16 bits
constexpr uint32_t kCameraPort = 4;      // 16 bits
constexpr uint32_t kCameraDriverId = 8;  // 32 bits
constexpr uint32_t kCameraId = 12;       // 32 bits

// Status record.
constexpr uint32_t kStatusRecordBytes = 16;
constexpr uint32_t kStatusPictures = 0;     // 16 bits
constexpr uint32_t kStatusThumbWidth = 2;   // 16 bits
constexpr uint32_t kStatusThumbHeight = 4;  // 16 bits

// Picture information record: a thumbnail's buffer, the size, the picture.
constexpr uint32_t kPictInfoBytes = 16;
constexpr uint32_t kInfoBuffer = 0;      // 32 bits, thumbnails only
constexpr uint32_t kInfoWidth = 4;       // 16 bits
constexpr uint32_t kInfoHeight = 6;      // 16 bits
constexpr uint32_t kInfoBytes = 8;       // 32 bits
constexpr uint32_t kInfoPicture = 12;    // 16 bits
constexpr uint32_t kInfoThumbnail = 14;  // 16 bits

// Each record DCGetCameraPicture fills: the first gets the buffer and its
// bytes.
constexpr uint32_t kPictureOutBytes = 8;
constexpr uint32_t kOutBuffer = 0;  // 32 bits
constexpr uint32_t kOutBytes = 4;   // 32 bits

constexpr uint16_t kThumbWidth = 80;
constexpr uint16_t kThumbHeight = 60;

// The driver's failures.
constexpr int32_t kErrBadVersion = 0xFC01;
constexpr int32_t kErrNotOpen = 0xFC02;
constexpr int32_t kErrNoCamera = 0xFC03;
constexpr int32_t kErrNoPicture = 0xFC04;
constexpr int32_t kErrBadPicture = 0xFC05;
constexpr int32_t kErrNoMemory = 0xFC06;
constexpr int32_t kErrBadRecord = 0xFC07;

// The entries, as GetProcAddress gives them by name.
using GetKDCCameraInstanceProc = uint16_t (*)();
using DCOpenDriverProc = int32_t (*)(uint16_t version, uint8_t* driver);
using DCCloseDriverProc = int32_t (*)(uint8_t* driver);
using SetKDCCameraData16Proc = int32_t (*)(uint8_t* camera, const uint8_t* driver, uint16_t flags);
using DCOpenCameraProc = int32_t (*)(uint8_t* camera);
using DCCloseCameraProc = int32_t (*)(uint8_t* camera);
using DCGetStatusProc = int32_t (*)(uint8_t* camera, uint8_t* status, int32_t reserved);
using DCGetCameraPictInfoProc = int32_t (*)(uint8_t* camera, int32_t picture, int32_t thumbnail, uint8_t* info,
                                            int32_t reserved);
using DCGetCameraPictureProc = int32_t (*)(uint8_t* camera, const uint8_t* info, uint8_t* out1, uint8_t* out2,
                                           uint8_t* out3);
using ReleaseKDCBuffersProc = int32_t (*)();
using SizeOfKDCHandle16Proc = uint32_t (*)(uint32_t buffer);
using FreeKDCThumbNailProc = int32_t (*)(uint32_t buffer);

// The module, loadable only where the camera library is.
const win::BuiltInModule& KdcDriverModule();

namespace testing {
// Every buffer the driver lends is this many bytes shorter than what it
// holds (a faulty driver), until the next reset.
void SetBufferShortfall(uint32_t bytes);
}  // namespace testing

}  // namespace camera
