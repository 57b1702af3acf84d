// The headless backend: no outside world. The clock is simulated and moves
// only when the program waits for time or a test moves it; message boxes,
// dialogs and file dialogs are answered by the headless user (headless.h,
// headless_files.h); the clipboard is a store and sound goes to a recorder.
#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <iterator>
#include <strings.h>

#include "platform/win/backend.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/system/clock.h"

namespace win {

namespace {

// The simulated date at tick 0: Saturday, January 1, 2000, midnight.
constexpr std::time_t kStartOfTime = 946684800;

// The modelled display: 1024 x 768 at start, and the sizes it can switch
// to, each at the run's depth.
constexpr backend::ScreenInfo kModelledScreen{};
struct ModeSize {
    int width, height;
};
constexpr ModeSize kModelledModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

// A reply queued before its message box exists. afterMs counts from the moment the box is shown,
// not from when the reply was pushed.
struct PendingAnswer {
    int id = 0;
    DWORD afterMs = 0;
};

// A box's answer is settled when it is shown; answered only records that its delay has run out and
// Wait has given it.
struct Box {
    int token = 0;
    int answer = 0;
    DWORD shownAt = 0;
    DWORD afterMs = 0;
    bool answered = false;
};

// A one-time action for the next dialog whose template name matches, ignoring case.
struct Script {
    std::string name;
    std::function<void(HWND)> action;
};

struct HeadlessWorld {
    DWORD now = 0;
    std::deque<PendingAnswer> boxAnswers;
    std::vector<headless::MessageBoxRecord> boxLog;
    std::vector<Box> boxes;  // up now, innermost last
    // ClearScript leaves this counter alone, so a token from an earlier box cannot match a later
    // one. Counting from 1 keeps 0 free to mean no box.
    int nextToken = 1;
    std::deque<Script> dialogScripts;
    std::vector<std::string> dialogLog;
    std::deque<std::string> fileAnswers;
    std::vector<headless::FileDialogShown> fileLog;
    HCURSOR cursor = 0;
    bool cursorShown = true;
    std::vector<std::pair<UINT, std::string>> clipboard;  // in the order put
    std::vector<int16_t> audio;
    void (*recorderFeed)() = nullptr;
    int screenWidth = kModelledScreen.width, screenHeight = kModelledScreen.height;
};

// Built on first use, so code running during static initialization can call it, and never deleted,
// so it also outlives static destruction.
HeadlessWorld& H() {
    static auto* h = new HeadlessWorld;
    return *h;
}

// The new time is stored before ClockMoved is told, so whatever runs from there reads the same
// tick through Now.
void MoveClockBy(DWORD ms) {
    H().now += ms;  // wraps after 49.7 days, as the system's count does
    backend::ClockMoved(H().now);
}

DWORD Now() { return H().now; }

void LocalTime(SYSTEMTIME* out) {
    // One reading serves both the seconds and the milliseconds, so they belong to the same
    // instant. At tick 90061001 the clock is 90061 seconds on, which gives January 2, 2000,
    // 01:01:01.001.
    const DWORD now = H().now;
    std::time_t t = kStartOfTime + std::time_t(now / 1000);
    std::tm tm{};
    // UTC conversion keeps the simulated date independent of the host's time zone.
    gmtime_r(&t, &tm);
    backend::CalendarTime(tm, WORD(now % 1000), out);
}

// Nothing comes from outside but the headless user's answer to the
// innermost message box, due afterMs after it was shown: an input wait runs
// the clock on towards it and then gives it.
bool Wait(WaitKind kind, DWORD ms) {
    // A time wait passes in full, even while a box is up.
    if (kind == WaitKind::Time) {
        MoveClockBy(ms);
        return true;
    }
    auto& boxes = H().boxes;
    // False tells the caller that waiting longer cannot bring input: no box is up, or the
    // innermost has already been given its answer.
    if (boxes.empty() || boxes.back().answered) return false;
    Box& box = boxes.back();
    // Unsigned subtraction stays right across the clock's wrap: shown at 0xFFFFFFF0 and now at
    // 0x10 gives 32 ms.
    const DWORD waited = H().now - box.shownAt;
    if (waited >= box.afterMs) {
        box.answered = true;
        return true;
    }
    // The step stops at the due time so the clock never overshoots it. With afterMs 250 and waits
    // of 100, the clock moves 100, 100 and 50, and the fourth wait gives the answer.
    MoveClockBy(std::min(ms, box.afterMs - waited));
    return true;
}

void NoInput() {}
void Nothing(HWND) {}

int MessageBoxShown(const backend::MessageBoxInfo& info) {
    auto& h = H();
    h.boxLog.push_back({info.owner, info.text, info.caption, info.type});
    Box box;
    box.token = h.nextToken++;
    // With no queued reply the box takes its default button, with no delay, so the first input
    // wait answers it without moving the clock.
    box.answer = info.defaultId;
    box.shownAt = h.now;
    if (!h.boxAnswers.empty()) {
        box.answer = h.boxAnswers.front().id;
        box.afterMs = h.boxAnswers.front().afterMs;
        h.boxAnswers.pop_front();
    }
    h.boxes.push_back(box);
    return box.token;
}

// Collects the result for a token and retires the box. 0 means not answered yet, or no such box.
int MessageBoxAnswer(int token, bool closing) {
    auto& boxes = H().boxes;
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        if (it->token == token) {
            // When closing, the settled answer is taken even if its delay has not run out.
            if (!it->answered && !closing) return 0;
            // Copied out first, because erasing the box invalidates the iterator.
            int answer = it->answer;
            boxes.erase(it);
            return answer;
        }
    return 0;
}

void DialogShown(HWND dialog, const char* templateName) {
    // Open and save dialogs have their own log and user.
    if (IsFileDialog(dialog)) return;
    auto& h = H();
    h.dialogLog.push_back(templateName);
    // The search covers the whole queue, so scripts for other templates keep their place until
    // their own dialog appears.
    for (auto it = h.dialogScripts.begin(); it != h.dialogScripts.end(); ++it)
        if (strcasecmp(it->name.c_str(), templateName) == 0) {
            // The script leaves the queue before it runs: the action may open another dialog or
            // push scripts, which would invalidate the iterator or run this one again.
            auto action = std::move(it->action);
            h.dialogScripts.erase(it);
            if (action) action(dialog);
            return;
        }
}

bool FileDialog(const backend::FileDialogInfo& d, int attempt, std::string* path) {
    auto& h = H();
    // Further attempts of the same dialog are not logged again, though each attempt uses up an
    // answer of its own.
    if (attempt == 0) h.fileLog.push_back(d);
    if (h.fileAnswers.empty()) return false;
    *path = h.fileAnswers.front();
    h.fileAnswers.pop_front();
    // An empty answer is consumed like the others but gives no path.
    return !path->empty();
}

void CursorChanged(HCURSOR cursor, bool shown) {
    H().cursor = cursor;
    H().cursorShown = shown;
}

bool EmptyClipboardStore() {
    H().clipboard.clear();
    return true;
}

bool PutClipboard(UINT format, const std::string& data) {
    auto& c = H().clipboard;
    // Replacing data in place keeps the format's position: putting A, B, then A again still lists
    // A, B.
    for (auto& item : c)
        if (item.first == format) {
            item.second = data;
            return true;
        }
    c.emplace_back(format, data);
    return true;
}

bool ClipboardFormats(std::vector<UINT>* out) {
    out->clear();
    for (const auto& item : H().clipboard) out->push_back(item.first);
    return true;
}

// When the format is absent, out is left untouched.
bool GetClipboard(UINT format, std::string* out) {
    for (const auto& item : H().clipboard)
        if (item.first == format) {
            *out = item.second;
            return true;
        }
    return false;
}

bool AudioOut(const int16_t* frames, size_t count) {
    if (count > 0 && !frames) return false;
    // count is in frames, while the store holds single interleaved samples, hence the factor.
    H().audio.insert(H().audio.end(), frames, frames + count * backend::kAudioChannels);
    return true;
}

size_t AudioQueued() { return 0; }  // the recorder plays everything at once

backend::ScreenInfo Screen() {
    backend::ScreenInfo s;
    s.width = H().screenWidth;
    s.height = H().screenHeight;
    return s;
}

// The depth comes from the current backend, not from Screen here, because another backend may
// reuse this function while reporting its own depth. False past the last index is what ends the
// loop in SetDisplayMode.
bool DisplayMode(int index, backend::ScreenMode* out) {
    if (index < 0 || size_t(index) >= std::size(kModelledModes)) return false;
    *out = backend::ScreenMode{kModelledModes[index].width, kModelledModes[index].height,
                               backend::Current().screen().depth, 60};
    return true;
}

// Accepts only a listed size at the present depth, ignoring the refresh rate; otherwise the screen
// stays as it was.
bool SetDisplayMode(const backend::ScreenMode& mode) {
    backend::ScreenMode listed;
    for (int i = 0; DisplayMode(i, &listed); ++i)
        if (listed.width == mode.width && listed.height == mode.height && listed.depth == mode.depth) {
            H().screenWidth = mode.width;
            H().screenHeight = mode.height;
            return true;
        }
    return false;
}

void ScreenHeld(bool) {}  // nothing is shown

// Work moves the simulated clock as waiting would.
void Work(DWORD ms) { MoveClockBy(ms); }

// The headless user without a script is the test: it never leaves.
bool NeverOver() { return false; }

// Entries are matched to the Backend members by position. Two with the same signature, such as
// EmptyClipboardStore and NeverOver, could be swapped without a compile error.
const backend::Backend kHeadless{Now,
                                 LocalTime,
                                 Wait,
                                 NoInput,
                                 Nothing,
                                 Nothing,
                                 MessageBoxShown,
                                 MessageBoxAnswer,
                                 DialogShown,
                                 FileDialog,
                                 CursorChanged,
                                 EmptyClipboardStore,
                                 PutClipboard,
                                 ClipboardFormats,
                                 GetClipboard,
                                 AudioOut,
                                 AudioQueued,
                                 Screen,
                                 ScreenHeld,
                                 DisplayMode,
                                 SetDisplayMode,
                                 Work,
                                 NeverOver};

}  // namespace

namespace backend {
const Backend& Headless() { return kHeadless; }

// std::tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1. Weekdays start
// at Sunday as 0 in both forms and need no shift.
void CalendarTime(const std::tm& tm, WORD milliseconds, SYSTEMTIME* out) {
    out->wYear = WORD(tm.tm_year + 1900);
    out->wMonth = WORD(tm.tm_mon + 1);
    out->wDayOfWeek = WORD(tm.tm_wday);
    out->wDay = WORD(tm.tm_mday);
    out->wHour = WORD(tm.tm_hour);
    out->wMinute = WORD(tm.tm_min);
    out->wSecond = WORD(tm.tm_sec);
    out->wMilliseconds = milliseconds;
}
#ifndef SW_DESKTOP
bool UseDesktop() { return false; }
void LeaveDesktop() {}
void SetDesktopName(const char*) {}
#endif
}  // namespace backend

namespace detail {
void ResetDialogs() {
    H().dialogScripts.clear();
    H().dialogLog.clear();
}
}  // namespace detail

namespace headless {

void PushMessageBoxAnswer(int id, DWORD afterMs) { H().boxAnswers.push_back({id, afterMs}); }
const std::vector<MessageBoxRecord>& MessageBoxLog() { return H().boxLog; }

void PushDialogScript(const char* templateName, std::function<void(HWND)> action) {
    H().dialogScripts.push_back(Script{templateName ? templateName : "", std::move(action)});
}
const std::vector<std::string>& DialogLog() { return H().dialogLog; }

void PushFileDialogAnswer(const char* windowsPath) { H().fileAnswers.push_back(windowsPath ? windowsPath : ""); }
const std::vector<FileDialogShown>& FileDialogLog() { return H().fileLog; }
// File dialogs are cleared apart from the rest: ClearScript does not touch these two.
void ClearFileDialogScript() {
    H().fileAnswers.clear();
    H().fileLog.clear();
}

// The handle is kept while the cursor is hidden, but reported as 0.
HCURSOR CursorOnScreen() { return H().cursorShown ? H().cursor : 0; }
const std::vector<int16_t>& RecordedAudio() {
    // The feed runs first, so samples it sends to AudioOut are in the result. The reference is to
    // the live store, which later sound extends and ClearScript empties.
    if (H().recorderFeed) H().recorderFeed();
    return H().audio;
}
void SetRecorderFeed(void (*feed)()) { H().recorderFeed = feed; }
void (*RecorderFeed())() { return H().recorderFeed; }

void ResetDisplayMode() {
    H().screenWidth = kModelledScreen.width;
    H().screenHeight = kModelledScreen.height;
}

// Leaves the clock, boxes still up, the screen size, the cursor and the recorder feed as they are.
void ClearScript() {
    auto& h = H();
    h.boxAnswers.clear();
    h.boxLog.clear();
    h.clipboard.clear();
    h.audio.clear();
    detail::ResetDialogs();
}

}  // namespace headless

namespace testing {

void AdvanceClock(DWORD ms) { MoveClockBy(ms); }

// Sets an absolute tick, which may lie before the present one; the date from LocalTime follows it.
void SetClock(DWORD ms) {
    H().now = ms;
    backend::ClockMoved(ms);
}

}  // namespace testing

}  // namespace win
