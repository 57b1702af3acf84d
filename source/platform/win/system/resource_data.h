// The compiled form of resources/ (written by tools/rescomp.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::resdata {

struct StringEntry {
    uint32_t id;
    const char* text;  // code page 1252, zero-terminated
    uint32_t length;
};

struct BlobEntry {
    const char* type;  // upper case folder name, e.g. "DIALOG", "BITMAP"
    const char* name;  // upper case file name without extension
    const unsigned char* data;
    uint32_t size;
};

extern const StringEntry kStrings[];  // sorted by id
extern const size_t kStringCount;
extern const BlobEntry kBlobs[];
extern const size_t kBlobCount;

}  // namespace win::resdata
