// The browser's view of the library: the three exported entry points, the
// plug-in functions the browser calls through its table, and the thin
// call-throughs into the browser's table.
#pragma once

#include <cstdint>

#include "platform/npapi/npapi.h"

#define NP_EXPORT extern "C" __attribute__((visibility("default")))

NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs);
NP_EXPORT NPError NP_Shutdown();
// The version data's MIME types, extensions and file-open names for a
// browser that asks by call; NP_GetValue answers the name and description
// (value: a const char** out).
NP_EXPORT const char* NP_GetMIMEDescription();
NP_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);

NPError NPP_Initialize();
void NPP_Shutdown();
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
int32_t NPP_WriteReady(NPP instance, NPStream* stream);
int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
void NPP_Print(NPP instance, NPPrint* platformPrint);
int16_t NPP_HandleEvent(NPP instance, void* event);

// What NPP_WriteReady always accepts.
constexpr int32_t kStreamWriteReady = 0x0FFFFFFF;

// The instance record, six bytes of the browser's memory.
#pragma pack(push, 1)
struct PluginInstanceData {
    uint32_t window;  // 0 until the first NPP_SetWindow that carries one
    uint16_t mode;    // as NPP_New was given it
};
#pragma pack(pop)
constexpr uint32_t kInstanceRecordSize = sizeof(PluginInstanceData);
static_assert(kInstanceRecordSize == 6);
uint32_t InstanceRecordWindow(const NPP instance);
uint16_t InstanceRecordMode(const NPP instance);

// The MIME types the library declares, each with extension "skx".
extern const char* const kPluginMimeTypes[2];

// The library's version data, as the browser reads it to choose the
// plug-in. Entries separated by "|" pair up with the MIME types.
struct PluginVersionData {
    const char* mimeType;
    const char* fileExtents;
    const char* fileOpenName;
    const char* fileDescription;
    const char* internalName;
    const char* originalFileName;
    const char* fileVersion;
    const char* productVersion;
    uint16_t fixedVersion[4];
};
extern const PluginVersionData kPluginVersionData;

// Call-throughs into the browser's table; a slot the browser's table does
// not reach answers as if the call failed.
void NPN_Version(int* pluginMajor, int* pluginMinor, int* browserMajor, int* browserMinor);
NPError NPN_GetURL(NPP instance, const char* url, const char* target);
NPError NPN_PostURL(NPP instance, const char* url, const char* target, uint32_t len, const char* buf, NPBool file);
NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList);
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
int32_t NPN_Write(NPP instance, NPStream* stream, int32_t len, void* buffer);
NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPN_Status(NPP instance, const char* message);
const char* NPN_UserAgent(NPP instance);
void* NPN_MemAlloc(uint32_t size);
void NPN_MemFree(void* ptr);
void NPN_ReloadPlugins(NPBool reloadPages);

// The kept browser table (null when none).
const NPNetscapeFuncs* GetBrowserFuncs();

// The stream files an instance holds (the one being written and those
// already handed to the stack reader), for the host's tests.
int InstanceStreamFileCount(NPP instance);
// The path of the instance's newest stream file, empty when none.
const char* InstanceStreamFilePath(NPP instance);
