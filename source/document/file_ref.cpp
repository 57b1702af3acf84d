#include "document/file_ref.h"

#include <cstring>

#include "host/file_slots.h"
#include "platform/byte_order.h"

uint32_t StoredFileRefLength(const uint8_t* p, uint32_t available) {
    if (!p || available < 1) return 0;
    uint32_t n = p[0];
    uint32_t nameAt = 1 + n + ((1 + n) & 1) + 6;
    if (nameAt >= available) return 0;
    uint32_t total = nameAt + 1 + p[nameAt];
    return total <= available ? total : 0;
}

namespace {

// The open stack's drive ("C:\"), or nothing when its path has none.
size_t StackDrive(char* out) {
    const char* path = gFileSlots ? gFileSlots[1].path : "";
    if (path[0] && path[1] == ':' && path[2] == '\\') {
        std::memcpy(out, path, 3);
        return 3;
    }
    return 0;
}

}  // namespace

uint32_t StoredRefToHeld(const uint8_t* storedRef, uint32_t available, int* odd, int pad, uint8_t* buffer) {
    if (odd) *odd = 0;
    uint32_t storedLength = StoredFileRefLength(storedRef, available);
    if (storedLength == 0) return 0;
    uint32_t n = storedRef[0];
    const char* src = reinterpret_cast<const char*>(storedRef + 1);
    // A NUL inside a stored string ends it: the held form is NUL-terminated,
    // and what came after the NUL is no part of the path.
    const uint32_t textLength = uint32_t(strnlen(src, n));

    char* path = reinterpret_cast<char*>(buffer);
    size_t len = 0;
    size_t from = 0;
    if (textLength >= 3 && src[1] == ':' && src[2] == ':') {
        // Written from a host path: C::DIR:A.WAV.
        path[len++] = src[0];
        path[len++] = ':';
        path[len++] = '\\';
        from = 3;
    } else if (const void* colon = std::memchr(src, ':', textLength)) {
        // Volume:Folder:File; the volume becomes the open stack's drive.
        len = StackDrive(path);
        from = size_t(static_cast<const char*>(colon) - src) + 1;
    }
    // Without any ':' the path is relative and kept as it is.
    for (size_t i = from; i < textLength; ++i) path[len++] = src[i] == ':' ? '\\' : src[i];
    path[len++] = 0;
    if (len & 1) buffer[len++] = 0;
    PutNative16(buffer + len, kStackPathTag);
    PutNative32(buffer + len + 2, 0);
    len += 6;
    uint32_t nameAt = 1 + n + ((1 + n) & 1) + 6;
    uint32_t m = storedRef[nameAt];
    for (uint32_t i = 0; i < m && storedRef[nameAt + 1 + i]; ++i) buffer[len++] = storedRef[nameAt + 1 + i];
    buffer[len++] = 0;
    if (len & 1) {
        if (odd) *odd = 1;
        if (pad) buffer[len++] = 0;
    }
    return uint32_t(len);
}

Handle MacPathToDos(const uint8_t* storedRef, uint32_t available, int* odd, int pad) {
    uint8_t buffer[kHeldRefMax];
    uint32_t len = StoredRefToHeld(storedRef, available, odd, pad, buffer);
    if (len == 0) return 0;
    Handle h = NewHandle(len);
    if (!h) return 0;
    HandleLock l(h);
    if (!l) {
        DisposeHandle(h);
        return 0;
    }
    std::memcpy(l.get(), buffer, len);
    return h;
}

int IsStackFileRef(const uint8_t* ref, uint32_t size) {
    if (!ref) return 0;
    const void* nul = std::memchr(ref, 0, size);
    if (!nul) return 0;
    uint32_t at = uint32_t(static_cast<const uint8_t*>(nul) - ref) + 1;
    if (at & 1) ++at;
    return at + 2 <= size && GetNative16(ref + at) == kStackPathTag ? 1 : 0;
}
