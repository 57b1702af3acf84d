// The user data of a QuickTime movie file, found by our own walk over its
// atoms (a 32-bit size and a type; size 1 takes a 64-bit size after the
// type, size 0 runs to the end): the items of moov/udta. Every size is
// checked against what holds it; the walk reads at most a few levels and a
// bounded number of atoms.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace movies {

struct UserDataItem {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// Reads n bytes at an offset of the file; false past its end.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t n)>;

// The user data items of a file of fileSize bytes; false when the atoms are
// damaged before the user data was found (a file without any has none).
bool ReadMovieUserData(const ReadAt& read, uint64_t fileSize, std::vector<UserDataItem>* out);
bool ReadMovieUserDataFile(const std::string& hostPath, std::vector<UserDataItem>* out);

}  // namespace movies
