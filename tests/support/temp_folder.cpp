/*
 * Makes a uniquely named folder for one test, reads and writes files below it, and deletes the
 * tree when the object goes. ScopedTmpdir holds such a folder and points $TMPDIR at it; that
 * member is built before the constructor body runs, so the folder itself is placed by the old
 * $TMPDIR.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace swtest {

// The system's temporary folder may be missing or read-only; the folder is
// made under the first place that takes it.
TempFolder::TempFolder() {
    std::vector<std::string> bases;
    if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') bases.push_back(t);
    bases.insert(bases.end(), {"/tmp", "/var/tmp", std::filesystem::current_path().string()});
    for (const auto& base : bases) {
        std::string pattern = base + "/swtest.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        // mkdtemp overwrites the six X in place, hence the writable, null-terminated copy; it
        // returns null when this base cannot take the folder, and the next one is tried.
        if (mkdtemp(name.data())) {
            path_ = std::string(name.data()) + "/";
            return;
        }
    }
    throw std::runtime_error("no folder takes a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only files made by tests must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ + relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(path_ + relative);
    return path_ + relative;
}

std::string TempFolder::Read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

ScopedTmpdir::ScopedTmpdir() {
    if (const char* t = std::getenv("TMPDIR")) {
        had_ = true;
        saved_ = t;
    }
    setenv("TMPDIR", folder_.path().c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir() {
    // had_ tells an unset $TMPDIR from one set to an empty string.
    if (had_)
        setenv("TMPDIR", saved_.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace swtest
