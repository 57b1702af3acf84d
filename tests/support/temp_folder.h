// A fresh host folder for a test, removed with everything in it afterwards;
// made under $TMPDIR when that can hold it, else under /tmp or the like.
#pragma once

#include <string>

namespace swtest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "/".
    const std::string& path() const { return path_; }
    // Host path of a name inside it.
    std::string operator/(const std::string& name) const { return path_ + name; }
    // Creates the folders of relative and the file, with the given bytes.
    std::string Write(const std::string& relative, const std::string& bytes = "") const;
    std::string MakeFolder(const std::string& relative) const;
    static std::string Read(const std::string& hostPath);
    static bool Exists(const std::string& hostPath);

private:
    std::string path_;
};

// A fresh folder that $TMPDIR names for as long as it lives (the system's
// temporary folder for one test); $TMPDIR is put back afterwards.
class ScopedTmpdir {
public:
    ScopedTmpdir();
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;
    const std::string& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace swtest
