/*
 * Finds a camera through two driver modules loaded at run time and turns its thumbnails and
 * pictures into RGB handles and 24-bit DIBs. ProbeCamDriver has to succeed first, because it fills
 * the table of entry points that the other calls go through. Connect then opens the driver,
 * settles on a port and reads the picture count and thumbnail size; Thumbnail depends on that size
 * and on the two buffers Connect allocates. Full pictures come back in the module's 16-bit memory
 * and are copied out before that memory is released. Disconnect undoes Connect but leaves the
 * modules loaded.
 */
#include "media/camera_cmip.h"

#include <cstring>

#include "host/player_globals.h"
#include "host/player_shell.h"
#include "media/camera.h"
#include "platform/byte_order.h"
#include "platform/camera/wow16.h"
#include "platform/win/system/library.h"

namespace {

// The first thirteen entries belong to the control module, the last six to the image module. They
// may be called only after ResolveEntries has answered true.
struct CmEntries {
    CmConnectProc connect;
    CmGetThumbnailImageProc getThumbnail;
    CmGetFullSizeImageProc getFullSize;
    CmDisconnectProc disconnect;
    CmOpenDriverProc openDriver;
    CmCloseDriverProc closeDriver;
    CmGetPictureInfoProc getPictureInfo;
    CmCheckIfReadyProc checkIfReady;
    CmGetCameraInfoProc getCameraInfo;
    CmGetPortInfoProc getPortInfo;
    CmDisposePortInfoProc disposePortInfo;
    GetCameraInstanceProc getInstance;
    SizeOfHandle16Proc sizeOfHandle;
    IpInitIPMProc initIPM;
    IpConvertThumbnailToRGBProc thumbnailToRGB;
    IpCalculateColorTablesProc colorTables;
    IpEndIPMProc endIPM;
    IpConvertImageToRGBProc imageToRGB;
    ReleaseRGBImageBufferProc releaseRGB;
};

win::HMODULE gControlModule = 0;
win::HMODULE gImageModule = 0;
CmEntries gCm;
uint16_t gCmInstance = 0;
// The port number, 1 to 4, while a camera is connected, else 0. Disconnect reads it to tell
// whether there is a connection to end.
int gConnectedPort = 0;
uint8_t gCameraInfo[kCmCameraInfoBytes];
Handle gThumbnailBuffer = 0;
// Outlives Connect on purpose: the record of the connected port is read again by each thumbnail
// conversion and handed back when disconnecting.
Handle gPortBuffer = 0;

template <typename F>
bool Resolve(win::HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(win::GetProcAddress(module, name));
    return *out != nullptr;
}

bool ResolveEntries() {
    const win::HMODULE c = gControlModule, i = gImageModule;
    // The chain stops at the first missing name and can leave the table partly filled;
    // ProbeCamDriver then clears it through FreeModules.
    return Resolve(c, "CmConnect", &gCm.connect) && Resolve(c, "CmGetThumbnailImage", &gCm.getThumbnail) &&
           Resolve(c, "CmGetFullSizeImage", &gCm.getFullSize) && Resolve(c, "CmDisconnect", &gCm.disconnect) &&
           Resolve(c, "CmOpenDriver", &gCm.openDriver) && Resolve(c, "CmCloseDriver", &gCm.closeDriver) &&
           Resolve(c, "CmGetPictureInfo", &gCm.getPictureInfo) && Resolve(c, "CmCheckIfReady", &gCm.checkIfReady) &&
           Resolve(c, "CmGetCameraInfo", &gCm.getCameraInfo) && Resolve(c, "CmGetPortInfo", &gCm.getPortInfo) &&
           Resolve(c, "CmDisposePortInfo", &gCm.disposePortInfo) && Resolve(c, "GetCameraInstance", &gCm.getInstance) &&
           Resolve(c, "SizeOfHandle16", &gCm.sizeOfHandle) && Resolve(i, "IpInitIPM", &gCm.initIPM) &&
           Resolve(i, "IpConvertThumbnailToRGB", &gCm.thumbnailToRGB) &&
           Resolve(i, "IpCalculateColorTables", &gCm.colorTables) && Resolve(i, "IpEndIPM", &gCm.endIPM) &&
           Resolve(i, "IpConvertImageToRGB", &gCm.imageToRGB) && Resolve(i, "ReleaseRGBImageBuffer", &gCm.releaseRGB);
}

uint16_t Instance() { return gCm.getInstance(win::WOWHandle16(gPlayerWindow, win::WOW_TYPE_HWND)); }

void FreeModules() {
    FreePlayerDLL(gControlModule);
    FreePlayerDLL(gImageModule);
    gControlModule = gImageModule = 0;
    // Cleared together with the modules, so that no entry pointer outlives the module it came
    // from.
    gCm = CmEntries{};
}

void FreeBuffers() {
    KillCamHandle(&gThumbnailBuffer);
    KillCamHandle(&gPortBuffer);
}

// A failing return undoes nothing by itself: an opened driver and the buffers stay until
// Disconnect, which copes with a connection that got only part of the way.
int Connect() {
    if (!gControlModule || !gImageModule) return kCmFailure;
    std::memset(gCameraInfo, 0, sizeof gCameraInfo);
    FreeBuffers();
    gThumbnailBuffer = NewHandle(kCmThumbnailBufferBytes);
    gPortBuffer = NewHandle(kCmPortInfoBytes);
    if (!gThumbnailBuffer || !gPortBuffer) return kCmFailure;
    gCmInstance = Instance();
    if (int r = gCm.openDriver(gCmInstance)) return r;
    gConnectedPort = 0;
    // The first port that connects wins. With a camera on port 3 alone, ports 2 and 1 are passed,
    // 3 connects and 4 is not asked.
    for (int port : {2, 1, 3, 4}) {
        // One buffer serves each port in turn, so after the break it describes the connected port.
        HandleLock info(gPortBuffer);
        if (!info) return kCmFailure;
        if (gCm.getPortInfo(gCmInstance, port, info.get()) != 0) continue;
        // A port without a camera is passed: the next one is asked.
        if (!(GetLE16(info.get() + kCmPortFlags) & kCmPortHasCamera)) continue;
        if (gCm.connect(gCmInstance, info.get()) == 0) {
            gConnectedPort = port;
            break;
        }
        gCm.disposePortInfo(gCmInstance, info.get());
    }
    if (!gConnectedPort) return kCmFailure;
    gCm.checkIfReady(gCmInstance);
    if (int r = gCm.getCameraInfo(gCmInstance, gCameraInfo)) return r;
    PictureCount = GetLE16(gCameraInfo + kCmInfoPictures);
    ThumbWidth = GetLE16(gCameraInfo + kCmInfoThumbWidth);
    ThumbHeight = GetLE16(gCameraInfo + kCmInfoThumbHeight);
    return 0;
}

Handle Thumbnail(int32_t picture) {
    HandleLock buffer(gThumbnailBuffer), port(gPortBuffer);
    if (!buffer || !port) return 0;
    uint32_t image = 0;
    if (gCm.getThumbnail(gCmInstance, picture, buffer.get(), kCmThumbnailBufferBytes, 1, &image) != 0) return 0;
    gCm.initIPM(image);
    gCm.colorTables(image);
    Handle rgb = 0;
    // Both sizes come from 16-bit fields, so the product can reach 65535 x 3 x 65535, about 12.9
    // thousand million, and needs 64 bits. An 80 x 60 thumbnail takes 14400 bytes.
    const uint64_t bytes = uint64_t(ThumbWidth) * 3 * uint64_t(ThumbHeight);
    uint8_t descriptor[kCmDescriptorBytes] = {};
    PutLE16(descriptor, uint16_t(ThumbWidth));
    PutLE16(descriptor + 2, uint16_t(ThumbHeight));
    if (bytes > 0 && bytes <= 0xFFFFFFFFu) {
        if (uint8_t* to = NewLockedHandle(&rgb, uint32_t(bytes))) {
            const bool ok = gCm.thumbnailToRGB(image, port.get(), to, descriptor) == 0;
            HUnlock(rgb);
            // Rows from a failed conversion must not pass for a thumbnail, so the handle is
            // dropped once it is unlocked.
            if (!ok) KillCamHandle(&rgb);
        }
    }
    // Reached on each path after initIPM, also when no handle could be had.
    gCm.endIPM(image);
    return rgb;
}

DIBHandle Picture(int32_t picture) {
    uint8_t info[kCmPictureInfoBytes] = {};
    if (gCm.getPictureInfo(gCmInstance, picture, info) != 0) return 0;
    const uint32_t size = GetLE32(info + kCmPictureBytes);
    const int32_t width = GetLE16(info + kCmPictureWidth), height = GetLE16(info + kCmPictureHeight);
    // The size is the camera's own claim, so it is bounded before it is used for an allocation: 0
    // is refused, and so is anything above 64 MB.
    if (size == 0 || size > kCmMaxPictureBytes) return 0;
    Handle data = 0;
    uint8_t* bytes = NewLockedHandle(&data, size);
    if (!bytes) return 0;
    DIBHandle dib = 0;
    uint32_t image = 0;
    if (gCm.getFullSize(gCmInstance, picture, bytes, size, 1, &image) == 0) {
        gCm.initIPM(image);
        gCm.colorTables(image);
        uint32_t rgb16 = 0;
        const uint64_t rgbBytes = uint64_t(width) * 3 * uint64_t(height);
        if (rgbBytes <= 0xFFFFFFFFu &&
            gCm.imageToRGB(image, bytes, GetLE16(info + kCmPictureFormat), uint32_t(rgbBytes), &rgb16) == 0) {
            // The module's buffer may differ in size from rgbBytes. All of it is copied, and
            // CameraRowsToDIB refuses it if it is too short for width and height.
            const uint32_t have = gCm.sizeOfHandle(rgb16);
            Handle rgb = 0;
            // Fixing keeps the 16-bit block in place while its 32-bit pointer is in use; the unfix
            // below has to follow even when no new handle could be made.
            if (const auto* from = static_cast<const uint8_t*>(win::WOWGetVDMPointerFix(rgb16, have, win::TRUE))) {
                if (uint8_t* to = NewLockedHandle(&rgb, have)) {
                    std::memcpy(to, from, have);
                    HUnlock(rgb);
                }
                win::WOWGetVDMPointerUnfix(rgb16);
            }
            if (rgb) dib = CameraRowsToDIB(rgb, width, height);
            KillCamHandle(&rgb);
            // Follows each successful conversion, whether or not the copy worked, and comes after
            // the copy because it gives up the source.
            gCm.releaseRGB();
        }
        gCm.endIPM(image);
    }
    HUnlock(data);
    KillCamHandle(&data);
    return dib;
}

void Disconnect() {
    if (gControlModule && gImageModule) {
        if (gConnectedPort) {
            gCm.disconnect(gCmInstance);
            // The port record is disposed after the disconnect and before FreeBuffers takes away
            // the memory that holds it.
            if (HandleLock info(gPortBuffer); info) gCm.disposePortInfo(gCmInstance, info.get());
            gConnectedPort = 0;
        }
        // The instance is forgotten only when the driver confirms the close with 0.
        if (gCm.closeDriver(gCmInstance) == 0) gCmInstance = 0;
    }
    FreeBuffers();
}

const CameraBackEndOps kCmBackEnd{Connect, Thumbnail, Picture, Disconnect};

}  // namespace

// On success the modules stay loaded for Connect, while the trial opening of the driver is closed
// again at once. On failure both modules are given up, so a later probe starts afresh.
int ProbeCamDriver() {
    if (!gControlModule) gControlModule = LoadPlayerDLL("swqtcd32.dll");
    if (gControlModule && !gImageModule) gImageModule = LoadPlayerDLL("swqtci32.dll");
    if (gControlModule && gImageModule && ResolveEntries()) {
        const uint16_t instance = Instance();
        if (gCm.openDriver(instance) == 0) {
            gCm.closeDriver(instance);
            return 1;
        }
    }
    FreeModules();
    return 0;
}

const CameraBackEndOps& CmBackEnd() { return kCmBackEnd; }

// Forgets state without calling the driver or freeing the modules, unlike Disconnect and
// FreeModules.
void ResetCmBackEnd() {
    gControlModule = gImageModule = 0;
    gCm = CmEntries{};
    gCmInstance = 0;
    gConnectedPort = 0;
    std::memset(gCameraInfo, 0, sizeof gCameraInfo);
    // The handles go with the handle manager's reset.
    gThumbnailBuffer = gPortBuffer = 0;
}
