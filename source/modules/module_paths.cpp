#include "modules/module_paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/resource_store.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/files.h"
#include "platform/win/system/resources.h"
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

// Where each name was found (or not), and the user's answers, for the
// stack's life: the folders are listed and the user asked once a name.
struct Placed {
    std::string name, stack, library;
    bool streamed;
    std::string path;  // empty: not there, or refused
};
std::vector<Placed>& PlacedNames() {
    static std::vector<Placed> v;
    return v;
}

std::string Place(const char* name);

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

void ForgetModulePlaces() { PlacedNames().clear(); }

int PlaceModuleFile(const uint8_t* info, uint32_t size) {
    if (!gFileSlots) return -1;
    // Shorter data hold no file name.
    const bool named = info && size >= kFileNameAt + kFileNameSize;
    const char* name = named ? reinterpret_cast<const char*>(info + kFileNameAt) : "";
    uint32_t room = named ? kFileNameSize : 0;
    size_t length = room ? strnlen(name, room) : 0;
    const char* stack = gFileSlots[1].path;
    const char* library = gFileSlots[kProgramSlot].path;
    bool streamed = IsStreamedStack();
    const Placed* placed = nullptr;
    if (length && length < room) {
        for (const Placed& p : PlacedNames())
            if (p.streamed == streamed && p.name == name && p.stack == stack && p.library == library) placed = &p;
        if (!placed) {
            PlacedNames().push_back(Placed{name, stack, library, streamed, Place(name)});
            placed = &PlacedNames().back();
        }
    }
    const std::string found = placed ? placed->path : std::string();
    if (found.empty() || found.size() >= kSlotPathSize) {
        CopyFileSlot(kProgramSlot, kModuleSlot);
        SetSlotPath(kModuleSlot, "");
        SetSlotName(kModuleSlot, "");
        return -1;
    }
    // The slot is the program's with the library's path and name.
    if (found != gFileSlots[kModuleSlot].path) {
        CopyFileSlot(kProgramSlot, kModuleSlot);
        SetSlotPath(kModuleSlot, found.c_str());
        char file[kSlotPathSize];
        GetPathFileName(found.c_str(), file);
        SetSlotName(kModuleSlot, file);
    }
    return 0;
}

namespace {

// The library a stored name names, "" when none.
std::string Place(const char* name) {
    std::string found;
    if (IsBareModuleName(name, kFileNameSize)) {
        std::string library = SlotFolder(kProgramSlot), zebs;
        bool ok =
            !library.empty() && FindEntry(library, "ZEBs", true, &zebs) && FindModuleIn(zebs + "\\", name, &found);
        // Never beside a stack a web page sent.
        if (!ok && gFileSlots && gFileSlots[1].path[0] && !IsStreamedStack()) {
            std::string stack = SlotFolder(1);
            ok = !stack.empty() && FindModuleIn(stack, name, &found);
        }
        return ok ? found : std::string();
    }
    // Where the stored path leads, asked first.
    std::string library = SlotFolder(kProgramSlot);
    if (library.empty()) return std::string();
    std::string path = library + "ZEBS\\" + name;
    if (path.size() >= kSlotPathSize || !AskToLoad(path)) return std::string();
    return path;
}

}  // namespace
