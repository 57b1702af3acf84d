/*
 * Finds build folders by cutting names off the running program's own path, so the working
 * directory does not matter.
 */
#include "support/module_folder.h"

#include <unistd.h>

std::string BuildModulesFolder() {
    char exe[4096];
    // readlink adds no terminating zero; its result is the length. /b/tests/run leads to
    // /b/apps/ZEBs.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? size_t(n) : 0);
    std::string folder = path.substr(0, path.rfind('/'));
    return folder.substr(0, folder.rfind('/')) + "/apps/ZEBs";
}

std::string BuildExtrasFolder() {
    const std::string zebs = BuildModulesFolder();
    return zebs.substr(0, zebs.rfind('/')) + "/Extras";
}

std::string BuildTestExtra(const std::string& fileName) {
    const std::string zebs = BuildModulesFolder(), apps = zebs.substr(0, zebs.rfind('/'));
    return apps.substr(0, apps.rfind('/')) + "/test_extras/" + fileName;
}
