/*
 * Answers the calls of a camera driver module, swkdc32.dll, by passing them to libgphoto2 and
 * turning JPEG files into raw colour rows. A caller opens the driver, has SetKDCCameraData16 copy
 * the driver id into a camera record, opens a camera by port, then asks for status, picture
 * information and pictures. The one gDriver object holds the state between calls, so a single
 * camera is open at a time and records are checked against its ids. Pixel data leaves in global
 * memory blocks that stay listed in gDriver until the caller frees them, releases them together,
 * or the module detaches.
 */
#include "platform/camera/kdc_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/camera/gphoto_api.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"

namespace camera {

namespace {

constexpr int kPorts = 4;
// Keeps the picture count within the 16-bit status field, even when that field is read as signed.
constexpr int kMaxPictures = 32767;
// The root is depth 0; a folder at depth 8 still has its files listed, but its subfolders are not
// entered.
constexpr int kMaxFolderDepth = 8;
const char* const kProfile = "SWKDC32.INI";

struct Picture {
    std::string folder;
    std::string name;
};

struct Driver {
    uint16_t lastInstance = 0;
    uint32_t driverId = 0;  // nonzero while open
    GPContext* context = nullptr;
    Camera* camera = nullptr;
    // The port number of the open camera, 0 when none is open.
    uint32_t cameraId = 0;
    // Picture n of the entries is element n - 1. The list is built when the camera is opened, so
    // later changes on the camera do not show until it is opened again.
    std::vector<Picture> pictures;
    // The last picture fetched, kept for its download after its information.
    int cachedPicture = 0;
    // Holds a full-size file only; cachedPicture is its 1-based number, 0 for none.
    std::vector<uint8_t> cachedBytes;
    // Blocks handed out and not yet freed. Closing the camera or the driver leaves them alone.
    std::vector<win::HGLOBAL> lent;
    // Bytes held back from each lent block, set through the testing function; 0 otherwise.
    uint32_t shortfall = 0;
};

Driver gDriver;

// Null when the library is unavailable. Attach reports that case, and the other uses rely on it,
// as they dereference the result unchecked.
const GphotoApi* Api() { return Gphoto(); }

// ---- Cameras ----

struct CameraChoice {
    std::string model;
    std::string port;
};

// A missing key gives an empty string; a value is cut at 511 characters.
std::string ProfileValue(const char* key) {
    char value[512] = "";
    win::GetPrivateProfileString("camera", key, "", value, sizeof value, kProfile);
    return value;
}

// The configured cameras, or without any those the library detects.
std::vector<CameraChoice> Cameras() {
    std::vector<CameraChoice> cameras;
    for (int n = 1; n <= kPorts; ++n) {
        char portKey[16], modelKey[16];
        std::snprintf(portKey, sizeof portKey, "port%d", n);
        std::snprintf(modelKey, sizeof modelKey, "model%d", n);
        CameraChoice c{ProfileValue(modelKey), ProfileValue(portKey)};
        // Port 1 may also be set by the unnumbered keys. They replace both values, so a model1
        // without a port1 is dropped in favour of "model".
        if (n == 1 && c.port.empty()) c = CameraChoice{ProfileValue("model"), ProfileValue("port")};
        if (!c.port.empty() || !c.model.empty()) {
            // The position keeps the port number. With port3 alone configured the list has three
            // entries, the first two empty, and DCOpenCamera refuses ports 1 and 2.
            cameras.resize(size_t(n));
            cameras[size_t(n - 1)] = c;
        }
    }
    // One configured camera is enough to turn detection off.
    if (!cameras.empty()) return cameras;
    CameraList* list = nullptr;
    if (Api()->listNew(&list) < GP_OK) return cameras;
    if (Api()->cameraAutodetect(list, gDriver.context) >= GP_OK) {
        // A negative error code from listCount passes through min and simply leaves the loop
        // unrun.
        const int count = std::min(Api()->listCount(list), kPorts);
        for (int i = 0; i < count; ++i) {
            const char *model = nullptr, *port = nullptr;
            Api()->listGetName(list, i, &model);
            Api()->listGetValue(list, i, &port);
            // The strings are copied here because the list that owns them is freed below.
            cameras.push_back(CameraChoice{model ? model : "", port ? port : ""});
        }
    }
    Api()->listFree(list);
    return cameras;
}

// The type reported by the camera decides when there is one; the file name's ending is consulted
// only without it. Letter case is ignored in both.
bool IsJpeg(const char* folder, const char* name) {
    CameraFileInfo info{};
    if (Api()->fileGetInfo(gDriver.camera, folder, name, &info, gDriver.context) >= GP_OK &&
        (info.file.fields & GP_FILE_INFO_TYPE))
        return strcasecmp(info.file.type, GP_MIME_JPEG) == 0;
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0);
}

// The JPEG files of a folder in name order, then its folders'.
bool ListPictures(const std::string& folder, int depth) {
    CameraList* list = nullptr;
    if (Api()->listNew(&list) < GP_OK) return false;
    bool ok = Api()->folderListFiles(gDriver.camera, folder.c_str(), list, gDriver.context) >= GP_OK;
    if (ok) {
        Api()->listSort(list);
        for (int i = 0; i < Api()->listCount(list) && gDriver.pictures.size() < size_t(kMaxPictures); ++i) {
            const char* name = nullptr;
            if (Api()->listGetName(list, i, &name) >= GP_OK && name && IsJpeg(folder.c_str(), name))
                gDriver.pictures.push_back(Picture{folder, name});
        }
    }
    // The names are gathered first and the library's list is freed before the recursion, so nested
    // calls do not each hold one open.
    std::vector<std::string> folders;
    if (ok && depth < kMaxFolderDepth &&
        Api()->folderListFolders(gDriver.camera, folder.c_str(), list, gDriver.context) >= GP_OK) {
        Api()->listSort(list);
        for (int i = 0; i < Api()->listCount(list); ++i) {
            const char* name = nullptr;
            // The root already ends in a slash: "/" and "DCIM" give "/DCIM", while "/DCIM" and
            // "100" give "/DCIM/100".
            if (Api()->listGetName(list, i, &name) >= GP_OK && name && *name)
                folders.push_back(folder == "/" ? "/" + std::string(name) : folder + "/" + name);
        }
    }
    Api()->listFree(list);
    // The results of subfolders are ignored. Only the listing of this folder's own files decides
    // the return value, so one unreadable subfolder does not lose the camera.
    for (const std::string& f : folders) ListPictures(f, depth + 1);
    return ok;
}

// Can be called with nothing open. The cache must go together with the list: its number refers to
// this camera, and picture 3 of the next one would otherwise return the old bytes. The context is
// kept for the next open.
void CloseCamera() {
    if (gDriver.camera) {
        Api()->cameraExit(gDriver.camera, gDriver.context);
        Api()->cameraUnref(gDriver.camera);
    }
    gDriver.camera = nullptr;
    gDriver.cameraId = 0;
    gDriver.pictures.clear();
    gDriver.cachedPicture = 0;
    gDriver.cachedBytes.clear();
}

// The camera on that port, its pictures listed; a folder or device that
// cannot be listed is no camera.
bool OpenCameraOn(const CameraChoice& choice) {
    CameraAbilitiesList* abilities = nullptr;
    GPPortInfoList* ports = nullptr;
    // The handle goes straight into gDriver, so any camera open before must already be closed, and
    // a failure further down is cleaned up by CloseCamera.
    bool ok = Api()->cameraNew(&gDriver.camera) >= GP_OK;
    ok = ok && Api()->abilitiesNew(&abilities) >= GP_OK && Api()->abilitiesLoad(abilities, gDriver.context) >= GP_OK;
    // An empty model leaves the camera's abilities unset, and cameraInit then works without a
    // chosen model.
    if (ok && !choice.model.empty()) {
        const int m = Api()->abilitiesLookupModel(abilities, choice.model.c_str());
        CameraAbilities a{};
        ok = m >= 0 && Api()->abilitiesGet(abilities, m, &a) >= GP_OK &&
             Api()->cameraSetAbilities(gDriver.camera, a) >= GP_OK;
    }
    ok = ok && Api()->portsNew(&ports) >= GP_OK && Api()->portsLoad(ports) >= GP_OK;
    if (ok && !choice.port.empty()) {
        const int p = Api()->portsLookupPath(ports, choice.port.c_str());
        GPPortInfo info = nullptr;
        ok = p >= 0 && Api()->portsGetInfo(ports, p, &info) >= GP_OK &&
             Api()->cameraSetPortInfo(gDriver.camera, info) >= GP_OK;
    }
    // Model and port have to be set before this call, which makes the connection with them.
    ok = ok && Api()->cameraInit(gDriver.camera, gDriver.context) >= GP_OK;
    // Both lists are freed on success and failure alike; the null start values tell which were
    // created.
    if (abilities) Api()->abilitiesFree(abilities);
    if (ports) Api()->portsFree(ports);
    if (ok) ok = ListPictures("/", 0);
    if (!ok) CloseCamera();
    return ok;
}

// The whole file of picture n (1-based).
bool FetchPicture(int n, CameraFileType type, std::vector<uint8_t>* out) {
    if (type == GP_FILE_TYPE_NORMAL && n == gDriver.cachedPicture) {
        *out = gDriver.cachedBytes;
        return true;
    }
    const Picture& p = gDriver.pictures[size_t(n - 1)];
    CameraFile* file = nullptr;
    if (Api()->fileNew(&file) < GP_OK) return false;
    const char* data = nullptr;
    unsigned long size = 0;
    bool ok = Api()->fileGet(gDriver.camera, p.folder.c_str(), p.name.c_str(), type, file, gDriver.context) >= GP_OK &&
              Api()->fileGetDataAndSize(file, &data, &size) >= GP_OK && data && size > 0;
    // Copied out before fileUnref, since the data belongs to the file object.
    if (ok) out->assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + size);
    Api()->fileUnref(file);
    // Previews are kept out of the cache, or a later download of the same picture would receive
    // the small image.
    if (ok && type == GP_FILE_TYPE_NORMAL) {
        gDriver.cachedPicture = n;
        gDriver.cachedBytes = *out;
    }
    return ok;
}

// ---- Pictures ----

// Blue, green, red bytes of an image, bottom row first, no padding.
struct Rows {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

bool Decode(const std::vector<uint8_t>& jpeg, Rows* out) {
    imagelib::ImageDes image;
    if (imagelib::loadjpgfrombuffer(jpeg.data(), jpeg.size(), &image) != imagelib::IMG_OK) return false;
    out->width = image.width;
    out->height = image.height;
    out->bytes.resize(size_t(image.width) * 3 * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels + size_t(y) * image.rowBytes;
        uint8_t* to = out->bytes.data() + size_t(y) * size_t(image.width) * 3;
        // Rows are copied one at a time because the source steps by rowBytes, which may exceed the
        // width * 3 used here.
        if (image.bitsPerPixel == 24) {
            std::memcpy(to, in, size_t(image.width) * 3);
        } else {
            // Other depths are read as one palette index per byte and expanded to three colour
            // bytes.
            for (int x = 0; x < image.width; ++x) {
                const win::RGBQUAD c = image.palette[in[x]];
                to[3 * x] = c.rgbBlue;
                to[3 * x + 1] = c.rgbGreen;
                to[3 * x + 2] = c.rgbRed;
            }
        }
    }
    imagelib::freeimage(&image);
    return true;
}

// The picture fitted into width x height, centred on white, each pixel
// the mean of the pixels it covers.
Rows Fit(const Rows& in, int width, int height) {
    Rows out;
    out.width = width;
    out.height = height;
    out.bytes.assign(size_t(width) * 3 * size_t(height), 0xFF);
    // The smaller ratio keeps the proportions, and the limit of 1.0 keeps small pictures from
    // being enlarged. A 400 x 200 picture in 100 x 100 gets scale 0.25, so w is 100, h is 50, left
    // is 0 and bottom is 25.
    const double scale = std::min({double(width) / in.width, double(height) / in.height, 1.0});
    // At least one pixel each way: 1000 x 2 into 100 x 100 scales the height to 0.2, and a zero h
    // would be divided by below.
    const int w = std::max(1, int(in.width * scale)), h = std::max(1, int(in.height * scale));
    const int left = (width - w) / 2, bottom = (height - h) / 2;
    for (int y = 0; y < h; ++y) {
        // Each target row covers source rows y0 up to but not including y1, and neighbours meet
        // without gaps: 10 rows into 3 give 0-3, 3-6 and 6-10. The product is taken in 64 bits so
        // that it cannot overflow.
        const int y0 = int(int64_t(y) * in.height / h), y1 = std::max(y0 + 1, int(int64_t(y + 1) * in.height / h));
        for (int x = 0; x < w; ++x) {
            const int x0 = int(int64_t(x) * in.width / w), x1 = std::max(x0 + 1, int(int64_t(x + 1) * in.width / w));
            uint64_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.bytes[(size_t(sy) * in.width + sx) * 3 + c];
            const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint8_t* to = out.bytes.data() + (size_t(bottom + y) * width + size_t(left + x)) * 3;
            // Adding n / 2 rounds to the nearest value: a sum of 7 over 4 pixels gives (7 + 2) / 4
            // = 2, not 1.
            for (int c = 0; c < 3; ++c) to[c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

// A buffer lent to the caller until it frees it or the buffers are released.
win::HGLOBAL Lend(const std::vector<uint8_t>& bytes) {
    // With a shortfall of 30, 100 bytes get a block of 70 and only 70 are copied. When nothing
    // would remain the block is still one byte long.
    const size_t size = bytes.size() > gDriver.shortfall ? bytes.size() - gDriver.shortfall : 1;
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    std::memcpy(p, bytes.data(), std::min(size, bytes.size()));
    win::GlobalUnlock(block);
    gDriver.lent.push_back(block);
    return block;
}

// Whether the record belongs to the camera now open. The handle is tested as well because a closed
// record and a closed driver both hold id 0 and would match.
bool CameraRecordOpen(const uint8_t* camera) {
    return camera && gDriver.camera && GetLE32(camera + kCameraId) == gDriver.cameraId;
}

// ---- Entries ----

uint16_t GetKDCCameraInstance() {
    // Past 65535 the counter wraps to 0, which is skipped because DCOpenDriver rejects a record
    // with instance 0.
    if (++gDriver.lastInstance == 0) gDriver.lastInstance = 1;
    return gDriver.lastInstance;
}

int32_t DCOpenDriver(uint16_t version, uint8_t* driver) {
    if (!driver) return kErrBadRecord;
    if (version != kDriverVersion) return kErrBadVersion;
    if (GetLE32(driver + kDriverInstance) == 0) return kErrBadRecord;
    if (!gDriver.context) gDriver.context = Api()->contextNew();
    if (!gDriver.context) return kErrNoMemory;
    // Opening again shares the same context and id; no count is kept, so the first DCCloseDriver
    // closes for everyone holding that id.
    if (!gDriver.driverId) gDriver.driverId = 1;
    PutLE32(driver + kDriverId, gDriver.driverId);
    return 0;
}

int32_t DCCloseDriver(uint8_t* driver) {
    if (!driver || !gDriver.driverId || GetLE32(driver + kDriverId) != gDriver.driverId) return kErrNotOpen;
    // The camera goes first, since closing it still passes the context that is released next.
    CloseCamera();
    if (gDriver.context) Api()->contextUnref(gDriver.context);
    gDriver.context = nullptr;
    gDriver.driverId = 0;
    PutLE32(driver + kDriverId, 0);
    return 0;
}

// Ties a camera record to a driver record by copying its id, which DCOpenCamera compares later.
// The port field is not written here; the caller supplies it.
int32_t SetKDCCameraData16(uint8_t* camera, const uint8_t* driver, uint16_t flags) {
    if (!camera || !driver) return kErrBadRecord;
    PutLE16(camera + kCameraSetting, 1);
    PutLE16(camera + kCameraFlags, flags);
    PutLE32(camera + kCameraDriverId, GetLE32(driver + kDriverId));
    return 0;
}

int32_t DCOpenCamera(uint8_t* camera) {
    if (!camera) return kErrBadRecord;
    if (!gDriver.driverId || GetLE32(camera + kCameraDriverId) != gDriver.driverId) return kErrNotOpen;
    const int port = GetLE16(camera + kCameraPort);
    if (port < 1 || port > kPorts) return kErrNoCamera;
    // The previous camera is closed before the new one is looked for, so it is gone even when this
    // open fails.
    CloseCamera();
    std::vector<CameraChoice> cameras = Cameras();
    // Refuses a port beyond the list, such as port 3 with two cameras detected, and the empty
    // entries left by gaps in the configuration.
    if (size_t(port) > cameras.size() || cameras[size_t(port - 1)].port.empty()) return kErrNoCamera;
    if (!OpenCameraOn(cameras[size_t(port - 1)])) return kErrNoCamera;
    // The id is stored, here and in the record, only once the camera is open and its pictures are
    // listed.
    gDriver.cameraId = uint32_t(port);
    PutLE32(camera + kCameraId, gDriver.cameraId);
    return 0;
}

int32_t DCCloseCamera(uint8_t* camera) {
    if (!CameraRecordOpen(camera)) return kErrNotOpen;
    CloseCamera();
    PutLE32(camera + kCameraId, 0);
    return 0;
}

int32_t DCGetStatus(uint8_t* camera, uint8_t* status, int32_t) {
    if (!CameraRecordOpen(camera)) return kErrNotOpen;
    if (!status) return kErrBadRecord;
    std::memset(status, 0, kStatusRecordBytes);
    PutLE16(status + kStatusPictures, uint16_t(gDriver.pictures.size()));
    PutLE16(status + kStatusThumbWidth, kThumbWidth);
    PutLE16(status + kStatusThumbHeight, kThumbHeight);
    return 0;
}

// Fills the record that DCGetCameraPicture later reads the number from. With the thumbnail flag
// set it also lends the pixels; without it the buffer field stays 0 and only the sizes are given.
int32_t DCGetCameraPictInfo(uint8_t* camera, int32_t picture, int32_t thumbnail, uint8_t* info, int32_t) {
    if (!CameraRecordOpen(camera)) return kErrNotOpen;
    if (!info) return kErrBadRecord;
    if (picture < 1 || size_t(picture) > gDriver.pictures.size()) return kErrNoPicture;
    std::memset(info, 0, kPictInfoBytes);
    PutLE16(info + kInfoPicture, uint16_t(picture));
    PutLE16(info + kInfoThumbnail, thumbnail ? 1 : 0);
    std::vector<uint8_t> bytes;
    if (thumbnail) {
        Rows rows;
        // A camera without previews shows the whole picture, made small.
        const bool decoded = (FetchPicture(picture, GP_FILE_TYPE_PREVIEW, &bytes) && Decode(bytes, &rows)) ||
                             (FetchPicture(picture, GP_FILE_TYPE_NORMAL, &bytes) && Decode(bytes, &rows));
        if (!decoded) return kErrBadPicture;
        // The result has the fixed thumbnail size whatever the picture's shape, so the sizes
        // written below are constants.
        Rows small = Fit(rows, kThumbWidth, kThumbHeight);
        win::HGLOBAL buffer = Lend(small.bytes);
        if (!buffer) return kErrNoMemory;
        PutLE32(info + kInfoBuffer, buffer);
        PutLE16(info + kInfoWidth, kThumbWidth);
        PutLE16(info + kInfoHeight, kThumbHeight);
        PutLE32(info + kInfoBytes, uint32_t(small.bytes.size()));
        return 0;
    }
    imagelib::ImageInfo size;
    // This fetch puts the file in the cache, so a download that follows needs no second transfer.
    // Sizes above 65535 are refused because the record's fields have 16 bits.
    if (!FetchPicture(picture, GP_FILE_TYPE_NORMAL, &bytes) ||
        imagelib::jpeginfofrombuffer(bytes.data(), bytes.size(), &size) != imagelib::IMG_OK || size.width > 0xFFFF ||
        size.height > 0xFFFF)
        return kErrBadPicture;
    PutLE16(info + kInfoWidth, uint16_t(size.width));
    PutLE16(info + kInfoHeight, uint16_t(size.height));
    // The size of the decoded rows, not of the JPEG file: 1000 x 800 gives 2,400,000.
    PutLE32(info + kInfoBytes, uint32_t(uint64_t(size.width) * 3 * uint64_t(size.height)));
    return 0;
}

// Only the picture number is taken from info; its thumbnail flag is ignored and the full image is
// delivered. out2 and out3 may be null.
int32_t DCGetCameraPicture(uint8_t* camera, const uint8_t* info, uint8_t* out1, uint8_t* out2, uint8_t* out3) {
    if (!CameraRecordOpen(camera)) return kErrNotOpen;
    if (!info || !out1) return kErrBadRecord;
    const int picture = GetLE16(info + kInfoPicture);
    if (picture < 1 || size_t(picture) > gDriver.pictures.size()) return kErrNoPicture;
    std::vector<uint8_t> bytes;
    Rows rows;
    if (!FetchPicture(picture, GP_FILE_TYPE_NORMAL, &bytes) || !Decode(bytes, &rows)) return kErrBadPicture;
    win::HGLOBAL buffer = Lend(rows.bytes);
    if (!buffer) return kErrNoMemory;
    // The outputs are touched only after everything has succeeded. The block and its size go into
    // out1; the other two are just zeroed.
    for (uint8_t* out : {out1, out2, out3})
        if (out) std::memset(out, 0, kPictureOutBytes);
    PutLE32(out1 + kOutBuffer, buffer);
    PutLE32(out1 + kOutBytes, uint32_t(rows.bytes.size()));
    return 0;
}

// Frees only a block found in the list, so an unknown handle or a second call for the same one
// returns an error without reaching GlobalFree.
int32_t FreeKDCThumbNail(uint32_t buffer) {
    auto it = std::find(gDriver.lent.begin(), gDriver.lent.end(), win::HGLOBAL(buffer));
    if (it == gDriver.lent.end()) return kErrBadRecord;
    win::GlobalFree(*it);
    gDriver.lent.erase(it);
    return 0;
}

int32_t ReleaseKDCBuffers() {
    for (win::HGLOBAL b : gDriver.lent) win::GlobalFree(b);
    gDriver.lent.clear();
    return 0;
}

// Gives 0 for a handle that is not on loan.
uint32_t SizeOfKDCHandle16(uint32_t buffer) {
    auto it = std::find(gDriver.lent.begin(), gDriver.lent.end(), win::HGLOBAL(buffer));
    return it == gDriver.lent.end() ? 0 : uint32_t(win::GlobalSize(*it));
}

// Opens the library on the first call and returns false when it or one of its functions is
// missing.
bool Attach() { return Api() != nullptr; }

void Detach() {
    // Only what was opened is closed: a reset opens no library.
    if (gDriver.camera || gDriver.context) {
        CloseCamera();
        if (gDriver.context) Api()->contextUnref(gDriver.context);
    }
    gDriver.context = nullptr;
    gDriver.driverId = 0;
    // Blocks still on loan are freed here, so their handles end with the module.
    ReleaseKDCBuffers();
}

void Reset() {
    // Must come before the assignment, which would otherwise drop the camera, context and block
    // handles without releasing them. The assignment also restarts the instance counter and clears
    // the shortfall.
    Detach();
    gDriver = Driver{};
}

// The export table stores untyped addresses, so a caller has to cast back to the exact signature
// before calling.
template <typename F>
void* Address(F f) {
    return reinterpret_cast<void*>(f);
}

const win::BuiltInExport kExports[] = {
    {1, "DCOpenDriver", Address(&DCOpenDriver)},
    {2, "DCCloseDriver", Address(&DCCloseDriver)},
    {3, "DCOpenCamera", Address(&DCOpenCamera)},
    {4, "DCCloseCamera", Address(&DCCloseCamera)},
    {5, "DCGetStatus", Address(&DCGetStatus)},
    {6, "DCGetCameraPictInfo", Address(&DCGetCameraPictInfo)},
    {7, "DCGetCameraPicture", Address(&DCGetCameraPicture)},
    {8, "SetKDCCameraData16", Address(&SetKDCCameraData16)},
    {9, "ReleaseKDCBuffers", Address(&ReleaseKDCBuffers)},
    {10, "GetKDCCameraInstance", Address(&GetKDCCameraInstance)},
    {11, "SizeOfKDCHandle16", Address(&SizeOfKDCHandle16)},
    {12, "FreeKDCThumbNail", Address(&FreeKDCThumbNail)},
};
const win::BuiltInModule kModule{"swkdc32.dll", kExports, sizeof kExports / sizeof kExports[0], Attach, Detach, Reset};

// The entries keep the types their callers cast them to.
static_assert(std::is_same_v<decltype(&DCGetCameraPicture), DCGetCameraPictureProc>);
// A changed parameter list would still compile through the untyped table and break at the call;
// these checks stop the build instead.
static_assert(std::is_same_v<decltype(&DCGetCameraPictInfo), DCGetCameraPictInfoProc>);
static_assert(std::is_same_v<decltype(&GetKDCCameraInstance), GetKDCCameraInstanceProc>);

}  // namespace

const win::BuiltInModule& KdcDriverModule() { return kModule; }

namespace testing {
// Stays in force for every block lent until it is set again or Reset runs.
void SetBufferShortfall(uint32_t bytes) { gDriver.shortfall = bytes; }
}  // namespace testing

}  // namespace camera
