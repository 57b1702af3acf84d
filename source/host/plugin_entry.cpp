// The plug-in functions and the intake of the stack stream. Each instance
// writes its stream into a temporary file of its own ("skx" prefix), inside
// a private folder of its own so that the stack's folder holds nothing but
// the stack, and removes that folder with everything in it when it is
// destroyed; a stream is opened as a stack only when it ended normally and
// every block reached the file.
#include "host/plugin_entry.h"
#include "host/host_state.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/card_navigation.h"
#include "document/stack_open.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_shell.h"
#include "objects/test_answers.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

const char* const kPluginMimeTypes[2] = {"Stackwright", "application/swck"};

const PluginVersionData kPluginVersionData = {
    "Stackwright|application/swck",
    "skx|skx",
    "Stackwright (*.skx)|Stackwright (*.skx)",
    "Stackwright Plugin",
    "NPSWW",
    "NPSWW.DLL",
    "3.1.3",
    "3.1.3",
    {3, 1, 3, 7},
};

namespace {

NPNetscapeFuncs* gBrowserFuncs = nullptr;

constexpr char kStreamFilePrefix[] = "skx";
constexpr char kStreamFilePattern[] = "skx*.TMP";

struct StreamFile {
    std::string path;
    win::HFILE file = win::HFILE_ERROR;  // open while the stream runs
    // Held while the file is the instance's: it tells other processes that
    // the file is not a leftover.
    win::HFILE lock = win::HFILE_ERROR;
    bool failed = false;  // a block did not reach the file
};

// Per instance: the file being written, then the files the stack reader
// may still read from.
struct InstanceFiles {
    NPP instance = nullptr;
    StreamFile current;
    std::vector<StreamFile> handedOver;
    bool openWhenAttached = false;  // the newest one, once the player runs
};

std::vector<InstanceFiles> gInstanceFiles;

InstanceFiles* FindInstanceFiles(NPP instance) {
    for (auto& entry : gInstanceFiles)
        if (entry.instance == instance) return &entry;
    return nullptr;
}

InstanceFiles& InstanceFilesFor(NPP instance) {
    if (InstanceFiles* entry = FindInstanceFiles(instance)) return *entry;
    gInstanceFiles.push_back(InstanceFiles{instance, {}, {}});
    return gInstanceFiles.back();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Deletes a stream file and the private folder that holds it, with what
// the stack's program wrote beside it, and gives up its lock. The person's
// quiz results, which the player wrote there, stay (with the folder).
void DeleteStreamFile(StreamFile& stream) {
    if (stream.file != win::HFILE_ERROR) win::_lclose(stream.file);
    if (!stream.path.empty()) {
        std::string folder = FolderOf(stream.path);
        const std::string results = TestResultsFileName();
        if (folder.empty() || !win::RemoveFolderTree(folder.c_str(), results.c_str()))
            win::DeleteFile(stream.path.c_str());
    }
    if (stream.lock != win::HFILE_ERROR) win::_lclose(stream.lock);
    stream = StreamFile{};
}

// Names the instance's newest complete stream in slot 1 and opens it.
// False when the stream's file could not be opened as a stack (the person
// was told).
bool OpenStreamedStack(InstanceFiles& files) {
    files.openWhenAttached = false;
    if (files.handedOver.empty()) return true;
    if (!gFileSlots) return true;
    std::snprintf(gFileSlots[1].path, sizeof gFileSlots[1].path, "%s", files.handedOver.back().path.c_str());
    NoteStreamedStack(gFileSlots[1].path);
    const bool opened = OpenStack(0) == 0;
    win::UpdateWindow(gPlayerWindow);
    return opened;
}

// The entries of a folder listing, folders or files.
std::vector<std::string> ListNames(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    win::WIN32_FIND_DATA found;
    win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE) return names;
    do {
        if (bool(found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == folders) names.push_back(found.cFileName);
    } while (win::FindNextFile(find, &found));
    win::FindClose(find);
    return names;
}

// Stream folders whose owners are gone. A live owner holds the lock of its
// stream file, so a folder is a leftover only when every stream file in it
// can be locked; only those files are deleted, and a folder that holds
// anything else stays. Loose files in the temporary folder are never ours,
// nor is a folder that is a link or another user's, nor anything in a
// folder that is not a regular file of its own name: nothing is followed
// out of the folder and nothing is waited on.
void SweepLeftoverStreamFiles() {
    char temp[win::MAX_PATH];
    win::DWORD n = win::GetTempPath(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) return;
    for (const auto& name : ListNames(std::string(temp) + kStreamFilePattern, true)) {
        std::string folder = std::string(temp) + name;
        if (!win::IsOwnFolder(folder.c_str())) continue;
        std::vector<std::string> files = ListNames(folder + "\\" + kStreamFilePattern, false);
        std::vector<std::string> locked;
        std::vector<win::HFILE> locks;
        bool live = files.empty();
        for (const auto& file : files) {
            const std::string path = folder + "\\" + file;
            win::HFILE lock = win::OpenNoLink(path.c_str(), win::OF_READ);
            if (lock == win::HFILE_ERROR) continue;
            locks.push_back(lock);
            if (!win::LockFileEx(lock, win::LOCKFILE_EXCLUSIVE_LOCK | win::LOCKFILE_FAIL_IMMEDIATELY)) {
                live = true;
                break;
            }
            locked.push_back(path);
        }
        if (!live) {
            for (const auto& path : locked) win::DeleteFile(path.c_str());
            win::RemoveDirectory(folder.c_str());
        }
        for (win::HFILE lock : locks) win::_lclose(lock);
    }
}

// A browser slot is used only when the table the browser declared reaches
// its end.
bool BrowserHasSlot(size_t offset, size_t width) {
    return gBrowserFuncs && size_t(gBrowserFuncs->size) >= offset + width;
}

#define BROWSER_SLOT(field) \
    (BrowserHasSlot(offsetof(NPNetscapeFuncs, field), sizeof(NPNetscapeFuncs::field)) ? gBrowserFuncs->field : nullptr)

PluginInstanceData* InstanceRecord(const NPP instance) { return static_cast<PluginInstanceData*>(instance->pdata); }

}  // namespace

uint32_t InstanceRecordWindow(const NPP instance) {
    return instance && instance->pdata ? InstanceRecord(instance)->window : 0;
}

uint16_t InstanceRecordMode(const NPP instance) {
    return instance && instance->pdata ? InstanceRecord(instance)->mode : 0;
}

const NPNetscapeFuncs* GetBrowserFuncs() { return gBrowserFuncs; }

int InstanceStreamFileCount(NPP instance) {
    const InstanceFiles* entry = FindInstanceFiles(instance);
    if (!entry) return 0;
    return int(entry->handedOver.size()) + (entry->current.path.empty() ? 0 : 1);
}

const char* InstanceStreamFilePath(NPP instance) {
    const InstanceFiles* entry = FindInstanceFiles(instance);
    if (!entry) return "";
    if (!entry->current.path.empty()) return entry->current.path.c_str();
    return entry->handedOver.empty() ? "" : entry->handedOver.back().path.c_str();
}

NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs) {
    if (!pluginFuncs || pluginFuncs->size < kMinPluginFuncsSize) return NPERR_INVALID_FUNCTABLE_ERROR;
    pluginFuncs->version = uint16_t((NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR);
    pluginFuncs->newp = NPP_New;
    pluginFuncs->destroy = NPP_Destroy;
    pluginFuncs->setwindow = NPP_SetWindow;
    pluginFuncs->newstream = NPP_NewStream;
    pluginFuncs->destroystream = NPP_DestroyStream;
    pluginFuncs->asfile = NPP_StreamAsFile;
    pluginFuncs->writeready = NPP_WriteReady;
    pluginFuncs->write = NPP_Write;
    pluginFuncs->print = NPP_Print;
    pluginFuncs->event = nullptr;
    return NPERR_NO_ERROR;
}

NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs) {
    if (!browserFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
    gBrowserFuncs = browserFuncs;
    if ((browserFuncs->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (browserFuncs->size < kMinNetscapeFuncsSize) return NPERR_INVALID_FUNCTABLE_ERROR;
    // Leftovers are swept while this library holds no stream file of its own.
    if (gInstanceFiles.empty()) SweepLeftoverStreamFiles();
    return NPP_Initialize();
}

NP_EXPORT NPError NP_Shutdown() {
    NPP_Shutdown();
    gBrowserFuncs = nullptr;
    return NPERR_NO_ERROR;
}

NP_EXPORT const char* NP_GetMIMEDescription() {
    // Made once from the version data: each "|" entry pairs with the same
    // entry of the other lists.
    static const std::string description = [] {
        auto split = [](const char* list) {
            std::vector<std::string> parts;
            std::string part;
            for (const char* p = list;; ++p) {
                if (*p == '|' || *p == 0) {
                    parts.push_back(part);
                    part.clear();
                    if (*p == 0) break;
                } else {
                    part += *p;
                }
            }
            return parts;
        };
        auto types = split(kPluginVersionData.mimeType);
        auto extents = split(kPluginVersionData.fileExtents);
        auto names = split(kPluginVersionData.fileOpenName);
        std::string out;
        for (size_t i = 0; i < types.size(); ++i) {
            if (i) out += ';';
            out += types[i] + ':' + (i < extents.size() ? extents[i] : "") + ':' + (i < names.size() ? names[i] : "");
        }
        return out;
    }();
    return description.c_str();
}

NP_EXPORT NPError NP_GetValue(void*, NPPVariable variable, void* value) {
    if (!value) return NPERR_INVALID_PARAM;
    static const std::string description =
        std::string(kPluginVersionData.fileDescription) + " " + kPluginVersionData.productVersion;
    switch (variable) {
    case NPPVpluginNameString:
        *static_cast<const char**>(value) = kPluginVersionData.fileDescription;
        return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString: *static_cast<const char**>(value) = description.c_str(); return NPERR_NO_ERROR;
    }
    return NPERR_INVALID_PARAM;
}

NPError NPP_Initialize() { return NPERR_NO_ERROR; }

void NPP_Shutdown() {}

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    auto* record = static_cast<PluginInstanceData*>(NPN_MemAlloc(kInstanceRecordSize));
    if (!record) return NPERR_OUT_OF_MEMORY_ERROR;
    record->window = 0;
    record->mode = mode;
    instance->pdata = record;
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData** save) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (instance->pdata) {
        PluginInstanceData* record = InstanceRecord(instance);
        // A move that waited for its turn has no page to be made on.
        if (record->window && record->window == gPlayerWindow) CancelPendingMove();
        DetachPlayerWindow(record->window);
        record->window = 0;
        NPN_MemFree(record);
        instance->pdata = nullptr;
    }
    for (auto it = gInstanceFiles.begin(); it != gInstanceFiles.end(); ++it) {
        if (it->instance != instance) continue;
        DeleteStreamFile(it->current);
        for (auto& stream : it->handedOver) DeleteStreamFile(stream);
        gInstanceFiles.erase(it);
        break;
    }
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (!window || !instance->pdata) return NPERR_GENERIC_ERROR;
    PluginInstanceData* record = InstanceRecord(instance);
    win::HWND hwnd = NPHandleId(window->window);
    // Each instance keeps the first window it is given.
    if (record->window != 0 || hwnd == 0) return NPERR_NO_ERROR;
    record->window = hwnd;
    AttachPlayerWindow(hwnd);
    InstanceFiles* files = FindInstanceFiles(instance);
    if (files && files->openWhenAttached && IsPlayerStarted()) OpenStreamedStack(*files);
    return NPERR_NO_ERROR;
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    InstanceFiles& files = InstanceFilesFor(instance);
    // A stream that never ended is given up.
    DeleteStreamFile(files.current);
    char folder[win::MAX_PATH];
    win::DWORD n = win::GetTempPath(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) {
        // A temporary folder the system cannot name is told, not kept silent.
        ReportFileError(-1);
        return NPERR_GENERIC_ERROR;
    }
    // The unique name becomes the stream's own folder, which only this user
    // may enter, whatever the umask.
    char own[win::MAX_PATH];
    if (win::GetTempFileName(folder, kStreamFilePrefix, 0, own) == 0) return NPERR_GENERIC_ERROR;
    win::DeleteFile(own);
    size_t ownLength = std::strlen(own);
    if (ownLength + 2 > sizeof own || !win::CreatePrivateDirectory(own)) return NPERR_GENERIC_ERROR;
    own[ownLength] = '\\';
    own[ownLength + 1] = 0;
    StreamFile made;
    char path[win::MAX_PATH];
    // The fresh folder holds no name yet: the first one is free.
    if (win::GetTempFileName(own, kStreamFilePrefix, 1, path) == 0) {
        own[ownLength] = 0;
        win::RemoveDirectory(own);
        return NPERR_GENERIC_ERROR;
    }
    made.path = path;
    made.file = win::CreatePrivateFile(path);
    if (made.file == win::HFILE_ERROR) {
        own[ownLength] = 0;
        win::RemoveDirectory(own);
        made.path.clear();
        return NPERR_GENERIC_ERROR;
    }
    // Locked before anything is written, and still there once locked: a
    // sweep of another process that came between takes nothing of ours.
    made.lock = win::OpenNoLink(path, win::OF_READ);
    if (made.lock == win::HFILE_ERROR ||
        !win::LockFileEx(made.lock, win::LOCKFILE_EXCLUSIVE_LOCK | win::LOCKFILE_FAIL_IMMEDIATELY) ||
        win::GetFileAttributes(path) == win::INVALID_FILE_ATTRIBUTES) {
        DeleteStreamFile(made);
        return NPERR_GENERIC_ERROR;
    }
    files.current = made;
    return NPERR_NO_ERROR;
}

int32_t NPP_WriteReady(NPP instance, NPStream* stream) { return kStreamWriteReady; }

int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer) {
    InstanceFiles* files = FindInstanceFiles(instance);
    if (!files || files->current.file == win::HFILE_ERROR || files->current.failed) return -1;
    if (len <= 0) return len == 0 ? 0 : -1;
    if (!buffer || win::_lwrite(files->current.file, buffer, win::UINT(len)) != win::UINT(len)) {
        files->current.failed = true;
        return -1;
    }
    return len;
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    InstanceFiles* files = FindInstanceFiles(instance);
    if (!files || files->current.file == win::HFILE_ERROR) return NPERR_NO_ERROR;
    StreamFile& current = files->current;
    bool closed = win::_lclose(current.file) != win::HFILE_ERROR;
    current.file = win::HFILE_ERROR;
    if (reason != NPRES_DONE || current.failed || !closed) {
        // A partial or damaged stack is never opened; the player keeps what
        // it shows.
        DeleteStreamFile(current);
        return NPERR_NO_ERROR;
    }
    files->handedOver.push_back(current);
    current = StreamFile{};
    // Before the instance has a window the player may not run yet; the
    // stack is opened when the window comes.
    // A stream that is no stack is not answered as a success.
    if (IsPlayerStarted()) return OpenStreamedStack(*files) ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR;
    files->openWhenAttached = true;
    return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {}

void NPP_Print(NPP instance, NPPrint* platformPrint) {
    if (!instance || !platformPrint) return;
    if (InstanceRecordMode(instance) == NP_FULL) {
        platformPrint->print.fullPrint.pluginPrinted = 0;
        return;
    }
    win::HDC dc = NPHandleId(platformPrint->print.embedPrint.window.window);
    win::MoveToEx(dc, 0, 0, nullptr);
    win::LineTo(dc, 500, 500);
}

int16_t NPP_HandleEvent(NPP instance, void* event) { return 0; }

void NPN_Version(int* pluginMajor, int* pluginMinor, int* browserMajor, int* browserMinor) {
    uint16_t version = gBrowserFuncs ? gBrowserFuncs->version : 0;
    if (pluginMajor) *pluginMajor = NP_VERSION_MAJOR;
    if (pluginMinor) *pluginMinor = NP_VERSION_MINOR;
    if (browserMajor) *browserMajor = version >> 8;
    if (browserMinor) *browserMinor = version & 0xFF;
}

NPError NPN_GetURL(NPP instance, const char* url, const char* target) {
    auto call = BROWSER_SLOT(geturl);
    return call ? call(instance, url, target) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_PostURL(NPP instance, const char* url, const char* target, uint32_t len, const char* buf, NPBool file) {
    auto call = BROWSER_SLOT(posturl);
    return call ? call(instance, url, target, len, buf, file) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    auto call = BROWSER_SLOT(requestread);
    return call ? call(stream, rangeList) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream) {
    auto call = BROWSER_SLOT(newstream);
    return call ? call(instance, type, target, stream) : NPERR_INVALID_FUNCTABLE_ERROR;
}

int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer) {
    auto call = BROWSER_SLOT(write);
    return call ? call(instance, stream, len, buffer) : -1;
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    auto call = BROWSER_SLOT(destroystream);
    return call ? call(instance, stream, reason) : NPERR_INVALID_FUNCTABLE_ERROR;
}

void NPN_Status(NPP instance, const char* message) {
    if (auto call = BROWSER_SLOT(status)) call(instance, message);
}

const char* NPN_UserAgent(NPP instance) {
    auto call = BROWSER_SLOT(uagent);
    return call ? call(instance) : nullptr;
}

void* NPN_MemAlloc(uint32_t size) {
    auto call = BROWSER_SLOT(memalloc);
    return call ? call(size) : nullptr;
}

void NPN_MemFree(void* ptr) {
    if (auto call = BROWSER_SLOT(memfree)) call(ptr);
}

void NPN_ReloadPlugins(NPBool reloadPages) {
    if (auto call = BROWSER_SLOT(reloadplugins)) call(reloadPages);
}

void ResetPluginEntryState() {
    gBrowserFuncs = nullptr;
    gInstanceFiles.clear();
}
