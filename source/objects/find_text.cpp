/*
 * Finds a typed string in the text fields of the stack's cards and selects the match on screen.
 * One find record, kept in a handle, carries the string, the option flags and the place of the
 * last match from one search to the next. DoFindText sets the repeat flag or runs the dialog,
 * copies the record out, lets SearchFields walk the cards, and writes the record back.
 * InitFindText has to succeed first, because without the handle DoFindText returns an error code
 * at once.
 */
#include "objects/find_text.h"

#include <cstring>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "host/alerts.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/window_helpers.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "platform/byte_order.h"
#include "platform/win/system/codepage.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace fk = find_record;

namespace {

constexpr int kFindMenuItem = 207;
constexpr int kNoRecord = 48;
constexpr int kEdit = 200, kCase = 201, kWrapBox = 202, kAll = 210, kEditableButton = 211, kReadOnlyButton = 212;

// Owned here and kept between searches, so the dialog opens with the last string and options, and
// a repeat can find the last match.
Handle gFindRec = 0;

uint16_t RecFlags(const uint8_t* rec) { return GetNative16(rec + fk::kFlags); }

win::INT_PTR FindTextProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    using namespace win;
    switch (message) {
    case WM_INITDIALOG: {
        HandleLock l(gFindRec);
        if (!l) return FALSE;
        uint8_t* rec = l.get();
        const uint16_t flags = RecFlags(rec);
        // One byte less than the buffer leaves room for the terminating zero.
        SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, fk::kStringSize - 1, 0);
        SetDlgItemText(dialog, kEdit, reinterpret_cast<const char*>(rec + fk::kString));
        SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, -1);
        CheckDlgButton(dialog, kWrapBox, (flags & fk::kWrap) ? 1 : 0);
        CheckDlgButton(dialog, kCase, (flags & fk::kCaseSensitive) ? 1 : 0);
        // The all-fields flag wins over the editable flag, and with neither set the read-only
        // button is chosen. The OK branch below reads the buttons in the same order.
        int radio = (flags & fk::kAllFields) ? kAll : (flags & fk::kEditable) ? kEditableButton : kReadOnlyButton;
        CheckDlgButton(dialog, radio, 1);
        CenterWindowOnScreen(dialog);
        SetFocus(GetDlgItem(dialog, kEdit));
        // FALSE tells Windows that the focus was already set here; TRUE would let it choose the
        // control itself.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            HandleLock l(gFindRec);
            if (l) {
                uint8_t* rec = l.get();
                // The buffer starts zeroed and is copied whole, so a shorter new string leaves
                // nothing of a longer old one in the record.
                char text[fk::kStringSize] = {};
                GetDlgItemText(dialog, kEdit, text, int(sizeof text));
                std::memcpy(rec + fk::kString, text, sizeof text);
                rec[fk::kString + fk::kStringSize - 1] = 0;
                // The flags are rebuilt from zero, so the controls alone decide what is set after
                // OK.
                uint16_t flags = 0;
                if (IsDlgButtonChecked(dialog, kAll))
                    flags |= fk::kAllFields;
                else if (IsDlgButtonChecked(dialog, kEditableButton))
                    flags |= fk::kEditable;
                else
                    flags |= fk::kReadOnly;
                if (IsDlgButtonChecked(dialog, kCase)) flags |= fk::kCaseSensitive;
                if (IsDlgButtonChecked(dialog, kWrapBox)) flags |= fk::kWrap;
                PutNative16(rec + fk::kFlags, flags);
            }
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // Any result other than 0 makes DoFindText stop before searching. The record is left
            // as it was.
            EndDialog(dialog, -1);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// The lock counts only while there is no menu bar; SearchFields then finds nothing. The size check
// keeps a short header from being read past its end.
bool StackLockedWithoutMenu() {
    HandleLock h(gStackHeader);
    const bool locked =
        h && GetHandlSize(gStackHeader) >= stack_header::kSize && GetNative16(h.get() + stack_header::kLocked);
    return locked && !HasMenuBar();
}

// The place of a match. The searched member is the 1-based position of the object in the card's
// scan, and offset is a byte position in that field's text.
struct Match {
    uint16_t fieldId = 0;
    uint16_t fieldFlags = 0;
    int32_t offset = 0;
    int32_t searched = 0;
};

// Searches one card's fields from the object after skip; offset0 is where
// the first searched text starts.
bool SearchCard(Handle card, int32_t skip, int32_t firstStart, const char* string, uint16_t flags, Match* m) {
    const uint16_t cardId = GetCardID(card);
    ObjectScan scan;
    BeginObjectScan(&scan, card, 0);
    uint8_t* record = nullptr;
    int32_t count = 0;
    bool found = false;
    int32_t start = firstStart;
    while (!found && NextObject(&scan, &record, 1)) {
        // Objects of every kind are counted, including those rejected below, so that a saved count
        // names the same object when a repeat skips up to it.
        if (++count <= skip) continue;
        const int32_t from = start;
        // Only the first object after the skipped ones uses the given start, even if it is then
        // rejected; later fields are searched from their beginning.
        start = 0;
        if (GetNative16(record + object_record::kKind) != object_record::kText) continue;
        const uint16_t objectFlags = GetNative16(record + object_record::kFlags);
        const uint16_t fieldFlags = GetNative16(record + field_record::kFieldFlags);
        if (objectFlags & object_record::kFlagHidden) continue;
        const bool locked = (fieldFlags & field_record::kFieldLocked) != 0;
        // Unless all fields are wanted, a locked field needs the read-only flag and an unlocked
        // one the editable flag.
        if (!(flags & fk::kAllFields) && !(locked ? flags & fk::kReadOnly : flags & fk::kEditable)) continue;
        if (objectFlags & object_record::kFlagFileRef) continue;
        uint32_t sub = FindFieldCardText(record, cardId);
        // A sub-record held under another card's ID is passed over, so a match is credited only to
        // the card that owns the text.
        if (!sub || GetNative16(record + sub + field_text_record::kCardID) != cardId) continue;
        const uint8_t* s = record + sub;
        // The stored length includes the head, so the text can't be longer than what remains. With
        // 40 bytes after the head and a text length of 60, only 40 are read.
        uint32_t body = GetNative32(s + field_text_record::kLength) - field_text_record::kHeadSize;
        uint32_t length = std::min(GetNative32(s + field_text_record::kTextLength), body);
        // A copy is searched because the conversion works in place and would otherwise change the
        // stored record.
        std::vector<uint8_t> text(s + field_text_record::kText, s + field_text_record::kText + length);
        // The string is typed in the Windows set: compare with the text as shown.
        if (IsMacStack()) MacToAnsi(text.data(), length);
        int32_t offset = from;
        if (SearchBytes(string, text.data(), &offset, int32_t(length), (flags & fk::kCaseSensitive) != 0)) {
            m->fieldId = GetNative16(record + object_record::kID);
            m->fieldFlags = fieldFlags;
            m->offset = offset;
            m->searched = count;
            found = true;
        }
    }
    EndObjectScan(&scan, card);
    return found;
}

}  // namespace

uint32_t GetFindRecord() { return gFindRec; }

// An existing handle is reused and only its flags are reset. If none can be allocated, the menu
// item is grayed and the error code returned.
int InitFindText(win::HWND window) {
    if (!gFindRec) gFindRec = NewHandle(fk::kSize);
    if (!gFindRec) {
        win::EnableMenuItem(win::GetMenu(window), kFindMenuItem, win::MF_GRAYED);
        return kNoRecord;
    }
    HandleLock l(gFindRec);
    if (l) PutNative16(l.get() + fk::kFlags, fk::kStartFlags);
    return 0;
}

void DisposeFindText() { DisposeHandleAndClear(&gFindRec); }

// Takes the start in *offset and returns the match there, or 0 there when nothing is found.
// Looking for "an" in "banana" from 2 tries 2, then matches at 3. An empty string never matches,
// and a text shorter than the string skips the loop.
int SearchBytes(const char* string, const uint8_t* text, int32_t* offset, int32_t textLength, int caseSensitive) {
    const int32_t n = int32_t(strnlen(string, fk::kStringSize - 1));
    const int32_t from = *offset;
    *offset = 0;
    if (n == 0 || !text || from < 0) return 0;
    for (int32_t p = from; p <= textLength - n; ++p) {
        int32_t i = 0;
        for (; i < n; ++i) {
            const uint8_t a = uint8_t(string[i]), b = text[p + i];
            if (caseSensitive ? a != b : win::cp1252::ToUpper(a) != win::cp1252::ToUpper(b)) break;
        }
        if (i == n) {
            *offset = p;
            return 1;
        }
    }
    return 0;
}

int SearchFields(uint8_t* rec, int currentCard, int cardCount) {
    if (!rec || cardCount < 1 || StackLockedWithoutMenu()) return 0;
    // The search reads the stored records, so text held in the engine has to be written to the
    // card first.
    SaveCardFieldText(gCurCard);
    uint16_t flags = RecFlags(rec);
    const char* string = reinterpret_cast<const char*>(rec + fk::kString);
    // A repeat goes on from the last match only on the card it was on.
    if ((flags & fk::kAgain) && int16_t(GetNative16(rec + fk::kCardID)) != int16_t(gCurCardID))
        flags = uint16_t(flags & ~fk::kAgain);
    int k = currentCard >= 1 && currentCard <= cardCount ? currentCard : 1;
    // With 5 cards, starting at 3, no wrap gives 3 tries: cards 3, 4 and 5. Wrap gives 7, enough
    // to come back to card 3, whose beginning a repeat passed over on the first try.
    const int tries = (flags & fk::kWrap) ? cardCount + 2 : cardCount - k + 1;
    Match m;
    Handle matchCard = 0;
    for (int t = 0; t < tries && !matchCard; ++t) {
        Handle card = GetCardByIndex(k);
        int32_t skip = 0, firstStart = 0;
        if (t == 0 && (flags & fk::kAgain)) {
            card = gCurCard;
            // One less than the saved count makes the scan resume in the matched field itself. A
            // match in the third object at offset 10 gives skip 2 and start 11, so an overlapping
            // match is still found.
            skip = int32_t(GetNative32(rec + fk::kSearched)) - 1;
            firstStart = int32_t(GetNative32(rec + fk::kOffset)) + 1;
        }
        if (card && SearchCard(card, skip, firstStart, string, flags, &m)) matchCard = card;
        // The repeat position holds for the first card only. Clearing the flag here also keeps it
        // out of the record stored below.
        flags = uint16_t(flags & ~fk::kAgain);
        k = k >= cardCount ? 1 : k + 1;
    }
    PutNative16(rec + fk::kFlags, flags);
    if (!matchCard) return 0;
    const uint16_t cardId = GetCardID(matchCard);
    PutNative16(rec + fk::kCardID, cardId);
    PutNative16(rec + fk::kFieldID, m.fieldId);
    PutNative32(rec + fk::kOffset, uint32_t(m.offset));
    PutNative32(rec + fk::kSearched, uint32_t(m.searched));
    if (matchCard == gCurCard)
        DeactivateField();
    else
        GoToCardID(cardId, 3, 8);
    const int32_t n = int32_t(strnlen(string, fk::kStringSize - 1));
    return SelectFieldText(m.fieldId, m.fieldFlags, m.offset, m.offset + n);
}

// Returns 0 after a search whether or not there was a match, -1 when the dialog gives a nonzero
// result, and kNoRecord when the find record can't be had.
int DoFindText(win::HWND window, int currentCard, int cardCount, int fromKey) {
    if (!gFindRec) return kNoRecord;
    {
        HandleLock l(gFindRec);
        if (!l) return kNoRecord;
        uint8_t* rec = l.get();
        uint16_t flags = RecFlags(rec);
        const bool shift = (win::GetKeyState(win::VK_SHIFT) & 0x8000) != 0;
        const bool alt = (win::GetKeyState(win::VK_MENU) & 0x8000) != 0;
        // Shift without Alt, from the keyboard and with a string already stored, repeats the
        // search without the dialog.
        if (fromKey && shift && !alt && rec[fk::kString])
            flags |= fk::kAgain;
        else
            flags = uint16_t(flags & ~fk::kAgain);
        PutNative16(rec + fk::kFlags, flags);
    }
    uint16_t flags = 0;
    {
        HandleLock l(gFindRec);
        flags = l ? RecFlags(l.get()) : 0;
    }
    if (!(flags & fk::kAgain) && win::DialogBox(gInstance, "FIND_TEXT", window, FindTextProc) != 0) return -1;
    // The record stays put while the search moves cards: it is copied out.
    uint8_t rec[fk::kSize];
    {
        HandleLock l(gFindRec);
        if (!l) return kNoRecord;
        std::memcpy(rec, l.get(), fk::kSize);
    }
    if (!rec[fk::kString]) return 0;
    const int found = SearchFields(rec, currentCard, cardCount);
    {
        // Written back even without a match; the old position then stays in the record, with the
        // repeat flag cleared.
        HandleLock l(gFindRec);
        if (l) std::memcpy(l.get(), rec, fk::kSize);
    }
    if (!found) AlertById(kStrNoMatchFound);
    return 0;
}

// Returns 0 when the field has no node to lock. The range runs from start up to but not including
// end.
int SelectFieldText(uint16_t fieldId, uint16_t fieldFlags, int32_t start, int32_t end) {
    DataBaseHandle handle = FindDataBaseObject(kFieldKind, fieldId);
    DataBaseNode* n = LockNode(handle);
    if (!n) return 0;
    const pg_ref pg = n->field.text;
    // A locked field is made non-editable in the engine before it becomes the active field, so the
    // match can be shown but not typed over.
    if (fieldFlags & field_record::kFieldLocked) pgSetAttributes(pg, pgGetAttributes(pg) | kPgNoEditBit);
    pgSetHiliteStates(pg, kPgActivate, 0, 1);
    pgSetSelection(pg, start, end, 0, 1);
    UnlockNode(handle);
    SetActiveField(handle);
    if (pgScrollToView(pg, -1, 32, 32, 1, 1)) UpdateFieldScrollBar(handle);
    return 1;
}

// Forgets the handle without freeing it, unlike DisposeFindText; the next InitFindText then
// allocates a new record.
void ResetFindTextState() { gFindRec = 0; }
