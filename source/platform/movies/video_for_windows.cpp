/*
 * Answers the MCI window's messages and the AVI frame calls on top of the movie player. The window
 * side turns frame numbers into the player's milliseconds and back, and posts mode changes to the
 * parent. The AVI side gives out numeric ids for mapped paths and for frame readers, each reader
 * with a decoder of its own. A caller opens a file, takes its stream, opens a reader on that and
 * then asks for frames.
 */
#include "platform/movies/video_for_windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/movies/movie_window.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

// The frame count of a position in milliseconds and back.
int64_t FrameOf(const movies::Player& p, int64_t ms) {
    double fps = p.decoder ? p.decoder->Info().framesPerSecond : 0;
    // Cuts down to the frame already begun: 100 ms at 25 frames a second is 2.5, so frame 2. The
    // small addition keeps a product a hair below a whole number from losing a frame.
    return fps > 0 ? int64_t(double(ms) * fps / 1000.0 + 1e-6) : 0;
}
int64_t MsOf(const movies::Player& p, int64_t frame) {
    double fps = p.decoder ? p.decoder->Info().framesPerSecond : 0;
    return fps > 0 ? int64_t(double(frame) * 1000.0 / fps + 0.5) : 0;
}

// Posted rather than sent, so the parent handles it after the current message is done. Parents get
// it only if the window's style asks for it.
void NotifyMode(HWND window, LPARAM mode) {
    HWND parent = GetParent(window);
    if (parent && (GetWindowLongPtr(window, GWL_STYLE) & MCIWNDF_NOTIFYMODE))
        PostMessage(parent, MCIWNDM_NOTIFYMODE, WPARAM(window), mode);
}

void PlayedToEnd(HWND window) { NotifyMode(window, MCI_MODE_STOP); }

// A path that cannot be mapped leaves the present movie alone, but once mapped the old decoder is
// replaced, even when the new file does not open.
bool Open(HWND window, const char* path) {
    movies::Player* p = movies::PlayerOf(window);
    char host[1024];
    if (!p || !path || !MapToHostPath(path, host, sizeof host)) return false;
    SetWindowText(window, path);
    p->decoder = movies::Decoder::Open(host);
    p->path = host;
    p->atEnd = PlayedToEnd;
    p->playing = false;
    p->stoppedMs = 0;
    p->drawnIndex = -2;
    if (!p->decoder) return false;
    movies::CatchUp(window, true);
    return true;
}

LRESULT MciProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    movies::Player* p = movies::PlayerOf(window);
    if (p && message != WM_DESTROY) movies::CatchUp(window);
    // Looked up again because catching up may reach the end, and the end notice may close the
    // window.
    p = movies::PlayerOf(window);
    switch (message) {
    case MCIWNDM_OPEN: return Open(window, reinterpret_cast<const char*>(lParam)) ? 0 : 1;
    case MCI_PLAY:
        if (!p || !p->decoder) return 1;
        movies::Play(window);
        NotifyMode(window, MCI_MODE_PLAY);
        return 0;
    case MCI_STOP:
        if (!p) return 1;
        movies::Stop(window);
        NotifyMode(window, MCI_MODE_STOP);
        return 0;
    case MCI_SEEK:
        if (!p) return 1;
        movies::Stop(window);
        movies::Seek(window, lParam == -1 ? 0 : MsOf(*p, lParam));
        return 0;
    case MCI_STEP: {
        if (!p || !p->decoder) return 1;
        movies::Stop(window);
        // At 25 frames a second and 400 ms, a step of -3 goes from frame 10 to 7, which is 280 ms.
        // Steps before the start stop at 0 here; Seek holds those past the end.
        int64_t frame = std::max<int64_t>(0, FrameOf(*p, movies::Position(window)) + int64_t(lParam));
        movies::Seek(window, MsOf(*p, frame));
        return 0;
    }
    case MCIWNDM_GETPOSITION: return p && p->decoder ? LRESULT(FrameOf(*p, movies::Position(window))) : 0;
    case MCIWNDM_GETLENGTH: return p && p->decoder ? LRESULT(p->decoder->Info().frameCount) : 0;
    case MCIWNDM_SETVOLUME:
        if (p) p->volume = int(lParam);
        return 0;
    case MCIWNDM_SETPALETTE: movies::SetPalette(window, HPALETTE(wParam)); return 0;
    case MCIWNDM_CHANGESTYLES: {
        DWORD style = DWORD(GetWindowLongPtr(window, GWL_STYLE));
        // Only bits named in wParam change: style 0x0102 with wParam 0x0002 and lParam 0 becomes
        // 0x0100, which shows the play bar.
        style = (style & ~DWORD(wParam)) | (DWORD(lParam) & DWORD(wParam));
        SetWindowLongPtr(window, GWL_STYLE, LONG_PTR(style));
        movies::ShowBar(window, !(style & MCIWNDF_NOPLAYBAR));
        return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return movies::MovieWindowProc(window, message, wParam, lParam);
    }
}

// AVI readers: files, their video stream and frame readers, by id.
struct AviFile {
    std::string path;
};
struct FrameReader {
    std::unique_ptr<movies::Decoder> decoder;
    // Backs the pointer AVIStreamGetFrame returns, so closing the reader ends that pointer too.
    std::vector<uint8_t> packed;
};
std::map<uint32_t, AviFile> gFiles;
std::map<uint32_t, FrameReader> gReaders;
// Files and readers share this counter; it starts at 1 because 0 stands for failure.
uint32_t gNextId = 1;

}  // namespace

}  // namespace win

namespace movies {
win::LRESULT MciWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::MciProc(window, message, wParam, lParam);
}
}  // namespace movies

namespace win {

HWND MCIWndCreate(HWND parent, HINSTANCE, DWORD style, const char* path) {
    movies::RegisterMovieClasses();
    // The window starts 1 by 1, so the caller has to size it.
    RECT r{0, 0, 1, 1};
    HWND w = movies::CreateMovieWindow(MCIWND_WINDOW_CLASS, parent, style, r);
    if (!w) return 0;
    movies::ShowBar(w, !(style & MCIWNDF_NOPLAYBAR));
    // A file that does not open still leaves a usable window, and MCIWNDM_OPEN can load another.
    if (path) Open(w, path);
    return w;
}

void AVIFileInit() {}
void AVIFileExit() {
    gFiles.clear();
    gReaders.clear();
}

// Only the path is mapped and stored. The decoder opens in AVIStreamGetFrameOpen, so a file it
// cannot read fails there, not here.
long AVIFileOpen(PAVIFILE* file, const char* path, UINT, void*) {
    if (!file) return AVIERR_FILEOPEN;
    *file = 0;
    char host[1024];
    if (!path || !MapToHostPath(path, host, sizeof host)) return AVIERR_FILEOPEN;
    gFiles[gNextId] = AviFile{host};
    *file = gNextId++;
    return AVIERR_OK;
}

long AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, uint32_t type, long index) {
    if (!stream) return AVIERR_FILEOPEN;
    *stream = 0;
    if (!gFiles.count(file) || type != streamtypeVIDEO || index != 0) return AVIERR_FILEOPEN;
    *stream = file;  // one video stream per file: the stream is named as its file
    return AVIERR_OK;
}

// The reader keeps nothing of the file's entry, so it goes on working after AVIFileRelease.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER*) {
    auto it = gFiles.find(stream);
    if (it == gFiles.end()) return 0;
    auto d = movies::Decoder::Open(it->second.path);
    if (!d || !d->Info().hasVideo) return 0;
    gReaders[gNextId].decoder = std::move(d);
    return gNextId++;
}

const void* AVIStreamGetFrame(PGETFRAME reader, long frame) {
    auto it = gReaders.find(reader);
    if (it == gReaders.end() || frame < 0) return nullptr;
    movies::Decoder& d = *it->second.decoder;
    const movies::MovieInfo& info = d.Info();
    // The upper limit applies only when the frame count is known.
    if (info.frameCount > 0 && frame >= info.frameCount) return nullptr;
    double fps = info.framesPerSecond > 0 ? info.framesPerSecond : 25;
    if (d.DecodeTo(int64_t(double(frame) * 1000.0 / fps + 0.5)) < 0) return nullptr;
    std::vector<uint8_t>& out = it->second.packed;
    if (!d.PackedFrame(&out)) return nullptr;
    return out.data();
}

long AVIStreamGetFrameClose(PGETFRAME reader) { return gReaders.erase(reader) ? AVIERR_OK : AVIERR_FILEOPEN; }
// Nothing to free: the stream's id is the file's, and the entry must last until AVIFileRelease.
long AVIStreamRelease(PAVISTREAM) { return AVIERR_OK; }
long AVIFileRelease(PAVIFILE file) { return gFiles.erase(file) ? AVIERR_OK : AVIERR_FILEOPEN; }

}  // namespace win
