// Movie files made by ffmpeg for the movie tests, once per run: a 3-second
// colour clip (red, then green, then blue, a second each, 10 frames a
// second, 32 x 24) as a QuickTime and an AVI file, a tone with no picture,
// and the clip marked as a virtual reality panorama.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace movie_clips {

constexpr int kWidth = 32, kHeight = 24;

// The folder that holds them (ending with "/"); empty when ffmpeg failed.
const std::string& Folder();
// Copies a clip into a folder under a new name; false when it is missing.
bool CopyClip(const std::string& clip, const std::string& toHostPath);
// ffmpeg's own decode of the frame at seconds, scaled to w x h: rgb24 rows.
std::vector<uint8_t> ReferenceFrame(const std::string& hostPath, double seconds, int w, int h);

}  // namespace movie_clips
