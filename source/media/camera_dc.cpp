/*
 * Drives a camera through a single module, keeping one driver record and one camera record that
 * are passed to the driver from opening to closing. ProbeKDCCamera must succeed before the rest is
 * used, since it resolves the entry points; Connect then opens the driver and a port and publishes
 * the picture count and thumbnail size. Thumbnail and Picture each ask for picture information,
 * copy the 16-bit buffer it leads to into a handle of the player's, and release the driver's
 * buffer.
 */
#include "media/camera_dc.h"

#include <cstring>

#include "host/player_shell.h"
#include "media/camera.h"
#include "platform/byte_order.h"
#include "platform/camera/kdc_driver.h"
#include "platform/camera/wow16.h"
#include "platform/win/system/library.h"

using namespace camera;

namespace {

struct KDCEntries {
    DCOpenDriverProc openDriver;
    DCCloseDriverProc closeDriver;
    DCOpenCameraProc openCamera;
    DCCloseCameraProc closeCamera;
    DCGetStatusProc getStatus;
    DCGetCameraPictInfoProc getPictInfo;
    DCGetCameraPictureProc getPicture;
    SetKDCCameraData16Proc setCameraData;
    ReleaseKDCBuffersProc releaseBuffers;
    GetKDCCameraInstanceProc getInstance;
    SizeOfKDCHandle16Proc sizeOfHandle;
    FreeKDCThumbNailProc freeThumbnail;
};

win::HMODULE gKDCModule = 0;
KDCEntries gKDC;
// Static because the record given to openDriver is needed again by closeDriver.
uint8_t gDriverRecord[kDriverRecordBytes];
uint8_t gCameraRecord[kCameraRecordBytes];
// This flag and gPortOpen (the port number, or 0) record how far Connect got. Disconnect clears
// each only when the matching close call answers 0.
int gDriverOpen = 0;
int gPortOpen = 0;

template <typename F>
bool Resolve(const char* name, F* out) {
    *out = reinterpret_cast<F>(win::GetProcAddress(gKDCModule, name));
    return *out != nullptr;
}

bool ResolveEntries() {
    return Resolve("DCOpenDriver", &gKDC.openDriver) && Resolve("DCCloseDriver", &gKDC.closeDriver) &&
           Resolve("DCOpenCamera", &gKDC.openCamera) && Resolve("DCCloseCamera", &gKDC.closeCamera) &&
           Resolve("DCGetStatus", &gKDC.getStatus) && Resolve("DCGetCameraPictInfo", &gKDC.getPictInfo) &&
           Resolve("DCGetCameraPicture", &gKDC.getPicture) && Resolve("SetKDCCameraData16", &gKDC.setCameraData) &&
           Resolve("ReleaseKDCBuffers", &gKDC.releaseBuffers) && Resolve("GetKDCCameraInstance", &gKDC.getInstance) &&
           Resolve("SizeOfKDCHandle16", &gKDC.sizeOfHandle) && Resolve("FreeKDCThumbNail", &gKDC.freeThumbnail);
}

void OpenDriverRecord() {
    // Starts from zeros each time, so nothing from the probe's opening is carried into Connect's.
    std::memset(gDriverRecord, 0, sizeof gDriverRecord);
    PutLE32(gDriverRecord + kDriverInstance, gKDC.getInstance());
}

// A 16-bit buffer of the driver copied into a new handle: count bytes, or
// (count 0) the whole buffer; none when the buffer holds fewer.
Handle CopyBuffer(uint32_t buffer, uint32_t count) {
    // The real size decides. With count 14400, a buffer of 16000 bytes gives the first 14400 and
    // one of 10000 gives none; with count 0, all 16000 are copied.
    const uint32_t size = gKDC.sizeOfHandle(buffer);
    if (count == 0) count = size;
    // The first test catches an empty buffer, for which count has just become 0 as well.
    if (count == 0 || size < count) return 0;
    const auto* from = static_cast<const uint8_t*>(win::WOWGetVDMPointerFix(buffer, size, win::TRUE));
    if (!from) return 0;
    Handle copy = 0;
    if (uint8_t* to = NewLockedHandle(&copy, count)) {
        std::memcpy(to, from, count);
        HUnlock(copy);
    }
    // Needed even if no handle could be made; copy is then still 0 and the caller sees a failure.
    win::WOWGetVDMPointerUnfix(buffer);
    return copy;
}

int Connect() {
    if (!gKDCModule) return kDCFailure;
    std::memset(gCameraRecord, 0, sizeof gCameraRecord);
    OpenDriverRecord();
    if (int r = gKDC.openDriver(kDriverVersion, gDriverRecord)) return r;
    gDriverOpen = 1;
    // The settings are made once, before the ports are tried; the loop changes nothing but the
    // port field.
    PutLE16(gCameraRecord + kCameraSetting, 1);
    gKDC.setCameraData(gCameraRecord, gDriverRecord, 32);
    gPortOpen = 0;
    for (int port : {2, 1, 3, 4}) {
        PutLE16(gCameraRecord + kCameraPort, uint16_t(port));
        if (gKDC.openCamera(gCameraRecord) == 0) {
            gPortOpen = port;
            break;
        }
    }
    // The driver is still open at this return. gDriverOpen tells Disconnect to close it.
    if (!gPortOpen) return kDCFailure;
    uint8_t status[kStatusRecordBytes] = {};
    if (int r = gKDC.getStatus(gCameraRecord, status, 0)) return r;
    PictureCount = GetLE16(status + kStatusPictures);
    ThumbWidth = GetLE16(status + kStatusThumbWidth);
    ThumbHeight = GetLE16(status + kStatusThumbHeight);
    return 0;
}

Handle Thumbnail(int32_t picture) {
    uint8_t info[kPictInfoBytes] = {};
    // The 1 asks for the thumbnail, where Picture passes 0; the answer names the thumbnail's
    // 16-bit buffer.
    if (gKDC.getPictInfo(gCameraRecord, picture, 1, info, 0) != 0) return 0;
    const uint32_t buffer = GetLE32(info + kInfoBuffer);
    const uint64_t bytes = uint64_t(ThumbWidth) * 3 * uint64_t(ThumbHeight);
    // A buffer shorter than the thumbnail leaves its cell empty.
    Handle thumb = bytes > 0 && bytes <= 0xFFFFFFFFu ? CopyBuffer(buffer, uint32_t(bytes)) : 0;
    // The player has its own copy by now, so the driver's buffer goes whether or not the copy
    // succeeded.
    gKDC.freeThumbnail(buffer);
    return thumb;
}

DIBHandle Picture(int32_t picture) {
    uint8_t info[kPictInfoBytes] = {};
    // The record filled here serves twice: getPicture takes it as input, and the DIB's width and
    // height are read from it.
    if (gKDC.getPictInfo(gCameraRecord, picture, 0, info, 0) != 0) return 0;
    uint8_t out1[kPictureOutBytes] = {}, out2[kPictureOutBytes] = {}, out3[kPictureOutBytes] = {};
    if (gKDC.getPicture(gCameraRecord, info, out1, out2, out3) != 0) return 0;
    const uint32_t buffer = GetLE32(out1 + kOutBuffer);
    // Count 0 takes the whole buffer. Whether it is long enough for the picture is checked by
    // CameraRowsToDIB.
    Handle rgb = CopyBuffer(buffer, 0);
    gKDC.freeThumbnail(buffer);
    DIBHandle dib = rgb ? CameraRowsToDIB(rgb, GetLE16(info + kInfoWidth), GetLE16(info + kInfoHeight)) : 0;
    // CameraRowsToDIB does not free the rows, so they are freed here on success and failure alike.
    KillCamHandle(&rgb);
    return dib;
}

void Disconnect() {
    if (!gKDCModule) return;
    if (gDriverOpen) {
        // The camera is closed before the driver it was opened through.
        if (gPortOpen && gKDC.closeCamera(gCameraRecord) == 0) gPortOpen = 0;
        if (gKDC.closeDriver(gDriverRecord) == 0) gDriverOpen = 0;
    }
    gKDC.releaseBuffers();
}

const CameraBackEndOps kKDCBackEnd{Connect, Thumbnail, Picture, Disconnect};

}  // namespace

int ProbeKDCCamera() {
    if (!gKDCModule) gKDCModule = LoadPlayerDLL("swkdc32.dll");
    if (!gKDCModule) return 0;
    if (ResolveEntries()) {
        OpenDriverRecord();
        if (gKDC.openDriver(kDriverVersion, gDriverRecord) == 0) {
            // The opening was only a trial: Connect opens the driver again, while the module stays
            // loaded with its entries resolved.
            gKDC.closeDriver(gDriverRecord);
            return 1;
        }
    }
    FreePlayerDLL(gKDCModule);
    // Zeroed so that the next probe loads the module again instead of using a released one.
    gKDCModule = 0;
    gKDC = KDCEntries{};
    return 0;
}

const CameraBackEndOps& KDCBackEnd() { return kKDCBackEnd; }

// Makes no driver calls: it drops the state of an open camera without closing it, which is
// Disconnect's work.
void ResetKDCBackEnd() {
    gKDCModule = 0;
    gKDC = KDCEntries{};
    std::memset(gDriverRecord, 0, sizeof gDriverRecord);
    std::memset(gCameraRecord, 0, sizeof gCameraRecord);
    gDriverOpen = gPortOpen = 0;
}
