// The event script: its reader, and the backend that plays it.
//
// The backend is the headless one with a user: its input wait plays the
// commands that are due and then moves the simulated clock on to the next
// due time, so a run repeats exactly. Input goes out one step (a press, a
// release, a move) per input wait, so that what it causes has been
// dispatched and painted before the next step or command looks; inside a
// busy wait nothing is dispatched, so input that falls due there only
// queues, while a png shows the frame of that moment.
#include "platform/win/headless/event_script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <unistd.h>
#include <utility>

#include "platform/win/system/codepage.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win::script {

namespace {

// ---- Reading ----

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A comment starts at a '#' that begins a word.
std::string_view CutComment(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return s.substr(0, i);
    return s;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool Same(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool Number(std::string_view w, long low, long high, long* out) {
    bool negative = !w.empty() && w[0] == '-';
    if (negative) w.remove_prefix(1);
    if (w.empty() || w.size() > 10) return false;
    long v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

struct NamedKey {
    const char* name;
    int vk;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VK_RETURN}, {"Tab", VK_TAB},      {"Escape", VK_ESCAPE}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
    {"Left", VK_LEFT},    {"Right", VK_RIGHT},  {"Up", VK_UP},         {"Down", VK_DOWN},      {"Home", VK_HOME},
    {"End", VK_END},      {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}, {"Space", VK_SPACE},
};

// The key that types a character, when it has one: letters (shifted for
// capitals), digits, space and tab. Others arrive as the character alone.
void CharacterKey(uint8_t c, int* vk, bool* shift) {
    *vk = 0;
    *shift = false;
    if (c >= 'a' && c <= 'z') {
        *vk = c - 'a' + 'A';
    } else if (c >= 'A' && c <= 'Z') {
        *vk = c;
        *shift = true;
    } else if ((c >= '0' && c <= '9') || c == ' ') {
        *vk = c;
    } else if (c == '\t') {
        *vk = VK_TAB;
    }
}

bool ReadKey(std::string_view name, Command* c) {
    static const struct {
        const char* prefix;
        bool Command::*flag;
    } kModifiers[] = {{"ctrl+", &Command::ctrl}, {"shift+", &Command::shift}, {"alt+", &Command::alt}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& m : kModifiers) {
            size_t n = std::strlen(m.prefix);
            if (name.size() > n && Same(name.substr(0, n), m.prefix)) {
                c->*m.flag = true;
                name.remove_prefix(n);
                found = true;
            }
        }
    }
    for (const auto& k : kNamedKeys)
        if (Same(name, k.name)) {
            c->vk = k.vk;
            return true;
        }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        long n = 0;
        if (!Number(name.substr(1), 1, 12, &n)) return false;
        c->vk = VK_F1 + int(n) - 1;
        return true;
    }
    std::string ch;
    if (!cp1252::FromUtf8(std::string(name), &ch) || ch.size() != 1) return false;
    bool shifted = false;
    CharacterKey(uint8_t(ch[0]), &c->vk, &shifted);
    c->shift = c->shift || shifted;
    // With Ctrl or Alt a punctuation key is a shortcut: its key on a US
    // keyboard, which makes no character.
    if (!c->vk && (c->ctrl || c->alt)) {
        static const char kPunctuation[] = ";=,-./`[\\]'";
        static const int kKeys[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
        if (const char* at = std::strchr(kPunctuation, ch[0]); at && ch[0]) c->vk = kKeys[at - kPunctuation];
    }
    if (!c->vk) c->text = ch;
    return true;
}

bool ReadAnswer(std::string_view word, Command* c) {
    static const struct {
        const char* name;
        int id;
    } kButtons[] = {{"OK", IDOK}, {"Cancel", IDCANCEL}, {"Yes", IDYES}, {"No", IDNO}};
    for (const auto& b : kButtons)
        if (Same(word, b.name)) {
            c->buttonId = b.id;
            c->text = b.name;
            return true;
        }
    long n = 0;
    if (!Number(word, 1, 32, &n)) return false;
    c->number = int(n);
    return true;
}

struct Verb {
    const char* name;
    Op op;
};
constexpr Verb kVerbs[] = {
    {"wait", Op::Wait},       {"click", Op::Click}, {"dblclick", Op::DoubleClick},
    {"down", Op::Down},       {"up", Op::Up},       {"move", Op::Move},
    {"key", Op::Key},         {"type", Op::Type},   {"answer", Op::Answer},
    {"file", Op::File},       {"png", Op::Png},     {"wav", Op::Wav},
    {"screen", Op::Screen},   {"menu", Op::Menu},   {"hold", Op::Hold},
    {"release", Op::Release}, {"clip", Op::Clip},
};

// A key pressed or let go alone: a modifier by its name, or a key with a
// virtual key (a character that only types has none).
bool ReadHeldKey(std::string_view name, Command* c) {
    static const NamedKey kModifierKeys[] = {{"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}, {"alt", VK_MENU}};
    for (const auto& k : kModifierKeys)
        if (Same(name, k.name)) {
            c->vk = k.vk;
            return true;
        }
    Command key;
    if (!ReadKey(name, &key) || !key.vk || (name.size() > 1 && name.find('+') != std::string_view::npos)) return false;
    c->vk = key.vk;
    return true;
}

// "Title | Item | ..." into its parts; false when a part is empty or there
// is no item below the title.
bool ReadMenuPath(std::string_view rest, std::vector<std::string>* path) {
    path->clear();
    for (size_t at = 0;;) {
        size_t bar = rest.find('|', at);
        std::string_view part =
            Trim(rest.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at));
        std::string text;
        if (part.empty() || !cp1252::FromUtf8(std::string(part), &text)) return false;
        path->push_back(text);
        if (bar == std::string_view::npos) break;
        at = bar + 1;
    }
    return path->size() >= 2;
}

// One line, not blank; false with the reason.
bool ReadLine(std::string_view line, Command* c, std::string* why) {
    line = Trim(line);
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    std::string_view verb = line.substr(0, end);
    std::string_view rest = line.substr(end);
    const Verb* v = nullptr;
    for (const auto& k : kVerbs)
        if (Same(verb, k.name)) v = &k;
    if (!v) {
        *why = "unknown command \"" + std::string(verb) + "\"";
        return false;
    }
    c->op = v->op;
    const std::string name = v->name;
    if (c->op == Op::Type) {
        // The rest of the line as it stands, after the one blank that ends the word.
        if (!rest.empty()) rest.remove_prefix(1);
        if (rest.empty()) {
            *why = "type takes the text to type";
            return false;
        }
        if (!cp1252::FromUtf8(std::string(rest), &c->text)) {
            *why = "the text has a character that cannot be typed";
            return false;
        }
        return true;
    }
    if (c->op == Op::Menu) {
        // Item texts may hold '#': the rest of the line is the path.
        if (!ReadMenuPath(rest, &c->path)) {
            *why = "menu takes a menu's title and an item, as TITLE | ITEM";
            return false;
        }
        return true;
    }
    if (c->op == Op::File || c->op == Op::Png || c->op == Op::Wav || c->op == Op::Screen || c->op == Op::Clip) {
        c->text = std::string(Trim(CutComment(rest)));
        if (c->text.empty()) {
            *why = name + " takes a file name";
            return false;
        }
        return true;
    }
    std::vector<std::string_view> args = Words(rest);
    // A key's name may itself be '#'; a comment may follow it.
    size_t first = c->op == Op::Key && !args.empty() ? 1 : 0;
    for (size_t i = first; i < args.size(); ++i)
        if (args[i][0] == '#') {
            args.resize(i);
            break;
        }
    const bool oneWord =
        c->op == Op::Wait || c->op == Op::Key || c->op == Op::Answer || c->op == Op::Hold || c->op == Op::Release;
    const size_t want = oneWord ? 1 : 2;
    if (args.size() != want) {
        const char* usage = c->op == Op::Wait                           ? "milliseconds"
                            : c->op == Op::Key                          ? "a key name"
                            : c->op == Op::Answer                       ? "a button"
                            : c->op == Op::Hold || c->op == Op::Release ? "a key name"
                                                                        : "X Y";
        *why = name + (args.size() > want ? " takes only " : " takes ") + usage;
        return false;
    }
    switch (c->op) {
    case Op::Wait: {
        long ms = 0;
        if (!Number(args[0], 0, long(kLongestWait), &ms)) {
            *why = "wait takes milliseconds from 0 to " + std::to_string(kLongestWait);
            return false;
        }
        c->ms = DWORD(ms);
        return true;
    }
    case Op::Key:
        if (!ReadKey(args[0], c)) {
            *why = "unknown key \"" + std::string(args[0]) + "\"";
            return false;
        }
        return true;
    case Op::Hold:
    case Op::Release:
        if (!ReadHeldKey(args[0], c)) {
            *why = name + " takes ctrl, shift, alt or a key name, without prefixes";
            return false;
        }
        return true;
    case Op::Answer:
        if (!ReadAnswer(args[0], c)) {
            *why = "answer takes OK, Cancel, Yes, No or a button number from 1 to 32";
            return false;
        }
        return true;
    default: {
        long x = 0, y = 0;
        if (!Number(args[0], -32768, 32767, &x) || !Number(args[1], -32768, 32767, &y)) {
            *why = name + " takes a point X Y, whole numbers from -32768 to 32767";
            return false;
        }
        c->x = int(x);
        c->y = int(y);
        return true;
    }
    }
}

// The picture of a clip command, from its file.
bool ReadClipPicture(Command* c, std::string* why) {
    std::ifstream in(c->text, std::ios::binary);
    if (!in) {
        *why = "cannot read " + c->text;
        return false;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!clipboard_images::PictureFileToDIB(file, &c->picture, why)) {
        *why = c->text + " " + *why;
        return false;
    }
    return true;
}

}  // namespace

bool ReadScript(std::string_view text, std::vector<Command>* out, std::string* error) {
    std::vector<Command> commands;
    uint64_t total = 0;
    int number = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string why;
        if (std::any_of(line.begin(), line.end(), [](char ch) { return uint8_t(ch) < 0x20 && ch != '\t'; }))
            why = "a control character";
        std::string_view bare = Trim(line);
        if (why.empty() && (bare.empty() || bare[0] == '#')) continue;
        Command c;
        c.line = number;
        if (why.empty() && ReadLine(bare, &c, &why) && c.op == Op::Wait && (total += c.ms) > kLongestScript)
            why = "the waits add up to more than " + std::to_string(kLongestScript) + " ms";
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        commands.push_back(std::move(c));
    }
    if (out) *out = std::move(commands);
    return true;
}

bool LoadScript(const char* hostPath, std::vector<Command>* out, std::string* error) {
    std::ifstream in(hostPath ? hostPath : "", std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read the script";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Command> commands;
    if (!ReadScript(text, &commands, error)) return false;
    std::string path = hostPath;
    char cwd[4096];
    if (path[0] != '/' && getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (auto& c : commands) {
        if ((c.op == Op::File || c.op == Op::Clip) && c.text[0] != '/') c.text = folder + c.text;
        std::string why;
        if (c.op == Op::Clip && !ReadClipPicture(&c, &why)) {
            if (error) *error = "line " + std::to_string(c.line) + ": clip: " + why;
            return false;
        }
    }
    if (out) *out = std::move(commands);
    return true;
}

bool WriteWav(const char* hostPath, const std::vector<int16_t>& samples) {
    const uint64_t bytes = uint64_t(samples.size()) * 2;
    if (!hostPath || bytes > 0xFFFFFFFFull - 36) return false;
    std::FILE* f = std::fopen(hostPath, "wb");
    if (!f) return false;
    auto u32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    };
    auto u16 = [](uint8_t* p, uint16_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    u32(h + 4, uint32_t(36 + bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    u32(h + 16, 16);
    u16(h + 20, 1);  // PCM
    u16(h + 22, uint16_t(backend::kAudioChannels));
    u32(h + 24, uint32_t(backend::kAudioRate));
    u32(h + 28, uint32_t(backend::kAudioRate * backend::kAudioChannels * 2));
    u16(h + 32, uint16_t(backend::kAudioChannels * 2));
    u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    u32(h + 40, uint32_t(bytes));
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    for (size_t i = 0; i < samples.size(); ++i) u16(data.data() + 2 * i, uint16_t(samples[i]));
    if (ok && !data.empty()) ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

namespace {

// ---- Playing ----

struct Event {
    enum Kind { Mouse, Key, Char, Menu } kind;
    UINT msg;
    int a, b;  // a point, or a key (a) or character (a), or a menu command's place (a)
};
using Gesture = std::vector<Event>;

enum class ModalKind { Box, Dialog, FileDialog };

// An alert, dialog or file dialog that is up, innermost last.
struct Modal {
    ModalKind kind = ModalKind::Box;
    int token = 0;
    HWND dialog = 0;
    UINT type = 0;   // a box's
    int answer = 0;  // a box's button
    bool answered = false;
};

struct Player {
    std::vector<Command> commands;
    std::vector<DWORD> due;  // from the script's start
    DWORD end = 0;
    size_t next = 0;
    bool begun = false;
    DWORD start = 0;
    std::deque<Gesture> gestures;
    std::deque<Command> answers, files;
    std::vector<Modal> modals;
    int nextToken = 1;
    HWND window = 0;
    PathMapper mapper = nullptr;
    int depth = 32;
    int failures = 0;
    bool screenHeld = false;  // a DC on the screen itself is held
    // A dialog was just answered: its loop ends before the next command,
    // which would otherwise reach its disabled owner.
    bool settle = false;
    backend::Backend backend{};
};

Player& P() {
    static auto* p = new Player;
    return *p;
}

DWORD Elapsed() { return backend::Headless().now() - P().start; }

// Also with 0, so that the timers due now are posted.
void Advance(DWORD ms) { backend::Headless().wait(WaitKind::Time, ms); }

bool Over() {
    const Player& p = P();
    return p.begun && p.next >= p.commands.size() && p.gestures.empty() && Elapsed() >= p.end;
}

void ScreenHeld(bool held) { P().screenHeld = held; }

// The window's client area as shown. While it is hidden (the full-screen
// transition hides it), or while a DC on the screen is held (what is drawn
// there shows above the windows), that is the screen at its place.
bool WriteShownPng(HWND window, const char* path) {
    if (IsWindowVisible(window) && !P().screenHeld) return WriteWindowPng(window, path);
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(0);
    HDC memory = screen ? CreateCompatibleDC(screen) : 0;
    HBITMAP shown =
        memory ? CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)) : 0;
    bool written = false;
    if (shown) {
        HGDIOBJ old = SelectObject(memory, shown);
        BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
        SelectObject(memory, old);
        written = WritePng(shown, path);
        DeleteObject(shown);
    }
    if (memory) DeleteDC(memory);
    if (screen) ReleaseDC(0, screen);
    return written;
}

void Fail(const Command& c, const char* what) {
    std::fprintf(stderr, "events: line %d: %s %s\n", c.line, what, c.text.c_str());
    ++P().failures;
}

// ---- Alerts ----

void TellAlert(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
    std::fprintf(stderr, "alert: %s\n", cp1252::ToUtf8(text).c_str());
}

// The library's own alert box, whose text is its static items'.
constexpr char kAlertTemplate[] = "DOGIEHELP";

bool IsClass(HWND hwnd, const char* name) {
    char cls[32];
    return GetClassName(hwnd, cls, sizeof cls) > 0 && strcasecmp(cls, name) == 0;
}

std::string WindowText(HWND hwnd) {
    std::string s(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
    s.resize(size_t(std::max(0, GetWindowText(hwnd, s.data(), int(s.size())))));
    return s;
}

std::string StaticTexts(HWND dialog) {
    std::string all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c) || !IsClass(c, "STATIC")) continue;
        std::string t = WindowText(c);
        if (t.empty()) continue;
        if (!all.empty()) all += ' ';
        all += t;
    }
    return all;
}

// ---- Answering ----

int DialogDefault(HWND dialog) {
    LRESULT r = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(uintptr_t(r)) == DC_HASDEFID ? int(LOWORD(uintptr_t(r))) : IDOK;
}

void Press(HWND dialog, int id) {
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

bool IsPushButton(HWND hwnd) {
    DWORD kind = DWORD(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    return IsWindowVisible(hwnd) && IsClass(hwnd, "BUTTON") && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

// A dialog's button named by the answer: its place among the shown push
// buttons, else a push button labelled so, else the one of that id; Cancel
// is the dialog's Escape whatever its buttons.
int DialogButton(HWND dialog, const Command& a) {
    int place = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsPushButton(c)) continue;
        ++place;
        if (a.number ? place == a.number : [&] {
                std::string label = WindowText(c);
                label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
                return strcasecmp(label.c_str(), a.text.c_str()) == 0;
            }())
            return GetDlgCtrlID(c);
    }
    if (!a.number && (GetDlgItem(dialog, a.buttonId) || a.buttonId == IDCANCEL)) return a.buttonId;
    return DialogDefault(dialog);
}

// A box answers only with a button it has; else its default.
int BoxButton(UINT type, int fallback, const Command& a) {
    if (a.number) {
        int id = detail::MessageBoxButton(type, a.number - 1);
        return id ? id : fallback;
    }
    for (int i = 0; i < 3; ++i)
        if (detail::MessageBoxButton(type, i) == a.buttonId) return a.buttonId;
    return fallback;
}

void Answer(Modal& m, const Command* a) {
    m.answered = true;
    P().settle = true;
    switch (m.kind) {
    case ModalKind::Box:
        if (a) m.answer = BoxButton(m.type, m.answer, *a);
        break;
    case ModalKind::Dialog:
        // Its default, taken when the script has no answer, is nobody's.
        if (detail::Window* w = detail::Find(m.dialog); !a && w && w->dialog) w->dialog->unattended = true;
        Press(m.dialog, a ? DialogButton(m.dialog, *a) : DialogDefault(m.dialog));
        break;
    case ModalKind::FileDialog: Press(m.dialog, IDCANCEL); break;  // a button answer cancels it
    }
}

// A dialog's push button that says no: "No", or one that begins "Don't"
// or "Do not" ("Don't Save"); 0 when it has none.
int NoButton(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsPushButton(c)) continue;
        std::string label = WindowText(c);
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        if (strcasecmp(label.c_str(), "No") == 0 || strncasecmp(label.c_str(), "Don't", 5) == 0 ||
            strncasecmp(label.c_str(), "Do not", 6) == 0)
            return GetDlgCtrlID(c);
    }
    return 0;
}

// What a box or dialog gets once the script's user has gone: No to a
// question (so that an unattended run never saves, loads or starts
// anything it was not told to), else its default.
void AnswerUnattended(Modal& m) {
    Command no;
    no.op = Op::Answer;
    no.buttonId = IDNO;
    no.text = "No";
    switch (m.kind) {
    case ModalKind::Box: Answer(m, &no); break;
    case ModalKind::Dialog:
        if (int id = NoButton(m.dialog)) {
            m.answered = true;
            if (detail::Window* w = detail::Find(m.dialog); w && w->dialog) w->dialog->unattended = true;
            Press(m.dialog, id);
        } else {
            Answer(m, nullptr);
        }
        break;
    case ModalKind::FileDialog: Answer(m, nullptr); break;
    }
}

bool DialogUp(HWND dialog) {
    detail::Window* w = detail::Find(dialog);
    return w && w->dialog && !w->dialog->ended;
}

void ForgetEndedDialogs() {
    auto& m = P().modals;
    m.erase(std::remove_if(m.begin(), m.end(),
                           [](const Modal& x) {
                               return (x.kind == ModalKind::Dialog || x.kind == ModalKind::FileDialog) &&
                                      !DialogUp(x.dialog);
                           }),
            m.end());
}

Modal* Waiting() {
    ForgetEndedDialogs();
    auto& m = P().modals;
    return !m.empty() && !m.back().answered ? &m.back() : nullptr;
}

// ---- Input ----

POINT ToScreen(int x, int y) {
    POINT pt{x, y};
    if (IsWindow(P().window)) ClientToScreen(P().window, &pt);
    return pt;
}

// A key press goes as its press (with the modifiers' before it) and then
// its release, so that the character its press makes comes between them.
void QueueKeyPress(int vk, uint8_t ch, bool ctrl, bool shift, bool alt) {
    auto& q = P().gestures;
    Gesture press, release;
    const std::pair<bool, int> mods[] = {{ctrl, VK_CONTROL}, {shift, VK_SHIFT}, {alt, VK_MENU}};
    for (const auto& [held, key] : mods)
        if (held) press.push_back({Event::Key, WM_KEYDOWN, key, 0});
    if (vk) {
        press.push_back({Event::Key, WM_KEYDOWN, vk, 0});
        release.push_back({Event::Key, WM_KEYUP, vk, 0});
    } else {
        press.push_back({Event::Char, 0, ch, 0});
    }
    for (int i = 2; i >= 0; --i)
        if (mods[i].first) release.push_back({Event::Key, WM_KEYUP, mods[i].second, 0});
    q.push_back(press);
    if (!release.empty()) q.push_back(release);
}

void QueueInput(const Command& c) {
    auto& q = P().gestures;
    const Gesture down{{Event::Mouse, WM_LBUTTONDOWN, c.x, c.y}}, up{{Event::Mouse, WM_LBUTTONUP, c.x, c.y}};
    switch (c.op) {
    case Op::Click:
        q.push_back(down);
        q.push_back(up);
        break;
    case Op::DoubleClick:
        for (int i = 0; i < 2; ++i) {
            q.push_back(down);
            q.push_back(up);
        }
        break;
    case Op::Down: q.push_back(down); break;
    case Op::Up: q.push_back(up); break;
    case Op::Move: q.push_back({{Event::Mouse, WM_MOUSEMOVE, c.x, c.y}}); break;
    case Op::Key: QueueKeyPress(c.vk, c.text.empty() ? 0 : uint8_t(c.text[0]), c.ctrl, c.shift, c.alt); break;
    case Op::Hold: q.push_back({{Event::Key, WM_KEYDOWN, c.vk, 0}}); break;
    case Op::Release: q.push_back({{Event::Key, WM_KEYUP, c.vk, 0}}); break;
    case Op::Menu: q.push_back({{Event::Menu, 0, int(&c - P().commands.data()), 0}}); break;
    case Op::Type:
        for (char ch : c.text) {
            int vk;
            bool shift;
            CharacterKey(uint8_t(ch), &vk, &shift);
            QueueKeyPress(vk, uint8_t(ch), false, shift, false);
        }
        break;
    default: break;
    }
}

// An item's text as a person reads it: without the ampersands and the
// accelerator after the tab.
std::string ShownItemText(HMENU menu, int position) {
    char text[256];
    int n = GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    std::string s(text, size_t(std::max(n, 0)));
    if (size_t tab = s.find('\t'); tab != std::string::npos) s.resize(tab);
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return std::string(Trim(s));
}

int FindItem(HMENU menu, const std::string& text) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        if (strcasecmp(ShownItemText(menu, i).c_str(), text.c_str()) == 0) return i;
    return -1;
}

// The run ends at a pick that a person could not make.
void FailPick(const Command& c, const std::string& why) {
    std::fprintf(stderr, "events: line %d: menu: %s\n", c.line, why.c_str());
    ++P().failures;
    P().next = P().commands.size();
    P().gestures.clear();
    PostQuitMessage(1);
}

// Picks an item of the active top-level window's menu as a person does:
// the menu and each popup on the way are told they open, then the item's
// command is posted.
void PickMenu(const Command& c) {
    HWND top = GetActiveWindow();
    if (!top || !GetMenu(top)) {
        top = P().window;
        while (top && (DWORD(GetWindowLongPtr(top, GWL_STYLE)) & WS_CHILD)) top = GetParent(top);
    }
    HMENU menu = top ? GetMenu(top) : 0;
    if (!menu) return FailPick(c, "the active window has no menu");
    SendMessage(top, WM_INITMENU, WPARAM(menu), 0);
    for (size_t i = 0; i < c.path.size(); ++i) {
        const int at = FindItem(menu, c.path[i]);
        if (at < 0) return FailPick(c, "no item \"" + cp1252::ToUtf8(c.path[i]) + "\"");
        const UINT state = GetMenuState(menu, UINT(at), MF_BYPOSITION);
        if (state & (MF_GRAYED | MF_DISABLED)) return FailPick(c, "\"" + cp1252::ToUtf8(c.path[i]) + "\" is greyed");
        HMENU sub = GetSubMenu(menu, at);
        if (i + 1 == c.path.size()) {
            if (sub) return FailPick(c, "\"" + cp1252::ToUtf8(c.path[i]) + "\" opens a submenu");
            PostMessage(top, WM_COMMAND, MAKEWPARAM(WORD(GetMenuItemID(menu, at)), 0), 0);
            return;
        }
        if (!sub) return FailPick(c, "\"" + cp1252::ToUtf8(c.path[i]) + "\" has no submenu");
        SendMessage(top, WM_INITMENUPOPUP, WPARAM(sub), MAKELPARAM(WORD(at), 0));
        menu = sub;
    }
}

bool DeliverGesture() {
    auto& q = P().gestures;
    if (q.empty()) return false;
    const Gesture g = std::move(q.front());
    q.pop_front();
    for (const Event& e : g) {
        if (e.kind == Event::Mouse) {
            POINT s = ToScreen(e.a, e.b);
            input::Mouse(e.msg, s.x, s.y);
        } else if (e.kind == Event::Key) {
            input::Key(e.msg, e.a);
        } else if (e.kind == Event::Menu) {
            PickMenu(P().commands[size_t(e.a)]);
        } else {
            input::Char(uint8_t(e.a));
        }
    }
    return true;
}

// The answer in the system's form; false (told) when the path has none.
bool GiveFile(const Command& c, std::string* path) {
    const PathMapper map = P().mapper;
    if (!map) {
        *path = c.text;
        return true;
    }
    char out[1024];
    if (map(c.text.c_str(), out, sizeof out)) {
        *path = out;
        return true;
    }
    Fail(c, "cannot use the path");
    return false;
}

// Plays one command; true when it queued input.
bool Play(const Command& c) {
    Player& p = P();
    switch (c.op) {
    case Op::Wait: return false;
    case Op::Answer:
        if (Modal* m = Waiting())
            Answer(*m, &c);
        else
            p.answers.push_back(c);
        return false;
    case Op::File:
        if (Modal* m = Waiting(); m && m->kind == ModalKind::FileDialog) {
            m->answered = true;
            p.settle = true;
            std::string path;
            if (GiveFile(c, &path))
                AnswerFileDialog(m->dialog, path);
            else
                Press(m->dialog, IDCANCEL);
        } else {
            p.files.push_back(c);
        }
        return false;
    case Op::Png:
        if (!IsWindow(p.window) || !WriteShownPng(p.window, c.text.c_str())) Fail(c, "cannot write");
        return false;
    case Op::Wav:
        if (!WriteWav(c.text.c_str(), headless::RecordedAudio())) Fail(c, "cannot write");
        return false;
    case Op::Screen:
        if (!WriteScreenPng(c.text.c_str(), p.screenHeld)) Fail(c, "cannot write");
        return false;
    case Op::Clip: {
        // As another program puts a picture there.
        Command loaded = c;
        std::string why;
        if (loaded.picture.empty() && !ReadClipPicture(&loaded, &why)) {
            Fail(c, "cannot read");
            return false;
        }
        if (!backend::Current().emptyClipboard() || !backend::Current().putClipboard(CF_DIB, loaded.picture))
            Fail(c, "cannot put on the clipboard");
        return false;
    }
    default: QueueInput(c); return true;
    }
}

bool Due() { return P().next < P().commands.size() && P().due[P().next] <= Elapsed(); }

bool InputWait(DWORD ms) {
    Player& p = P();
    if (!p.begun) {
        // Before the script, a modal loop has no user: nothing comes.
        ForgetEndedDialogs();
        if (!p.modals.empty()) return false;
        p.begun = true;
        p.start = backend::Headless().now();
    }
    if (DeliverGesture()) return true;
    // What a command did (an answer pressed a button) is looked at first.
    bool played = false;
    while (Due()) {
        played = true;
        const Command& c = p.commands[p.next++];
        // A box or dialog closes on its answer before the input after it
        // comes: its owner takes none while it is up.
        const Modal* up = Waiting();
        const bool answers = up && (c.op == Op::Answer || (c.op == Op::File && up->kind == ModalKind::FileDialog));
        if (Play(c) && DeliverGesture()) return true;
        if (std::exchange(p.settle, false) || answers) return true;
    }
    if (played) return true;
    const DWORD target = p.next < p.commands.size() ? p.due[p.next] : p.end;
    if (Elapsed() < target) {
        Advance(std::min(ms, target - Elapsed()));
        return true;
    }
    // After the last command what waits is answered as no one is there.
    if (Modal* m = Waiting()) {
        AnswerUnattended(*m);
        return true;
    }
    return false;
}

void BusyWait(DWORD ms) {
    Player& p = P();
    if (!p.begun) return Advance(ms);
    for (;;) {
        while (DeliverGesture()) {}
        while (Due()) {
            Play(p.commands[p.next++]);
            while (DeliverGesture()) {}
        }
        if (ms == 0) return;
        DWORD step = ms;
        if (p.next < p.commands.size()) step = std::min(step, p.due[p.next] - Elapsed());
        Advance(step);
        ms -= step;
    }
}

bool Wait(WaitKind kind, DWORD ms) {
    if (kind == WaitKind::Input) return InputWait(ms);
    BusyWait(ms);
    return true;
}

// A program at work lets the script's time pass as a busy wait does, so
// that its Escape falls due.
void Work(DWORD ms) { BusyWait(ms); }

int MessageBoxShown(const backend::MessageBoxInfo& info) {
    Player& p = P();
    TellAlert(info.text);
    Modal m;
    m.kind = ModalKind::Box;
    m.token = p.nextToken++;
    m.type = info.type;
    m.answer = info.defaultId;
    if (!p.answers.empty()) {
        Answer(m, &p.answers.front());
        p.answers.pop_front();
    } else if (!p.begun) {
        m.answered = true;
    } else if (Over()) {
        AnswerUnattended(m);
    }
    p.modals.push_back(m);
    return m.token;
}

int MessageBoxAnswer(int token, bool closing) {
    auto& modals = P().modals;
    for (auto it = modals.begin(); it != modals.end(); ++it)
        if (it->kind == ModalKind::Box && it->token == token) {
            if (!it->answered && !closing) return 0;
            int answer = it->answer;
            modals.erase(it);
            return answer;
        }
    return 0;
}

void DialogShown(HWND dialog, const char* templateName) {
    backend::Headless().dialogShown(dialog, templateName);
    if (IsFileDialog(dialog)) return;  // its own hook answers it
    if (templateName && strcasecmp(templateName, kAlertTemplate) == 0) TellAlert(StaticTexts(dialog));
    if (!DialogUp(dialog) || !detail::Find(dialog)->dialog->modal) return;
    Player& p = P();
    Modal m;
    m.kind = ModalKind::Dialog;
    m.token = p.nextToken++;
    m.dialog = dialog;
    if (!p.answers.empty()) {
        Answer(m, &p.answers.front());
        p.answers.pop_front();
    } else if (!p.begun) {
        Answer(m, nullptr);
    } else if (Over()) {
        AnswerUnattended(m);
    }
    p.modals.push_back(m);
}

// An open or save dialog: a `file` or an answer given before takes it at
// once; else the script's later commands act on it (clicks, keys, typing, a
// `file` or an answer), and after the last one it is cancelled.
bool FileDialog(const backend::FileDialogInfo& shown, int, std::string* path) {
    Player& p = P();
    if (!p.files.empty()) {
        Command c = p.files.front();
        p.files.pop_front();
        return GiveFile(c, path);
    }
    if (!p.answers.empty()) {
        p.answers.pop_front();
        return false;
    }
    if (!p.begun || Over() || !shown.dialog) return false;
    Modal m;
    m.kind = ModalKind::FileDialog;
    m.token = p.nextToken++;
    m.dialog = shown.dialog;
    p.modals.push_back(m);
    path->clear();
    return true;
}

backend::ScreenInfo Screen() {
    backend::ScreenInfo s = backend::Headless().screen();
    s.depth = P().depth;
    return s;
}

}  // namespace

void UseScript(std::vector<Command> commands, int depth) {
    Player& p = P();
    const HWND window = p.window;
    const PathMapper mapper = p.mapper;
    p = Player{};
    p.window = window;
    p.mapper = mapper;
    p.depth = depth == 8 || depth == 16 || depth == 24 ? depth : 32;
    p.commands = std::move(commands);
    DWORD at = 0;
    for (const auto& c : p.commands) {
        p.due.push_back(at);
        if (c.op == Op::Wait) at += std::min(c.ms, kLongestScript - at);
    }
    p.end = at;
    p.backend = backend::Headless();
    p.backend.wait = Wait;
    p.backend.messageBoxShown = MessageBoxShown;
    p.backend.messageBoxAnswer = MessageBoxAnswer;
    p.backend.dialogShown = DialogShown;
    p.backend.fileDialog = FileDialog;
    p.backend.screen = Screen;
    p.backend.screenHeld = ScreenHeld;
    p.backend.work = Work;
    p.backend.inputOver = Over;
    backend::SetBackend(&p.backend);
}

BOOL RunScriptLoop() {
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (Over()) return TRUE;
    PostQuitMessage(int(m.wParam));
    return FALSE;
}

void SetPlayerWindow(HWND window) { P().window = window; }
void SetPathMapper(PathMapper map) { P().mapper = map; }
bool ScriptOver() { return Over(); }
int ScriptFailures() { return P().failures; }
const backend::Backend& ScriptBackend() { return P().backend; }

}  // namespace win::script
