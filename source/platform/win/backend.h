// The boundary between the platform and the world outside it. Everything
// that reaches past the process goes through the current backend: showing
// window surfaces, outside input (through the input calls below), message
// boxes and file dialogs, the cursor, the clipboard, sound out, the clock
// and the screen. The headless backend has no outside world: a simulated
// clock, answers from the headless user (headless.h), a store for the
// clipboard and a recorder for sound. The desktop backend (*_sdl.cpp) puts
// the same windows on a real screen. System code never asks which one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win/system/clock.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/win_types.h"

namespace win::backend {

struct MessageBoxInfo {
    HWND owner = 0;
    const char* text = "";
    const char* caption = "";
    UINT type = 0;
    int defaultId = 0;  // the button a user who just presses Enter gets
};

// What an open or save dialog shows (the headless log keeps the same).
using FileDialogInfo = headless::FileDialogShown;

struct ScreenInfo {
    int width = 1024;
    int height = 768;
    int depth = 32;  // 8, 16, 24 or 32
};

// A mode the display can show.
struct ScreenMode {
    int width = 0;
    int height = 0;
    int depth = 0;
    int frequency = 0;  // Hz, 0 when the display does not tell
};

// Sound out is always 44100 Hz, 16-bit, stereo; callers mix into it.
constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;

struct Backend {
    // ---- Clock ----
    // Milliseconds since start (wrapping after 49.7 days).
    DWORD (*now)();
    void (*localTime)(SYSTEMTIME* out);
    // The one wait of the system (see PlatformWait in clock.h). An input
    // wait turns outside input that comes into messages and answers false
    // when none can ever come; a time wait lets ms pass.
    bool (*wait)(WaitKind kind, DWORD ms);
    // Turns outside input that has already come into messages; never waits.
    void (*pollInput)();

    // ---- Windows ----
    // A window appeared, moved, changed size, was hidden or destroyed.
    void (*windowChanged)(HWND hwnd);
    // The window's surface was painted: present it. What is drawn outside
    // paint messages (straight into a window's DC) is presented at the
    // next wait.
    void (*windowPainted)(HWND hwnd);

    // ---- Message boxes and dialogs ----
    // A message box is up; answers a token for messageBoxAnswer. The
    // platform keeps the box modal and runs its loop until it is answered.
    int (*messageBoxShown)(const MessageBoxInfo& box);
    // The button that answered the box, 0 while it is still up. With
    // closing the box goes now (its loop ended early): the answer the user
    // gives, else 0; the token is forgotten either way.
    int (*messageBoxAnswer)(int token, bool closing);
    // A dialog made from a template is up (modal or modeless); the user may
    // act on it through its controls from here or later input.
    void (*dialogShown)(HWND dialog, const char* templateName);
    // An open or save dialog is up: the user's next choice (attempt counts
    // the names the caller refused before); false for a cancel; true with
    // an empty path leaves the dialog to its user, who acts on it through
    // its controls (dialog.dialog is the window).
    bool (*fileDialog)(const FileDialogInfo& dialog, int attempt, std::string* path);

    // ---- Cursor ----
    // The cursor to show over the windows now; shown false hides it.
    void (*cursorChanged)(HCURSOR cursor, bool shown);

    // ---- Clipboard ----
    // What the clipboard holds, by format: CF_TEXT the text in the system's
    // code page (no zero after it), CF_DIB and CF_BITMAP a packed DIB,
    // any other format the bytes given. Empty takes the clipboard over
    // with nothing on it; put adds a format to it (replacing one of the
    // same format).
    bool (*emptyClipboard)();
    bool (*putClipboard)(UINT format, const std::string& data);
    // The formats on offer now, in the order their owner gave them.
    bool (*clipboardFormats)(std::vector<UINT>* out);
    // False when the format is not on offer or cannot be had.
    bool (*getClipboard)(UINT format, std::string* out);

    // ---- Sound out ----
    // Queues interleaved stereo frames to be played; false when sound
    // cannot be played at all.
    bool (*audioOut)(const int16_t* frames, size_t frameCount);
    // Frames queued and not yet played.
    size_t (*audioQueued)();

    // ---- Screen ----
    ScreenInfo (*screen)();
    // A DC on the screen itself was taken (held) or the last one let go.
    // While one is held, what is drawn on the screen shows above the
    // windows (presented at each wait, like a window drawn on outside paint
    // messages).
    void (*screenHeld)(bool held);

    // ---- Display modes ----
    // The display's mode at index (0 first); false past the last one.
    bool (*displayMode)(int index, ScreenMode* out);
    // Shows a listed mode from now on (screen() answers it); false when the
    // display cannot.
    bool (*setDisplayMode)(const ScreenMode& mode);

    // ---- Work and the user's end ----
    // The program worked for about ms without waiting (see ChargeWork in
    // clock.h); null: a clock that runs by itself needs nothing.
    void (*work)(DWORD ms);
    // Whether every input the user will ever give has come (see InputOver).
    bool (*inputOver)();
};

// The desktop backend: SDL2 windows for the shown windows, real input,
// clock, cursor, clipboard, message boxes and sound (open and save dialogs
// stay the headless user's). A program calls UseDesktop once at start-up,
// before it makes a window; false when the desktop cannot start (no
// display, or a build without SW_DESKTOP) and the headless backend stays.
// SDL's offscreen driver, which shows nothing, counts only when
// SDL_VIDEODRIVER names it (the tests). LeaveDesktop closes its windows and
// returns to headless.
bool UseDesktop();
void LeaveDesktop();
// The name a top-level window without a title is shown under on the
// desktop (the program's).
void SetDesktopName(const char* name);

// The headless backend is current until another is set; null restores it.
// Setting a backend takes on its screen's size and depth.
void SetBackend(const Backend* backend);
const Backend& Current();
// The headless backend's hooks, for a backend that changes only some.
const Backend& Headless();

// What a cursor or icon handle names, for a backend that draws it: a
// system one by its IDC_/IDI_ number, or one of the library's resources by
// type ("CURSOR" or "ICON") and name. False for a handle that names none.
struct PointerName {
    WORD systemId = 0;
    std::string type;
    std::string name;
};
bool DescribePointer(HANDLE pointer, PointerName* out);

// A calendar time (a struct tm) as the system's SYSTEMTIME.
void CalendarTime(const std::tm& tm, WORD milliseconds, SYSTEMTIME* out);

// A backend whose clock moved on calls this, so that the timers due on the
// way post their messages in time order.
void ClockMoved(DWORD now);

}  // namespace win::backend

namespace win::input {

// Outside mouse input at a screen point: goes to the capture window, else
// to the window under the point, as a client-coordinate mouse message
// (a double click on a CS_DBLCLKS class becomes WM_xBUTTONDBLCLK).
// msg is one of WM_MOUSEMOVE, WM_LBUTTONDOWN ... WM_MBUTTONUP.
void Mouse(UINT msg, int screenX, int screenY);
// Outside key input (WM_KEYDOWN or WM_KEYUP) for the focus window, else the
// active window; keeps the key state that GetKeyState answers.
void Key(UINT msg, int vk);
// A typed character for the focus window.
// A key the outside world already holds down when the program first hears
// of it: down from now on, but no press (no message, not the last press).
void HoldKey(int vk);
void Char(unsigned char c);

}  // namespace win::input
