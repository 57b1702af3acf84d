// The primitives that drive the stack a program runs in: each fills the
// callback block the modules share and runs a host service on it. Text and
// rectangles go to the host as token ranges kept here until the same slot
// is filled again; text handles made here count as the caller's own.
#include <cstring>
#include <string>

#include "logo_bridge.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_graphics.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "logo_state.h"
#include "logo_turtle.h"
#include "host/address_tokens.h"
#include "host/handles.h"
#include "modules/callback_block.h"
#include "modules/services.h"
#include "platform/win/drawing/gdi.h"

namespace {

using namespace callback_block;

// A counted string or a buffer the host reads through a token; the token
// dies when the slot is filled again.
struct KeptRange {
    // One count byte and up to 255 characters, or a few 32-bit integers.
    uint8_t bytes[256] = {};
    AddressToken token = 0;
    // The bytes must be written before this call. The slot's former token is released first, so a
    // slot holds one live token at most, and the new one covers just size bytes.
    AddressToken Keep(uint32_t size) {
        if (token) ReleaseAddress(token);
        token = RegisterRange(bytes, size, kTokenRead);
        return token;
    }
};

// Slots 0 to 4 belong to parameters 1 to 5. The named slots start at 5, so that a card name,
// alert, point or rectangle does not displace a parameter's text.
enum KeptSlot { kKeptParam1, kKeptCardName = 5, kKeptAlert, kKeptPoint, kKeptRect, kKeptItemRect, kKeptCount };
KeptRange gKept[kKeptCount];
// n must be 1 to 5; ParamSlot(3) is slot 2, while 6 would already reach the card name's slot.
KeptSlot ParamSlot(int n) { return KeptSlot(kKeptParam1 + n - 1); }

// The transition and speed chosen by PrimSettransition wait here for the next card move, which
// uses them up.
int16_t gLogoTransition = 0;
int32_t gLogoSpeed = 0;

constexpr uint32_t kAnyCardByName = 0xFFFE0000u;
constexpr uint16_t kHiddenFlag = 0x20;
// The length must fit in the single count byte.
constexpr int kMostCounted = 255;

// The parameters must be in place before this call. Services answer in the same parameters, so
// callers have to read or save what they need before the next call.
int32_t Call(int16_t cmd) {
    BlockPut16(kCmd, uint16_t(cmd));
    return HostCallBack();
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Stores the text with its length in front and answers the token: "abc" takes 4 bytes, the first
// being 3. Text beyond 255 bytes is cut off.
AddressToken KeepCounted(KeptSlot slot, const std::string& text) {
    KeptRange& k = gKept[slot];
    size_t n = text.size() < kMostCounted ? text.size() : kMostCounted;
    k.bytes[0] = uint8_t(n);
    std::memcpy(k.bytes + 1, text.data(), n);
    return k.Keep(uint32_t(n + 1));
}

// The slot holds 64 integers at most; callers pass 2 for a point and 4 for a rectangle.
AddressToken KeepInts(KeptSlot slot, const int32_t* values, int count) {
    KeptRange& k = gKept[slot];
    std::memcpy(k.bytes, values, sizeof(int32_t) * size_t(count));
    return k.Keep(uint32_t(sizeof(int32_t) * size_t(count)));
}

LogoRef CountedWordAt(uint32_t token) {
    uint8_t text[256];
    // A token that cannot be read gives the empty word instead of an error.
    if (!ReadCounted(token, text)) return kLogoEmptyWord;
    return PStrToWord(text);
}

// A new handle of the value's text (lists joined by blanks); the caller's.
Handle NewTextHandle(LogoRef value, int primIndex) {
    std::string text = ValueToCString(value);
    // The size is the exact text length with no terminating zero; readers rely on the handle's
    // size.
    Handle h = NewHandle(uint32_t(text.size()));
    if (!h) {
        LogoPrimError(23, primIndex, 0);
        return 0;
    }
    // Empty text has nothing to copy, so its handle is not locked at all.
    if (!text.empty()) {
        std::memcpy(HLock(h), text.data(), text.size());
        HUnlock(h);
    }
    // Without this note DisposeCallerText would pass the handle over, as it lets go of callers'
    // handles only.
    NoteCallerHandle(h);
    return h;
}

LogoRef HandleWord(Handle h) {
    // An invalid or empty handle and a failed lock all give the empty word, so callers need no
    // check of their own.
    if (!IsHandleValid(h) || GetHandlSize(h) == 0) return kLogoEmptyWord;
    HandleLock l(h);
    if (!l) return kLogoEmptyWord;
    return MakeWord(std::string_view(reinterpret_cast<const char*>(l.get()), GetHandlSize(h)));
}

// Disposal goes through the host's own service, which frees only what the
// callers own.
void DisposeCallerText(Handle h) {
    if (!IsCallerHandle(h)) return;
    // The disposal call overwrites the command and parameter 1. The block is put back afterwards,
    // so callers can still read the answers of their previous service.
    SavedBlock saved;
    SaveCallBackBlock(&saved);
    SetParam(1, h);
    Call(107);
    RestoreCallBackBlock(saved);
}

LogoRef TakeHandleWord(Handle h) {
    // The word is made while the handle still exists, and rooted before the disposal service runs.
    LogoRef word = PushRoot(HandleWord(h));
    DisposeCallerText(h);
    return word;
}

bool IsNothing(LogoRef v) { return IsEmptyListNode(v) || (IsWordNode(v) && WordLength(v) == 0); }

// A keyword of the table, or a number in 0..most (also written as a word).
bool Keyword(LogoRef v, const char* const* words, const int* values, int count, int most, int* out) {
    if (IsListNode(v) || !v) return false;
    // Numbers are tried first, so a numeric word need not be in the table. out is written even
    // when the number is out of range; callers must replace it after a false answer.
    if (CheckNumber(v, kSilentArg)) {
        int32_t n = GetIntArg(v, kSilentArg);
        *out = n;
        return n >= 0 && n <= most;
    }
    // Only the input is raised to capitals, so the words in the table must be in capitals already.
    std::string w = Upper(WordText(v));
    for (int i = 0; i < count; ++i)
        if (w == words[i]) {
            *out = values[i];
            return true;
        }
    return false;
}

int ItemKindArg(LogoRef v, int primIndex) {
    static const char* const kWords[] = {"BUTTON", "TEXT", "GRAPHIC"};
    static const int kValues[] = {0, 1, 2};
    int kind = 0;
    if (Keyword(v, kWords, kValues, 3, 2, &kind)) return kind;
    // After the report the kind falls back to 0, the value for BUTTON.
    LogoPrimError(41, primIndex, v);
    return 0;
}

// A parameter number from 1 to 5. Anything else is reported and answers 0, which callers test for
// or replace with 5.
int IndexArg(LogoRef v, int primIndex) {
    int32_t i = CheckNumber(v, kSilentArg) ? GetIntArg(v, kSilentArg) : 0;
    if (i >= 1 && i <= 5) return i;
    LogoPrimError(41, primIndex, v);
    return 0;
}

// Names the card a service works on. An empty list or word puts 0 in parameter 1 and leaves
// parameter 4 alone; otherwise parameter 1 holds the by-name marker and parameter 4 the name.
void SetCardParam(LogoRef card) {
    if (IsNothing(card)) {
        SetParam(1, 0);
        return;
    }
    SetParam(1, kAnyCardByName);
    SetParam(4, KeepCounted(kKeptCardName, ValueToCString(card)));
}

// A name into a parameter; ME names the button running the program.
void SetNameParam(LogoRef name, int param) {
    std::string text = ValueToCString(name);
    if (text.size() == 2 && Upper(text) == "ME") {
        // Asking for the current names overwrites parameters that may already be filled, such as
        // the card set by SetItemParams. The name is copied out before the block is restored.
        SavedBlock saved;
        SaveCallBackBlock(&saved);
        Call(71);
        uint8_t counted[256];
        bool ok = ReadCounted(Param(1), counted);
        RestoreCallBackBlock(saved);
        text = ok ? std::string(reinterpret_cast<const char*>(counted + 1), counted[0]) : std::string();
    }
    SetParam(param, KeepCounted(ParamSlot(param), text));
}

// Fills parameter 1, and 4 for a named card, with the card, 2 with the kind and 3 with the name.
// Parameter 5 stays free for the caller's own value.
void SetItemParams(LogoRef card, LogoRef name, LogoRef kind, int primIndex) {
    SetCardParam(card);
    SetParam(2, uint32_t(ItemKindArg(kind, primIndex)));
    SetNameParam(name, 3);
}

TurtleRecord* Turtle() { return EnsureTurtle(); }

// [x y] in turtle coordinates as window coordinates; false after error 41.
bool PointArg(LogoRef list, int primIndex, int32_t out[2]) {
    double v[2];
    // A value that is not a list leaves c at 0 and fails in the first round, as a list that is too
    // short does when its elements run out. Elements after the second are ignored.
    LogoRef c = IsListNode(list) ? list : 0;
    for (int i = 0; i < 2; ++i) {
        LogoRef e = c ? ListElem(c) : 0;
        if (!e || !CheckNumber(e, kSilentArg)) {
            LogoPrimError(41, primIndex, list);
            return false;
        }
        v[i] = GetRealArg(e, primIndex);
        c = ListRest(c);
    }
    const TurtleRecord* t = Turtle();
    // The sums are made in 64 bits and then clamped, so extreme inputs cannot overflow. Turtle y
    // grows upwards and window y downwards: with originY 150, a y of 20 becomes 130.
    out[0] = ClampToInt32(int64_t(t->originX) + ScaledX(t, int64_t(ClampRealToInt(v[0]))));
    out[1] = ClampToInt32(int64_t(t->originY) - ClampRealToInt(v[1]));
    return true;
}

bool RectArg(LogoRef list, int primIndex, int32_t out[4]) {
    win::RECT r{};
    if (!GetLogoRectArg(list, primIndex, &r)) return false;
    out[0] = r.left, out[1] = r.top, out[2] = r.right, out[3] = r.bottom;
    return true;
}

int32_t TurtleX(int32_t x) { return ClampToInt32(int64_t(x) - Turtle()->originX); }
// The same formula turns a window y back into a turtle y: with originY 150, 130 gives 20.
int32_t TurtleY(int32_t y) { return ClampToInt32(int64_t(Turtle()->originY) - y); }

LogoRef PointWord(int32_t x, int32_t y) {
    int32_t v[2] = {TurtleX(x), TurtleY(y)};
    return IntList(v, 2);
}

// The order stays left, top, right, bottom; with y turned over, the top is the larger of the two
// vertical numbers.
LogoRef RectWord(const int32_t r[4]) {
    int32_t v[4] = {TurtleX(r[0]), TurtleY(r[1]), TurtleX(r[2]), TurtleY(r[3])};
    return IntList(v, 4);
}

LogoRef PointAt(uint32_t token) {
    // The token must cover 8 bytes, two 32-bit integers. If it does not, the answer is [0 0] as it
    // stands, not the origin converted to turtle coordinates.
    const void* p = ResolveRange(token, 0, 8, kTokenRead);
    if (!p) {
        int32_t zero[2] = {0, 0};
        return IntList(zero, 2);
    }
    int32_t v[2];
    std::memcpy(v, p, sizeof v);
    return PointWord(v[0], v[1]);
}

LogoRef RectAt(uint32_t token) {
    int32_t r[4];
    if (!ReadRect(token, r)) {
        int32_t zero[4] = {0, 0, 0, 0};
        return IntList(zero, 4);
    }
    return RectWord(r);
}

void MoveCard(int16_t cmd) {
    // The cast through 16 bits keeps a negative transition from filling the upper half: -1 is
    // passed as 65535.
    SetParam(1, uint32_t(uint16_t(gLogoTransition)));
    SetParam(2, uint32_t(gLogoSpeed));
    Call(cmd);
    // The setting holds for one move; the next one starts from zeros unless it is set again.
    gLogoTransition = 0;
    gLogoSpeed = 0;
}

int32_t SpeedArg(LogoRef v) {
    if (IsNumberNode(v)) {
        int32_t n = GetIntArg(v, kSilentArg);
        // Number nodes fall into three bands: 3 gives 0, 4 to 11 give 8, and 12 or more give 16.
        return n < 4 ? 0 : n < 12 ? 8 : 16;
    }
    std::string w = Upper(ValueToCString(v));
    if (w == "FAST") return 0;
    if (w == "MEDIUM") return 8;
    if (w == "SLOW") return 16;
    // A word that spells a number is used as it is, without the bands; other text gives 0.
    return CheckNumber(v, kSilentArg) ? GetIntArg(v, kSilentArg) : 0;
}

LogoRef ItemAnswer(LogoRef* in, int primIndex, int16_t cmd) {
    SetItemParams(in[0], in[1], in[2], primIndex);
    Call(cmd);
    return 0;
}

// The field text service's handles: the text read, both let go.
std::string ReadFieldHandles(LogoRef* in, int primIndex, uint32_t* start, uint32_t* end) {
    SetCardParam(in[0]);
    SetParam(2, 1);
    SetNameParam(in[1], 3);
    Call(58);
    Handle text = Param(1), styles = Param(2);
    *start = Param(3);
    *end = Param(4);
    std::string s = ValueToCString(HandleWord(text));
    DisposeCallerText(text);
    DisposeCallerText(styles);
    (void)primIndex;
    return s;
}

}  // namespace

// The block's own primitives.

LogoRef PrimCallback(LogoRef*) {
    // Runs whatever command and parameters the program has put into the block with the CBSET
    // primitives.
    HostCallBack();
    ResetLoadSave();
    return 0;
}

LogoRef PrimCbsetcmd(LogoRef* in) {
    BlockPut16(kCmd, uint16_t(GetIntArg(in[0], kPrim_CBSETCMD)));
    return 0;
}

LogoRef PrimCbsetparamint(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBSETPARAMINT);
    // The value is read even when the index was refused, so both inputs get their error report.
    int32_t v = GetIntArg(in[1], kPrim_CBSETPARAMINT);
    if (i) SetParam(i, uint32_t(v));
    return 0;
}

LogoRef PrimCbsetparamstr(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBSETPARAMSTR);
    // Each parameter has its own slot, so strings for different parameters can stand side by side
    // until the call.
    if (i) SetParam(i, KeepCounted(ParamSlot(i), ValueToCString(in[1])));
    return 0;
}

LogoRef PrimCbsetparamstrh(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBSETPARAMSTRH);
    // The handle is made only for a valid index, so none is left without a parameter to reach it
    // by.
    if (i) SetParam(i, NewTextHandle(in[1], kPrim_CBSETPARAMSTRH));
    return 0;
}

LogoRef PrimCbsetparampoint(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBSETPARAMPOINT);
    int32_t p[2];
    // A refused index falls back to parameter 5. There is a single slot for points, so setting a
    // second point ends the first one's token, even in another parameter.
    if (PointArg(in[1], kPrim_CBSETPARAMPOINT, p)) SetParam(i ? i : 5, KeepInts(kKeptPoint, p, 2));
    return 0;
}

LogoRef PrimCbsetparamrect(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBSETPARAMRECT);
    int32_t r[4];
    // The fallback and the single slot work as for points; rectangles of the item primitives use a
    // different slot and do not disturb this one.
    if (RectArg(in[1], kPrim_CBSETPARAMRECT, r)) SetParam(i ? i : 5, KeepInts(kKeptRect, r, 4));
    return 0;
}

LogoRef PrimCbgetparamint(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBGETPARAMINT);
    // The 32 bits are read as signed, so a parameter of 0xFFFFFFFF comes out as -1.
    return NewIntNode(i ? int32_t(Param(i)) : 0);
}

LogoRef PrimCbgetparamstr(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBGETPARAMSTR);
    return i ? CountedWordAt(Param(i)) : kLogoEmptyWord;
}

LogoRef PrimCbgetparampoint(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBGETPARAMPOINT);
    return PointAt(Param(i ? i : 5));
}

LogoRef PrimCbgetparamrect(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBGETPARAMRECT);
    return RectAt(Param(i ? i : 5));
}

// A handle number from the block is the program's to read or free only when
// this bridge or a service made it for a caller.
LogoRef PrimCbgetparamstrh(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBGETPARAMSTRH);
    if (!i) return kLogoEmptyWord;
    Handle h = Param(i);
    // An empty parameter is an ordinary case and gives the empty word without an error.
    if (!h) return kLogoEmptyWord;
    if (!IsCallerHandle(h)) {
        LogoPrimError(41, kPrim_CBGETPARAMSTRH, in[0]);
        return kLogoEmptyWord;
    }
    // Reading also disposes of the handle, while the parameter keeps its now stale number.
    return TakeHandleWord(h);
}

LogoRef PrimCbdisposeparamh(LogoRef* in) {
    int i = IndexArg(in[0], kPrim_CBDISPOSEPARAMH);
    if (!i) return 0;
    Handle h = Param(i);
    if (!IsCallerHandle(h)) {
        LogoPrimError(41, kPrim_CBDISPOSEPARAMH, in[0]);
        return 0;
    }
    DisposeCallerText(h);
    return 0;
}

LogoRef PrimCallzeb(LogoRef* in) {
    static const char* const kWords[] = {"ABOUT", "CLOSE", "PARAM", "RUN"};
    static const int kValues[] = {1, 2, 3, 4};
    int message = 0;
    // Keyword lets a 0 through because its range starts there, but the messages start at 1, so 0
    // is refused here.
    if (!Keyword(in[2], kWords, kValues, 4, 4, &message) || message < 1) {
        LogoPrimError(41, kPrim_CALLZEB, in[2]);
        message = 1;
    }
    SetParam(1, 0);
    SetParam(2, NewTextHandle(in[1], kPrim_CALLZEB));
    SetParam(3, KeepCounted(ParamSlot(3), ValueToCString(in[0])));
    SetParam(4, uint32_t(message));
    Call(67);
    // Parameter 2 is read again after the call, so the reply comes from the handle the service
    // left there, and that handle is then disposed of.
    return TakeHandleWord(Param(2));
}

// Cards.

LogoRef PrimMovetofirst(LogoRef*) {
    MoveCard(1);
    return 0;
}
LogoRef PrimMovetolast(LogoRef*) {
    MoveCard(2);
    return 0;
}
LogoRef PrimMoveprev(LogoRef*) {
    MoveCard(3);
    return 0;
}
LogoRef PrimMovenext(LogoRef*) {
    MoveCard(4);
    return 0;
}

LogoRef PrimMovetocard(LogoRef* in) {
    SetParam(1, 0);
    // Speed goes in the upper 16 bits and transition in the lower: speed 8 with transition 3 makes
    // 524291.
    SetParam(2, (uint32_t(gLogoSpeed) << 16) | uint16_t(gLogoTransition));
    SetParam(3, KeepCounted(ParamSlot(3), ValueToCString(in[0])));
    Call(5);
    gLogoTransition = 0;
    gLogoSpeed = 0;
    return 0;
}

LogoRef PrimSettransition(LogoRef* in) {
    SetNameParam(in[0], 1);
    SetParam(2, 0);
    Call(148);
    int32_t code = int32_t(Param(1));
    // An answer of -1 leaves the transition and speed chosen earlier in force.
    if (code == -1) return 0;
    gLogoTransition = int16_t(code);
    gLogoSpeed = SpeedArg(in[1]);
    return 0;
}

LogoRef PrimRedrawcard(LogoRef*) {
    Call(6);
    return 0;
}
LogoRef PrimSetbkgddirty(LogoRef*) {
    Call(70);
    return 0;
}
LogoRef PrimQuit(LogoRef*) {
    Call(57);
    return 0;
}

LogoRef PrimFindtext(LogoRef* in) {
    SetParam(1, KeepCounted(ParamSlot(1), ValueToCString(in[0])));
    SetParam(2, uint32_t(GetIntArg(in[1], kPrim_FINDTEXT)));
    Call(8);
    // Parameter 2 carries the second input to the service and brings the result back.
    return NewIntNode(int32_t(Param(2)));
}

LogoRef PrimDomenu(LogoRef* in) {
    SetParam(1, 0);
    SetParam(3, KeepCounted(ParamSlot(3), ValueToCString(in[0])));
    SetParam(4, KeepCounted(ParamSlot(4), ValueToCString(in[1])));
    Call(10);
    return 0;
}

// Objects.

LogoRef PrimDobutton(LogoRef* in) {
    SetCardParam(in[0]);
    // Kind 0 is a button, as in ItemKindArg.
    SetParam(2, 0);
    SetNameParam(in[1], 3);
    Call(43);
    return 0;
}

namespace {
// One service answers the current button, text and graphic names in parameters 1, 2 and 3; param
// picks one of them.
LogoRef CurrentName(int param) {
    Call(71);
    return CountedWordAt(Param(param));
}
}  // namespace

LogoRef PrimGetbuttonname(LogoRef*) { return CurrentName(1); }
LogoRef PrimGettextname(LogoRef*) { return CurrentName(2); }
LogoRef PrimGetgraphicname(LogoRef*) { return CurrentName(3); }

LogoRef PrimGetcurrentscore(LogoRef*) {
    Call(49);
    // The list is built from its end, and each node is rooted before the next is made, so that a
    // collection in between cannot take it. Counts 7 and 3 with the name Quiz give [7 3 Quiz].
    LogoRootScope scope;
    int32_t counts[2] = {int32_t(Param(1)), int32_t(Param(2))};
    LogoRef name = PushRoot(CountedWordAt(Param(3)));
    LogoRef tail = PushRoot(NewListCell(name, 0));
    LogoRef second = PushRoot(NewIntNode(counts[1]));
    LogoRef mid = PushRoot(NewListCell(second, tail));
    LogoRef first = PushRoot(NewIntNode(counts[0]));
    return NewListCell(first, mid);
}

LogoRef PrimGetfieldtext(LogoRef* in) {
    uint32_t start = 0, end = 0;
    return MakeWord(ReadFieldHandles(in, kPrim_GETFIELDTEXT, &start, &end));
}

LogoRef PrimGetselectedtext(LogoRef* in) {
    uint32_t start = 0, end = 0;
    std::string text = ReadFieldHandles(in, kPrim_GETSELECTEDTEXT, &start, &end);
    // The end is exclusive: 2 and 5 in "abcdef" select "cde". A start past the text has to be
    // refused because substr would throw, whereas an end past it is simply cut short.
    if (end == 0 || end <= start || start >= text.size()) return kLogoEmptyWord;
    return MakeWord(std::string_view(text).substr(start, end - start));
}

LogoRef PrimSetfieldtext(LogoRef* in) {
    SetCardParam(in[0]);
    SetNameParam(in[1], 3);
    SetParam(2, NewTextHandle(in[2], kPrim_SETFIELDTEXT));
    SetParam(5, 0);
    Call(59);
    return 0;
}

LogoRef PrimHideitem(LogoRef* in) { return ItemAnswer(in, kPrim_HIDEITEM, 26); }
LogoRef PrimShowitem(LogoRef* in) { return ItemAnswer(in, kPrim_SHOWITEM, 27); }

LogoRef PrimInvertitem(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_INVERTITEM);
    SetParam(5, 1);
    Call(122);
    return 0;
}

LogoRef PrimGetitempos(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_GETITEMPOS);
    Call(37);
    return PointWord(int32_t(Param(1)), int32_t(Param(2)));
}

LogoRef PrimGetitemrect(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_GETITEMRECT);
    Call(31);
    return RectAt(Param(1));
}

LogoRef PrimSetitemrect(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_SETITEMRECT);
    int32_t r[4];
    // Without a usable rectangle the service is not called, so the item keeps its place.
    if (!RectArg(in[3], kPrim_SETITEMRECT, r)) return 0;
    SetParam(5, KeepInts(kKeptItemRect, r, 4));
    Call(32);
    return 0;
}

LogoRef PrimSetitempos(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_SETITEMPOS);
    int32_t to[2];
    if (!PointArg(in[3], kPrim_SETITEMPOS, to)) return 0;
    // Both queries answer in the parameters that name the item, so these are saved and put back
    // before each later call. Their tokens stay valid, since the rectangle uses a slot of its own.
    uint32_t item[4] = {Param(1), Param(2), Param(3), Param(4)};
    auto putBack = [&item] {
        for (int i = 0; i < 4; ++i) SetParam(i + 1, item[i]);
    };
    Call(31);
    int32_t r[4];
    // The rectangle is copied out while its token is still in parameter 1, before putBack
    // overwrites it.
    if (!ReadRect(Param(1), r)) return 0;
    putBack();
    Call(37);
    // The rectangle is shifted by the distance from the reported position to the wanted one, which
    // keeps its size. From (40, 30) to (100, 50) the left and right edges, at even indices, gain
    // 60, and the top and bottom gain 20.
    int64_t dx = int64_t(to[0]) - int32_t(Param(1)), dy = int64_t(to[1]) - int32_t(Param(2));
    for (int i = 0; i < 4; ++i) r[i] = ClampToInt32(r[i] + (i % 2 ? dy : dx));
    putBack();
    SetParam(5, KeepInts(kKeptItemRect, r, 4));
    Call(32);
    return 0;
}

LogoRef PrimVisiblep(LogoRef* in) {
    SetItemParams(in[0], in[1], in[2], kPrim_VISIBLEP);
    Call(24);
    // A 0 in parameter 2 is answered as not visible, without asking for the flags.
    if (Param(2) == 0) return kLogoFalse;
    // Both answers are read before either is written, because the next call wants them in other
    // parameters: the third goes to 1 and the first to 2.
    uint32_t offset = Param(1), card = Param(3);
    SetParam(1, card);
    SetParam(2, offset);
    SetParam(5, kHiddenFlag);
    Call(35);
    return Param(5) & kHiddenFlag ? kLogoFalse : kLogoTrue;
}

LogoRef PrimDoalert(LogoRef* in) {
    int size = CheckNumber(in[0], kSilentArg) ? GetIntArg(in[0], kSilentArg) : 0;
    // The size has to be a single digit, as it becomes the first character of the alert text.
    if (size < 1 || size > 9) {
        LogoPrimError(41, kPrim_DOALERT, in[0]);
        size = 5;
    }
    static const char* const kWords[] = {"NONE", "STOP", "NOTE", "CAUTION", "PUPY"};
    static const int kValues[] = {0, 1, 2, 3, 4};
    int icon = 0;
    if (!Keyword(in[1], kWords, kValues, 5, 4, &icon)) {
        LogoPrimError(41, kPrim_DOALERT, in[1]);
        icon = 0;
    }
    // The text starts with two digits, size and icon: 5 and STOP give "51", then the message.
    std::string message = std::to_string(size) + std::to_string(icon) + ValueToCString(in[2]), text;
    for (char c : message) {
        // A backslash introduces a button in this text, so one inside the message is doubled.
        if (c == '\\') text += '\\';
        text += c;
    }
    std::string buttons;
    int count = 0;
    auto addButton = [&](LogoRef b) {
        std::string button(1, '\\');
        button += ValueToCString(b);
        // Each button is put in front of the earlier ones, so the list [Yes No] becomes \No\Yes.
        buttons = button + buttons;
        ++count;
    };
    if (IsListNode(in[3])) {
        for (LogoRef c = IsEmptyListNode(in[3]) ? 0 : in[3]; c; c = ListRest(c))
            if (ListElem(c)) addButton(ListElem(c));
    } else {
        addButton(in[3]);
    }
    // A wrong number of buttons is reported, but the alert is still shown.
    if (count < 1 || count > 3) LogoPrimError(41, kPrim_DOALERT, in[3]);
    text += buttons;
    // Text that is too long loses the start of its message: the two digits and the last 253 bytes
    // stay, which keeps the buttons at the end.
    if (text.size() > kMostCounted) text = text.substr(0, 2) + text.substr(text.size() - (kMostCounted - 2));
    SetParam(1, KeepCounted(kKeptAlert, text));
    Call(68);
    // Undoes the reversed button order: with two buttons, an answer of 2 becomes 1, the first in
    // the program's list.
    return NewIntNode(int32_t(count + 1 - int32_t(Param(1))));
}

// Drawing into the card's picture.

LogoRef PrimDrawtooffscreen(LogoRef* cursor) {
    // One input is accepted and evaluated, but its value is not used.
    if (!AtEndOfInputs(*cursor)) LogoEval(cursor, 0);
    SetParam(1, 0);
    Call(86);
    PointTurtleAtOffscreen(win::HDC(Param(1)));
    return 0;
}

void DrawTurtleToScreen() {
    Call(85);
    TurtleRecord* t = GetTurtleRecord();
    // The turtle gets a new window context only if it was drawing off screen and a record exists;
    // otherwise its present one stays.
    if (!gDrewOffscreen || !t) return;
    t->dc = win::GetDC(t->window);
    gDrewOffscreen = 0;
}

LogoRef PrimDrawtoscreen(LogoRef*) {
    DrawTurtleToScreen();
    return 0;
}

void ResetLogoBridgeState() {
    for (KeptRange& k : gKept) {
        // KeptRange has no destructor to release its token, so this must happen before the slot is
        // overwritten.
        if (k.token) ReleaseAddress(k.token);
        k = KeptRange{};
    }
    gLogoTransition = 0;
    gLogoSpeed = 0;
}
