/*
 * Opens, plays, draws and disposes of movies that belong to objects, with one table entry per
 * object id. OpenObjectMovie finds the file, opens it as an AVI window or as a QuickTime movie
 * with a controller, and stores an entry that PlayMovie later starts. MoviesEvent is fed window
 * messages to keep movies running, restart AVI loops and notice ends. Entries are copied out of
 * gMovieTable, so a change is lost unless StoreEntry or PutEntry writes it back. The movie field
 * holds a window handle for an AVI and a QuickTime movie otherwise, so IsAvi comes before its use.
 */
#include "media/movies.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "document/card_list.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/rects.h"
#include "host/string_table.h"
#include "media/movie_players.h"
#include "media/sound_player.h"
#include "objects/action_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/movies/movie_toolbox.h"
#include "platform/movies/movie_window.h"
#include "platform/movies/video_for_windows.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/resources.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace me = movie_entry;
namespace ar = action_record;

// Packed records of me::kSize bytes with no separate count: the number of entries is the handle's
// size divided by kSize. It is 0 until a movie is stored, and DisposeMovie puts it back to 0 with
// the last entry.
Handle gMovieTable = 0;

namespace {

int gActionFilterSet = 0;
int gLocatingMovie = 0;
int gCursorOverMovie = 0;

constexpr int kStrFindTheMovie = 2417;
constexpr int kMovieSlot = 14;
constexpr int kMovieFileType = 10;
constexpr int kNoPlayerAlert = kStrNoMoviePlayer;
constexpr int kNoVrAlert = kStrNoVrComponent;

// Packs four characters with the first in the top byte, so Code("ctyp") is 0x63747970 and compares
// directly with a value read by GetBE32. The array length of 5 counts the closing zero.
constexpr uint32_t Code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

uint32_t Count(Handle table) { return table ? GetHandlSize(table) / me::kSize : 0; }

// Copies one record out, so the handle does not stay locked while the caller works on it. An index
// past the end gives false, and a table of 0 does too since its Count is 0; DrawCardMoviePosters
// ends its loop on that.
bool ReadEntry(Handle table, uint32_t i, MovieEntry* e) {
    HandleLock l(table);
    if (!l || i >= Count(table)) return false;
    const uint8_t* p = l.get() + i * me::kSize;
    e->controller = GetNative32(p + me::kController);
    e->movie = GetNative32(p + me::kMovie);
    e->bitmap = GetNative32(p + me::kBitmap);
    e->rect = win::RECT{int32_t(GetNative32(p + me::kRect)), int32_t(GetNative32(p + me::kRect + 4)),
                        int32_t(GetNative32(p + me::kRect + 8)), int32_t(GetNative32(p + me::kRect + 12))};
    e->flags = GetNative32(p + me::kFlags);
    e->objectId = GetNative16(p + me::kObject);
    e->volume = GetNative16(p + me::kVolume);
    return true;
}

void WriteEntry(uint8_t* p, const MovieEntry& e) {
    PutNative32(p + me::kController, e.controller);
    PutNative32(p + me::kMovie, e.movie);
    PutNative32(p + me::kBitmap, e.bitmap);
    const int32_t r[4] = {e.rect.left, e.rect.top, e.rect.right, e.rect.bottom};
    for (int k = 0; k < 4; ++k) PutNative32(p + me::kRect + 4 * k, uint32_t(r[k]));
    PutNative32(p + me::kFlags, e.flags);
    PutNative16(p + me::kObject, e.objectId);
    PutNative16(p + me::kVolume, e.volume);
}

void StoreEntry(uint32_t i, const MovieEntry& e) {
    HandleLock l(gMovieTable);
    if (l && i < Count(gMovieTable)) WriteEntry(l.get() + i * me::kSize, e);
}

// Stores the entry in place of the object's old one, or appends it.
int PutEntry(const MovieEntry& e) {
    MovieEntry old;
    int i = FindMovieEntry(gMovieTable, e.objectId, &old);
    if (i >= 0) {
        StoreEntry(uint32_t(i), e);
        return 0;
    }
    uint8_t bytes[me::kSize] = {};
    WriteEntry(bytes, e);
    // The table is made with the first entry. On -1 the caller still owns what e refers to and
    // must release it, as OpenObjectMovie does.
    if (!gMovieTable) {
        gMovieTable = NewHandle(0);
        if (!gMovieTable) return -1;
    }
    return InsertHandleBytes(gMovieTable, bytes, GetHandlSize(gMovieTable), me::kSize) == 0 ? 0 : -1;
}

bool IsVr(const MovieEntry& e) { return e.flags & (me::kPanorama | me::kObjectMovie); }
bool IsAvi(const MovieEntry& e) { return e.flags & me::kAvi; }
win::HWND AviWindow(const MovieEntry& e) { return IsAvi(e) ? win::HWND(e.movie) : 0; }
win::HPALETTE ShownPalette() { return CardPalette ? CardPalette : MainPalette; }

// Edges that only touch do not count: spans 0 to 100 and 100 to 200 fail on 100 < 100. Movies
// placed side by side therefore do not stop each other.
bool RectsMeet(const win::RECT& a, const win::RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void ShowPlayBar(win::HWND w, bool shown) {
    win::SendMessage(w, win::MCIWNDM_CHANGESTYLES, win::MCIWNDF_NOPLAYBAR, shown ? 0 : win::MCIWNDF_NOPLAYBAR);
}

void GoToStart(uint32_t controller, uint32_t movie) {
    qtw::TimeRecord t;
    t.value = 0;
    t.scale = qtw::GetMovieTimeScale(movie);
    qtw::MCDoAction(controller, qtw::mcActionGoToTime, &t);
}

// A play action with a null parameter is a rate of 0, which stops a QuickTime movie. VR movies
// have no playback to stop and are passed over.
void StopEntry(const MovieEntry& e) {
    if (IsAvi(e))
        win::SendMessage(AviWindow(e), win::MCI_STOP, 0, 0);
    else if (!IsVr(e) && e.controller)
        qtw::MCDoAction(e.controller, qtw::mcActionPlay, nullptr);
}

// A QuickTime movie leaves the card: inactive, controller hidden, its area
// repainted from the card.
void HideQuickTime(const MovieEntry& e) {
    qtw::SetMovieActive(e.movie, false);
    if (qtw::MCGetVisible(e.controller)) qtw::MCSetVisible(e.controller, false);
    win::RECT bounds{};
    if (qtw::MCGetControllerBoundsRect(e.controller, &bounds) == 0)
        win::InvalidateRect(gPlayerWindow, &bounds, win::FALSE);
}

// PlayMovie calls this before it starts the entry at index. Other entries that share area with it
// are stopped, but only those with kHideWhenDone are also hidden and marked finished. A sound-only
// movie covers nothing, so starting one stops none.
void StopOverlappingMovies(uint32_t index) {
    MovieEntry self;
    if (!ReadEntry(gMovieTable, index, &self) || (self.flags & me::kSoundOnly)) return;
    for (uint32_t j = 0; j < Count(gMovieTable); ++j) {
        MovieEntry other;
        if (j == index || !ReadEntry(gMovieTable, j, &other) || !RectsMeet(self.rect, other.rect)) continue;
        StopEntry(other);
        if (!(other.flags & me::kHideWhenDone)) continue;
        other.flags |= me::kFinished;
        if (IsAvi(other)) {
            win::ShowWindow(AviWindow(other), win::SW_HIDE);
            win::InvalidateRect(gPlayerWindow, &other.rect, win::FALSE);
        } else {
            HideQuickTime(other);
        }
        // Hiding the other movie marks its area for repainting; the part under the starting movie
        // is taken out again so that the card is not painted there.
        win::ValidateRect(gPlayerWindow, &self.rect);
        StoreEntry(j, other);
    }
}

bool LoopsOrTurns(const MovieEntry& e) { return e.flags & (me::kLoop | me::kBackAndForth); }

// Hides a kHideWhenDone movie once it has played out. The finished mark makes IsMovieAtEnd answer
// 1 from then on and MoviesEvent skip the entry until PlayMovie clears it. Looping and
// back-and-forth movies are left alone, as their end is not final.
void CheckMovieDone(uint32_t i) {
    MovieEntry e;
    if (!ReadEntry(gMovieTable, i, &e) || IsVr(e) || (e.flags & me::kFinished)) return;
    if (!(e.flags & me::kHideWhenDone) || LoopsOrTurns(e) || !IsMovieAtEnd(e)) return;
    e.flags |= me::kFinished;
    if (IsAvi(e))
        win::ShowWindow(AviWindow(e), win::SW_HIDE);
    else
        HideQuickTime(e);
    StoreEntry(i, e);
}

// The filter lists of the players there are, each at most 33 bytes.
std::string MovieFilter(uint32_t caps) {
    std::string f;
    // Each string is closed by a zero and the whole list by one more, the layout Windows file
    // dialogs read. With both players there are three pairs, the combined one first; with one
    // player there is just its own pair.
    auto add = [&](unsigned description, unsigned pattern) {
        for (unsigned id : {description, pattern}) {
            char text[34] = {};
            GetIndString(id, text, sizeof text);
            f += text;
            f.push_back(0);
        }
    };
    const bool qt = caps & kMediaCapQuickTime, vfw = caps & kMediaCapVideoForWindows;
    if (qt && vfw) add(kStrMoviesFilterBoth, kStrMoviesPatternBoth);
    if (qt) add(kStrQuickTimeFilter, kStrQuickTimePattern);
    if (vfw) add(kStrVideoForWindowsFilter, kStrVideoForWindowsPattern);
    f.push_back(0);
    return f;
}

// The action's file: its reference into the movie slot, then found (the
// user asked as a last resort); false when it is nowhere.
bool LocateMovieFile(const uint8_t* action, uint32_t mediaCaps, char* path, size_t size) {
    // The length counts the record's head, so the file reference takes length minus kHeadSize
    // bytes. A length below the head would wrap round in that unsigned subtraction, hence the test
    // before it.
    const uint32_t length = GetNative32(action + ar::kLength);
    if (length < ar::kHeadSize || length > 0xFFFF ||
        !SetFileSlot(kMovieSlot, action + ar::kData, length - ar::kHeadSize))
        return false;
    std::string filter = MovieFilter(mediaCaps);
    FileDialogRequest request;
    request.promptId = kStrFindTheMovie;
    request.filter = filter.c_str();
    request.slot = kMovieSlot;
    request.type = kMovieFileType;
    gLocatingMovie = 1;
    const int found = FindMissingFile(&request, kMovieSlot, 1);
    gLocatingMovie = 0;
    if (!found) return false;
    GetSlotPath(kMovieSlot, int(size), path);
    return true;
}

bool EndsWithAvi(const char* path) {
    size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".avi") == 0;
}

// Leaves the window handle in e->movie on success; on failure no window remains and e is
// unchanged. The notify styles make the window tell its parent about mode and position changes,
// and MoviesEvent needs the mode notice to see a clip stop.
int OpenAvi(MovieEntry* e, const char* path) {
    win::DWORD style = win::WS_CHILD | win::MCIWNDF_NOMENU | win::MCIWNDF_NOTIFYMODE | win::MCIWNDF_NOTIFYPOS |
                       win::MCIWNDF_NOERRORDLG;
    if (!(e->flags & me::kControllerVisible)) style |= win::MCIWNDF_NOPLAYBAR;
    win::HWND w = win::MCIWndCreate(gPlayerWindow, 0, style, nullptr);
    if (!w) return -1;
    if (win::SendMessage(w, win::MCIWNDM_OPEN, 0, reinterpret_cast<win::LPARAM>(path)) != 0) {
        win::DestroyWindow(w);
        return -1;
    }
    e->movie = w;
    return 0;
}

// Makes the movie but not its controller, which FillQuickTime adds once the VR flags found here
// are known. After a non-zero result no movie is left open; kAlreadyReported means the user has
// already seen an alert.
int OpenQuickTime(MovieEntry* e, const char* path) {
    int16_t file = 0;
    if (qtw::OpenMovieFile(path, &file, 1) != 0) return -1;
    qtw::Movie movie = 0;
    int16_t made = qtw::NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr);
    qtw::CloseMovieFile(file);
    if (made != 0 || !movie) return -1;
    qtw::UserData data = qtw::GetMovieUserData(movie);
    const int16_t n = qtw::CountUserDataType(data, Code("ctyp"));
    for (int16_t i = 1; i <= n; ++i) {
        std::vector<uint8_t> item;
        if (qtw::GetUserData(data, &item, Code("ctyp"), i) != 0 || item.size() < 4) continue;
        uint32_t kind = GetBE32(item.data());
        if (kind == Code("stna")) e->flags |= me::kObjectMovie;
        if (kind == Code("STpn")) e->flags |= me::kPanorama;
    }
    if (IsVr(*e)) {
        e->flags |= me::kControllerVisible;
        if (!qtw::HasComponent(Code("play"), Code("stna"))) {
            AlertById(kNoVrAlert);
            qtw::DisposeMovie(movie);
            return kAlreadyReported;
        }
    } else {
        // A file with no picture has an empty box. The flag set for it keeps StopOverlappingMovies
        // from stopping others when this movie starts, and lets DisposeSoundOnlyMovies find it.
        win::RECT box{};
        qtw::GetMovieBox(movie, &box);
        if (box.right <= box.left || box.bottom <= box.top) e->flags |= me::kSoundOnly;
    }
    e->movie = movie;
    return 0;
}

// Needs e->movie open and the VR flags settled. If no controller can be made, e->controller stays
// 0 and the caller disposes of the movie. A movie that is not VR is left standing still, and
// PlayMovie is what starts it.
void FillQuickTime(MovieEntry* e) {
    const bool vr = IsVr(*e);
    // OpenQuickTime sets kControllerVisible on VR movies, yet they take 11 here, like a movie
    // whose controller is to stay hidden.
    long flags = (e->flags & me::kControllerVisible) && !vr ? 3 : 11;
    qtw::SetMoviePalette(e->movie, ShownPalette());
    e->controller = qtw::NewMovieController(e->movie, &e->rect, flags, gPlayerWindow);
    if (!e->controller) return;
    if (e->flags & me::kPanorama) {
        qtw::MCSetActionFilter(e->controller, MovieActionFilter, 0);
        e->bitmap = SaveMovieScreen(gPlayerWindow, &e->rect);
    }
    if (!vr)
        qtw::MCDoAction(e->controller, qtw::mcActionSetLooping,
                        reinterpret_cast<void*>(intptr_t(e->flags & me::kLoop ? 1 : 0)));
    win::RECT empty{};
    qtw::MCDoAction(e->controller, qtw::mcActionSetClip, &empty);
    if (!vr) qtw::MCDoAction(e->controller, qtw::mcActionPlay, nullptr);
}

// Releases what the entry refers to but not its table record, which is the caller's to remove. The
// bounds are read before the window or controller goes, because they cannot be asked for
// afterwards.
void DisposeEntry(const MovieEntry& e, int invalidate) {
    win::RECT bounds{};
    bool known = false;
    if (IsAvi(e)) {
        if (win::IsWindow(AviWindow(e))) {
            win::GetWindowRect(AviWindow(e), &bounds);
            // GetWindowRect answers in screen coordinates, while InvalidateRect wants the player's
            // client ones. With the client origin at (200, 150), a corner at (260, 190) becomes
            // (60, 40).
            win::POINT tl{bounds.left, bounds.top}, br{bounds.right, bounds.bottom};
            win::ScreenToClient(gPlayerWindow, &tl);
            win::ScreenToClient(gPlayerWindow, &br);
            bounds = win::RECT{tl.x, tl.y, br.x, br.y};
            known = true;
            // Off the screen at once; the window goes when its close comes.
            win::ShowWindow(AviWindow(e), win::SW_HIDE);
            win::PostMessage(AviWindow(e), win::WM_CLOSE, 0, 0);
        }
    } else {
        known = e.controller && qtw::MCGetControllerBoundsRect(e.controller, &bounds) == 0;
        qtw::DisposeMovieController(e.controller);
        if (e.bitmap) win::DeleteObject(e.bitmap);
        qtw::DisposeMovie(e.movie);
    }
    if (invalidate && known) win::InvalidateRect(gPlayerWindow, &bounds, win::FALSE);
}

// A packed DIB stretched into the rectangle in the shown palette.
void StretchPacked(win::HDC hdc, const uint8_t* dib, size_t size, const win::RECT& r) {
    win::BITMAPINFO info;
    if (!dib || !win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &info) || !DIBIsWhole(dib, size)) return;
    // The palette has to be selected and realized before the stretch for the colours to map to it,
    // and the old one goes back afterwards so that hdc does not keep it.
    win::HPALETTE palette = ShownPalette();
    win::HPALETTE old = palette ? win::SelectPalette(hdc, palette, win::FALSE) : 0;
    if (palette) win::RealizePalette(hdc);
    win::StretchDIBits(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, DIBWidth(dib), DIBHeight(dib),
                       DIBBits(dib), &info, win::DIB_RGB_COLORS, win::SRCCOPY);
    if (old) win::SelectPalette(hdc, old, win::FALSE);
}

void StretchGlobal(win::HDC hdc, win::HGLOBAL g, const win::RECT& r) {
    if (!g) return;
    const uint8_t* p = static_cast<const uint8_t*>(win::GlobalLock(g));
    StretchPacked(hdc, p, win::GlobalSize(g), r);
    win::GlobalUnlock(g);
}

// The AVI file's frame at (its first when there is none there) stretched
// into the rectangle.
void AviFramePoster(const char* path, long at, win::HDC hdc, const win::RECT& rect) {
    win::PAVIFILE file = 0;
    win::PAVISTREAM stream = 0;
    if (win::AVIFileOpen(&file, path, 0, nullptr) != win::AVIERR_OK) return;
    if (win::AVIFileGetStream(file, &stream, win::streamtypeVIDEO, 0) == win::AVIERR_OK) {
        if (win::PGETFRAME reader = win::AVIStreamGetFrameOpen(stream, nullptr)) {
            const void* frame = win::AVIStreamGetFrame(reader, at);
            if (!frame) frame = win::AVIStreamGetFrame(reader, 0);
            // The frame's memory belongs to the reader, so it is copied and drawn before
            // AVIStreamGetFrameClose. Reader, stream and file are then let go in the reverse of
            // the order they were opened.
            if (frame) {
                const uint8_t* p = static_cast<const uint8_t*>(frame);
                const size_t size = 40 + size_t(GetLE32(p + 20));
                win::HGLOBAL g = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
                if (void* q = g ? win::GlobalLock(g) : nullptr) {
                    std::memcpy(q, p, size);
                    win::GlobalUnlock(g);
                    StretchGlobal(hdc, g, rect);
                }
                if (g) win::GlobalFree(g);
            }
            win::AVIStreamGetFrameClose(reader);
        }
        win::AVIStreamRelease(stream);
    }
    win::AVIFileRelease(file);
}

void AviPoster(const MovieEntry& e, win::HDC hdc) {
    char path[260] = {};
    win::GetWindowText(AviWindow(e), path, sizeof path);
    AviFramePoster(path, long(win::SendMessage(AviWindow(e), win::MCIWNDM_GETPOSITION, 0, 0)), hdc, e.rect);
}

// A QuickTime file's poster stretched into the rectangle, the movie
// disposed of at once.
void QuickTimeFilePoster(const char* path, win::HDC hdc, const win::RECT& rect) {
    int16_t file = 0;
    if (qtw::OpenMovieFile(path, &file, 1) != 0) return;
    qtw::Movie movie = 0;
    const int16_t made = qtw::NewMovieFromFile(&movie, file, nullptr, nullptr, 0, nullptr);
    qtw::CloseMovieFile(file);
    if (made != 0 || !movie) return;
    if (qtw::PicHandle picture = qtw::GetMoviePict(movie, 0)) {
        win::HGLOBAL g = qtw::PictureToDIB(picture);
        StretchGlobal(hdc, g, rect);
        if (g) win::GlobalFree(g);
        qtw::KillPicture(picture);
    }
    qtw::DisposeMovie(movie);
}

}  // namespace

// Returns the index, or -1 with out left untouched; out may be null when only the index matters.
// The index holds only until an entry is removed, as later ones then move down.
int FindMovieEntry(Handle table, uint16_t objectId, MovieEntry* out) {
    for (uint32_t i = 0; i < Count(table); ++i) {
        MovieEntry e;
        if (ReadEntry(table, i, &e) && e.objectId == objectId) {
            if (out) *out = e;
            return int(i);
        }
    }
    return -1;
}

// The result replaces the caller's table, since removing the last entry frees the handle and gives
// 0. What the entry refers to is not released here and must be dealt with beforehand.
Handle RemoveMovieEntry(Handle table, uint16_t objectId) {
    int i = FindMovieEntry(table, objectId, nullptr);
    if (i < 0) return table;
    DeleteHandleBytes(table, uint32_t(i) * me::kSize, me::kSize);
    if (GetHandlSize(table) == 0) {
        DisposeHandle(table);
        return 0;
    }
    return table;
}

// Returns 1 for a newly opened movie or an AVI that is already open, and 0 otherwise. That 0
// covers failures but also a QuickTime movie already in the table that is only made active again,
// so it does not by itself mean there is no movie.
int OpenObjectMovie(const uint8_t* action, uint16_t objectId, int, uint32_t mediaCaps) {
    if (!action || !(mediaCaps & (kMediaCapQuickTime | kMediaCapVideoForWindows))) return 0;
    if (!MovieLibrariesReady()) return 0;
    MovieEntry old;
    if (FindMovieEntry(gMovieTable, objectId, &old) >= 0) {
        // A second open of an AVI keeps its window: a new one would be left
        // on the screen when this one is disposed.
        if (IsAvi(old)) return 1;
        if (old.flags & me::kObjectMovie) {
            qtw::DisposeMovieController(old.controller);
            qtw::DisposeMovie(old.movie);
            gMovieTable = RemoveMovieEntry(gMovieTable, objectId);
        } else {
            if ((old.flags & me::kFinished) && (old.flags & me::kControllerVisible))
                qtw::MCSetVisible(old.controller, true);
            qtw::SetMovieActive(old.movie, true);
            if (old.flags & me::kFinished) {
                // kFinished stays set here, so the movie still counts as being at its end until
                // PlayMovie runs.
                qtw::PrerollMovie(old.movie, 0, qtw::GetMoviePreferredRate(old.movie));
                old.flags |= me::kPrerolled;
                PutEntry(old);
            }
            return 0;
        }
    }
    char path[260] = {};
    if (!LocateMovieFile(action, mediaCaps, path, sizeof path)) return 0;

    MovieEntry e;
    const uint16_t options = GetNative16(action + ar::kMovieOptions);
    // Bits 8 to 11 of the options are dropped, so 0x5A21 gives 0x5021. The kind of player is then
    // added from the end of the file's name.
    e.flags = (options & 0x00FF) | (options & 0xF000);
    e.flags |= EndsWithAvi(path) ? me::kAvi : me::kQuickTime;
    const uint8_t* r = action + ar::kRect;
    e.rect = GetHeldRect(r);
    e.objectId = objectId;
    e.volume = GetNative16(action + ar::kMovieVolume);
    if (IsAvi(e)) {
        if (!(mediaCaps & kMediaCapVideoForWindows) || OpenAvi(&e, path) != 0) return 0;
        ShowPlayBar(AviWindow(e), e.flags & me::kControllerVisible);
    } else {
        if (!(mediaCaps & kMediaCapQuickTime) || OpenQuickTime(&e, path) != 0) return 0;
        FillQuickTime(&e);
        // There is no table entry yet and no controller to release, so the movie alone is disposed
        // of.
        if (!e.controller) {
            qtw::DisposeMovie(e.movie);
            return 0;
        }
    }
    if (PutEntry(e) != 0) {
        DisposeEntry(e, 0);
        return 0;
    }
    return 1;
}

// Returns 0 when there is no player, entry or controller. Overlapping movies are stopped first. A
// movie that is not VR then gets its volume and is wound to its start before it is set going, so
// it is not heard at the old volume or from the old position.
int PlayMovie(uint16_t objectId) {
    if (!(gMediaCaps & (kMediaCapQuickTime | kMediaCapVideoForWindows))) {
        AlertById(kNoPlayerAlert);
        return 0;
    }
    MovieEntry e;
    int i = FindMovieEntry(gMovieTable, objectId, &e);
    if (i < 0) return 0;
    StopOverlappingMovies(uint32_t(i));
    ReadEntry(gMovieTable, uint32_t(i), &e);
    if (IsAvi(e)) {
        win::HWND w = AviWindow(e);
        win::MoveWindow(w, e.rect.left, e.rect.top, e.rect.right - e.rect.left, e.rect.bottom - e.rect.top, win::TRUE);
        if (e.flags & me::kApplyVolume) win::SendMessage(w, win::MCIWNDM_SETVOLUME, 0, e.volume);
        win::SendMessage(w, win::MCI_SEEK, 0, -1);
        win::SendMessage(w, win::MCIWNDM_SETPALETTE, MainPalette ? MainPalette : ShownPalette(), 0);
        if (e.flags & me::kControllerVisible) ShowPlayBar(w, true);
        win::ShowWindow(w, win::SW_SHOW);
        win::SendMessage(w, win::MCI_PLAY, 0, 0);
    } else {
        if (!e.controller) return 0;
        long info = 0;
        qtw::MCGetControllerInfo(e.controller, &info);
        const bool sound = info & qtw::mcInfoHasSound;
        // Other sounds are stopped only when the movie brings its own; a silent movie leaves them
        // playing.
        if (sound) StopSounds(1);
        if (!qtw::GetMovieActive(e.movie)) qtw::SetMovieActive(e.movie, true);
        if (!IsVr(e)) {
            if (sound && (e.flags & me::kApplyVolume))
                qtw::MCDoAction(e.controller, qtw::mcActionSetVolume, reinterpret_cast<void*>(intptr_t(e.volume)));
            GoToStart(e.controller, e.movie);
            qtw::MCDoAction(e.controller, qtw::mcActionPlay,
                            reinterpret_cast<void*>(intptr_t(qtw::GetMoviePreferredRate(e.movie))));
        }
    }
    // Without this IsMovieAtEnd would go on answering 1, and MoviesEvent would skip the movie
    // while it plays.
    e.flags &= ~me::kFinished;
    StoreEntry(uint32_t(i), e);
    return 1;
}

int PrerollMovie(uint16_t objectId) {
    MovieEntry e;
    int i = FindMovieEntry(gMovieTable, objectId, &e);
    if (i < 0 || IsAvi(e)) return 0;
    qtw::PrerollMovie(e.movie, 0, qtw::GetMoviePreferredRate(e.movie));
    e.flags |= me::kPrerolled;
    StoreEntry(uint32_t(i), e);
    return 1;
}

// Starts the movies marked kPlayAtOnce and gives the others their volume, so that it is already in
// place if one is started later.
void StartCardMovies() {
    if (!(gMediaCaps & (kMediaCapQuickTime | kMediaCapVideoForWindows))) return;
    for (uint32_t i = 0; i < Count(gMovieTable); ++i) {
        MovieEntry e;
        if (!ReadEntry(gMovieTable, i, &e)) continue;
        if (e.flags & me::kPlayAtOnce) {
            PlayMovie(e.objectId);
        } else if (IsAvi(e)) {
            win::SendMessage(AviWindow(e), win::MCIWNDM_SETVOLUME, 0, e.volume);
        } else if (e.controller) {
            if (e.flags & me::kPanorama) qtw::MCSetActionFilter(e.controller, MovieActionFilter, 0);
            long info = 0;
            qtw::MCGetControllerInfo(e.controller, &info);
            if (info & qtw::mcInfoHasSound)
                qtw::MCDoAction(e.controller, qtw::mcActionSetVolume, reinterpret_cast<void*>(intptr_t(e.volume)));
        }
        if (e.objectId == 0 && !(e.flags & me::kControllerVisible)) {
            if (IsAvi(e))
                ShowPlayBar(AviWindow(e), false);
            else if (e.flags == me::kQuickTime)
                qtw::MCSetVisible(e.controller, false);
        }
    }
}

// Answers 1 at once for a movie already finished, for VR, which has no end to reach, and for an
// AVI whose window is gone. Otherwise the position is compared with the length: 599 of 600 is not
// yet the end, 600 is.
int IsMovieAtEnd(const MovieEntry& e) {
    if (e.flags & me::kFinished) return 1;
    if (IsVr(e)) return 1;
    if (IsAvi(e)) {
        win::HWND w = AviWindow(e);
        if (!win::IsWindow(w)) return 1;
        return win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0) >= win::SendMessage(w, win::MCIWNDM_GETLENGTH, 0, 0);
    }
    int32_t scale = 0;
    return qtw::MCGetCurrentTime(e.controller, &scale) >= qtw::GetMovieDuration(e.movie);
}

// An unknown object counts as done, and so does a looping or back-and-forth movie, since a caller
// waiting for its end could otherwise wait for ever.
int MovieDone(uint16_t objectId) {
    MovieEntry e;
    if (FindMovieEntry(gMovieTable, objectId, &e) < 0) return 1;
    return IsMovieAtEnd(e) || LoopsOrTurns(e);
}

int AllMoviesDone() {
    for (uint32_t i = 0; i < Count(gMovieTable); ++i) {
        MovieEntry e;
        if (ReadEntry(gMovieTable, i, &e) && !IsMovieAtEnd(e) && !LoopsOrTurns(e)) return 0;
    }
    return 1;
}

// Offers one window message to the running movies in table order and returns 1 when one took it.
// The loop goes on after that: later QuickTime movies still get idle time, and a later AVI can
// still be restarted. CheckMovieDone runs first, so a movie that has just finished is skipped.
int MoviesEvent(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint32_t mediaCaps) {
    if (!(mediaCaps & (kMediaCapQuickTime | kMediaCapVideoForWindows))) return 0;
    int taken = 0;
    for (uint32_t i = 0; i < Count(gMovieTable); ++i) {
        CheckMovieDone(i);
        MovieEntry e;
        if (!ReadEntry(gMovieTable, i, &e) || (e.flags & me::kFinished)) continue;
        if (!IsAvi(e)) {
            if (!e.movie || !e.controller) continue;
            if (IsVr(e)) {
                if (!qtw::GetMovieActive(e.movie) || GetCurrentTool() != 18) continue;
                if (e.flags & me::kObjectMovie) {
                    bool pointerMessage =
                        (message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST) || message == win::WM_SETCURSOR;
                    win::POINT pt{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
                    bool inside =
                        pt.x >= e.rect.left && pt.x < e.rect.right && pt.y >= e.rect.top && pt.y < e.rect.bottom;
                    // Mouse messages outside an object movie are kept from it, except the button's
                    // release: a drag that began inside and ends outside must still be ended.
                    if (pointerMessage && !inside && message != win::WM_LBUTTONUP) continue;
                }
            }
            if (message == win::WM_TIMER) qtw::MCIdle(e.controller);
            if (taken)
                qtw::MCIdle(e.controller);
            else if (qtw::MCIsPlayerEvent(e.controller, window, message, wParam, lParam))
                taken = 1;
            continue;
        }
        // The main handler hands on only the low word of the window.
        if (message != win::MCIWNDM_NOTIFYMODE || win::LOWORD(wParam) != win::LOWORD(AviWindow(e))) continue;
        if (!taken) {
            win::DefWindowProc(window, message, wParam, lParam);
            taken = 1;
        }
        // The mode notice also comes when a clip is stopped part way, so the position is tested
        // and only a clip at its end starts again.
        if (LoopsOrTurns(e) && IsMovieAtEnd(e)) {
            win::HWND w = AviWindow(e);
            win::SendMessage(w, win::MCI_SEEK, 0, -1);
            ShowPlayBar(w, e.flags & me::kControllerVisible);
            win::ShowWindow(w, win::SW_SHOW);
            win::SendMessage(w, win::MCI_PLAY, 0, 0);
            e.flags &= ~me::kFinished;
            StoreEntry(i, e);
        }
    }
    return taken;
}

// Draws nothing unless the entry has kOnCard. The special cases are settled first: the saved
// screen for a panorama, then a picture of the controller at its own size for a sound-only movie
// that shows one. What remains is stretched into the rectangle, from the present frame of an AVI
// or from a QuickTime picture.
void DrawMoviePoster(uint16_t objectId, win::HDC hdc) {
    MovieEntry e;
    if (FindMovieEntry(gMovieTable, objectId, &e) < 0 || !(e.flags & me::kOnCard) || !hdc) return;
    const win::RECT& r = e.rect;
    if (e.flags & me::kPanorama) {
        if (!e.bitmap) return;
        win::MemoryDC memory(hdc, e.bitmap);
        win::BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, win::SRCCOPY);
        return;
    }
    if ((e.flags & me::kSoundOnly) && (e.flags & me::kControllerVisible)) {
        win::HBITMAP bar = win::LoadBitmap(win::kLibraryModule, "MOVIECTLR");
        if (!bar) return;
        win::BITMAP info{};
        win::GetObject(bar, sizeof info, &info);
        win::MemoryDC memory(hdc);
        memory.Take(bar);
        win::BitBlt(hdc, r.left, r.top, info.bmWidth, info.bmHeight, memory.get(), 0, 0, win::SRCCOPY);
        return;
    }
    if (IsAvi(e)) {
        AviPoster(e, hdc);
        return;
    }
    qtw::PicHandle picture =
        (e.flags & me::kObjectMovie) ? qtw::GetMoviePosterPict(e.movie) : qtw::GetMoviePict(e.movie, 0);
    if (!picture) return;
    win::HGLOBAL g = qtw::PictureToDIB(picture);
    StretchGlobal(hdc, g, r);
    if (g) win::GlobalFree(g);
    qtw::KillPicture(picture);
}

// Works from the action record alone and leaves gMovieTable untouched, so the movie need not be
// open. LocateMovieFile may still ask the user for the file.
void DrawActionMoviePoster(const uint8_t* action, win::HDC hdc, uint32_t mediaCaps) {
    if (!action || !hdc || !(mediaCaps & (kMediaCapQuickTime | kMediaCapVideoForWindows))) return;
    if (!MovieLibrariesReady()) return;
    char path[260] = {};
    if (!LocateMovieFile(action, mediaCaps, path, sizeof path)) return;
    const uint8_t* r = action + ar::kRect;
    const win::RECT rect = GetHeldRect(r);
    if (EndsWithAvi(path)) {
        if (mediaCaps & kMediaCapVideoForWindows) AviFramePoster(path, 0, hdc, rect);
    } else if (mediaCaps & kMediaCapQuickTime) {
        QuickTimeFilePoster(path, hdc, rect);
    }
}

void DrawCardMoviePosters(win::HDC hdc) {
    MovieEntry e;
    for (uint32_t i = 0; ReadEntry(gMovieTable, i, &e); ++i) DrawMoviePoster(e.objectId, hdc);
}

int TrackMovieCursor(const win::MSG* message) {
    if (!message) return 0;
    gCursorOverMovie = 0;
    return 0;
}

// The outputs are zeroed first, so an empty table leaves them 0, and each pointer may be null. An
// AVI fills only window, a QuickTime entry only movie and controller.
void GetFirstMovie(uint32_t* movie, uint32_t* controller, win::HWND* window) {
    if (movie) *movie = 0;
    if (controller) *controller = 0;
    if (window) *window = 0;
    MovieEntry e;
    if (!ReadEntry(gMovieTable, 0, &e)) return;
    if (IsAvi(e)) {
        if (window) *window = AviWindow(e);
    } else {
        if (movie) *movie = e.movie;
        if (controller) *controller = e.controller;
    }
}

void DisposeMovie(Handle table, uint16_t objectId, int invalidate) {
    MovieEntry e;
    if (FindMovieEntry(table, objectId, &e) < 0) return;
    DisposeEntry(e, invalidate);
    Handle rest = RemoveMovieEntry(table, objectId);
    // RemoveMovieEntry frees the handle with the last entry, so keeping the old value would leave
    // gMovieTable naming a freed handle.
    if (table == gMovieTable) gMovieTable = rest;
}

// Takes entry 0 each time until DisposeMovie sets gMovieTable to 0, so three entries take three
// turns. A table that exists but cannot give entry 0 ends the loop with kNoSuchThing instead of
// turning for ever.
int DisposeAllMovies(int invalidate) {
    while (gMovieTable) {
        MovieEntry e;
        if (!ReadEntry(gMovieTable, 0, &e)) return kNoSuchThing;
        DisposeMovie(gMovieTable, e.objectId, invalidate);
    }
    return 0;
}

// The index moves on only when an entry stays, because a removal slides the next one into the same
// place. With sound-only movies at 0 and 1, both are removed at i = 0.
void DisposeSoundOnlyMovies() {
    for (uint32_t i = 0; i < Count(gMovieTable);) {
        MovieEntry e;
        if (ReadEntry(gMovieTable, i, &e) && (e.flags & me::kSoundOnly))
            DisposeMovie(gMovieTable, e.objectId, 1);
        else
            ++i;
    }
}

// Copies the part of rect that lies on the card. On a card 640 wide, a rect from -20 to 100 is cut
// to 0 to 100, giving a bitmap 100 wide. The result is 0 when nothing is left or a context or
// bitmap cannot be had; otherwise the caller owns the bitmap.
win::HBITMAP SaveMovieScreen(win::HWND window, const win::RECT* rect) {
    if (!rect) return 0;
    win::RECT r = *rect;
    win::RECT card{0, 0, gCardWidth, gCardHeight};
    r.left = std::max(r.left, card.left);
    r.top = std::max(r.top, card.top);
    r.right = std::min(r.right, card.right);
    r.bottom = std::min(r.bottom, card.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return 0;
    win::HDC dc = win::GetDC(window);
    if (!dc) return 0;
    win::HBITMAP bitmap = 0;
    {
        // The bitmap leaves the context before it is handed back.
        win::MemoryDC memory(dc);
        if (memory) bitmap = win::CreateCompatibleBitmap(dc, r.right - r.left, r.bottom - r.top);
        if (bitmap) {
            memory.Select(bitmap);
            win::BitBlt(memory.get(), 0, 0, r.right - r.left, r.bottom - r.top, dc, r.left, r.top, win::SRCCOPY);
        }
    }
    win::ReleaseDC(window, dc);
    return bitmap;
}

// Installed for panoramas by FillQuickTime and StartCardMovies. A result of 1 tells the controller
// that the action has been dealt with, so it does not carry it out itself; the actions listed here
// are suppressed that way and the others go through.
int MovieActionFilter(uint32_t, int16_t action, void*, long) {
    switch (action) {
    case 8:
    case 12:
    case 21:
    case 23:
    case 29:
    case 34:
    case 40: return 1;
    default: return 0;
    }
}

// Drops the table handle without walking its entries; DisposeAllMovies is what closes them one by
// one.
void ResetMovies() {
    gMovieTable = 0;
    gActionFilterSet = 0;
    gLocatingMovie = 0;
    gCursorOverMovie = 0;
    qtw::ExitMovies();
    movies::ResetPlayers();
}
