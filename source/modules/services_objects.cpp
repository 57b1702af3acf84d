// Module services for the stack's objects, text fields, text boxes and the
// screen.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "display/dib_gdi.h"
#include "display/display_list.h"
#include "display/graphic_objects.h"
#include "display/printing.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/player_globals.h"
#include "host/rects.h"
#include "modules/services.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/button_draw.h"
#include "document/stack_file.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/find_text.h"
#include "objects/hot_links.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "objects/object_editing.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

namespace {

constexpr uint16_t kFlagMarked = 0x08;
// Written to p2 ahead of a lookup to say whether fields or buttons are meant, whatever the module
// had there.
constexpr uint32_t kLookupField = 1, kLookupButton = 0;
constexpr int32_t kBoxAttributes = 11;
// The transition and speed of a redraw while the redraw mode is not 2.
constexpr int16_t kDefaultEffect = 3, kDefaultSpeed = 8;
constexpr uint16_t kMaskAction = 130;

// Outlives the call because a token to it is handed out. The next call of service 31 overwrites
// it, so a module must take its values before asking again.
int32_t gRect[4] = {};
// Made by the first call of service 86 and given again by later ones, until 85 or 161 releases it.
win::HDC gKeptScreenDC = 0;

// The boxes made by service 73. Service 106 disposes of nothing else, so a field's own box, which
// service 58 hands out, can't be destroyed by a module.
std::unordered_set<pg_ref>& Boxes() {
    static std::unordered_set<pg_ref> s;
    return s;
}

// How many bytes of a record must be present before its kind's fixed members may be read. A kind
// not listed needs just the common head.
uint32_t KindHeadSize(uint16_t kind) {
    switch (kind) {
    case object_record::kGraphic: return object_record::kGraphicHead;
    case object_record::kButton: return object_record::kButtonHead;
    case object_record::kText: return object_record::kTextHead;
    default: return object_record::kHeadSize;
    }
}

// The found record, when its kind's whole head lies in the card.
uint8_t* RecordOf(const FoundObject& f) {
    // The offset is compared first so that the subtraction can't wrap. With a card of 100 bytes,
    // an offset of 90 and a head of 20, only 10 bytes remain and the answer is null. The pointer
    // holds only until the card's data move.
    uint8_t* c = DerefHandle(f.card);
    uint32_t size = GetHandlSize(f.card);
    uint32_t head = KindHeadSize(f.kind);
    return c && f.offset <= size && head <= size - f.offset ? c + f.offset : nullptr;
}

// Finds the object and leaves the lookup's answers in the block.
bool Find(FoundObject* f) {
    // The answers overwrite the lookup's own inputs in p1 to p3, so a caller that will look up
    // again must save the block first. True also promises that RecordOf gives a pointer; p1 may be
    // set even when the result is false.
    bool ok = LookupObject(f);
    SetParam(1, ok ? f->offset : 0);
    SetParam(2, ok ? f->card : 0);
    SetParam(3, ok ? f->searched : 0);
    return ok && f->kind && RecordOf(*f);
}

// Redraws what the block's lookup names, as service 38 does.
void RedrawObjectFromBlock() {
    // The block must hold a lookup's inputs here, not its answers. Nothing is drawn unless the
    // card searched or the one holding the record is the current card.
    FoundObject f;
    bool ok = Find(&f) && (f.searched == gCurCard || f.card == gCurCard);
    uint16_t effect = kDefaultEffect, speed = kDefaultSpeed;
    if (gRedrawMode == 2) {
        effect = uint16_t(Param(4));
        speed = uint16_t(Param(5));
    }
    if (ok) RedrawObject(int16_t(f.kind), f.id, effect, speed, int16_t(gRedrawMode == 2 ? 2 : 1));
    // Mode 2 serves a single redraw: it falls back to 1 even when nothing was found to draw.
    gRedrawMode = 1;
}

// A change to the record the lookup finds; with redraw, the block is
// saved around the lookup and the object drawn again afterwards.
template <typename Change>
void ChangeObject(bool redraw, Change change) {
    // The lookup turns p1 to p3 into answers, while the redraw does a lookup of its own from the
    // inputs; hence the restore between them. Without a redraw the answers stay in the block for
    // the module. The change works on a bare pointer into the card, so it must not resize or move
    // the card's data.
    SavedBlock saved;
    SaveCallBackBlock(&saved);
    FoundObject f;
    bool ok = Find(&f);
    if (ok) change(RecordOf(f), f);
    if (!redraw) return;
    RestoreCallBackBlock(saved);
    if (ok) RedrawObjectFromBlock();
}

void SetFlags(uint16_t set, uint16_t clear, bool redraw) {
    ChangeObject(redraw, [set, clear](uint8_t* r, const FoundObject&) {
        // Clearing comes last, so a bit given in both masks ends up clear. Flags of 0x09 with 0x08
        // to clear become 0x01.
        uint16_t flags = GetNative16(r + object_record::kFlags);
        PutNative16(r + object_record::kFlags, uint16_t((flags | set) & ~clear));
    });
}

// Where a record's name begins, counted from the record's start. 0 means the kind has no name
// known here, and service 35 then describes nothing.
uint32_t NameOffset(uint16_t kind) {
    switch (kind) {
    case object_record::kGraphic: return object_record::kGraphicName;
    case object_record::kButton: return object_record::kButtonName;
    case object_record::kText: return object_record::kTextName;
    default: return 0;
    }
}

// Modules pass box references as plain numbers, so the text engine is asked whether one is a
// document before it is used.
bool IsLiveBox(pg_ref box) { return box && pgIsDocument(box); }

}  // namespace

int32_t FindService() { return FindObjectForModule(); }

int32_t FindOnCardService() {
    // Only the low half of p1 goes into this search: 0x00120005 is looked up as 5.
    SetParam(1, Param(1) & 0xFFFF);
    return FindObjectForModule();
}

int32_t DescribeService() {
    // The card comes in p1 and the offset in p2, the reverse of the order in which Find leaves
    // them. Both are copied, as the answers go into the same parameters.
    Handle card = Param(1);
    uint32_t offset = Param(2);
    // The pair comes straight from a module, so it must name the start of a real record before the
    // card is read at that offset.
    if (!IsRecordOf(card, offset)) {
        SetParam(1, 0);
        return 0;
    }
    const uint8_t* r = DerefHandle(card) + offset;
    uint16_t kind = GetNative16(r);
    uint32_t name = NameOffset(kind);
    if (!name) {
        SetParam(1, 0);
        return 0;
    }
    uint16_t id = GetNative16(r + object_record::kID);
    SetParam(1, id);
    SetParam(2, uint32_t(GetObjectIndex(card, kind, id)));
    // Counted from the card's start, not the record's: a record at 200 whose name lies 30 bytes in
    // gives 230.
    SetParam(3, offset + name);
    SetParam(4, GetNative32(r + object_record::kLength));
    SetParam(5, GetNative16(r + object_record::kFlags));
    return 0;
}

int32_t RectangleService() {
    FoundObject f;
    if (!Find(&f)) return 0;
    const uint8_t* r = RecordOf(f) + object_record::kRect;
    // The record holds 16-bit signed values and the module reads 32-bit ones, so the sign has to
    // be carried over: 0xFFF6 becomes -10.
    for (int i = 0; i < 4; ++i) gRect[i] = int16_t(GetNative16(r + 2 * i));
    SetParam(1, HostBufferToken(kBufRect, gRect, sizeof gRect, kTokenRead));
    return 0;
}

int32_t CentreService() {
    FoundObject f;
    if (!Find(&f)) return 0;
    const win::RECT box = GetHeldRect(RecordOf(f) + object_record::kRect);
    int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    // Whole-number halves drop the fraction toward zero: edges at 10 and 21 give 15, edges at -3
    // and 0 give -1.
    SetParam(1, uint32_t((left + right) / 2));
    SetParam(2, uint32_t((top + bottom) / 2));
    return 0;
}

int32_t IconService() {
    // The lookup is held to buttons, as the icon id is read at a place that has this meaning in a
    // button's record alone.
    SetParam(2, kLookupButton);
    FoundObject f;
    if (!Find(&f)) return 0;
    SetParam(1, GetNative16(RecordOf(f) + button_record::kIconID));
    return 0;
}

int32_t CurrentNamesService() {
    // These tokens lead to the player's own buffers, not to copies, so a module that keeps one
    // reads whatever the buffer holds at that time. They allow reading only.
    SetParam(1, HostBufferToken(kBufButtonName, CurrentButtonName, sizeof CurrentButtonName, kTokenRead));
    SetParam(2, HostBufferToken(kBufFieldName, CurrentFieldName, sizeof CurrentFieldName, kTokenRead));
    SetParam(3, HostBufferToken(kBufGraphicName, CurrentGraphicName, sizeof CurrentGraphicName, kTokenRead));
    SetParam(4, HostBufferToken(kBufLinkWord, CurrentLinkWord, sizeof CurrentLinkWord, kTokenRead));
    return 0;
}

int32_t HideService() {
    SetFlags(object_record::kFlagHidden, 0, true);
    return 0;
}
int32_t ShowService() {
    SetFlags(0, object_record::kFlagHidden, true);
    return 0;
}
int32_t MarkService() {
    // No redraw is asked for, so the lookup's answers stay in the block.
    SetFlags(kFlagMarked, 0, false);
    return 0;
}
int32_t UnmarkService() {
    SetFlags(0, kFlagMarked, false);
    return 0;
}
int32_t DeleteService() {
    // The record is only flagged. Its bytes stay in the card, and the offsets of the records after
    // it do not change.
    SetFlags(object_record::kFlagDeleted, 0, true);
    return 0;
}

int32_t MoveService() {
    int32_t rect[4];
    // A rectangle that can't be read whole changes nothing, since this comes before the lookup.
    if (!ReadRect(Param(5), rect)) return 0;
    ChangeObject(true, [&rect](uint8_t* r, const FoundObject&) {
        // Each value is cut to the record's 16 bits: -5 is kept, but 70000 would be stored as
        // 4464.
        for (int i = 0; i < 4; ++i) PutNative16(r + object_record::kRect + 2 * i, uint16_t(int16_t(rect[i])));
    });
    return 0;
}

int32_t SetIconService() {
    // p2 carries the flag on entry and the kind for the lookup afterwards, so the flag must be
    // read before the next line.
    bool module = Param(2) & 0x02;
    SetParam(2, kLookupButton);
    uint16_t icon = uint16_t(Param(5));
    ChangeObject(true, [module, icon](uint8_t* r, const FoundObject& f) {
        // Without this check, another kind of record would have unrelated bytes overwritten at the
        // button offsets.
        if (f.kind != object_record::kButton) return;
        uint16_t look = GetNative16(r + button_record::kLook) | button_record::kLookHasIcon;
        if (module) look |= button_record::kLookIconByModule;
        PutNative16(r + button_record::kLook, look);
        PutNative16(r + button_record::kIconID, icon);
    });
    return 0;
}

int32_t RedrawService() {
    RedrawObjectFromBlock();
    return 0;
}

int32_t PressService() {
    // The lookup below then works on the block as a button search, whatever kind the module had
    // put in p2.
    SetParam(2, kLookupButton);
    return DoCallBackButton();
}

int32_t DoCallBackButton() {
    FoundObject f;
    // Reached by other ways than service 43, p2 may name another kind, so the kind found is
    // checked here too.
    if (!Find(&f) || f.kind != object_record::kButton) return 0;
    DoButtonById(gPlayerWindow, f.id, 0);
    return 0;
}

namespace {

namespace ft = field_text_record;

// A new handle the caller owns, holding a copy of the bytes; 0 when there
// are none or memory is short.
Handle CallerCopy(const uint8_t* bytes, uint32_t length) {
    // A length of 0 still yields a handle, an empty one, if NewHandle gives one.
    Handle h = NewHandle(length);
    if (!h) return 0;
    if (length) std::memcpy(DerefHandle(h), bytes, length);
    NoteCallerHandle(h);
    return h;
}

// The card whose text of the field is meant: the card searched, else the
// card holding the record.
Handle TextCard(const FoundObject& f) { return f.searched ? f.searched : f.card; }

// The shown field's node on the current card, locked; 0 when it is not shown.
DataBaseNode* ShownField(const FoundObject& f, DataBaseHandle* handle) {
    // It is enough that either card is the current one, since a record may be held by one card and
    // searched for from another.
    if (TextCard(f) != gCurCard && f.card != gCurCard) return nullptr;
    *handle = FindDataBaseObject(object_record::kText, f.id);
    DataBaseNode* node = LockNode(*handle);
    // The node is let go here, so a null result means nothing is left locked. After any other
    // result the caller has to unlock the handle.
    if (node && !IsLiveBox(node->field.text)) {
        UnlockNode(*handle);
        node = nullptr;
    }
    return node;
}

}  // namespace

int32_t ReadFieldService() {
    SetParam(2, kLookupField);
    SavedBlock saved;
    // Taken after p2 was set and before the lookup, so that the same field search can be run
    // twice.
    SaveCallBackBlock(&saved);
    FoundObject f;
    bool ok = Find(&f) && f.kind == object_record::kText;
    if (ok && TextCard(f) == gCurCard) {
        // Storing the edited text back moves the records after it.
        SaveCardFieldText(gCurCard);
        // The first lookup left its answers in p1 to p3. The second needs the inputs back, because
        // the offset found before the save may no longer be right.
        RestoreCallBackBlock(saved);
        ok = Find(&f) && f.kind == object_record::kText;
    }
    // From here on, zeros stand for whatever can't be given: no field, no text, no styles or no
    // selection.
    for (int i = 1; i <= 5; ++i) SetParam(i, 0);
    if (!ok) return 0;
    Handle card = TextCard(f);
    const uint8_t* r = RecordOf(f);
    if (!r) return 0;
    // The stored length is not taken beyond the end of the card, so a record that claims more
    // can't lead the copies outside it.
    uint32_t length = std::min(GetNative32(r + object_record::kLength), GetHandlSize(f.card) - f.offset);
    uint32_t sub = FindFieldCardText(r, GetCardID(card));
    // The text block's offset must lie in the record with room for a whole head after it; it is
    // compared before the subtraction so that this can't wrap.
    if (sub && sub <= length && ft::kHeadSize <= length - sub) {
        const uint8_t* s = r + sub;
        uint32_t body = std::min(GetNative32(s + ft::kLength), length - sub);
        // The block's length includes its head and perhaps a pad byte, and the styles follow the
        // text directly. With 31 bytes after the head, the pad flag set and a text length of 20,
        // the copies are 20 bytes of text and 10 of styles.
        body = body < ft::kHeadSize ? 0 : body - ft::kHeadSize;
        if (body && (GetNative32(s + ft::kFlags) & ft::kFlagPad)) --body;
        uint32_t textLength = std::min(GetNative32(s + ft::kTextLength), body);
        Handle text = CallerCopy(s + ft::kText, textLength);
        // Written back through 59, which takes the Windows set.
        if (text && textLength && IsMacStack()) MacToAnsi(DerefHandle(text), textLength);
        Handle styles = body > textLength ? CallerCopy(s + ft::kText + textLength, body - textLength) : 0;
        SetParam(1, text);
        SetParam(2, styles);
    }
    DataBaseHandle handle = 0;
    // Selection and box are given only while the current card is meant and tool 18 is chosen;
    // otherwise p3 to p5 stay 0.
    if (card == gCurCard && GetCurrentTool() == 18)
        if (DataBaseNode* node = ShownField(f, &handle)) {
            int32_t begin = 0, end = 0;
            pgGetSelection(node->field.text, &begin, &end);
            SetParam(3, uint32_t(begin));
            SetParam(4, uint32_t(end));
            // The box can be given back to services 25 and 44, which take such a reference
            // directly.
            SetParam(5, node->field.text);
            UnlockNode(handle);
        }
    return 0;
}

int32_t WriteFieldService() {
    // Both handles are the host's from here, whatever happens.
    Handle text = Param(2), styles = Param(5);
    // Handles noted as the caller's pass to this service and are struck from the list. Any other
    // value becomes 0, so it is neither used nor disposed of below.
    for (Handle* h : {&text, &styles}) {
        if (IsCallerHandle(*h))
            ForgetCallerHandle(*h);
        else
            *h = 0;
    }
    // The text handle came in p2, so it must be in its local before the kind takes its place. The
    // block is saved after this, and the redraw at the end therefore looks for a field too.
    SetParam(2, kLookupField);
    SavedBlock saved;
    SaveCallBackBlock(&saved);
    FoundObject f;
    if (!text || !Find(&f) || f.kind != object_record::kText) {
        // The handles were taken over above, so they have to be disposed of here even though
        // nothing is written.
        for (Handle h : {text, styles})
            if (h) DisposeHandle(h);
        return 0;
    }
    // The lock flag and the card's id are read now, while the found offset still holds: storing
    // text can move records.
    bool locked = GetNative16(RecordOf(f) + field_record::kFieldFlags) & field_record::kFieldLocked;
    uint16_t cardId = GetCardID(TextCard(f));
    DataBaseHandle handle = 0;
    DataBaseNode* node = ShownField(f, &handle);
    if (node) {
        pg_ref box = node->field.text;
        // A shown field is changed in its box alone. The card gets the new text later, from
        // SaveCardFieldText.
        node->field.textChanged = 1;
        char font[kFontNameMax + 1] = {};
        int16_t points = 0, face = 0, faceMask = 0;
        // With no styles given, the new text takes the look of the old text's first character.
        if (!styles) {
            int32_t begin = 0, end = 0;
            pgGetSelection(box, &begin, &end);
            // The getters report on the selection, so the first character is selected for them and
            // the user's selection is put back afterwards. All this must come before the delete,
            // which takes the old look with it.
            pgSetSelection(box, 0, 1, 0, 0);
            GetPgFontName(box, font);
            GetPgTextSize(box, &points);
            GetPgStyle(box, &face, &faceMask);
            pgSetSelection(box, begin, end, 0, 0);
        }
        select_pair whole{0, pgTextSize(box)};
        pgDelete(box, &whole, kPgDrawNone);
        // The text engine counts in signed 32-bit numbers. The length is kept in a local because
        // the styles need it after the text handle is gone.
        uint32_t length = std::min<uint32_t>(GetHandlSize(text), 0x7FFFFFFF);
        // At an offset, not the caret: a lone control character is then text, not a key.
        pgInsert(box, static_cast<const uint8_t*>(DerefHandle(text)), int32_t(length), 0, 2, 0, kPgDrawNone);
        DisposeHandle(text);
        whole = {0, int32_t(length)};
        if (styles) {
            ApplyFieldStyleRuns(box, static_cast<const uint8_t*>(DerefHandle(styles)), GetHandlSize(styles),
                                int32_t(length));
            DisposeHandle(styles);
        } else {
            SetPgFontName(box, font, &whole, 0);
            SetPgPointSize(box, points, &whole, 0);
            if (length) SetPgStyle(box, face, 0x7F, &whole, 0);
        }
        UnlockNode(handle);
    } else {
        // A field that isn't shown is changed in its record. Without given styles its first style
        // is used; if there is none either, nothing is stored and the text is disposed of.
        if (!styles) styles = GetFieldFirstStyle(RecordOf(f), cardId);
        if (styles)
            StoreFieldText(f.card, f.offset, text, styles, cardId);
        else
            DisposeHandle(text);
    }
    // This has to come before the redraw, which replaces the node and with it the box holding the
    // new text.
    SaveCardFieldText(gCurCard);
    RestoreCallBackBlock(saved);
    RedrawObjectFromBlock();
    // The redraw made the field's node anew.
    if (node && !locked) {
        // Only the old pointer's being non-null matters by now; what it pointed to is gone, so the
        // field is looked up again. Locked fields are not made active.
        SetActiveField(FindDataBaseObject(object_record::kText, f.id));
        HighlightActiveField();
    }
    return 0;
}

namespace {

// The text box of a shown field's node, and whether the field is locked.
pg_ref FieldBox(uint16_t id, bool* locked, DataBaseHandle* field) {
    // The node is locked just long enough to read it, so the box is returned without a lock to
    // undo. The field handle is passed out even when there is no live box, while the lock flag
    // keeps its value if there is no node.
    DataBaseHandle handle = FindDataBaseObject(object_record::kText, id);
    DataBaseNode* node = LockNode(handle);
    *field = handle;
    pg_ref box = node ? node->field.text : 0;
    if (node) *locked = (node->field.fieldFlags & field_record::kFieldLocked) != 0;
    if (node) UnlockNode(handle);
    return IsLiveBox(box) ? box : 0;
}

}  // namespace

int32_t ScrollFieldService() {
    // A box in p2 is used as it is, and p2 of 0 asks for a field to be looked up. A box given
    // directly counts as not locked and has no field whose scroll bar could be updated.
    pg_ref box = Param(2);
    bool locked = false;
    DataBaseHandle field = 0;
    if (box) {
        if (!IsLiveBox(box)) box = 0;
    } else {
        SetParam(2, kLookupField);
        if (Param(1) < 0x10000) {
            uint8_t name[256];
            // Must be read before Find, which puts the searched card into p3. A name that was
            // given but not found does not fall back to the first field.
            const bool named = ReadCounted(Param(3), name) && name[0];
            FoundObject f;
            if (Find(&f)) {
                box = FieldBox(f.id, &locked, &field);
            } else if (!named) {
                // No name: the current card's first field.
                Handle card = gCurCard;
                uint32_t offset = 0;
                if (GetIndObject(object_record::kText, 1, &card, &offset))
                    box = FieldBox(GetNative16(DerefHandle(card) + offset + object_record::kID), &locked, &field);
            }
        }
    }
    if (!box) {
        // The same answer as at the end of the text, so a module that scrolls until it sees 1 also
        // stops when there is no box.
        SetParam(1, 1);
        return 0;
    }
    int16_t mode = locked ? 5 : 1;
    // p5 packs the request: bit 30 goes to the start first, bit 31 then moves one step, and
    // without bit 31 the low 16 bits are a signed distance in pixels. 0x40000010 goes to the start
    // and then passes -16; 0xFFF0 is -16 and passes 16.
    uint32_t a = Param(5);
    // The engine's scroll verbs stop at a line or a page: the start is a value.
    if (a & 0x40000000u) pgSetScrollValues(box, 0, 0, 0, mode);
    if (a & 0x80000000u)
        pgScroll(box, 0, -1, mode);
    else
        pgScrollPixels(box, 0, -int16_t(a), mode);
    if (field) UpdateFieldScrollBar(field);
    int16_t h = 0, v = 0, maxH = 0, maxV = 0;
    pgGetScrollValues(box, &h, &v, &maxH, &maxV);
    // Text too short to scroll has both values at 0 and so counts as being at its end.
    SetParam(1, v == maxV ? 1 : 0);
    return 0;
}

int32_t SelectFieldStartService() {
    FoundObject f;
    if (!Find(&f) || f.kind != object_record::kText) return 0;
    // Start and end are both 0, which puts an empty selection ahead of the first character.
    SelectFieldText(f.id, GetNative16(RecordOf(f) + field_record::kFieldFlags), 0, 0);
    return 0;
}

// Text boxes.

int32_t NewBoxService() {
    int32_t rect[4];
    if (!ReadRect(Param(1), rect)) {
        SetParam(1, 0);
        return 0;
    }
    // Inset by the box's margin, held to the 32-bit range a module can name.
    auto inset = [](int32_t v, int d) { return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX)); };
    pg_rect r;
    // A rectangle of 10, 10, 110, 60 becomes 13, 13, 107, 57. The sum is made in 64 bits, so
    // values at the ends of the range are held there instead of overflowing.
    r.top_left.h = inset(rect[0], 3);
    r.top_left.v = inset(rect[1], 3);
    r.bot_right.h = inset(rect[2], -3);
    r.bot_right.v = inset(rect[3], -3);
    shape_ref vis = pgRectToShape(&gPgMemGlobals, &r), page = pgRectToShape(&gPgMemGlobals, &r);
    pg_ref box = pgNew(&gPgGlobals, win::HWND(Param(2)), vis, page, 0, kBoxAttributes);
    // Both shapes were needed only for the creation and are disposed of whether or not a box came
    // of it.
    pgDisposeShape(vis);
    pgDisposeShape(page);
    if (box) {
        // Without this entry, service 106 would refuse to dispose of the box.
        Boxes().insert(box);
        pgDisplay(box, nullptr, 0, 0, nullptr, 1);
    }
    SetParam(1, box);
    return 0;
}

int32_t InsertTextService() {
    pg_ref box = Param(1);
    uint32_t length = Param(3);
    // The token must cover the full length in p3, so a module can't have bytes from beyond its own
    // range inserted. Lengths over 0x7FFFFFFF are refused below, because the engine takes a signed
    // count.
    const auto* text = static_cast<const uint8_t*>(ResolveRange(Param(2), 0, length, kTokenRead));
    if (!IsLiveBox(box) || !text || length > 0x7FFFFFFFu) return 0;
    pgInsert(box, text, int32_t(length), 0, 2, 0, 1);
    return 0;
}

int32_t DisplayBoxService() {
    if (IsLiveBox(Param(1))) pgDisplay(Param(1), nullptr, 0, 0, nullptr, 3);
    return 0;
}

int32_t DisposeBoxService() {
    pg_ref box = Param(1);
    // The entry is removed first, even if the engine no longer knows the box. A stale number that
    // is later given to another document then can't get that one disposed of.
    if (!Boxes().erase(box) || !IsLiveBox(box)) return 0;
    pgDispose(box);
    return 0;
}

// The screen.

int32_t ScreenBitmapService() {
    SetParam(1, GetScreenBitmap());
    SetParam(2, gPlayerWindow);
    return 0;
}

int32_t ScreenDCService() {
    if (!gKeptScreenDC) {
        // The window's DC is needed only while the screen DC is made from it, and it goes back at
        // once.
        win::HDC window = win::GetDC(gPlayerWindow);
        gKeptScreenDC = GetScreenDC(window);
        win::ReleaseDC(gPlayerWindow, window);
    }
    SetParam(1, gKeptScreenDC);
    return 0;
}

int32_t ReleaseKeptDCService() {
    // A second call finds 0 and does nothing, so 85 and 161 may come in either order.
    if (gKeptScreenDC) ReleaseScreenDC(gKeptScreenDC);
    gKeptScreenDC = 0;
    return 0;
}

int32_t ReleaseDCService() {
    // A DC other than the kept one is left alone, and 0 can't match because of the first test.
    if (gKeptScreenDC && Param(1) == gKeptScreenDC) ReleaseKeptDCService();
    return 0;
}

// A picture of an open card, made by the printing code into the caller's
// variable at p2.
int32_t RenderCardService() {
    const Handle card = Param(1);
    // Checked before the card is drawn, so no picture is made that couldn't be handed over.
    auto* out = static_cast<uint8_t*>(ResolveRange(Param(2), 0, 4, kTokenWrite));
    if (!IsOpenCard(card) || !out) {
        SetParam(1, 0);
        return 0;
    }
    win::HGLOBAL dib = 0;
    const int made = RenderCardToDIB(card, &dib);
    // The caller's variable is written on failure too, so it holds 0 then and not an old value.
    PutNative32(out, made ? dib : 0);
    SetParam(1, uint32_t(made));
    return 0;
}

namespace {

// The mask a graphic stores or an icon-shaped button keeps in its action
// 130; 0 when it has none.
win::HBITMAP StoredMask(const uint8_t* record, uint16_t kind) {
    uint32_t length = GetNative32(record + object_record::kLength);
    win::HBITMAP mask = 0;
    uint16_t x = 0, y = 0;
    if (kind == object_record::kGraphic) {
        uint32_t offset = 0, size = 0;
        if (FindGraphicMaskBlock(record, &offset, &size)) UnpackMask(record + offset, size, &mask, &x, &y);
    } else if (kind == object_record::kButton) {
        uint16_t shape = GetNative16(record + button_record::kShape);
        const uint8_t* action = nullptr;
        // Only shapes 5 to 7 are searched for a stored mask; buttons of other shapes get none
        // here.
        if (shape >= 5 && shape <= 7 && FindAction(record, length, kMaskAction, &action) && action) {
            uint32_t n = GetNative32(action + action_record::kLength);
            // The length includes the action's head. Anything not longer holds no mask data, and
            // the subtraction would wrap for a shorter one.
            if (n > action_record::kData)
                UnpackMask(action + action_record::kData, n - action_record::kData, &mask, &x, &y);
        }
    }
    return mask;
}

// A button's own outline, from its node on the shown card.
win::HRGN ButtonOutline(uint16_t id) {
    // A button without a node on the shown card gives 0, and the caller then falls back to the
    // rectangle.
    DataBaseHandle handle = FindDataBaseObject(object_record::kButton, id);
    DataBaseNode* node = LockNode(handle);
    win::HRGN region = node ? MakeButtonRegion(node) : 0;
    if (node) UnlockNode(handle);
    return region;
}

}  // namespace

int32_t MaskOrRegionService() {
    uint32_t mode = Param(5);
    FoundObject f;
    // A mode over 3 is refused before the lookup, so the block stays as it was.
    if (mode > 3 || !Find(&f)) return 0;
    const uint8_t* record = RecordOf(f);
    const win::RECT box = GetHeldRect(record + object_record::kRect);
    int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    if (mode == 0) {
        int w = right - left, h = bottom - top;
        win::HBITMAP mask = StoredMask(record, f.kind);
        if (!mask && w > 0 && h > 0 && w <= 0x7FFF && h <= 0x7FFF) {
            // Rows of a bitmap are filled up to 16 bits: a width of 20 takes 4 bytes. Every bit is
            // set, so an object without a stored mask is covered by its whole rectangle.
            std::vector<uint8_t> bits(size_t((w + 15) / 16 * 2) * size_t(h), 0xFF);
            mask = win::CreateBitmap(w, h, 1, 1, bits.data());
        }
        SetParam(1, mask);
        // Top goes into the high half and left into the low half, each cut to 16 bits: top 5 and
        // left -2 give 0x0005FFFE.
        SetParam(2, (uint32_t(uint16_t(top)) << 16) | uint16_t(left));
        return 0;
    }
    win::HRGN region = 0;
    if (f.kind == object_record::kButton && f.card == gCurCard) {
        uint16_t shape = GetNative16(record + button_record::kShape);
        // In mode 1 a button of a shape above 3 is inverted as a plain rectangle; modes 2 and 3
        // use the outline for every shape.
        if (shape <= 3 || mode >= 2) region = ButtonOutline(f.id);
    }
    if (!region) region = win::CreateRectRgn(left, top, right, bottom);
    if (mode == 2) {
        // The region goes to the module and so must not be deleted here, unlike in modes 1 and 3.
        SetParam(1, region);
        return 0;
    }
    win::HDC dc = win::GetDC(gPlayerWindow);
    // Inverting twice brings the old pixels back, so a module can undo a highlight by calling
    // again with the same object and mode.
    win::InvertRgn(dc, region);
    win::ReleaseDC(gPlayerWindow, dc);
    win::DeleteObject(region);
    SetParam(1, 0);
    return 0;
}

void ResetObjectServices() {
    // After this, service 106 refuses the boxes made before, and service 86 makes a new DC.
    Boxes().clear();
    gKeptScreenDC = 0;
    std::memset(gRect, 0, sizeof gRect);
}
