/*
 * Connects the Logo interpreter to the player's window, keyboard, mouse and dialogs.
 * UsePlayerLogoHooks installs functions from here as the interpreter's hooks, which are then
 * called back during a run. The key functions share one message queue: the pending test only
 * peeks, the reader takes messages out, and the Escape test takes them only once it has found an
 * Escape. Printed text goes through DrawTurtleText, which brackets each pass with BeginTurtleText
 * and EndTurtleText; gText holds the old settings of a single context, so such pairs must not
 * nest.
 */
#include "logo_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "logo_control.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_files.h"
#include "logo_io.h"
#include "logo_print.h"
#include "logo_run.h"
#include "logo_turtle.h"
#include "modules/callback_block.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

constexpr win::UINT kKeyboardFirst = win::WM_KEYDOWN;
constexpr win::UINT kKeyboardLast = 0x0108;
constexpr int kSwapButtonMetric = 23;
constexpr char kEscape = 27;
// The longest a wait for a key lasts before it looks for a quit again.
constexpr win::DWORD kKeyWaitStep = 55;

// The question box's controls.
constexpr int kAskEdit = 1004;
constexpr int kAskPrompt = 1005;
constexpr const char* kAskTemplate = "#106";

// Fonts in twips are drawn no larger than this many points.
constexpr int32_t kMaxFontPoints = 720;

// The dialog procedure finds its input here because DialogBox hands it none. The rectangle and
// prompt are borrowed for the length of the call; the answer is malloc'd and passes to the caller.
struct AskState {
    const int32_t* rect = nullptr;
    const char* prompt = nullptr;
    char* answer = nullptr;
} gAsk;

// What BeginTurtleText put aside.
struct TextState {
    int mapMode = 0;
    win::HGDIOBJ font = 0;
    win::HFONT made = 0;
    win::COLORREF text = 0, back = 0;
} gText;

// 0 not asked for this stack, 1 allowed, -1 refused.
int gWriteAnswer = 0;

// Takes keyboard messages out up to and including the one that satisfies
// `last`; everything else stays queued.
template <typename Last>
void TakeKeysThrough(Last last) {
    win::MSG m;
    while (win::PeekMessage(&m, 0, kKeyboardFirst, kKeyboardLast, win::PM_REMOVE)) {
        if (last(m)) {
            // The character of a taken Escape key is taken too.
            if (m.message == win::WM_KEYDOWN) {
                // This first peek leaves the message queued, so a character other than Escape
                // stays for the reader.
                win::MSG c;
                if (win::PeekMessage(&c, 0, win::WM_CHAR, win::WM_CHAR, win::PM_NOREMOVE) && c.wParam == kEscape)
                    win::PeekMessage(&c, 0, win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE);
            }
            return;
        }
    }
}

win::INT_PTR AskDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG: {
        // The rectangle is taken as the client area, and the caption and frame are added around
        // it.
        win::RECT r{gAsk.rect[0], gAsk.rect[1], gAsk.rect[2], gAsk.rect[3]};
        win::AdjustWindowRectEx(&r, win::WS_CAPTION | win::WS_THICKFRAME, win::FALSE, 0);
        int w = r.right - r.left, h = r.bottom - r.top;
        win::MoveWindow(dialog, r.left, r.top, w, h, win::TRUE);
        // The button and the edit line are placed from the bottom of the outer size. The prompt
        // starts at 10 and is h - 103 high, so it ends at h - 93, where the edit line begins; the
        // max calls keep a tiny box from giving negative sizes.
        win::MoveWindow(win::GetDlgItem(dialog, win::IDOK), w - 110, h - 61, 88, 23, win::TRUE);
        win::MoveWindow(win::GetDlgItem(dialog, kAskEdit), 23, h - 93, std::max(0, w - 46), 23, win::TRUE);
        win::MoveWindow(win::GetDlgItem(dialog, kAskPrompt), 23, 10, std::max(0, w - 46), std::max(0, h - 103),
                        win::TRUE);
        if (gAsk.prompt) win::SetDlgItemText(dialog, kAskPrompt, gAsk.prompt);
        win::SetFocus(win::GetDlgItem(dialog, kAskEdit));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the control itself.
        return win::FALSE;
    }
    case win::WM_COMMAND: {
        int id = win::LOWORD(wParam);
        if (id != win::IDOK && id != win::IDCANCEL) return win::FALSE;
        win::HWND edit = win::GetDlgItem(dialog, kAskEdit);
        // An empty edit line leaves the answer null, as a failed allocation does. Three characters
        // take four bytes, with the NUL.
        int length = edit ? win::GetWindowTextLength(edit) : 0;
        if (length > 0) {
            gAsk.answer = static_cast<char*>(std::malloc(size_t(length) + 1));
            if (gAsk.answer) win::GetWindowText(edit, gAsk.answer, length + 1);
        }
        win::EndDialog(dialog, id);
        return win::TRUE;
    }
    default: return win::FALSE;
    }
}

win::HWND BoxOwner() { return gRunWindow ? gRunWindow : gPlayerWindow; }

void PlayerErrorBox(const char* text) {
    win::MessageBox(BoxOwner(), text, "StackLogo", win::MB_OK | win::MB_ICONEXCLAMATION);
}

// A stack's program writes files only once the user has said so, asked once
// for each stack, whether it came from a web page or from the disk: a
// downloaded stack is a document from anywhere.
bool PlayerMayWrite(int) {
    if (gWriteAnswer == 0) {
        char text[512];
        win::LoadString(gInstance, kStrLogoWriteQuestion, text, sizeof text);
        // The alert text points at a local buffer while the question is up, so the old pointer
        // must be back before this returns.
        const char* saved = gAlertText;
        gAlertText = text;
        // Every result but 1 counts as a refusal, and it is kept, so a program that tries again
        // does not bring the question back.
        gWriteAnswer = AlertById(0) == 1 ? 1 : -1;
        gAlertText = saved;
    }
    return gWriteAnswer == 1;
}

// Slot 1 supplies the stack's path. Without one, or when a path cannot be mapped to the host, null
// is set, so nothing remains from the stack before.
void UseStackFolder() {
    if (!gFileSlots || !gFileSlots[1].path[0]) {
        SetLogoFileFolder(nullptr);
        SetLogoStackFile(nullptr);
        return;
    }
    char folder[kSlotPathSize];
    GetSlotFolder(1, folder);
    char host[win::MAX_PATH];
    SetLogoFileFolder(folder[0] && MapToHostPath(folder, host, sizeof host) ? host : nullptr);
    SetLogoStackFile(MapToHostPath(gFileSlots[1].path, host, sizeof host) ? host : nullptr);
}

}  // namespace

void UsePlayerLogoHooks() {
    SetLogoEscapeProc(PlayerEscapePressed);
    LogoInputHooks hooks;
    hooks.readChar = PlayerReadChar;
    hooks.keyPending = PlayerKeyPending;
    hooks.mouseButtonDown = PlayerMouseButtonDown;
    hooks.mousePos = PlayerMousePos;
    SetLogoInputHooks(hooks);
    SetLogoAskProc(PlayerAskDialog);
    SetLogoTurtleTextProc(DrawTurtleText);
    SetLogoErrorBoxProc(PlayerErrorBox);
    SetLogoWriteCheck(PlayerMayWrite);
    gLogoHostCallBack = LogoHostService;
    UseStackFolder();
}

// Only the answer is forgotten here; the folder follows when UsePlayerLogoHooks next runs.
void NoteLogoStackOpened() { gWriteAnswer = 0; }

int PlayerEscapePressed() {
    win::MSG m;
    bool escape = false;
    // Only the first key down is judged, and a character only when no key down waits. With A
    // queued before Escape the result is 0 and both stay queued, so keys typed ahead are not lost
    // to the test.
    if (win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE))
        escape = m.wParam == win::VK_ESCAPE;
    else if (win::PeekMessage(&m, 0, win::WM_CHAR, win::WM_CHAR, win::PM_NOREMOVE))
        escape = m.wParam == kEscape;
    if (!escape) return 0;
    win::UINT kind = m.message;
    TakeKeysThrough([&](const win::MSG& k) { return k.message == kind && k.wParam == m.wParam; });
    return 1;
}

int PlayerReadChar() {
    for (;;) {
        win::MSG m;
        if (win::PeekMessage(&m, 0, kKeyboardFirst, kKeyboardLast, win::PM_REMOVE)) {
            // The cast keeps characters above 127 positive.
            if (m.message == win::WM_CHAR) return static_cast<unsigned char>(m.wParam);
            win::TranslateMessage(&m);
            continue;
        }
        // The quit message is left in the queue for the player's own loop. A quit or a failed wait
        // raises the stop flag, so the 0 returned is not a typed character.
        if (win::PeekMessage(&m, 0, win::WM_QUIT, win::WM_QUIT, win::PM_NOREMOVE) ||
            !win::PlatformWait(win::WaitKind::Input, kKeyWaitStep)) {
            gStopFlag = 1;
            return 0;
        }
    }
}

// A key down counts before it has been translated into a character, and nothing is removed.
int PlayerKeyPending() {
    win::MSG m;
    return win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE) ||
           win::PeekMessage(&m, 0, win::WM_CHAR, win::WM_CHAR, win::PM_NOREMOVE);
}

int ButtonsSwapped() { return win::GetSystemMetrics(kSwapButtonMetric) != 0; }

int PlayerMouseButtonDown() {
    // GetAsyncKeyState reports the physical buttons, so the main button is the right one when they
    // are swapped.
    int vk = ButtonsSwapped() ? win::VK_RBUTTON : win::VK_LBUTTON;
    return (win::GetAsyncKeyState(vk) & 0x8000) != 0;
}

void PlayerMousePos(int32_t* x, int32_t* y) {
    *x = *y = 0;
    TurtleRecord* t = CurrentTurtle();
    if (!t->dc) return;
    win::POINT p{};
    // Screen pixels become window pixels, then distances from the turtle's origin with y turned
    // upward. With the scaled origin at 200, 150, a pointer at 230, 100 gives 30, 50. The 64-bit
    // differences cannot overflow before the clamp.
    win::GetCursorPos(&p);
    win::ScreenToClient(t->window, &p);
    *x = ClampToInt32(int64_t(p.x) - ScaledX(t, t->originX));
    *y = ClampToInt32(int64_t(t->originY) - p.y);
}

char* PlayerAskDialog(const int32_t rect[4], const char* prompt) {
    gAsk = AskState{rect, prompt, nullptr};
    // The box is modal, so the borrowed pointers in gAsk need to last only until this returns.
    win::DialogBox(gInstance, kAskTemplate, gRunWindow, AskDialogProc);
    char* answer = gAsk.answer;
    gAsk = AskState{};
    return answer;
}

void BeginTurtleText(win::HDC dc) {
    TurtleRecord* t = CurrentTurtle();
    gText.mapMode = win::SetMapMode(dc, win::MM_TWIPS);
    // The limit also keeps the product below small: 720 points are 14400 twips.
    int32_t points = std::clamp(t->fontSize, -kMaxFontPoints, kMaxFontPoints);
    // A twip is a twentieth of a point, so 12 points ask for -240, the negative sign meaning
    // character height without internal leading. Style bits 1, 2 and 4 choose bold, italic and
    // underline.
    gText.made = win::CreateFont(-(points * 20), 0, 0, 0, (t->fontStyle & 1) ? win::FW_BOLD : win::FW_NORMAL,
                                 (t->fontStyle & 2) ? 1 : 0, (t->fontStyle & 4) ? 1 : 0, 0, 0, 0, 0, 0, 0, t->fontFace);
    gText.font = win::SelectObject(dc, gText.made);
    gText.text = win::SetTextColor(dc, t->textColor);
    gText.back = win::SetBkColor(dc, t->textBackColor);
}

void EndTurtleText(win::HDC dc) {
    win::SetMapMode(dc, gText.mapMode ? gText.mapMode : win::MM_TEXT);
    // The old font must be selected again before the made one is deleted, since GDI does not
    // delete a font that is still in use.
    win::SelectObject(dc, gText.font);
    win::SetTextColor(dc, gText.text);
    win::SetBkColor(dc, gText.back);
    win::DeleteObject(gText.made);
    gText = TextState{};
}

namespace {

win::POINT ToText(win::HDC dc, int32_t x, int32_t y) {
    win::POINT p{x, y};
    win::DPtoLP(dc, &p, 1);
    return p;
}

}  // namespace

// Subtracting the converted zero point cancels any origin offset. At 96 pixels an inch, 1440 twips
// give 96. The twips mapping must be in force, so call this between Begin and End.
int32_t TextToDeviceX(win::HDC dc, int32_t v) {
    win::POINT p[2] = {{0, 0}, {v, 0}};
    win::LPtoDP(dc, p, 2);
    return p[1].x - p[0].x;
}

// Twips run upward and pixels downward, so the sign turns: 240 gives -16 at 96 pixels an inch.
int32_t TextToDeviceY(win::HDC dc, int32_t v) {
    win::POINT p[2] = {{0, 0}, {0, v}};
    win::LPtoDP(dc, p, 2);
    return p[1].y - p[0].y;
}

void SyncTurtleTextPos(win::HDC dc) {
    TurtleRecord* t = CurrentTurtle();
    int32_t x = ScaledX(t, t->x);
    // While the turtle stands still the next text carries on where the last ended; a move, or a
    // change in the scaled x, starts it at the turtle again.
    if (x == t->textTurtleX && t->y == t->textTurtleY) return;
    t->textTurtleX = x;
    t->textTurtleY = t->y;
    win::POINT p = ToText(dc, x, t->y);
    t->textX = p.x;
    t->textY = p.y;
}

void TurtleTextChar(win::HDC dc, char c) {
    TurtleRecord* t = CurrentTurtle();
    if (c == '\r' || c == '\n') {
        win::TEXTMETRIC tm;
        win::GetTextMetrics(dc, &tm);
        // A new line returns to the turtle's column, not the window's edge. Down is a smaller y in
        // twips: from -1000, a height of 240 without leading gives -1240.
        t->textX = ToText(dc, t->textTurtleX, 0).x;
        t->textY = ClampToInt32(int64_t(t->textY) - tm.tmHeight - tm.tmExternalLeading);
        return;
    }
    win::TextOut(dc, t->textX, t->textY, &c, 1);
    int width = 0;
    if (win::GetCharWidth(dc, static_cast<unsigned char>(c), static_cast<unsigned char>(c), &width))
        t->textX = ClampToInt32(int64_t(t->textX) + width);
}

void DrawTurtleText(const char* text, size_t length) {
    ToggleTurtleSprite();
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return;
    // Both passes must start from the same place, so the position is put back after the offscreen
    // one; the window's pass leaves the final position.
    int32_t savedX = t->textX, savedY = t->textY, savedTX = t->textTurtleX, savedTY = t->textTurtleY;
    auto pass = [&](win::HDC dc) {
        BeginTurtleText(dc);
        SyncTurtleTextPos(dc);
        for (size_t i = 0; i < length; i++) TurtleTextChar(dc, text[i]);
        EndTurtleText(dc);
    };
    if (t->offscreenDC) {
        pass(t->offscreenDC);
        t->textX = savedX, t->textY = savedY, t->textTurtleX = savedTX, t->textTurtleY = savedTY;
    }
    SelectTurtleClip(t->dc, true);
    pass(t->dc);
    SelectTurtleClip(t->dc, false);
    t->drawnOn = 1;
    ToggleTurtleSprite();
}

// WAIT asks for the player's turn as a module does: through the block and
// the host's service table.
void LogoHostService(int32_t command) {
    BlockPut16(callback_block::kCmd, uint16_t(command));
    HostCallBack();
}

// Nothing is released here, so call it only with no question box open and no text pass between
// Begin and End.
void ResetLogoHostState() {
    gAsk = AskState{};
    gText = TextState{};
    gWriteAnswer = 0;
}
