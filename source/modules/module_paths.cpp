#include "modules/module_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/resource_store.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/resources.h"
#include "string_ids.h"

namespace {

constexpr int kModuleSlot = 12;
constexpr uint32_t kFileNameAt = 48, kFileNameSize = 256;

// The entry of a folder whose name equals name ignoring case (the folder
// itself is a Windows path ending in "\"); folders or files as asked.
bool FindEntry(const std::string& folder, const char* name, bool wantFolder, std::string* out) {
    win::WIN32_FIND_DATA found;
    win::HANDLE find = win::FindFirstFile((folder + "*").c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    do {
        bool isFolder = (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == wantFolder && win::cp1252::EqualIgnoringCase(found.cFileName, name)) {
            *out = folder + found.cFileName;
            ok = true;
        }
    } while (!ok && win::FindNextFile(find, &found));
    win::FindClose(find);
    return ok;
}

std::string SlotFolder(int slot) {
    char folder[kSlotPathSize];
    GetSlotFolder(slot, folder);
    return folder[0] ? std::string(folder) + "\\" : std::string();
}

// A path as the question shows it: its end when long, none of the alert
// form's marks.
std::string Shown(const std::string& path) {
    std::string s = path.size() > 120 ? "..." + path.substr(path.size() - 117) : path;
    for (char& c : s)
        if (c == '~' || c == '^') c = '-';
    return s;
}

char gQuestion[512];

bool AskToLoad(const std::string& path) {
    char format[256];
    win::LoadString(gInstance, kStrModuleQuestion, format, sizeof format);
    if (!std::strstr(format, "%s")) return false;
    std::snprintf(gQuestion, sizeof gQuestion, format, Shown(path).c_str());
    return AlertByText(gQuestion) == 1;
}

}  // namespace

bool FindModuleIn(const std::string& folder, const char* name, std::string* out) {
    if (FindEntry(folder, name, false, out)) return true;
    size_t n = std::strlen(name);
    if (n > 4 && win::cp1252::EqualIgnoringCase(name + n - 4, ".DLL")) {
        std::string shared = std::string(name, n - 4) + ".so";
        return FindEntry(folder, shared.c_str(), false, out);
    }
    return false;
}

bool IsBareModuleName(const char* name, uint32_t size) {
    size_t n = strnlen(name, size);
    if (n == 0 || n == size) return false;
    if (std::strpbrk(name, "\\/:")) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

int PlaceModuleFile(const uint8_t* info, uint32_t size) {
    CopyFileSlot(kProgramSlot, kModuleSlot);
    SetSlotPath(kModuleSlot, "");
    SetSlotName(kModuleSlot, "");
    if (!info || size < kFileNameAt + 1) return -1;
    const char* name = reinterpret_cast<const char*>(info + kFileNameAt);
    uint32_t room = size - kFileNameAt < kFileNameSize ? size - kFileNameAt : kFileNameSize;
    size_t length = strnlen(name, room);
    if (length == 0 || length == room) return -1;
    std::string found;
    if (IsBareModuleName(name, room)) {
        std::string library = SlotFolder(kProgramSlot), zebs;
        bool ok = !library.empty() && FindEntry(library, "ZEBs", true, &zebs) && FindModuleIn(zebs + "\\", name, &found);
        // Never beside a stack a web page sent.
        if (!ok && gFileSlots && gFileSlots[1].path[0] && !IsStreamedStack()) {
            std::string stack = SlotFolder(1);
            ok = !stack.empty() && FindModuleIn(stack, name, &found);
        }
        if (!ok) return -1;
    } else {
        // Where the stored path leads, asked first.
        std::string library = SlotFolder(kProgramSlot);
        if (library.empty()) return -1;
        std::string path = library + "ZEBS\\" + name;
        if (path.size() >= kSlotPathSize || !AskToLoad(path)) return -1;
        found = path;
    }
    if (found.size() >= kSlotPathSize) return -1;
    SetSlotPath(kModuleSlot, found.c_str());
    char file[kSlotPathSize];
    GetPathFileName(found.c_str(), file);
    SetSlotName(kModuleSlot, file);
    return 0;
}
