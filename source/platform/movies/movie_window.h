// The movie's window, under both faces: a child of the player window that
// shows the picture due on the clock (the simulated one headless, the real
// one on the desktop) at the display's depth, with our own play bar along
// its bottom. Each message it gets first brings it up to the clock, so a
// picture of the window always shows the frame due.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/movies/movie_decoder.h"
#include "platform/win/win_types.h"

namespace movies {

constexpr int kPlayBarHeight = 16;

struct Player {
    std::unique_ptr<Decoder> decoder;
    std::string path;
    bool playing = false;
    bool looping = false;
    bool bar = false;
    int64_t startMs = 0;       // position when play started
    win::DWORD startTick = 0;  // the clock then
    int64_t stoppedMs = 0;     // position while stopped
    int volume = 256;
    win::HPALETTE palette = 0;
    PaletteLookup lookup;
    bool lookupBuilt = false;
    int64_t drawnIndex = -2;
    int drawnWidth = 0, drawnHeight = 0;
    bool endNoticed = false;  // the stop at the end was told
    // The thumb held: the picture follows the mouse along the track, and
    // play goes on from where it is let go when it played before.
    bool dragging = false;
    bool playAfterDrag = false;
    // Called when playing stops at the end (not by a stop request).
    void (*atEnd)(win::HWND window) = nullptr;
};

// The window's player (null for a window that is not a movie's).
Player* PlayerOf(win::HWND window);
// Registers the movie window classes once; their procedures share this one.
void RegisterMovieClasses();
// A movie window of the class at the rectangle in the parent's client area.
win::HWND CreateMovieWindow(const char* className, win::HWND parent, win::DWORD style, const win::RECT& r);

// The position now, in milliseconds; a movie that plays past its end stops
// there (or wraps when it loops).
int64_t Position(win::HWND window);
void Play(win::HWND window);
void Stop(win::HWND window);
void Seek(win::HWND window, int64_t ms);
void ShowBar(win::HWND window, bool shown);
void SetPalette(win::HWND window, win::HPALETTE palette);
// Brings the picture up to the clock and draws it when it changed.
void CatchUp(win::HWND window, bool force = false);
// Destroys every movie window and forgets its player.
void ResetPlayers();
// The faces' procedures: the MCI window's and the controller's.
win::LRESULT MciWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT ControllerWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The window's procedure beyond what the faces answer.
win::LRESULT MovieWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace movies
