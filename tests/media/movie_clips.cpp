/*
 * Runs ffmpeg through the shell to make the clips and keeps them in a temporary folder held until
 * the program ends. The first call of Folder makes them through Make; later calls get the same
 * answer, a failure included. CopyClip goes through Folder, so it may be the call that starts
 * ffmpeg. ReferenceFrame stands apart: it decodes whatever file it is given and hands back the raw
 * pixels.
 */
#include "media/movie_clips.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace movie_clips {

namespace {

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A file that cannot be opened reads as empty, which CopyClip takes for missing.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The clip with a 'ctyp' user data item of the kind, appended to the
// movie atom (which ffmpeg writes last).
bool MarkVr(const std::string& from, const std::string& to, const char* kind) {
    std::vector<uint8_t> b = ReadAll(from);
    size_t at = 0, moov = 0;
    while (at + 8 <= b.size()) {
        uint32_t size = Be32(&b[at]);
        // A size counts its own 8-byte header; with a size of 0 the walk would never move on.
        if (size < 8) return false;
        if (b[at + 4] == 'm' && b[at + 5] == 'o' && b[at + 6] == 'o' && b[at + 7] == 'v') moov = at;
        at += size;
    }
    if (!moov || at != b.size()) return false;
    // The last atom inside it: a user data atom to grow, or none.
    size_t child = moov + 8, last = 0;
    while (child + 8 <= b.size()) {
        last = child;
        child += Be32(&b[child]);
    }
    std::vector<uint8_t> item = {0, 0, 0, 12, 'c', 't', 'y', 'p'};
    item.insert(item.end(), kind, kind + 4);
    bool udta = last && b[last + 4] == 'u' && b[last + 5] == 'd' && b[last + 6] == 't' && b[last + 7] == 'a';
    if (!udta) {
        std::vector<uint8_t> wrap = {0, 0, 0, 20, 'u', 'd', 't', 'a'};
        wrap.insert(wrap.end(), item.begin(), item.end());
        item = wrap;
    } else {
        PutBe32(&b[last], Be32(&b[last]) + uint32_t(item.size()));
    }
    // The moov grows by the bytes added, 12 or 20. As the last atom it has the media data before
    // it, so the file offsets it holds stay right.
    PutBe32(&b[moov], Be32(&b[moov]) + uint32_t(item.size()));
    b.insert(b.end(), item.begin(), item.end());
    WriteAll(to, b);
    return true;
}

std::string Make() {
    static swtest::TempFolder folder;
    // Ten frames a source give frames 0-9 red, 10-19 green and 20-29 blue; lime is ffmpeg's name
    // for full 00FF00.
    const std::string colours =
        "ffmpeg -v error -y -f lavfi -i color=c=red:s=32x24:r=10:d=1 -f lavfi -i color=c=lime:s=32x24:r=10:d=1 "
        "-f lavfi -i color=c=blue:s=32x24:r=10:d=1 -filter_complex \"[0][1][2]concat=n=3:v=1:a=0\" ";
    // The panorama is made from clip.mov, so it comes after it; the first failure skips the rest.
    bool ok = Run(colours + "-c:v png -pix_fmt rgb24 " + folder / "clip.mov") &&
              Run(colours + "-c:v mjpeg -q:v 1 " + folder / "clip.avi") &&
              Run("ffmpeg -v error -y -f lavfi -i sine=f=440:d=1 -c:a pcm_s16le " + folder / "tone.mov") &&
              MarkVr(folder / "clip.mov", folder / "pano.mov", "STpn");
    return ok ? folder.path() : std::string();
}

}  // namespace

const std::string& Folder() {
    static const std::string folder = Make();
    return folder;
}

bool CopyClip(const std::string& clip, const std::string& toHostPath) {
    if (Folder().empty()) return false;
    std::vector<uint8_t> b = ReadAll(Folder() + clip);
    if (b.empty()) return false;
    WriteAll(toHostPath, b);
    return true;
}

std::vector<uint8_t> ReferenceFrame(const std::string& hostPath, double seconds, int w, int h) {
    const std::string out = hostPath + ".ref.rgb";
    // The frame due: the last whose time has come, at 10 frames a second.
    char command[2048];
    // At 1.45 s, 14.5 is cut to frame 14; the 1e-9 keeps a product just under a whole number from
    // losing a frame. The comma is escaped because a bare one ends the filter.
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -v error -y -i '%s' -vf 'select=eq(n\\,%d),scale=%d:%d' -frames:v 1 -f rawvideo "
                  "-pix_fmt rgb24 '%s'",
                  hostPath.c_str(), int(seconds * 10 + 1e-9), w, h, out.c_str());
    // The exit status is not looked at: the player may have let its
    // children go unwaited.
    Run(command);
    std::vector<uint8_t> frame = ReadAll(out);
    // Removed at once, so a later decode that fails reads as empty and not as this frame.
    std::remove(out.c_str());
    return frame;
}

}  // namespace movie_clips
