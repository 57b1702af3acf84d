/*
 * Plays movies in child windows against the system tick count, with one Player kept per window.
 * Position works out the time due from the tick at which play began, and CatchUp decodes to that
 * time and draws the result. The public calls, the frame timer and the mouse handling change the
 * Player's state and then go through CatchUp. Position can itself end the play and call atEnd,
 * which may destroy the window, so a Player pointer held across it may have to be looked up again.
 */
#include "platform/movies/movie_window.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace movies {

namespace {

// Map nodes stay in place when other windows come and go, so a pointer from PlayerOf holds until
// that window's own entry is erased.
std::map<win::HWND, Player> gPlayers;
constexpr win::UINT_PTR kFrameTimer = 0x4D56;

int64_t Duration(const Player& p) { return p.decoder ? p.decoder->Info().durationMs : 0; }

// The bar takes its height off the bottom: a client area 100 high leaves 84 for the picture. In a
// window lower than the bar the height becomes 0, never negative, and DrawPicture then draws
// nothing.
win::RECT VideoArea(win::HWND window, const Player& p) {
    win::RECT r{};
    win::GetClientRect(window, &r);
    if (p.bar) r.bottom = std::max<win::LONG>(r.top, r.bottom - kPlayBarHeight);
    return r;
}

// The button takes x 4 to 12 and the track runs from 18 to 4 short of the right edge. TrackTime
// and the mouse handling repeat these distances as 18, 22 and 16, so they must change together.
void DrawBar(win::HWND window, win::HDC dc, Player& p, int64_t at) {
    win::RECT client{};
    win::GetClientRect(window, &client);
    win::RECT bar{client.left, std::max<win::LONG>(client.top, client.bottom - kPlayBarHeight), client.right,
                  client.bottom};
    win::HBRUSH face = win::CreateSolidBrush(win::RGB(192, 192, 192));
    win::FillRect(dc, &bar, face);
    win::DeleteObject(face);
    win::HBRUSH black = win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH));
    win::HGDIOBJ oldBrush = win::SelectObject(dc, black);
    const int cy = (bar.top + bar.bottom) / 2;
    if (p.playing) {
        // Stop: a square.
        win::Rectangle(dc, bar.left + 4, cy - 4, bar.left + 12, cy + 4);
    } else {
        win::POINT play[3] = {{bar.left + 4, cy - 5}, {bar.left + 12, cy}, {bar.left + 4, cy + 5}};
        win::Polygon(dc, play, 3);
    }
    win::SelectObject(dc, oldBrush);
    // The track and how far along it the movie is.
    win::RECT track{bar.left + 18, cy - 2, bar.right - 4, cy + 2};
    if (track.right > track.left) {
        win::HBRUSH grey = win::CreateSolidBrush(win::RGB(128, 128, 128));
        win::FillRect(dc, &track, grey);
        win::DeleteObject(grey);
        int64_t d = Duration(p);
        // Multiplies before dividing to keep the fraction: with a track from 18 to 218 and 5000 of
        // 10000 ms played, the thumb centres on 18 + 200 * 5000 / 10000 = 118. A movie of no
        // length keeps the thumb at the left.
        win::LONG done = d > 0 ? win::LONG(track.left + (track.right - track.left) * std::min(at, d) / d) : track.left;
        win::RECT thumb{std::max(track.left, done - 2), cy - 5, std::min(track.right, done + 2), cy + 5};
        win::FillRect(dc, &thumb, black);
    }
}

// The time at a point x of the play bar's track.
int64_t TrackTime(win::HWND window, const Player& p, int x) {
    win::RECT client{};
    win::GetClientRect(window, &client);
    const int64_t d = Duration(p);
    // The reverse of the thumb's place in DrawBar: in a client 222 wide, x 118 of a 10000 ms movie
    // gives 100 * 10000 / 200 = 5000. The clamp matters while dragging, when the captured mouse
    // may lie beyond either end.
    return std::clamp<int64_t>(int64_t(x - 18) * d / std::max<int64_t>(1, client.right - 22), 0, d);
}

// The flag is cleared before the capture is released, because ReleaseCapture brings
// WM_CAPTURECHANGED, whose handler would otherwise end the drag a second time.
void EndDrag(win::HWND window, Player& p) {
    p.dragging = false;
    if (win::GetCapture() == window) win::ReleaseCapture();
    if (p.playAfterDrag) Play(window);
}

void DrawPicture(win::HWND window, win::HDC dc, Player& p) {
    const win::RECT area = VideoArea(window, p);
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || !p.decoder || !p.decoder->Info().hasVideo) return;
    const bool eight = win::GetDisplayDepth() == 8;
    win::BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = eight ? 8 : 32;
    info.bmiHeader.biCompression = 0;
    // DIB rows fill whole groups of 4 bytes, so an 8-bit row 5 pixels wide takes 8.
    const size_t rowBytes = eight ? size_t((w + 3) & ~3) : size_t(w) * 4;
    std::vector<uint8_t> bits(rowBytes * size_t(h));
    bool ok;
    win::HPALETTE old = 0;
    if (eight) {
        // The lookup is built at the first 8-bit draw and kept until SetPalette drops it. Without
        // a palette, or with an empty one, the system's colours stand in.
        if (!p.lookupBuilt) {
            std::vector<win::PALETTEENTRY> entries(256);
            win::UINT n = p.palette ? win::GetPaletteEntries(p.palette, 0, 256, entries.data()) : 0;
            if (n == 0) n = win::GetSystemPaletteEntries(dc, 0, 256, entries.data());
            entries.resize(n);
            p.lookup.Build(entries);
            p.lookupBuilt = true;
        }
        ok = p.decoder->Convert8(w, h, p.lookup, bits.data(), rowBytes);
        info.bmiHeader.biClrUsed = win::DWORD(p.lookup.entries.size());
        for (size_t i = 0; i < p.lookup.entries.size(); ++i)
            info.bmiColors[i] =
                win::RGBQUAD{p.lookup.entries[i].peBlue, p.lookup.entries[i].peGreen, p.lookup.entries[i].peRed, 0};
        if (p.palette) {
            old = win::SelectPalette(dc, p.palette, win::TRUE);
            win::RealizePalette(dc);
        }
    } else {
        ok = p.decoder->Convert32(w, h, bits.data(), rowBytes);
    }
    if (ok)
        win::SetDIBitsToDevice(dc, area.left, area.top, win::DWORD(w), win::DWORD(h), 0, 0, 0, win::UINT(h),
                               bits.data(), &info, win::DIB_RGB_COLORS);
    if (old) win::SelectPalette(dc, old, win::TRUE);
}

void Draw(win::HWND window, win::HDC dc, Player& p, int64_t at) {
    DrawPicture(window, dc, p);
    if (p.bar) DrawBar(window, dc, p, at);
}

// The timer only prompts redraws; the tick count sets the pace, so late ticks skip frames without
// slowing the movie. 25 frames a second give 40 ms, and 2 a second would give 500 but are held to
// 200.
void StartTimer(win::HWND window, const Player& p) {
    double fps = p.decoder && p.decoder->Info().framesPerSecond > 0 ? p.decoder->Info().framesPerSecond : 10;
    win::SetTimer(window, kFrameTimer, win::UINT(std::clamp(1000.0 / fps, 10.0, 200.0)), nullptr);
}

}  // namespace

Player* PlayerOf(win::HWND window) {
    auto it = gPlayers.find(window);
    return it == gPlayers.end() ? nullptr : &it->second;
}

win::HWND CreateMovieWindow(const char* className, win::HWND parent, win::DWORD style, const win::RECT& r) {
    RegisterMovieClasses();
    win::HWND w = win::CreateWindowEx(0, className, "", style | win::WS_CHILD, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent, 0, 0, nullptr);
    // The entry is made once the window exists, so messages sent during its creation find no
    // player and the handlers must cope with null.
    if (w) gPlayers[w] = Player{};
    return w;
}

// The handles are copied first because DestroyWindow runs WM_DESTROY, which erases from the map
// being walked.
void ResetPlayers() {
    std::vector<win::HWND> windows;
    for (auto& [w, p] : gPlayers) windows.push_back(w);
    for (win::HWND w : windows)
        if (win::IsWindow(w)) win::DestroyWindow(w);
    gPlayers.clear();
}

int64_t Position(win::HWND window) {
    Player* p = PlayerOf(window);
    if (!p) return 0;
    if (!p->playing) return p->stoppedMs;
    const int64_t d = Duration(*p);
    // Unsigned 32-bit subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    int64_t at = p->startMs + int64_t(win::DWORD(win::GetTickCount() - p->startTick));
    if (at < d) return at;
    if (p->looping && d > 0) return at % d;
    // Played to the end: it stops there.
    p->playing = false;
    p->stoppedMs = d;
    win::KillTimer(window, kFrameTimer);
    // Marked before the call, so a handler that asks for the position again is not told twice. The
    // handler may destroy the window, so p is not touched afterwards.
    if (!p->endNoticed) {
        p->endNoticed = true;
        if (p->atEnd) p->atEnd(window);
    }
    return d;
}

void Play(win::HWND window) {
    Player* p = PlayerOf(window);
    if (!p || !p->decoder) return;
    int64_t at = Position(window);
    // Play at the end starts over from the beginning; elsewhere it goes on from the current
    // position.
    if (at >= Duration(*p)) at = 0;
    p->startMs = at;
    p->startTick = win::GetTickCount();
    p->playing = true;
    p->endNoticed = false;
    StartTimer(window, *p);
    CatchUp(window, true);
}

void Stop(win::HWND window) {
    Player* p = PlayerOf(window);
    if (!p) return;
    // Read while playing is still set, since Position would otherwise answer the old stoppedMs.
    p->stoppedMs = Position(window);
    p->playing = false;
    win::KillTimer(window, kFrameTimer);
    CatchUp(window, true);
}

void Seek(win::HWND window, int64_t ms) {
    Player* p = PlayerOf(window);
    if (!p) return;
    ms = std::clamp<int64_t>(ms, 0, Duration(*p));
    // Both the stopped position and the running clock are set, so a seek works in either state.
    // Clearing endNoticed lets the next arrival at the end be told again.
    p->stoppedMs = ms;
    p->startMs = ms;
    p->startTick = win::GetTickCount();
    p->endNoticed = false;
    CatchUp(window, true);
}

void ShowBar(win::HWND window, bool shown) {
    Player* p = PlayerOf(window);
    if (!p || p->bar == shown) return;
    p->bar = shown;
    CatchUp(window, true);
}

void SetPalette(win::HWND window, win::HPALETTE palette) {
    Player* p = PlayerOf(window);
    if (!p) return;
    // The handle is kept, not copied, and used at later 8-bit draws, so it must stay valid while
    // it is set.
    p->palette = palette;
    p->lookupBuilt = false;
    CatchUp(window, true);
}

void CatchUp(win::HWND window, bool force) {
    Player* p = PlayerOf(window);
    if (!p || !p->decoder) return;
    const int64_t at = Position(window);
    if (!(p = PlayerOf(window))) return;  // the end notice may have closed it
    const int64_t index = p->decoder->DecodeTo(at);
    win::RECT client{};
    win::GetClientRect(window, &client);
    // An unforced call skips drawing when frame and size are unchanged. With the bar shown it
    // draws regardless, as the thumb moves between frames too.
    if (!force && index == p->drawnIndex && client.right == p->drawnWidth && client.bottom == p->drawnHeight && !p->bar)
        return;
    p->drawnIndex = index;
    p->drawnWidth = client.right;
    p->drawnHeight = client.bottom;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    Draw(window, dc, *p, at);
    win::ReleaseDC(window, dc);
}

win::LRESULT MovieWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_TIMER:
        if (wParam == kFrameTimer) {
            CatchUp(window);
            return 0;
        }
        break;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // This pair only marks the window as painted, without which WM_PAINT would keep coming;
        // CatchUp then draws through its own device context.
        win::BeginPaint(window, &ps);
        win::EndPaint(window, &ps);
        CatchUp(window, true);
        return 0;
    }
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PRINTCLIENT: {
        // Decodes the frame due first, since Draw only converts what the decoder already holds.
        // The player is looked up afterwards because the end notice may have removed it.
        CatchUp(window);
        Player* p = PlayerOf(window);
        win::HDC dc = win::HDC(wParam);
        if (!p || !dc) return 0;
        Draw(window, dc, *p, Position(window));
        return 1;
    }
    case win::WM_LBUTTONDOWN: {
        Player* p = PlayerOf(window);
        if (!p || !p->bar) break;
        win::RECT client{};
        win::GetClientRect(window, &client);
        const int x = win::GET_X_LPARAM(lParam), y = win::GET_Y_LPARAM(lParam);
        if (y < client.bottom - kPlayBarHeight) break;
        if (x < 16) {
            if (p->playing)
                Stop(window);
            else
                Play(window);
        } else if (client.right - 22 > 0) {
            // The thumb comes to the mouse and follows it until let go.
            p->playAfterDrag = p->playing;
            // Whether it was playing had to be noted above, before Stop clears it.
            p->dragging = true;
            Stop(window);
            Seek(window, TrackTime(window, *p, x));
            win::SetCapture(window);
        }
        return 0;
    }
    case win::WM_MOUSEMOVE: {
        Player* p = PlayerOf(window);
        if (!p || !p->dragging) break;
        Seek(window, TrackTime(window, *p, win::GET_X_LPARAM(lParam)));
        return 0;
    }
    case win::WM_LBUTTONUP: {
        Player* p = PlayerOf(window);
        if (!p || !p->dragging) break;
        // The last seek comes before EndDrag, which may start playing from that position.
        Seek(window, TrackTime(window, *p, win::GET_X_LPARAM(lParam)));
        EndDrag(window, *p);
        return 0;
    }
    // Losing the capture to another window ends the drag like letting go; after a normal release
    // dragging is already false and nothing happens.
    case win::WM_CAPTURECHANGED: {
        Player* p = PlayerOf(window);
        if (p && p->dragging) EndDrag(window, *p);
        return 0;
    }
    case win::WM_DESTROY:
        win::KillTimer(window, kFrameTimer);
        // Frees the decoder with the player; pointers from PlayerOf for this window are dead from
        // here on.
        gPlayers.erase(window);
        return 0;
    default: break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace movies
