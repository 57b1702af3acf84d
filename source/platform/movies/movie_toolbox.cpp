/*
 * Keeps movies, their controllers, opened files and still pictures in global maps and hands out
 * plain numbers as handles, with 0 meaning none. A file number leads to a path, a movie made from
 * it holds the path and the facts read from it, and a controller adds a window whose player has a
 * decoder of its own. Calls look their handle up first, so a stale number gives an error or a
 * neutral answer. Playing, seeking and drawing are passed on to the movie window functions, and
 * the picture advances when a call or message makes the window catch up with the clock.
 */
#include "platform/movies/movie_toolbox.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/movies/movie_atoms.h"
#include "platform/movies/movie_decoder.h"
#include "platform/movies/movie_window.h"
#include "platform/movies/video_for_windows.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace movies {

constexpr const char* kControllerClass = "SWMovieController";

void RegisterMovieClasses() {
    win::WNDCLASS probe;
    // The controller class is registered last, so finding it means an earlier call has already
    // been through the whole list.
    if (win::GetClassInfo(0, kControllerClass, &probe)) return;
    const std::pair<const char*, win::WNDPROC> classes[] = {{win::MCIWND_WINDOW_CLASS, MciWindowProc},
                                                            {kControllerClass, ControllerWindowProc}};
    for (auto [name, proc] : classes) {
        win::WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        win::RegisterClass(&wc);
    }
}

win::LRESULT ControllerWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Catches up before the message is handled, so the handler sees the movie at the present time.
    // Windows without a player are skipped, and so is WM_DESTROY, when the window is going away.
    if (PlayerOf(window) && message != win::WM_DESTROY) CatchUp(window);
    return MovieWindowProc(window, message, wParam, lParam);
}

}  // namespace movies

namespace qtw {

namespace {

// What is known of a movie apart from its playing. Palette and looping are held here as well as in
// the player, so that settings made before a controller exists reach it when it is created.
struct MovieRec {
    std::string path;
    std::unique_ptr<movies::Decoder> decoder;  // until a controller takes it
    std::vector<movies::UserDataItem> userData;
    movies::MovieInfo info;
    bool active = true;
    // 0 while the movie has no controller; a movie has at most one.
    MovieController controller = 0;
    win::HPALETTE palette = 0;
    bool looping = false;
};
// Ties a movie to its window. It refers to the movie by number, not by pointer, so each use looks
// the movie up again.
struct ControllerRec {
    Movie movie = 0;
    win::HWND window = 0;
    bool visible = false;
    ActionFilter filter = nullptr;
    long refCon = 0;
};

std::map<int16_t, std::string> gFiles;
std::map<Movie, MovieRec> gMovies;
std::map<MovieController, ControllerRec> gControllers;
std::map<PicHandle, std::vector<uint8_t>> gPictures;
// One counter serves movies, controllers and pictures, so their numbers do not coincide. It starts
// at 1 because 0 stands for no handle.
uint32_t gNextId = 1;
int16_t gNextFile = 1;

MovieRec* FindMovie(Movie m) {
    auto it = gMovies.find(m);
    return it == gMovies.end() ? nullptr : &it->second;
}
ControllerRec* FindController(MovieController c) {
    auto it = gControllers.find(c);
    return it == gControllers.end() ? nullptr : &it->second;
}

// Multiplies before dividing to keep the fraction: time 300 at scale 600 gives 300000 / 600 = 500
// ms. A scale of zero or less gives 0 rather than a division by zero.
int64_t ToMs(int64_t time, int32_t scale) { return scale > 0 ? time * 1000 / scale : 0; }

// The controller's window shows while the movie is active and has a picture
// or a visible bar.
void ShowController(const ControllerRec& c) {
    const MovieRec* m = FindMovie(c.movie);
    if (!m || !c.window) return;
    // A movie with sound only and a hidden bar has nothing to show, so its window is hidden even
    // while the movie is active.
    bool shown = m->active && (m->info.hasVideo || c.visible);
    win::ShowWindow(c.window, shown ? win::SW_SHOWNA : win::SW_HIDE);
}

}  // namespace

int16_t EnterMovies() { return 0; }

void ExitMovies() {
    // The windows go first, while the records that name them still exist. The number counters are
    // not reset, so handles from before do not match the next ones given out.
    for (auto& [id, c] : gControllers)
        if (win::IsWindow(c.window)) win::DestroyWindow(c.window);
    gControllers.clear();
    gMovies.clear();
    gPictures.clear();
    gFiles.clear();
}

int16_t OpenMovieFile(const char* path, int16_t* fileRef, int8_t) {
    char hostPath[1024];
    if (!path || !fileRef || !win::MapToHostPath(path, hostPath, sizeof hostPath)) return kFileNotFound;
    // Opened only to find out whether the file can be read. The number given out stands for the
    // path, not for an open file.
    std::FILE* f = std::fopen(hostPath, "rb");
    if (!f) return kFileNotFound;
    std::fclose(f);
    int16_t ref = gNextFile++;
    // After 32767 the counter turns negative and starts again at 1, so file numbers are always
    // positive.
    if (gNextFile <= 0) gNextFile = 1;
    gFiles[ref] = hostPath;
    *fileRef = ref;
    return 0;
}

int16_t NewMovieFromFile(Movie* movie, int16_t fileRef, int16_t*, char*, int16_t, uint8_t*) {
    if (!movie) return kNotAMovie;
    *movie = 0;
    auto f = gFiles.find(fileRef);
    if (f == gFiles.end()) return kFileNotFound;
    // Built locally and moved into the map only once the file has proved to be a movie, so a
    // failed call leaves no record behind and the caller's handle stays 0.
    MovieRec m;
    m.path = f->second;
    m.decoder = movies::Decoder::Open(m.path);
    if (!m.decoder) return kNotAMovie;
    m.info = m.decoder->Info();
    m.decoder.reset();  // the controller plays from its own
    movies::ReadMovieUserDataFile(m.path, &m.userData);
    Movie id = gNextId++;
    gMovies[id] = std::move(m);
    *movie = id;
    return 0;
}

// Movies already made from the file go on working, since each holds its own copy of the path.
int16_t CloseMovieFile(int16_t fileRef) { return gFiles.erase(fileRef) ? 0 : kFileNotFound; }

void DisposeMovie(Movie movie) {
    MovieRec* m = FindMovie(movie);
    if (!m) return;
    // The controller goes first, while the movie's record is still there for
    // DisposeMovieController to clear its link in.
    if (m->controller) DisposeMovieController(m->controller);
    gMovies.erase(movie);
}

// The handle is the movie's own number, so it ends with the movie and needs no separate release.
UserData GetMovieUserData(Movie movie) { return FindMovie(movie) ? movie : 0; }

int16_t CountUserDataType(UserData data, uint32_t type) {
    MovieRec* m = FindMovie(data);
    if (!m) return 0;
    int16_t n = 0;
    for (const auto& item : m->userData)
        if (item.type == type && n < 0x7FFF) ++n;
    return n;
}

int16_t GetUserData(UserData data, std::vector<uint8_t>* out, uint32_t type, int32_t index) {
    MovieRec* m = FindMovie(data);
    // The index counts from 1.
    if (!m || !out || index < 1) return -1;
    for (const auto& item : m->userData)
        if (item.type == type && --index == 0) {
            *out = item.data;
            return 0;
        }
    return -1;
}

void GetMovieBox(Movie movie, win::RECT* box) {
    MovieRec* m = FindMovie(movie);
    if (!box) return;
    *box = m && m->info.hasVideo ? win::RECT{0, 0, m->info.width, m->info.height} : win::RECT{};
}

void SetMovieActive(Movie movie, bool active) {
    MovieRec* m = FindMovie(movie);
    if (!m) return;
    m->active = active;
    // With no controller the number is 0, which is never a key, so only the flag changes. Making
    // the movie inactive stops it; making it active again shows the window but does not resume
    // playing.
    if (ControllerRec* c = FindController(m->controller)) {
        if (!active) movies::Stop(c->window);
        ShowController(*c);
    }
}

bool GetMovieActive(Movie movie) {
    MovieRec* m = FindMovie(movie);
    return m && m->active;
}

int32_t GetMovieDuration(Movie movie) {
    MovieRec* m = FindMovie(movie);
    // The product is worked out in 64 bits and narrowed only after the division.
    return m ? int32_t(m->info.durationMs * kTimeScale / 1000) : 0;
}

Fixed GetMoviePreferredRate(Movie movie) { return FindMovie(movie) ? kFixedOne : 0; }
int32_t GetMovieTimeScale(Movie movie) { return FindMovie(movie) ? kTimeScale : 0; }
int16_t PrerollMovie(Movie movie, int32_t, Fixed) { return FindMovie(movie) ? 0 : kNotAMovie; }

PicHandle GetMoviePict(Movie movie, int32_t time) {
    MovieRec* m = FindMovie(movie);
    if (!m || !m->info.hasVideo) return 0;
    // A fresh decoder starts from the first picture, so taking a still does not move the position
    // of a controller playing the same movie.
    auto d = movies::Decoder::Open(m->path);
    if (!d || d->DecodeTo(ToMs(time, kTimeScale)) < 0) return 0;
    std::vector<uint8_t> dib;
    if (!d->PackedFrame(&dib)) return 0;
    // The picture holds its own copy of the pixels and stays until KillPicture or ExitMovies, even
    // when the movie is disposed of.
    PicHandle p = gNextId++;
    gPictures[p] = std::move(dib);
    return p;
}

PicHandle GetMoviePosterPict(Movie movie) { return GetMoviePict(movie, 0); }

win::HGLOBAL PictureToDIB(PicHandle picture) {
    auto it = gPictures.find(picture);
    if (it == gPictures.end()) return 0;
    // The caller receives a separate copy in movable global memory and has to free it; the picture
    // itself remains.
    win::HGLOBAL g = win::GlobalAlloc(win::GMEM_MOVEABLE, it->second.size());
    void* p = g ? win::GlobalLock(g) : nullptr;
    if (!p) {
        // The lock may fail after the allocation has succeeded, and then the block must be freed
        // here because nobody else knows of it.
        if (g) win::GlobalFree(g);
        return 0;
    }
    std::memcpy(p, it->second.data(), it->second.size());
    win::GlobalUnlock(g);
    return g;
}

void KillPicture(PicHandle picture) { gPictures.erase(picture); }

void SetMoviePalette(Movie movie, win::HPALETTE palette) {
    MovieRec* m = FindMovie(movie);
    if (!m) return;
    m->palette = palette;
    // A movie without a controller only remembers the palette, and NewMovieController passes it on
    // later.
    if (ControllerRec* c = FindController(m->controller)) movies::SetPalette(c->window, palette);
}

MovieController NewMovieController(Movie movie, const win::RECT* rect, long flags, win::HWND window) {
    MovieRec* m = FindMovie(movie);
    // A second controller for the same movie is refused, because the movie's record has room for
    // one only.
    if (!m || !rect || m->controller) return 0;
    win::HWND w = movies::CreateMovieWindow(movies::kControllerClass, window, 0, *rect);
    movies::Player* p = movies::PlayerOf(w);
    if (!p) return 0;
    // The player gets its own decoder, separate from the one that read the movie's facts. If it
    // cannot be opened, the window just made is destroyed, so nothing is left over.
    p->decoder = movies::Decoder::Open(m->path);
    if (!p->decoder) {
        win::DestroyWindow(w);
        return 0;
    }
    p->path = m->path;
    p->palette = m->palette;
    p->looping = m->looping;
    MovieController id = gNextId++;
    ControllerRec c;
    c.movie = movie;
    c.window = w;
    c.visible = !(flags & mcNotVisible);
    // The player and the controller's record both hold the bar's state, and they must start out
    // equal.
    p->bar = c.visible;
    gControllers[id] = c;
    m->controller = id;
    ShowController(c);
    movies::CatchUp(w, true);
    return id;
}

void DisposeMovieController(MovieController controller) {
    ControllerRec* c = FindController(controller);
    if (!c) return;
    // Clears the movie's link, so that a new controller can be made for it afterwards.
    if (MovieRec* m = FindMovie(c->movie)) m->controller = 0;
    if (win::IsWindow(c->window)) win::DestroyWindow(c->window);
    gControllers.erase(controller);
}

long MCDoAction(MovieController controller, int16_t action, void* parameter) {
    ControllerRec* c = FindController(controller);
    if (!c) return -1;
    // The filter sees each action first. An answer of 1 means it has dealt with the action, which
    // then counts as done and goes no further.
    if (c->filter && c->filter(controller, action, parameter, c->refCon) == 1) return 0;
    movies::Player* p = movies::PlayerOf(c->window);
    MovieRec* m = FindMovie(c->movie);
    if (!p || !m) return -1;
    switch (action) {
    case mcActionPlay:
        // The parameter is the value itself, not an address: zero stops the movie and anything
        // else plays it.
        if (reinterpret_cast<intptr_t>(parameter) == 0)
            movies::Stop(c->window);
        else
            movies::Play(c->window);
        return 0;
    case mcActionGoToTime: {
        const TimeRecord* t = static_cast<const TimeRecord*>(parameter);
        if (!t) return -1;
        // Read before the stop, so that a movie that was playing goes on from the new place and a
        // stopped one stays stopped.
        bool playing = p->playing;
        movies::Stop(c->window);
        movies::Seek(c->window, ToMs(t->value, t->scale));
        if (playing) movies::Play(c->window);
        return 0;
    }
    case mcActionStep: {
        // parameter: frames to move, negative back; the movie stops there.
        double fps = m->info.framesPerSecond;
        // The rate is a divisor below, and without one, as for sound only, there are no frames to
        // step by.
        if (fps <= 0) return -1;
        movies::Stop(c->window);
        int64_t frame = int64_t(double(movies::Position(c->window)) * fps / 1000.0 + 1e-6) +
                        int64_t(reinterpret_cast<intptr_t>(parameter));
        // Stepping back past the beginning lands on frame 0. Adding 0.5 rounds to the nearest
        // millisecond.
        movies::Seek(c->window, int64_t(double(std::max<int64_t>(frame, 0)) * 1000.0 / fps + 0.5));
        return 0;
    }
    case mcActionSetVolume: p->volume = int(reinterpret_cast<intptr_t>(parameter)); return 0;
    // Kept in the movie as well as the player, so a later controller for the same movie starts
    // with the same setting.
    case mcActionSetLooping: m->looping = p->looping = parameter != nullptr; return 0;
    default: return 0;
    }
}

long MCGetControllerBoundsRect(MovieController controller, win::RECT* bounds) {
    ControllerRec* c = FindController(controller);
    if (!c || !bounds) return -1;
    // The window's place comes in screen coordinates, while callers get it relative to the
    // parent's client area, so both corners are converted.
    win::GetWindowRect(c->window, bounds);
    win::POINT tl{bounds->left, bounds->top}, br{bounds->right, bounds->bottom};
    win::HWND parent = win::GetParent(c->window);
    win::ScreenToClient(parent, &tl);
    win::ScreenToClient(parent, &br);
    *bounds = win::RECT{tl.x, tl.y, br.x, br.y};
    return 0;
}

long MCGetControllerInfo(MovieController controller, long* flags) {
    ControllerRec* c = FindController(controller);
    MovieRec* m = c ? FindMovie(c->movie) : nullptr;
    if (!m || !flags) return -1;
    *flags = m->info.hasAudio ? mcInfoHasSound : 0;
    return 0;
}

int32_t MCGetCurrentTime(MovieController controller, int32_t* scale) {
    ControllerRec* c = FindController(controller);
    // Written before the controller is checked, so the caller gets a usable scale even when the
    // time answered is 0.
    if (scale) *scale = kTimeScale;
    if (!c) return 0;
    // Asked while the system waits: the picture keeps up with the clock too.
    movies::CatchUp(c->window);
    return int32_t(movies::Position(c->window) * kTimeScale / 1000);
}

long MCGetVisible(MovieController controller) {
    ControllerRec* c = FindController(controller);
    return c && c->visible;
}

long MCIdle(MovieController controller) {
    ControllerRec* c = FindController(controller);
    if (!c) return -1;
    // A program that calls this regularly keeps the picture moving.
    movies::CatchUp(c->window);
    return 0;
}

long MCIsPlayerEvent(MovieController controller, win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
    ControllerRec* c = FindController(controller);
    if (!c) return 0;
    // Clicks on the bar reach the controller's own window; here the
    // controller only keeps up with the clock.
    if (message == win::WM_TIMER) movies::CatchUp(c->window);
    // Always 0, so the caller goes on to handle the message itself.
    return 0;
}

long MCSetActionFilter(MovieController controller, ActionFilter filter, long refCon) {
    ControllerRec* c = FindController(controller);
    if (!c) return -1;
    // A null filter removes the earlier one, as MCDoAction then skips the call.
    c->filter = filter;
    c->refCon = refCon;
    return 0;
}

long MCSetVisible(MovieController controller, bool visible) {
    ControllerRec* c = FindController(controller);
    if (!c) return -1;
    // Must be set before ShowController, which reads it to decide whether a movie without a
    // picture keeps its window on screen.
    c->visible = visible;
    movies::ShowBar(c->window, visible);
    ShowController(*c);
    return 0;
}

win::HWND MCGetWindow(MovieController controller) {
    ControllerRec* c = FindController(controller);
    return c ? c->window : 0;
}

bool HasComponent(uint32_t, uint32_t) { return false; }

}  // namespace qtw
