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
// Counts the times the places were forgotten (the stack's modules closed).
unsigned gPlacesForgotten = 0;

std::string Place(const char* name);

// Yes only when the user says so: No, Cancel and a box closed unanswered
// all refuse.
bool AskToLoad(const std::string& path) {
    char format[256];
    win::LoadString(gInstance, kStrModuleQuestion, format, sizeof format);
    if (!std::strstr(format, "%s")) return false;
    std::snprintf(gQuestion, sizeof gQuestion, format, PathForQuestion(path.c_str(), 120).c_str());
    return AlertByText(gQuestion) == 1;
}

// The real host path of the installation's module folder; empty when there
// is none.
std::string InstalledModuleFolder() {
    std::string zebs;
    const std::string library = SlotFolder(kProgramSlot);
    char real[4096];
    if (library.empty() || !FindEntry(library, "ZEBs", true, &zebs) ||
        !win::RealHostPath((zebs + "\\").c_str(), real, sizeof real))
        return std::string();
    return real;
}

// Whether a library found by a path lies in the installation's module
// folder, where it really leads.
bool IsInstalledModule(const std::string& path) {
    const std::string folder = InstalledModuleFolder();
    char real[4096];
    if (folder.empty() || !win::RealHostPath(path.c_str(), real, sizeof real)) return false;
    const std::string file = real;
    return file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 && file[folder.size()] == '/';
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

void ForgetModulePlaces() {
    PlacedNames().clear();
    ++gPlacesForgotten;
}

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
    std::string found;
    if (length && length < room) {
        for (const Placed& p : PlacedNames())
            if (p.streamed == streamed && p.name == name && p.stack == stack && p.library == library) placed = &p;
        if (placed) {
            found = placed->path;
        } else {
            // Noted as refused before anything is asked: the question's own
            // loop gives the timer its turns, whose calls must not ask again.
            const std::string key = name;
            PlacedNames().push_back(Placed{key, stack, library, streamed, ""});
            const size_t at = PlacedNames().size() - 1;
            const unsigned forgotten = gPlacesForgotten;
            const std::string path = Place(key.c_str());
            // A stack closed meanwhile took its places, and the answer, along.
            if (forgotten == gPlacesForgotten && at < PlacedNames().size()) {
                PlacedNames()[at].path = path;
                found = path;
            }
        }
    }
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

// The library a stored name names, "" when none or refused. Only the
// installation's module folder is trusted: a library anywhere else, even
// beside a stack from the user's disk, is native code that came with a
// document, and loads only when the user says so.
std::string Place(const char* name) {
    std::string found;
    if (IsBareModuleName(name, kFileNameSize)) {
        std::string library = SlotFolder(kProgramSlot), zebs;
        if (!library.empty() && FindEntry(library, "ZEBs", true, &zebs) && FindModuleIn(zebs + "\\", name, &found))
            return found;
        // Never beside a stack a web page sent; beside one from disk only
        // where the stack may name files, and only when the user says so.
        if (!gFileSlots || !gFileSlots[1].path[0] || IsStreamedStack()) return std::string();
        std::string stack = SlotFolder(1);
        if (stack.empty() || !FindModuleIn(stack, name, &found) || !IsPathAllowedForStack(found.c_str()) ||
            !AskToLoad(found))
            return std::string();
        return found;
    }
    // Where the stored path leads: asked about unless it stays in the
    // module folder.
    std::string library = SlotFolder(kProgramSlot);
    if (library.empty()) return std::string();
    char normal[kSlotPathSize];
    std::string path = library + "ZEBS\\" + name;
    if (path.size() >= kSlotPathSize || std::strchr(name, ':')) return std::string();
    QualifyPath(path.c_str(), normal);
    if (!normal[0] || !FileExists(normal)) return std::string();
    if (!IsInstalledModule(normal) && !AskToLoad(normal)) return std::string();
    return normal;
}

}  // namespace
