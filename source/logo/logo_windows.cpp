/*
 * Runs the StackLogo editor, an MDI frame whose script, text, edit and turtle windows each have a
 * record in one linked list. OpenLogoEditor builds the frame and stays in its own message loop
 * until the frame is gone, then reports whether the script was stored. NewWindow links a record
 * and passes it to WM_CREATE, which builds the contents; WM_DESTROY unlinks and frees it. Text
 * windows serve as the console: Enter runs a line, and reads take keys in a nested loop while the
 * window procedures discard user input. Everything shares gEditor, which is reset between
 * sessions.
 */
#include "logo_windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_io.h"
#include "logo_names.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "logo_turtle.h"
#include "logo_window_files.h"
#include "logo_workspace.h"
#include "host/player_globals.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/controls/multiline_edit.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/accelerators.h"
#include "platform/win/windows/mdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// The head of the list. New records go in front, so searches from here meet the newest window
// first.
LogoWindow* gLogoWindows = nullptr;

LogoRef PrimPo(LogoRef*);

namespace {

constexpr const char* kFrameClass = "LogoEditor";
// Indexed by the window's kind, as kTitleWords is; the order of both must match the kind values.
constexpr const char* kChildClasses[] = {"LogoScript", "LogoText", "LogoEdit", "LogoTurtle"};
constexpr const char* kTitleWords[] = {"Untitled", "Text", "Edit", "Turtle"};
constexpr const char* kMenuName = "#101";
constexpr const char* kAcceleratorsName = "#105";
constexpr int kWindowMenuPosition = 2;
constexpr int kMaxLine = 255;

// The state of one editor session. Assigning a fresh Editor resets it all, so nothing in it may
// own something that still has to be released.
struct Editor {
    win::HWND frame = 0;
    win::HWND client = 0;
    win::HWND owner = 0;
    win::HINSTANCE instance = 0;
    win::HACCEL accelerators = 0;
    int running = 0;
    int scriptChanged = 0;
    // Points at the caller's handle, so that StoreScriptText can replace the handle itself when
    // the block cannot be resized.
    Handle* workspace = nullptr;
    // While this is set, the window procedures drop the messages IgnoredWhileReading names.
    int readingLine = 0;
    char line[kMaxLine + 1] = {};
    int lineLength = 0;
    LogoWindow* runWindow = nullptr;  // the window whose text is being run
    int counter = 0;
    bool closing = false;  // the frame is going: no window is activated
    // A quit taken out of the queue by either message loop is kept here until OpenLogoEditor can
    // post it again for the owner.
    bool quitPending = false;
    int quitCode = 0;
};

Editor gEditor;

// ---- Records ----

void Link(LogoWindow* w) {
    w->next = gLogoWindows;
    w->prev = nullptr;
    if (gLogoWindows) gLogoWindows->prev = w;
    gLogoWindows = w;
}

void Unlink(LogoWindow* w) {
    // Handles the head, the middle and the end alike. The links are cleared last, as the
    // neighbours are reached through them.
    if (w->prev) w->prev->next = w->next;
    if (w->next) w->next->prev = w->prev;
    if (gLogoWindows == w) gLogoWindows = w->next;
    w->next = w->prev = nullptr;
}

void FreeRecord(LogoWindow* w) {
    // The record must be unlinked already, since the list is not touched here. It owns its path,
    // its text block and its turtle.
    std::free(w->path);
    if (w->textMemory) win::GlobalFree(w->textMemory);
    if (w->turtle) {
        // The current turtle would otherwise point at freed memory.
        if (CurrentTurtle() == w->turtle) SetCurrentTurtle(nullptr);
        if (w->turtle->dc) win::ReleaseDC(w->turtle->window, w->turtle->dc);
        delete w->turtle;
    }
    delete w;
}

bool HasUntitled() {
    // A text or edit window stops counting once a save or an open gives it a path; turtle windows
    // get none and count as long as they exist.
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->kind >= kLogoTextWindow && !w->path) return true;
    return false;
}

std::string MakeWindowTitle(uint32_t kind, bool untitledEdit) {
    // The number is shared by the kinds: an edit window and then a turtle window are Untitled.1
    // and Turtle.2. It starts again at 1 when no untitled window is left, so the title must be
    // made before the new record is linked.
    if (!HasUntitled()) gEditor.counter = 0;
    const char* word = kind == kLogoEditWindow && untitledEdit ? kTitleWords[0] : kTitleWords[kind & 3];
    char title[64];
    std::snprintf(title, sizeof title, "%s.%d", word, ++gEditor.counter);
    return title;
}

// Text for the control: every line end a CR LF (a lone CR or LF becomes one).
std::string ToControlText(const char* text, size_t length) {
    std::string out;
    out.reserve(length + length / 16 + 2);
    // Stops at the first zero character, because a memory block can be larger than the text in it.
    for (size_t i = 0; i < length && text[i]; ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a pair is skipped, so "a\r\nb" does not gain an empty line.
            if (i + 1 < length && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

win::LRESULT Send(win::HWND h, win::UINT m, win::WPARAM w = 0, win::LPARAM l = 0) {
    return win::SendMessage(h, m, w, l);
}

std::string ControlText(win::HWND edit) {
    // GetWindowText writes a terminator, hence the extra character; the string is then trimmed to
    // the count it returns.
    std::string s(size_t(win::GetWindowTextLength(edit)) + 1, '\0');
    s.resize(size_t(std::max(0, win::GetWindowText(edit, s.data(), int(s.size())))));
    return s;
}

// Appends text at the end of the control; a full console lets its oldest
// lines go first.
void AppendText(win::HWND edit, const char* text) {
    const int add = int(std::strlen(text));
    int length = win::GetWindowTextLength(edit);
    if (length + add > int(kLogoWindowTextLimit)) {
        const std::string all = ControlText(edit);
        // Drops the excess and a further quarter of the text, so that a full console is not
        // trimmed again at every character. With 20000 characters and an excess of 1, the cut
        // starts at 5001 and moves on past the next line end.
        size_t cut = std::min(all.size(), size_t(length + add - int(kLogoWindowTextLimit)) + all.size() / 4);
        const size_t lineEnd = all.find("\r\n", cut);
        // Without a later line end the whole text goes, so that no partial line stays at the top.
        cut = lineEnd == std::string::npos ? all.size() : lineEnd + 2;
        Send(edit, win::EM_SETSEL, 0, win::LPARAM(cut));
        Send(edit, win::EM_REPLACESEL, 0, win::LPARAM(""));
        length = win::GetWindowTextLength(edit);
    }
    // An empty selection at the end makes the replacement an insertion, wherever the user left the
    // caret.
    Send(edit, win::EM_SETSEL, win::WPARAM(length), win::LPARAM(length));
    Send(edit, win::EM_REPLACESEL, 0, win::LPARAM(text));
}

bool ActiveIsMaximized() {
    win::BOOL maximized = win::FALSE;
    // The client writes the state of the active child through the pointer; with no client the
    // answer stays false.
    if (gEditor.client) Send(gEditor.client, win::WM_MDIGETACTIVE, 0, win::LPARAM(&maximized));
    return maximized != win::FALSE;
}

LogoWindow* NewWindow(uint32_t kind, const std::string& title, bool maximized) {
    if (!gEditor.client) return nullptr;
    auto* w = new (std::nothrow) LogoWindow;
    if (!w) {
        LogoFileAlert(0);
        return nullptr;
    }
    w->kind = kind;
    // Linked before the window exists, because messages sent during creation already look the
    // record up in the list.
    Link(w);
    // A new child opens maximized when the active one is, which keeps the MDI area in one state.
    const win::DWORD style = (maximized || ActiveIsMaximized()) ? win::WS_MAXIMIZE : 0;
    win::HWND frame =
        win::CreateMDIWindow(kChildClasses[kind], title.c_str(), style, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                             win::CW_USEDEFAULT, win::CW_USEDEFAULT, gEditor.client, gEditor.instance, win::LPARAM(w));
    if (!frame) {
        // A failed WM_CREATE cleared the window's pointer to the record, so the destroy handler
        // did not free it and it is freed here once.
        Unlink(w);
        FreeRecord(w);
        return nullptr;
    }
    return w;
}

LogoWindow* RecordOf(win::HWND frame) {
    // Null before WM_CREATE has stored the record and again after WM_DESTROY has cleared it;
    // messages arrive at both times, so callers must test it.
    return reinterpret_cast<LogoWindow*>(win::GetWindowLongPtr(frame, win::GWLP_USERDATA));
}

// ---- Running a window's text ----

LogoWindow* ConsoleWindow() {
    // The text window whose line is running keeps its own output; otherwise the newest text window
    // serves. Null means there is no console.
    if (gEditor.runWindow && gEditor.runWindow->kind == kLogoTextWindow) return gEditor.runWindow;
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->kind == kLogoTextWindow) return w;
    return nullptr;
}

// Runs text as the console's program: its output and its reads go to the
// text window.
void RunInConsole(LogoWindow* from, const std::string& text, int outputOn, win::HWND window) {
    // Kept so that a run started inside another one, as when closing an edit window, gives the
    // console back to the outer run.
    LogoWindow* outer = gEditor.runWindow;
    gEditor.runWindow = from;
    gLogoOutputOn = outputOn;
    gTurtleTextOn = 0;
    RunLogoText(text.c_str(), uint32_t(text.size()), TextWindowReadLine, TextWindowPutChar, window);
    // Output is switched on again even when this run was silent.
    gLogoOutputOn = 1;
    gEditor.runWindow = outer;
}

// Enter in a text window that is not reading: the selection, or the line
// of the caret, runs; what it prints follows.
void RunTextWindowLine(LogoWindow* w) {
    if (gEditor.runWindow) return;  // one console run at a time
    const std::string all = ControlText(w->edit);
    win::DWORD a = 0, b = 0;
    // Both ends are written through the pointers; equal ends mean that there is just a caret.
    Send(w->edit, win::EM_GETSEL, win::WPARAM(&a), win::LPARAM(&b));
    std::string text;
    if (a < b && b <= all.size()) {
        text = all.substr(a, b - a);
    } else {
        // The caret's line, from the line end before it to the one after it.
        const size_t at = std::min<size_t>(a, all.size());
        // Stays 0 on the first line. For "a\r\nbc" with the caret at 4, the line end before it is
        // at 1, the start becomes 3 and the line is "bc".
        size_t start = 0;
        if (at > 0)
            if (const size_t p = all.rfind("\r\n", at - 1); p != std::string::npos && p + 2 <= at) start = p + 2;
        const size_t end = all.find("\r\n", at);
        text = all.substr(start, (end == std::string::npos ? all.size() : end) - start);
    }
    // The interpreter gets lines that end in a lone CR.
    std::string run;
    for (char c : text)
        if (c != '\n') run += c;
    AppendText(w->edit, "\r\n");
    RunInConsole(w, run, 1, 0);
    // The run may have closed this window. The handle could also have been used again, so the
    // record found for it must still be this one.
    if (win::IsWindow(w->edit) && FindLogoWindow(w->edit) == w) AppendText(w->edit, "\r\n");
}

// ---- Asking ----

int Ask(int stringId, const char* name) {
    char format[256];
    win::LoadString(gEditor.instance, win::UINT(stringId), format, sizeof format);
    char text[512];
    // The title goes into the loaded string; a result longer than 511 characters is cut.
    std::snprintf(text, sizeof text, format, name);
    return win::MessageBox(gEditor.frame, text, "StackLogo", win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
}

std::string TitleOf(win::HWND h) {
    std::string s(size_t(win::GetWindowTextLength(h)) + 1, '\0');
    s.resize(size_t(std::max(0, win::GetWindowText(h, s.data(), int(s.size())))));
    return s;
}

// A turtle window has no edit control and is never modified.
bool Modified(const LogoWindow* w) { return w->edit && Send(w->edit, win::EM_GETMODIFY) != 0; }

// ---- Window procedures ----

bool IgnoredWhileReading(win::UINT m) {
    // Mouse, keyboard, command and closing messages. Painting and sizing still get through, so the
    // windows keep up on screen while a program waits for a line.
    return (m >= win::WM_MOUSEFIRST && m <= win::WM_MOUSELAST) || m == win::WM_COMMAND || m == win::WM_CLOSE ||
           m == win::WM_SYSCOMMAND || m == win::WM_NCLBUTTONDOWN || m == win::WM_NCLBUTTONDBLCLK ||
           m == win::WM_KEYDOWN || m == win::WM_CHAR || m == win::WM_MOUSEACTIVATE;
}

// The edit control of a window: a press brings its window to the top and
// gives the control the keys; Enter in a text window runs.
win::LRESULT EditSubclassProc(win::HWND edit, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    LogoWindow* w = FindLogoWindow(edit);
    // Covers messages that arrive before the old procedure is recorded, or after the record has
    // left the list.
    if (!w || !w->oldEditProc) return win::DefWindowProc(edit, msg, wp, lp);
    if (gEditor.readingLine && IgnoredWhileReading(msg)) return 0;
    if (msg == win::WM_LBUTTONDOWN || msg == win::WM_LBUTTONDBLCLK || msg == win::WM_MOUSEACTIVATE) {
        Send(gEditor.client, win::WM_MDIACTIVATE, win::WPARAM(w->frame));
        // Activation runs other handlers, which may close the window, so the record is looked up
        // again before it is used.
        if (!(w = FindLogoWindow(edit))) return 0;
        if (win::GetFocus() != edit) win::SetFocus(edit);
        if (msg == win::WM_MOUSEACTIVATE) return win::MA_ACTIVATE;
    }
    if (msg == win::WM_CHAR && wp == '\r' && w->kind == kLogoTextWindow) {
        // Enter does not reach the control, which would break the line at the caret; the run
        // appends its own line end.
        RunTextWindowLine(w);
        return 0;
    }
    return win::CallWindowProc(w->oldEditProc, edit, msg, wp, lp);
}

void FitTurtle(LogoWindow* w) {
    TurtleRecord* t = w->turtle;
    if (!t) return;
    win::RECT r{};
    win::GetClientRect(w->frame, &r);
    // The origin is the middle of the client area: a width of 301 puts it at 150. Resizing
    // therefore sends the turtle home and wipes its drawing.
    t->originX = r.left + (r.right - r.left) / 2;
    t->originY = r.top + (r.bottom - r.top) / 2;
    SetTurtleHome(t);
    t->textTurtleY = kTextTurtleUnset;
    if (t->dc) {
        win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
        // Without this, a clip region left from drawing would keep part of the old picture.
        win::SelectClipRgn(t->dc, 0);
        win::FillRect(t->dc, &r, white);
        win::DeleteObject(white);
        if (t->shown) {
            // The triangle is drawn by exclusive-or: the fill took the old one away.
            TurtleRecord* current = CurrentTurtle();
            // The toggle works on the current turtle and its window, so both are swapped in for
            // the call and then put back in case a program is using another turtle.
            SetCurrentTurtle(t);
            win::HWND turtleWindow = gTurtleWindow;
            gTurtleWindow = w->frame;
            ToggleTurtleSprite();
            gTurtleWindow = turtleWindow;
            SetCurrentTurtle(current);
        }
    }
}

bool MakeChildParts(win::HWND frame, LogoWindow* w) {
    w->frame = frame;
    win::SetWindowLongPtr(frame, win::GWLP_USERDATA, win::LONG_PTR(w));
    win::RECT r{};
    win::GetClientRect(frame, &r);
    if (w->kind == kLogoTurtleWindow) {
        auto* t = new (std::nothrow) TurtleRecord;
        if (!t) return false;
        t->window = frame;
        // Held for the life of the window, so that drawing settings last between calls; FreeRecord
        // releases it.
        t->dc = win::GetDC(frame);
        t->clipRegion = 0;
        t->offscreenDC = 0;
        t->originX = r.left + (r.right - r.left) / 2;
        t->originY = r.top + (r.bottom - r.top) / 2;
        t->originZ = 0;
        TurtleDefaults(t);
        w->turtle = t;
        return true;
    }
    w->edit =
        win::CreateWindow("EDIT", "",
                          win::WS_CHILD | win::WS_VISIBLE | win::WS_VSCROLL | win::ES_MULTILINE | win::ES_AUTOVSCROLL |
                              win::ES_WANTRETURN,
                          0, 0, r.right, r.bottom, frame, win::HMENU(kLogoEditControlId), gEditor.instance, nullptr);
    if (!w->edit) return false;
    Send(w->edit, win::EM_LIMITTEXT, kLogoWindowTextLimit);
    // The replaced procedure is kept, since EditSubclassProc hands on to it what it does not
    // handle itself.
    w->oldEditProc = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(w->edit, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(EditSubclassProc)));
    return true;
}

// After a window is unlinked: the first of the list (the one after it when
// it was first) comes to the front.
void ActivateFirst() {
    if (gEditor.closing) return;
    if (gLogoWindows && win::IsWindow(gLogoWindows->frame))
        Send(gEditor.client, win::WM_MDIACTIVATE, win::WPARAM(gLogoWindows->frame));
}

win::LRESULT ChildProc(win::HWND frame, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    LogoWindow* w = RecordOf(frame);
    if (gEditor.readingLine && IgnoredWhileReading(msg)) return 0;
    switch (msg) {
    case win::WM_CREATE: {
        // The record travels in two wrappings: CREATESTRUCT points to the MDI creation structure,
        // whose lParam is the pointer NewWindow passed.
        auto* cs = reinterpret_cast<const win::CREATESTRUCT*>(lp);
        auto* mcs = cs ? static_cast<const win::MDICREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        auto* rec = mcs ? reinterpret_cast<LogoWindow*>(mcs->lParam) : nullptr;
        if (!rec || !MakeChildParts(frame, rec)) {
            // The opener frees the record.
            win::SetWindowLongPtr(frame, win::GWLP_USERDATA, 0);
            // Makes the creation fail, so CreateMDIWindow returns null to NewWindow.
            return -1;
        }
        return 0;
    }
    case win::WM_SIZE:
        if (w && w->edit) win::MoveWindow(w->edit, 0, 0, win::LOWORD(lp), win::HIWORD(lp), win::TRUE);
        if (w && w->turtle) FitTurtle(w);
        // The default procedure must see the size as well, since MDI handles maximized children
        // there.
        break;
    case win::WM_SETFOCUS:
        // The frame of a child has no use for the keys, so the focus goes on to its control.
        if (w && w->edit) win::SetFocus(w->edit);
        return 0;
    case win::WM_MDIACTIVATE:
        // lParam is the window being activated; the same message also goes to the one losing its
        // place.
        if (w && w->edit && win::HWND(lp) == frame) win::SetFocus(w->edit);
        return 0;
    case win::WM_PAINT:
        if (w && w->turtle) {
            // What the turtle drew stays on the window's surface.
            win::PAINTSTRUCT ps;
            win::BeginPaint(frame, &ps);
            win::EndPaint(frame, &ps);
            return 0;
        }
        break;
    case win::WM_CLOSE:
        // A refusal ends here. Otherwise the default procedure goes on to destroy the child.
        if (w && !CloseLogoWindow(w)) return 0;
        break;
    case win::WM_DESTROY:
        if (w) {
            // Cleared first, so that later messages find no record. The controls still exist at
            // this point, so the script's text can be read below.
            win::SetWindowLongPtr(frame, win::GWLP_USERDATA, 0);
            // A script window going with its frame keeps its changes.
            if (w->kind == kLogoScriptWindow && Modified(w) && gEditor.closing) StoreScriptText();
            if (gEditor.runWindow == w) gEditor.runWindow = nullptr;
            // The control goes after its window: it has its own procedure back.
            if (w->edit && w->oldEditProc)
                win::SetWindowLongPtr(w->edit, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(w->oldEditProc));
            // Unlinking comes after the script was stored, because StoreScriptText searches the
            // list, and before ActivateFirst, which must not pick this window.
            Unlink(w);
            ActivateFirst();
            FreeRecord(w);
        }
        break;
    default: break;
    }
    return win::DefMDIChildProc(frame, msg, wp, lp);
}

win::LRESULT FrameProc(win::HWND frame, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    if (gEditor.readingLine && IgnoredWhileReading(msg)) return 0;
    switch (msg) {
    case win::WM_CREATE: {
        win::CLIENTCREATESTRUCT ccs;
        // MDI adds the list of open children to this submenu and numbers its entries from
        // idFirstChild.
        ccs.hWindowMenu = win::GetSubMenu(win::GetMenu(frame), kWindowMenuPosition);
        ccs.idFirstChild = kLogoFirstChildId;
        win::RECT r{};
        win::GetClientRect(frame, &r);
        gEditor.client = win::CreateWindow("MDICLIENT", "", win::WS_CHILD | win::WS_CLIPCHILDREN | win::WS_VISIBLE, 0,
                                           0, r.right, r.bottom, frame, win::HMENU(1), gEditor.instance, &ccs);
        return gEditor.client ? 0 : -1;
    }
    case win::WM_COMMAND:
        // Higher ids are the entries of that list and belong to DefFrameProc, which activates the
        // chosen child.
        if (win::LOWORD(wp) < kLogoFirstChildId) {
            DoLogoCommand(win::LOWORD(wp));
            return 0;
        }
        break;
    case win::WM_CLOSE:
        // One window that refuses to close keeps the whole frame open.
        if (CloseAllLogoWindows()) win::DestroyWindow(frame);
        return 0;
    case win::WM_DESTROY:
        // The frame gets this message before its children do, so their handlers already know that
        // the editor is going and store a changed script.
        gEditor.closing = true;
        // Ends the message loop.
        gEditor.running = 0;
        break;
    case win::WM_NCDESTROY:
        gEditor.frame = 0;
        gEditor.client = 0;
        break;
    default: break;
    }
    return win::DefFrameProc(frame, gEditor.client, msg, wp, lp);
}

bool RegisterClasses() {
    win::WNDCLASS existing;
    // Classes from an earlier opening are still registered, and registering a name twice would
    // fail.
    if (!win::GetClassInfo(gEditor.instance, kFrameClass, &existing)) {
        win::WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = gEditor.instance;
        wc.hIcon = win::LoadIcon(gEditor.instance, "STACKWRIGHT");
        wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
        wc.hbrBackground = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
        wc.lpszMenuName = kMenuName;
        wc.lpszClassName = kFrameClass;
        if (!win::RegisterClass(&wc)) return false;
    }
    for (const char* name : kChildClasses) {
        if (win::GetClassInfo(gEditor.instance, name, &existing)) continue;
        win::WNDCLASS wc;
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = gEditor.instance;
        wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
        wc.hbrBackground = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
        wc.lpszClassName = name;
        if (!win::RegisterClass(&wc)) return false;
    }
    return true;
}

// The frame's place: the rectangle given, else the owner's size at the
// corner, kept on the screen.
void FramePlace(const win::RECT* rect, int* x, int* y, int* w, int* h) {
    win::RECT r{};
    // A missing rectangle, or one without width, means the owner's size.
    if (rect && rect->right != rect->left) {
        r = *rect;
    } else {
        win::GetWindowRect(gEditor.owner, &r);
        r = win::RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
    *x = r.left;
    *y = r.top;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    // Leaves a margin of 10 pixels. On a screen 1024 wide the limit is 1014: a frame at x 500 and
    // 600 wide reaches 1100, so it moves to 0 and keeps its width.
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN) - 10, sh = win::GetSystemMetrics(win::SM_CYSCREEN) - 10;
    if (*x + *w > sw) {
        *x = 0;
        if (*w > sw) *w = sw;
    }
    if (*y + *h > sh) {
        *y = 0;
        if (*h > sh) *h = sh;
    }
}

// A key for the frame or one of its windows goes through the tables first.
bool IsEditorWindow(win::HWND h) { return h && (h == gEditor.frame || win::IsChild(gEditor.frame, h)); }

bool Translated(win::MSG* m) {
    // The loop also serves the owner's windows, whose keys must not trigger editor commands.
    if (!IsEditorWindow(m->hwnd)) return false;
    // The MDI keys, such as Ctrl+F4, come before the editor's own table.
    if (win::TranslateMDISysAccel(gEditor.client, m)) return true;
    return gEditor.accelerators && win::TranslateAccelerator(gEditor.frame, gEditor.accelerators, m);
}

void RunEditorLoop() {
    // Set once a quit was refused. The user can keep a window open at the first quit; a second one
    // ends the editor without asking.
    bool asked = false;
    while (gEditor.running && win::IsWindow(gEditor.frame)) {
        win::MSG m;
        if (!win::GetMessage(&m, 0, 0, 0)) {
            // A quit (or the end of all input) ends the editor once every
            // window agreed; the quit is the caller's too.
            gEditor.quitPending = true;
            gEditor.quitCode = int(m.wParam);
            if (asked || CloseAllLogoWindows()) {
                gEditor.closing = true;
                win::DestroyWindow(gEditor.frame);
                break;
            }
            asked = true;
            continue;
        }
        if (Translated(&m)) continue;
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
}

// The text of a window's control for running, its LFs removed.
std::string RunnableText(const LogoWindow* w) {
    char* text = GetLogoWindowText(w);
    std::string s = text ? text : "";
    // The text was allocated for the caller. Null, for an empty control, becomes an empty string.
    std::free(text);
    return s;
}

win::HWND ActiveChild() { return gEditor.client ? win::HWND(Send(gEditor.client, win::WM_MDIGETACTIVE)) : 0; }

// A text captured from the printers, as a global block (0 on failure).
template <typename Print>
win::HGLOBAL CapturePrinted(Print print) {
    const int output = gLogoOutputOn;
    // Printing must be on for the capture to receive the text, even if the running program is
    // silent; the old setting returns afterwards.
    gLogoOutputOn = 1;
    BeginCapture();
    print();
    win::HGLOBAL block = EndCapture();
    gLogoOutputOn = output;
    return block;
}

void EditCaptured(win::HGLOBAL block) {
    if (!block) {
        LogoFileAlert(0);
        return;
    }
    // The new window takes over the block; if none was made, the block is still ours to free.
    if (!NewEditWindowWithText(block)) win::GlobalFree(block);
}

}  // namespace

// ---- The editor ----

int OpenLogoEditor(win::HWND owner, Handle* workspace, const win::RECT* rect) {
    // A second opening while the loop runs does nothing and reports no change.
    if (gEditor.running) return 0;
    gEditor = Editor{};
    gEditor.owner = owner;
    gEditor.instance = win::HINSTANCE(win::GetWindowLongPtr(owner, win::GWLP_HINSTANCE));
    gEditor.workspace = workspace;
    while (gLogoWindows) {
        LogoWindow* w = gLogoWindows;
        Unlink(w);
        FreeRecord(w);
    }
    if (!RegisterClasses()) return 0;
    int x, y, w, h;
    FramePlace(rect, &x, &y, &w, &h);
    win::HMENU menu = win::LoadMenu(gEditor.instance, kMenuName);
    // Set before the frame is created, so that a WM_DESTROY during creation is not overwritten by
    // it.
    gEditor.running = 1;
    gEditor.frame = win::CreateWindow(kFrameClass, "StackLogo", win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN, x, y,
                                      w, h, owner, menu, gEditor.instance, nullptr);
    if (!gEditor.frame) {
        // A menu belongs to its window once that exists; without a window it must be destroyed by
        // hand.
        if (menu) win::DestroyMenu(menu);
        gEditor = Editor{};
        return 0;
    }
    gEditor.accelerators = win::LoadAccelerators(gEditor.instance, kAcceleratorsName);
    win::ShowWindow(gEditor.frame, win::SW_SHOW);
    win::UpdateWindow(gEditor.frame);
    NewScriptWindow(workspace ? *workspace : 0);
    RunEditorLoop();
    if (win::IsWindow(gEditor.frame)) {
        gEditor.closing = true;
        win::DestroyWindow(gEditor.frame);
    }
    if (gEditor.accelerators) win::DestroyAcceleratorTable(gEditor.accelerators);
    // The results are copied out before the state is reset.
    const int changed = gEditor.scriptChanged;
    const bool quit = gEditor.quitPending;
    const int code = gEditor.quitCode;
    gEditor = Editor{};
    // The owner takes the keys again; a quit that ended the editor ends its loop too.
    if (win::IsWindow(owner)) {
        win::SetActiveWindow(owner);
        win::SetFocus(owner);
    }
    // The loop here consumed the quit, so the owner's loop would not see it without a new one.
    if (quit) win::PostQuitMessage(code);
    return changed;
}

int LogoEditorOpen() { return gEditor.running; }
win::HWND LogoEditorFrame() { return gEditor.frame; }
win::HWND LogoEditorClient() { return gEditor.client; }
win::HWND LogoEditorOwner() { return gEditor.owner; }

LogoWindow* ActiveLogoWindow() {
    win::HWND active = ActiveChild();
    return active ? FindLogoWindow(active) : nullptr;
}

// ---- Windows ----

LogoWindow* NewScriptWindow(Handle workspace) {
    std::string text;
    if (workspace) {
        HandleLock lock(workspace);
        if (lock) text = ToControlText(reinterpret_cast<const char*>(lock.get()), GetHandlSize(workspace));
    }
    // Checked after the conversion, since each lone CR has grown into two characters.
    if (text.size() > kLogoWindowTextLimit) {
        LogoFileAlert(2);
        return nullptr;
    }
    LogoWindow* w = NewWindow(kLogoScriptWindow, "Script", true);
    if (!w) return nullptr;
    win::SetWindowText(w->edit, text.c_str());
    // What was loaded counts as unchanged, so closing asks about the script only after an edit.
    Send(w->edit, win::EM_SETMODIFY, 0);
    return w;
}

LogoWindow* NewTextWindow() { return NewWindow(kLogoTextWindow, MakeWindowTitle(kLogoTextWindow, false), false); }

LogoWindow* NewEditWindow() { return NewWindow(kLogoEditWindow, MakeWindowTitle(kLogoEditWindow, true), false); }

LogoWindow* NewEditWindowWithText(win::HGLOBAL text) {
    const char* p = text ? static_cast<const char*>(win::GlobalLock(text)) : nullptr;
    // The block may be larger than its text; the conversion stops at the zero.
    const std::string shown = p ? ToControlText(p, win::GlobalSize(text)) : std::string();
    if (p) win::GlobalUnlock(text);
    if (shown.size() >= kLogoWindowTextLimit + 1) {
        LogoFileAlert(2);
        return nullptr;
    }
    LogoWindow* w = NewWindow(kLogoEditWindow, MakeWindowTitle(kLogoEditWindow, false), false);
    if (!w) return nullptr;
    // From here the record owns the block. On the null returns above it stays with the caller,
    // which has to free it.
    w->textMemory = text;
    win::SetWindowText(w->edit, shown.c_str());
    return w;
}

LogoWindow* NewTurtleWindow() { return NewWindow(kLogoTurtleWindow, MakeWindowTitle(kLogoTurtleWindow, false), false); }

LogoWindow* FindLogoWindow(win::HWND window) {
    // A turtle window has no edit control, so a null handle would match it.
    if (!window) return nullptr;
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->frame == window || w->edit == window) return w;
    return nullptr;
}

win::HWND FindTurtleWindow() {
    // The newest turtle window comes first in the list.
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->kind == kLogoTurtleWindow) return w->frame;
    return 0;
}

char* GetLogoWindowText(const LogoWindow* w) {
    if (!w || !w->edit) return nullptr;
    const std::string all = ControlText(w->edit);
    // Null stands for an empty text as well as for a failed allocation; the caller frees anything
    // else with free.
    if (all.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(all.size() + 1));
    if (!out) return nullptr;
    size_t n = 0;
    // "TO A\r\nEND" comes out as "TO A\rEND".
    for (char c : all)
        if (c != '\n') out[n++] = c;
    out[n] = 0;
    return out;
}

void StoreScriptText() {
    LogoWindow* script = nullptr;
    for (LogoWindow* w = gLogoWindows; w; w = w->next)
        if (w->kind == kLogoScriptWindow) script = w;
    if (!script || !gEditor.workspace) return;
    char* text = GetLogoWindowText(script);
    // An empty script is stored as a single CR, so the workspace block is never of length zero.
    const char* stored = text ? text : "\r";
    // The terminator is not stored; the size of the handle marks the end.
    const uint32_t length = uint32_t(std::strlen(stored));
    Handle h = *gEditor.workspace;
    if (h) {
        SetHandleSize(h, length);
        // The size is read back to learn whether the resize worked; if not, a new block takes its
        // place.
        if (GetHandlSize(h) != length) h = 0;
    }
    if (!h) h = NewHandle(length);
    if (h) {
        {
            HandleLock lock(h);
            if (lock) std::memcpy(lock.get(), stored, length);
        }
        *gEditor.workspace = h;
        // OpenLogoEditor returns this to its caller.
        gEditor.scriptChanged = 1;
        Send(script->edit, win::EM_SETMODIFY, 0);
    } else {
        LogoFileAlert(0);
    }
    std::free(text);
}

int CloseLogoWindow(LogoWindow* w) {
    // Settles what happens to the contents and returns 1 when the window may go. It does not
    // destroy the window; the callers do.
    if (!w) return 1;
    if (w->kind == kLogoScriptWindow && Modified(w)) {
        switch (Ask(kStrLogoKeepScript, TitleOf(w->frame).c_str())) {
        case win::IDYES:
            StoreScriptText();
            // The workspace is what the script says now.
            if (gEditor.workspace && *gEditor.workspace) LoadLogoWorkspace(gEditor.owner, *gEditor.workspace);
            break;
        // Clearing the mark also stops the destroy handler from storing the rejected changes when
        // the frame goes.
        case win::IDNO: Send(w->edit, win::EM_SETMODIFY, 0); break;
        default: return 0;
        }
    }
    if (w->kind == kLogoEditWindow) {
        if (Modified(w)) {
            switch (Ask(kStrLogoSaveChanges, TitleOf(w->frame).c_str())) {
            case win::IDYES:
                // A cancelled dialog or a failed write keeps the window open, so the text is not
                // lost.
                if (!SaveLogoWindow(w)) return 0;
                break;
            case win::IDNO: break;
            default: return 0;
            }
        }
        // Its definitions take effect as it goes.
        const std::string text = RunnableText(w);
        // This happens after a No as well, and for an unmodified window: the answer decides about
        // the file, not about running the text. Output is off, so nothing is printed.
        if (!text.empty()) RunInConsole(ConsoleWindow(), text, 0, gEditor.owner);
    }
    return 1;
}

int CloseAllLogoWindows() {
    while (gLogoWindows) {
        LogoWindow* w = gLogoWindows;
        // Windows closed before the refusal stay closed.
        if (!CloseLogoWindow(w)) return 0;
        // Closing ran text that may have closed windows itself.
        if (gLogoWindows != w) continue;
        const bool wasClosing = gEditor.closing;
        // Keeps the destroy handler from bringing the next window to the front just before it
        // closes too.
        gEditor.closing = true;
        Send(gEditor.client, win::WM_MDIDESTROY, win::WPARAM(w->frame));
        gEditor.closing = wasClosing;
        // Normally WM_DESTROY has removed the record. If it has not, it goes here, as otherwise
        // the loop would meet it forever.
        if (gLogoWindows == w) {
            Unlink(w);
            FreeRecord(w);
        }
    }
    return 1;
}

void DoLogoCommand(int command) {
    LogoWindow* active = ActiveLogoWindow();
    // Zero for a turtle window or when no window is active; the editing and saving commands then
    // do nothing.
    win::HWND edit = active ? active->edit : 0;
    switch (command) {
    case kLogoCmdNewText: NewTextWindow(); break;
    case kLogoCmdNewEdit: NewEditWindow(); break;
    case kLogoCmdNewTurtle: NewTurtleWindow(); break;
    case kLogoCmdOpen: OpenEditFile(); break;
    case kLogoCmdClose:
        // Goes through the window's own close handling, so the user is asked as with its close
        // button.
        if (active) Send(active->frame, win::WM_CLOSE);
        break;
    case kLogoCmdSave:
        if (edit) SaveLogoWindow(active);
        break;
    case kLogoCmdSaveAs:
        if (edit) SaveLogoWindowAs(active);
        break;
    case kLogoCmdExit: Send(gEditor.frame, win::WM_CLOSE); break;
    case kLogoCmdUndo:
        if (edit) Send(edit, win::WM_UNDO);
        break;
    case kLogoCmdCut:
        if (edit) Send(edit, win::WM_CUT);
        break;
    case kLogoCmdCopy:
        if (edit) Send(edit, win::WM_COPY);
        break;
    case kLogoCmdPaste:
        if (edit) Send(edit, win::WM_PASTE);
        break;
    case kLogoCmdDelete:
        if (edit) Send(edit, win::WM_CLEAR);
        break;
    case kLogoCmdSelectAll:
        // From 0 to -1 is the control's way to say everything.
        if (edit) Send(edit, win::EM_SETSEL, 0, -1);
        break;
    case kLogoCmdCascade: Send(gEditor.client, win::WM_MDICASCADE); break;
    case kLogoCmdTile: Send(gEditor.client, win::WM_MDITILE, win::MDITILE_VERTICAL); break;
    case kLogoCmdAbout: {
        char text[256];
        win::LoadString(gEditor.instance, kStrLogoAbout, text, sizeof text);
        win::MessageBox(gEditor.frame, text, "StackLogo", win::MB_OK | win::MB_ICONINFORMATION);
        break;
    }
    default: break;
    }
}

// ---- The console ----

char* TextWindowReadLine() {
    LogoWindow* w = ConsoleWindow();
    // With no window to read from, the program gets an empty line instead of waiting forever.
    if (!w || !gEditor.running) return EmptyInputLine();
    // From here the control receives no keys; the loop below collects them and echoes them itself.
    gEditor.readingLine = 1;
    gEditor.lineLength = 0;
    gEditor.line[0] = 0;
    win::HWND edit = w->edit;
    win::SetFocus(edit);
    const int end = win::GetWindowTextLength(edit);
    Send(edit, win::EM_SETSEL, win::WPARAM(end), win::LPARAM(end));
    bool done = false;
    // The window can disappear while messages are dispatched, which also ends the read.
    while (!done && win::IsWindow(edit)) {
        win::MSG m;
        if (!win::GetMessage(&m, 0, 0, 0)) {
            gEditor.quitPending = true;
            gEditor.quitCode = int(m.wParam);
            // Stops the program that asked for the line, since the editor is to end.
            gStopFlag = 1;
            break;
        }
        const bool ours = IsEditorWindow(m.hwnd);
        if (m.message == win::WM_KEYDOWN || m.message == win::WM_SYSKEYDOWN) {
            // Translating puts a WM_CHAR in the queue, which is handled below. The key itself is
            // not dispatched, so the arrows cannot move the caret out of the line.
            if (ours) win::TranslateMessage(&m);
            if (!ours) {
                win::TranslateMessage(&m);
                win::DispatchMessage(&m);
            }
            continue;
        }
        if (m.message == win::WM_CHAR && ours) {
            const char c = char(m.wParam);
            if (c == '\r') {
                done = true;
            } else if (c == '\b') {
                // At the start of the line nothing is erased, so the prompt and earlier output are
                // out of reach.
                if (gEditor.lineLength > 0) {
                    gEditor.line[--gEditor.lineLength] = 0;
                    const int at = win::GetWindowTextLength(edit);
                    Send(edit, win::EM_SETSEL, win::WPARAM(at - 1), win::LPARAM(at));
                    Send(edit, win::EM_REPLACESEL, 0, win::LPARAM(""));
                }
            } else if (static_cast<unsigned char>(c) >= 32 || c == '\t') {
                gEditor.line[gEditor.lineLength++] = c;
                gEditor.line[gEditor.lineLength] = 0;
                const char typed[2] = {c, 0};
                AppendText(edit, typed);
                // The 255th character ends the line as Enter would, which leaves the last place in
                // the buffer for the zero.
                if (gEditor.lineLength >= kMaxLine) done = true;
            }
            continue;
        }
        // Dropped before they reach menus or controls; other messages, such as painting, go on.
        if (ours && IgnoredWhileReading(m.message)) continue;
        win::DispatchMessage(&m);
    }
    gEditor.readingLine = 0;
    if (win::IsWindow(edit)) AppendText(edit, "\r\n");
    // A copy for the caller, as the buffer is used again by the next read. Null when memory is
    // short.
    char* line = static_cast<char*>(std::malloc(size_t(gEditor.lineLength) + 1));
    if (line) std::memcpy(line, gEditor.line, size_t(gEditor.lineLength) + 1);
    return line;
}

void TextWindowPutChar(char c) {
    LogoWindow* w = ConsoleWindow();
    if (!w || !w->edit) return;
    // CR and LF each start a new line, so a program that prints both gets two.
    if (c == '\r' || c == '\n') {
        AppendText(w->edit, "\r\n");
        return;
    }
    const char one[2] = {c, 0};
    AppendText(w->edit, one);
}

// ---- EDIT and EDITS ----

LogoRef PrimEdit(LogoRef* in) {
    if (!gEditor.running) return 0;
    // The printer's output goes into a memory block instead of the console, and that block becomes
    // the text of a new edit window.
    EditCaptured(CapturePrinted([in] { PrimPo(in); }));
    return 0;
}

LogoRef PrimEdits(LogoRef*) {
    if (!gEditor.running) return 0;
    EditCaptured(CapturePrinted([] {
        // Names and property lists come before the procedures, with a line end between the groups.
        PrintNames(1);
        LogoPutChar('\n');
        PrintPlists(1);
        LogoPutChar('\n');
        PrintProcedures(1);
    }));
    return 0;
}

void ResetLogoWindowState() {
    // Frees the records without destroying windows, then forgets the session along with its
    // handles.
    while (gLogoWindows) {
        LogoWindow* w = gLogoWindows;
        Unlink(w);
        FreeRecord(w);
    }
    gEditor = Editor{};
}
