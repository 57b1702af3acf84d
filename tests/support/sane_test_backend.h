// SANE's own "test" backend for the scanner suites and benchmarks: one
// configuration folder for the whole process (the scanner library reads
// where its configuration lies once), with the backend enabled and its
// settings written per test, and the reference scans of scanimage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sane_test {

// The folder, made and named in SANE_CONFIG_DIR at the first call.
const std::string& ConfigFolder();

// test.conf: the backend's usual settings (one device, grey, 8 bits, 50 dpi,
// 80 x 100 mm) with each "key value" line given taking the place of its key.
void Configure(const std::vector<std::string>& lines);
// No backend at all: the machine has no scanner (until the next Configure).
void NoScanners();

// A picture as scanimage writes it (PNM): maxval 1 for bit images.
struct Pnm {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey or bits, 3 colour
    int maxval = 0;
    std::vector<uint16_t> samples;  // row by row, top first; bits as 0 white, 1 black
};
// The picture of scanimage -d device --format=pnm with these arguments;
// false when none comes.
bool ReferenceScan(const std::string& device, const std::vector<std::string>& arguments, Pnm* out);

}  // namespace sane_test
