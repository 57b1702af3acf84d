#include "platform/camera/gphoto_api.h"

#include <dlfcn.h>

namespace camera {

namespace {

struct Resolver {
    void* library;
    bool ok = true;
    template <typename F>
    void operator()(const char* name, F* out) {
        *out = reinterpret_cast<F>(dlsym(library, name));
        ok = ok && *out;
    }
};

bool Open(GphotoApi* api) {
    void* library = dlopen(SW_GPHOTO2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    Resolver r{library};
    r("gp_context_new", &api->contextNew);
    r("gp_context_unref", &api->contextUnref);
    r("gp_camera_new", &api->cameraNew);
    r("gp_camera_unref", &api->cameraUnref);
    r("gp_camera_set_abilities", &api->cameraSetAbilities);
    r("gp_camera_set_port_info", &api->cameraSetPortInfo);
    r("gp_camera_init", &api->cameraInit);
    r("gp_camera_exit", &api->cameraExit);
    r("gp_camera_autodetect", &api->cameraAutodetect);
    r("gp_camera_folder_list_files", &api->folderListFiles);
    r("gp_camera_folder_list_folders", &api->folderListFolders);
    r("gp_camera_file_get", &api->fileGet);
    r("gp_camera_file_get_info", &api->fileGetInfo);
    r("gp_abilities_list_new", &api->abilitiesNew);
    r("gp_abilities_list_load", &api->abilitiesLoad);
    r("gp_abilities_list_lookup_model", &api->abilitiesLookupModel);
    r("gp_abilities_list_get_abilities", &api->abilitiesGet);
    r("gp_abilities_list_free", &api->abilitiesFree);
    r("gp_port_info_list_new", &api->portsNew);
    r("gp_port_info_list_load", &api->portsLoad);
    r("gp_port_info_list_lookup_path", &api->portsLookupPath);
    r("gp_port_info_list_get_info", &api->portsGetInfo);
    r("gp_port_info_list_free", &api->portsFree);
    r("gp_list_new", &api->listNew);
    r("gp_list_free", &api->listFree);
    r("gp_list_count", &api->listCount);
    r("gp_list_sort", &api->listSort);
    r("gp_list_get_name", &api->listGetName);
    r("gp_list_get_value", &api->listGetValue);
    r("gp_file_new", &api->fileNew);
    r("gp_file_unref", &api->fileUnref);
    r("gp_file_get_data_and_size", &api->fileGetDataAndSize);
    if (!r.ok) dlclose(library);
    return r.ok;
}

}  // namespace

const GphotoApi* Gphoto() {
    static GphotoApi api;
    static const bool opened = Open(&api);
    return opened ? &api : nullptr;
}

}  // namespace camera
