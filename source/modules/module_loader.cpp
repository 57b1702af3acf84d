// Loading module libraries, calling them with the block, and reading what a
// module says of itself.
#include <cstring>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "host/address_tokens.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "modules/module_paths.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/library.h"
#include "string_ids.h"
#include "zeb_module.h"

ResourceRecord gNewZEBRes = {};

namespace {

using namespace callback_block;

constexpr int kModuleSlot = 12;
// Offsets in a ZEBInfo handle, after the about flags at 0 and the module id at 2. The name's 31
// characters and their zero fill 16 to 47, right up to the file name; the about text starts at
// 560.
constexpr uint32_t kInfoModuleData = 4, kInfoName = 16, kInfoFileName = 48, kInfoAbout = 560;
constexpr uint32_t kInfoNoAboutSize = 32000;
constexpr uint32_t kNameMost = 31, kFileNameMost = 255;

int32_t HostCall(ZEBBlock*) { return HostCallBack(); }
uint32_t HostLend(void* base, uint32_t size, uint32_t access) { return LendAddress(base, size, access); }
void* HostDeref(uint32_t token, uint32_t offset, uint32_t length, uint32_t access) {
    return ResolveRange(token, offset, length, access);
}
int32_t HostDeleteObject(uint32_t object) { return win::DeleteObject(object); }
uint32_t HostCreatePen(int32_t style, int32_t width, uint32_t colour) { return win::CreatePen(style, width, colour); }
uint32_t HostSelectObject(uint32_t dc, uint32_t object) { return win::SelectObject(dc, object); }
int32_t HostMoveTo(uint32_t dc, int32_t x, int32_t y) { return win::MoveToEx(dc, x, y, nullptr); }
int32_t HostLineTo(uint32_t dc, int32_t x, int32_t y) { return win::LineTo(dc, x, y); }
int32_t HostRectangle(uint32_t dc, int32_t l, int32_t t, int32_t r, int32_t b) {
    return win::Rectangle(dc, l, t, r, b);
}
int32_t HostBitBlt(uint32_t dc, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t source, int32_t sx, int32_t sy,
                   uint32_t rop) {
    return win::BitBlt(dc, x, y, w, h, source, sx, sy, rop);
}
int32_t HostTextOut(uint32_t dc, int32_t x, int32_t y, const char* text, int32_t length) {
    if (!text || length < 0) return 0;
    // The length is only an upper bound: 10 given with "abc" draws 3 characters, since the count
    // stops at the zero.
    return win::TextOut(dc, x, y, text, int(strnlen(text, size_t(length))));
}

// Filled by position, so the order here must follow the fields of ZEBHost; the leading size and
// version describe the table to the module.
const ZEBHost kHost = {sizeof(ZEBHost),  ZEB_VERSION,   HostCall,         HostLend,   HostDeref,
                       HostDeleteObject, HostCreatePen, HostSelectObject, HostMoveTo, HostLineTo,
                       HostRectangle,    HostBitBlt,    HostTextOut};

// False for a missing slot table, a slot out of range, an empty path, a file that does not exist
// or a path that cannot be mapped; host is to be used only after true.
bool HostPathOfSlot(int slot, char* host, size_t size) {
    if (!gFileSlots || slot < 0 || slot >= kFileSlotCount) return false;
    char path[kSlotPathSize];
    GetSlotPath(slot, sizeof path, path);
    return path[0] && FileExists(path) && MapToHostPath(path, host, size);
}

// The module data the stack keeps for a module, little-endian at 4 of its
// 'ZEBs' record; short data hold none. The record is the one the call was
// made by, even when a stack the module opened has one of the same id.
Handle ModuleRecord(uint16_t id) {
    Handle h = ZEBInUseResource(id);
    return h ? h : GetResource(kZEBsType, id);
}

uint32_t ReadModuleData(uint16_t id) {
    Handle h = ModuleRecord(id);
    // The value takes bytes 4 to 7, so a record under 8 bytes reads as 0, and WriteModuleData
    // leaves it alone.
    if (!h || GetHandlSize(h) < kInfoModuleData + 4) return 0;
    HandleLock l(h);
    return l ? GetLE32(l.get() + kInfoModuleData) : 0;
}

void WriteModuleData(uint16_t id, uint32_t value) {
    Handle h = ModuleRecord(id);
    if (!h || GetHandlSize(h) < kInfoModuleData + 4) return;
    HandleLock l(h);
    if (l) PutLE32(l.get() + kInfoModuleData, value);
}

// Writes the header fields only, so parameters set with SetParam before the call reach the module.
void FillHeader(int message, win::HMODULE module, uint16_t id, win::HWND window) {
    BlockPut16(kCardID, gCurCardID);
    BlockPut32(kCard, gCurCard);
    BlockPut32(kHostEntry, GetHostCallBack());
    BlockPut16(kVersion, kCurrentVersion);
    BlockPut16(kCmd, uint16_t(message));
    BlockPut32(kModule, module);
    BlockPut16(kModuleID, id);
    BlockPut32(kWindow, window);
    BlockPut32(kExtra, 0);
}

// Copies at most most characters of text and a zero.
void PutText(uint8_t* out, const char* text, size_t most) {
    size_t n = text ? strnlen(text, most) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

win::HMODULE LoadZEBLibrary(int slot) {
    char host[4096];
    if (!HostPathOfSlot(slot, host, sizeof host)) return 0;
    return LoadZEBLibraryAt(host);
}

win::HMODULE LoadZEBLibraryAt(const char* hostPath) {
    win::HMODULE module = win::LoadLibrary(hostPath);
    if (!module) return 0;
    // ZEBAttach is optional. It runs at loading, before any ZEBMain call made through this loader,
    // and the table it gets is static, so the module may keep the pointer.
    if (auto attach = reinterpret_cast<ZEBAttachProc>(win::GetProcAddress(module, "ZEBAttach"))) attach(&kHost);
    return module;
}

// The header is written before the entry point is looked up, so the block changes even when the
// answer is kZEBNoEntry.
int32_t CallZEBMain(win::HMODULE module, int message, uint16_t id, win::HWND window) {
    FillHeader(message, module, id, window);
    auto main = reinterpret_cast<ZEBMainProc>(ZEBEntryOf(module));
    if (!main) return kZEBNoEntry;
    // Counted, so that a nested call's end leaves the outer one running.
    ++gInZEBCall;
    int lending = BeginLending();
    int32_t answer = main(reinterpret_cast<ZEBBlock*>(gCallBackBlock));
    EndLending(lending);
    --gInZEBCall;
    return answer;
}

int SendZEBMessage(uint16_t moduleID, int message, int clear) {
    return CallZEBResource(kZEBsType, moduleID, message, clear);
}

// The answer 1 does not tell whether a module ran, since a missing resource gives it too.
int CallZEBResource(uint32_t type, uint16_t id, int message, int clear) {
    Handle h = GetResource(type, id);
    if (!h) return 1;
    // Recorded before the call, because ModuleRecord finds the module data through this record and
    // FlushZEBCache spares the library by it.
    if (type == kZEBsType) AddZEBInUse(h, id);
    {
        // The inner block ends the lock before the module runs; when locking fails, the size is
        // passed as 0.
        HandleLock l(h);
        PlaceModuleFile(l.get(), l ? GetHandlSize(h) : 0);
    }
    CallZEB(kModuleSlot, message, id, clear);
    if (type == kZEBsType) RemoveZEBInUse(id);
    return 1;
}

void CallZEB(int slot, int message, uint16_t id, int clear) {
    if (!gFileSlots || slot < 0 || slot >= kFileSlotCount) return;
    char path[kSlotPathSize];
    GetSlotPath(slot, sizeof path, path);
    if (!path[0]) return;
    // ABOUT and PARAM get a library loaded for that one call and freed after it, without touching
    // the cache; other messages use the cached library.
    const bool once = message == kZEBAbout || message == kZEBParam;
    // A module whose file has gone is not called, even from the cache.
    if (!FileExists(path)) return;
    win::HMODULE module = once ? 0 : CachedZEBModule(id);
    if (!module) module = once ? LoadZEBLibrary(slot) : GetZEBModule(slot, id);
    if (!module) return;
    // Must come before the module data are put in, or it would wipe them.
    if (clear) ClearCallBackBlock();
    if (message != kZEBParam) BlockPut32(kModuleData, ReadModuleData(id));
    CallZEBMain(module, message, id, gPlayerWindow);
    // Carries what the module left in the field back to its record. Without a ZEBMain the field
    // still holds the value read above, so the record keeps it.
    if (message != kZEBParam) WriteModuleData(id, BlockGet32(kModuleData));
    if (once) win::FreeLibrary(module);
}

Handle GetZEBInfo() {
    char host[4096];
    // A slot without a usable file answers 0 silently; the alert is kept for a file that is there
    // but does not load.
    if (!HostPathOfSlot(kModuleSlot, host, sizeof host)) return 0;
    win::HMODULE module = LoadZEBLibrary(kModuleSlot);
    if (!module) {
        AlertById(kStrNoZEBsInFile);
        return 0;
    }
    // The information and its strings lie inside the library, so everything is copied out before
    // FreeLibrary. A module without this export still gets a handle, with id 0 and empty names.
    const auto* info = static_cast<const ZEBModuleInfo*>(win::GetProcAddress(module, "zeb_module_info"));
    const char* about = info ? info->aboutText : nullptr;
    size_t aboutLength = 0;
    if (about) {
        // Only the text before the first slash is kept: "Hello/World" gives length 5, a handle of
        // 5 + 560 + 1 = 566 bytes and the closing zero at 565.
        const char* slash = std::strchr(about, '/');
        aboutLength = slash ? size_t(slash - about) : std::strlen(about);
    }
    // Sized before anything is copied in.
    uint32_t size = about ? uint32_t(aboutLength + kInfoAbout + 1) : kInfoNoAboutSize;
    // The limit keeps the sum above from wrapping in 32 bits, which would give a handle too small
    // for the copy.
    Handle h = aboutLength < 0x7FFF0000u ? NewHandle(size) : 0;
    uint8_t* p = h ? HLock(h) : nullptr;
    if (!p) {
        DisposeHandle(h);
        win::FreeLibrary(module);
        return 0;
    }
    // Clears the fixed part, so that fields not filled below, the module data at 4 among them,
    // start as 0.
    std::memset(p, 0, kInfoAbout);
    if (about) {
        std::memcpy(p + kInfoAbout, about, aboutLength);
        p[kInfoAbout + aboutLength] = 0;
    }
    PutLE16(p, info ? info->aboutFlags : 0);
    PutLE16(p + 2, info ? info->moduleID : 0);
    PutText(p + kInfoName, info ? info->displayName : nullptr, kNameMost);
    PutText(p + kInfoFileName, info ? info->fileName : nullptr, kFileNameMost);
    HUnlock(h);
    win::FreeLibrary(module);
    return h;
}

int MakeZEBResource() {
    // Emptied first, so that after an answer of 1 no handle or name of an earlier module is left
    // in it.
    gNewZEBRes = ResourceRecord{};
    Handle info = GetZEBInfo();
    if (!info) return 1;
    // The record keeps the handle after this returns; only the lock ends here.
    gNewZEBRes.handle = info;
    gNewZEBRes.type = kZEBsType;
    gNewZEBRes.flags = 1;
    HandleLock l(info);
    gNewZEBRes.id = GetLE16(l.get() + 2);
    const char* name = reinterpret_cast<const char*>(l.get() + kInfoName);
    size_t n = strnlen(name, kNameMost);
    // The name is stored with its length in front: "Clock" becomes 5 and then its five characters.
    gNewZEBRes.name[0] = uint8_t(n);
    std::memcpy(gNewZEBRes.name + 1, name, n);
    return 0;
}
