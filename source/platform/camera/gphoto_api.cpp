/*
 * Looks up the camera library's functions by name and hands out one table of them, so the rest of
 * the program calls libgphoto2 without linking to it. Control enters at Gphoto, whose first call
 * opens the library and runs ResolveAll over the table; later calls return the stored outcome. The
 * table is usable only as a whole: one missing name makes the result null.
 */
#include "platform/camera/gphoto_api.h"

#include <type_traits>

#include "platform/foreign_calls.h"

namespace camera {

namespace {

// A second table of the same shape, passed by address as a template argument to each Resolve call
// below. That needs a constant address, so it must stay a variable of static storage and cannot
// become a local one.
GphotoApi gReal;

// Fills the table member by member and tells whether every name was found. A new member of
// GphotoApi needs its own line here, or it stays null while the table still counts as complete.
bool ResolveAll(void* library, GphotoApi* api) {
    bool ok = true;
    // Resolve stands before "&& ok" on purpose: with the operands swapped, the first missing name
    // would skip the remaining lookups. A failure stays recorded because ok can only turn from
    // true to false.
    ok = foreign::Resolve<&GphotoApi::contextNew, &gReal>(library, "gp_context_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::contextUnref, &gReal>(library, "gp_context_unref", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraNew, &gReal>(library, "gp_camera_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraUnref, &gReal>(library, "gp_camera_unref", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraSetAbilities, &gReal>(library, "gp_camera_set_abilities", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraSetPortInfo, &gReal>(library, "gp_camera_set_port_info", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraInit, &gReal>(library, "gp_camera_init", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraExit, &gReal>(library, "gp_camera_exit", api) && ok;
    ok = foreign::Resolve<&GphotoApi::cameraAutodetect, &gReal>(library, "gp_camera_autodetect", api) && ok;
    ok = foreign::Resolve<&GphotoApi::folderListFiles, &gReal>(library, "gp_camera_folder_list_files", api) && ok;
    ok = foreign::Resolve<&GphotoApi::folderListFolders, &gReal>(library, "gp_camera_folder_list_folders", api) && ok;
    ok = foreign::Resolve<&GphotoApi::fileGet, &gReal>(library, "gp_camera_file_get", api) && ok;
    ok = foreign::Resolve<&GphotoApi::fileGetInfo, &gReal>(library, "gp_camera_file_get_info", api) && ok;
    ok = foreign::Resolve<&GphotoApi::abilitiesNew, &gReal>(library, "gp_abilities_list_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::abilitiesLoad, &gReal>(library, "gp_abilities_list_load", api) && ok;
    ok = foreign::Resolve<&GphotoApi::abilitiesLookupModel, &gReal>(library, "gp_abilities_list_lookup_model", api) &&
         ok;
    ok = foreign::Resolve<&GphotoApi::abilitiesGet, &gReal>(library, "gp_abilities_list_get_abilities", api) && ok;
    ok = foreign::Resolve<&GphotoApi::abilitiesFree, &gReal>(library, "gp_abilities_list_free", api) && ok;
    ok = foreign::Resolve<&GphotoApi::portsNew, &gReal>(library, "gp_port_info_list_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::portsLoad, &gReal>(library, "gp_port_info_list_load", api) && ok;
    ok = foreign::Resolve<&GphotoApi::portsLookupPath, &gReal>(library, "gp_port_info_list_lookup_path", api) && ok;
    ok = foreign::Resolve<&GphotoApi::portsGetInfo, &gReal>(library, "gp_port_info_list_get_info", api) && ok;
    ok = foreign::Resolve<&GphotoApi::portsFree, &gReal>(library, "gp_port_info_list_free", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listNew, &gReal>(library, "gp_list_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listFree, &gReal>(library, "gp_list_free", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listCount, &gReal>(library, "gp_list_count", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listSort, &gReal>(library, "gp_list_sort", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listGetName, &gReal>(library, "gp_list_get_name", api) && ok;
    ok = foreign::Resolve<&GphotoApi::listGetValue, &gReal>(library, "gp_list_get_value", api) && ok;
    ok = foreign::Resolve<&GphotoApi::fileNew, &gReal>(library, "gp_file_new", api) && ok;
    ok = foreign::Resolve<&GphotoApi::fileUnref, &gReal>(library, "gp_file_unref", api) && ok;
    ok = foreign::Resolve<&GphotoApi::fileGetDataAndSize, &gReal>(library, "gp_file_get_data_and_size", api) && ok;
    return ok;
}

}  // namespace

// Static initialisation runs once, even when several threads make the first call together. A
// failure is kept too: if the library is installed while the program runs, the result stays null
// until a restart.
const GphotoApi* Gphoto() {
    static GphotoApi api;
    static const bool opened = foreign::OpenLibrary(SW_GPHOTO2_LIBRARY, &api, ResolveAll);
    return opened ? &api : nullptr;
}

}  // namespace camera
