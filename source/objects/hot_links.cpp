/*
 * Turns a mouse release on a field into the actions of a matching 'Hlnk' resource. FieldMouseUp
 * looks for a field under the point; CheckHotLink searches for a link whose word stands in the
 * text there, flashes that word and hands the link's id to RunHotLink, which starts the button
 * record stored behind the link's two strings. The match compares letters around the click and
 * uses no stored offset. CurrentLinkWord keeps the word of the last link run.
 */
#include "objects/hot_links.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "host/player_globals.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/hot_link_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/codepage.h"

uint8_t CurrentLinkWord[32] = {};

namespace {

constexpr uint32_t kHlnk = hot_link_record::kType;
constexpr uint32_t kBrowseTool = 18;
constexpr uint32_t kLinkHead = hot_link_record::kWord, kLinkTextId = hot_link_record::kTextID;
constexpr uint32_t kLinkSecondLength = hot_link_record::kSecondLength, kLinkWordLength = hot_link_record::kWordLength;
constexpr uint32_t kLinkRuns = hot_link_record::kRuns;
constexpr int32_t kFlashMs = 300;
constexpr size_t kAnswerMax = 255;

// The link's word as the field shows it; empty for a link whose lengths
// break its bounds.
std::vector<uint8_t> LinkWord(const uint8_t* p, uint32_t size) {
    // The lengths are signed, so 0x8000 and above read as negative and are refused. The caller has
    // checked that size covers the head, which keeps the subtraction from wrapping. Lengths 5 and
    // 3 need at least 24 + 8 = 32 bytes.
    int16_t n = int16_t(GetNative16(p + kLinkWordLength));
    int16_t second = int16_t(GetNative16(p + kLinkSecondLength));
    if (n <= 0 || second < 0 || uint32_t(n) + uint32_t(second) > size - kLinkHead) return {};
    std::vector<uint8_t> word(p + kLinkHead, p + kLinkHead + n);
    if (IsMacStack()) MacToAnsi(word.data(), uint32_t(word.size()));
    return word;
}

bool SameLetters(const uint8_t* a, const std::vector<uint8_t>& word) {
    for (size_t i = 0; i < word.size(); ++i) {
        if (!a[i] || !word[i]) return a[i] == word[i];
        if (win::cp1252::ToUpper(a[i]) != win::cp1252::ToUpper(word[i])) return false;
    }
    return true;
}

}  // namespace

// The flag is copied first, because it is cleared below yet still decides the answer. A release
// that ended tracking in the active field looks for no link, so selecting text there runs nothing.
int FieldMouseUp(int x, int y, int ctrlKey, int* fieldTracking) {
    const int tracking = *fieldTracking;
    bool ended = false;
    if (tracking) {
        if (GetActiveField() && GetFieldTrackPart() != kPartNone) {
            EndFieldTracking(x, y, ctrlKey);
            ended = true;
        }
        *fieldTracking = 0;
    }
    if (!ctrlKey && !ended && GetCurrentTool() == kBrowseTool && gTimersOn) {
        DataBaseHandle node = FindObjectAt(x, y, 0, 0);
        if (IsDataBaseNode(node, kFieldKind)) {
            win::POINT p{x, y};
            CheckHotLink(node, &p);
        }
    }
    return tracking && !ctrlKey ? tracking : 0;
}

int CheckHotLink(DataBaseHandle handle, const win::POINT* point) {
    int linkId = 0;
    {
        DataBaseNode* n = LockNode(handle);
        if (!n) return 0;
        if (n->kind == kFieldKind && n->field.text) {
            const int locked = (n->field.fieldFlags & field_record::kFieldLocked) ? 1 : 0;
            int32_t start = 0, end = 0;
            linkId = FindHotLink(n, locked, n->id, point, &start, &end);
            if (linkId > 0) FlashHotLink(n->field.text, locked, start, end);
        }
        UnlockNode(handle);
    }
    // The link's actions may leave the card and free the node.
    return linkId > 0 ? RunHotLink(uint16_t(linkId), 0) : 0;
}

// Searches twice: first the links naming this field's id, then those with text id 0, which serve
// any field. A field whose own id is 0 needs one pass. Resource indexes start at 1, and the first
// link with a nonzero result wins.
int FindHotLink(const DataBaseNode* node, int locked, uint16_t fieldId, const win::POINT* point, int32_t* start,
                int32_t* end) {
    for (uint16_t id : {fieldId, uint16_t(0)}) {
        for (int i = 1, count = CountResources(kHlnk); i <= count; ++i) {
            Handle link = GetIndResource(kHlnk, i);
            if (!link) continue;
            int found = MatchHotLink(link, id, locked, node->field.text, point, start, end);
            ReleaseResource(link);
            if (found) return found;
        }
        if (fieldId == 0) break;
    }
    return 0;
}

int MatchHotLink(Handle link, uint16_t textId, int locked, pg_ref pg, const win::POINT* point, int32_t* start,
                 int32_t* end) {
    std::vector<uint8_t> word;
    uint16_t linkId = 0;
    bool runs = false;
    {
        HandleLock l(link);
        uint32_t size = GetHandlSize(link);
        if (!l || size < kLinkHead || GetNative16(l.get() + kLinkTextId) != textId) return 0;
        word = LinkWord(l.get(), size);
        linkId = GetNative16(l.get());
        runs = GetNative16(l.get() + kLinkRuns) != 0;
    }
    const int32_t n = int32_t(word.size());
    const int32_t textSize = pgTextSize(pg);
    if (n == 0 || n > textSize) return 0;
    int32_t selStart = 0, selEnd = 0;
    pgGetSelection(pg, &selStart, &selEnd);
    const int32_t pos = locked ? PointToTextOffset(pg, point) : selStart;
    if (pos < 0) return 0;
    // An occurrence that holds pos starts between pos - n and pos, so only the text around it is
    // copied. For "cat" in "the cat sat" with pos 5, from is 2 and the copy is "e cat "; the
    // letters match at c = 2, which gives o = 4 and the range 4 to 7.
    const int32_t from = std::max(pos - n, 0);
    Handle copy = CopyEngineTextRange(pg, from, std::min(pos + n, textSize));
    if (!copy) return 0;
    int result = 0;
    {
        HandleLock l(copy);
        const uint32_t length = GetHandlSize(copy);
        for (int32_t c = 0; l && c <= std::min(n, pos) && uint32_t(c) < length; ++c) {
            if (uint32_t(c) + uint32_t(n) > length - 1 || !SameLetters(l.get() + c, word)) continue;
            const int32_t o = c + from;
            // In a locked field the clicked character must lie in the word, so offset 7 misses 4
            // to 7. Otherwise the whole selection must fit, and a caret at 7, just behind the
            // word, still counts.
            const bool inside = locked ? o <= pos && pos < o + n : o <= selStart && selEnd <= o + n;
            if (!inside) continue;
            *start = o;
            *end = o + n;
            // A matching link that runs nothing gives 0, and FindHotLink goes on to the next one.
            result = runs ? linkId : 0;
            break;
        }
    }
    DisposeHandle(copy);
    return result;
}

int32_t PointToTextOffset(pg_ref pg, const win::POINT* point) {
    if (!point) return -1;
    pg_point p{point->y, point->x};
    int32_t where = pgPtInView(pg, &p, nullptr);
    if ((where & (kPgWithinText | kPgWithinPage)) != (kPgWithinText | kPgWithinPage)) return -1;
    int32_t offset = pgPtToChar(pg, &p, nullptr);
    return offset >= 0 && offset < pgTextSize(pg) ? offset : -1;
}

Handle CopyEngineTextRange(pg_ref pg, int32_t from, int32_t to) {
    from = std::max(from, 0);
    to = std::min(to, pgTextSize(pg));
    if (to <= from) return 0;
    Handle h = NewHandle(uint32_t(to - from + 1));
    if (!h) return 0;
    HandleLock l(h);
    if (!l) return h;
    int32_t at = from;
    while (at < to) {
        int32_t length = 0;
        // pgExamineText may hand out less than the rest of the range, so the pieces are joined
        // until at reaches to.
        const uint8_t* piece = pgExamineText(pg, at, &length);
        if (!piece || length <= 0) break;
        int32_t take = std::min(length, to - at);
        std::memcpy(l.get() + (at - from), piece, size_t(take));
        at += take;
    }
    l.get()[to - from] = 0;
    return h;
}

void WaitMilliseconds(uint32_t ms) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const win::DWORD start = win::GetTickCount();
    while (win::GetTickCount() - start < ms) win::WaitTick();
}

// Shows the word twice, with 300 ms between the steps, 900 ms in all. An unlocked field gets its
// selection back; a locked one has its highlighting switched on for the flash and off after it.
void FlashHotLink(pg_ref pg, int locked, int32_t start, int32_t end) {
    int32_t keptStart = 0, keptEnd = 0;
    if (locked)
        pgSetHiliteStates(pg, kPgActivate, 0, 1);
    else
        pgGetSelection(pg, &keptStart, &keptEnd);
    pgSetSelection(pg, end, end, 0, 1);
    pgSetSelection(pg, start, end, 0, 1);
    WaitMilliseconds(kFlashMs);
    pgSetSelection(pg, end, end, 0, 1);
    WaitMilliseconds(kFlashMs);
    pgSetSelection(pg, start, end, 0, 1);
    WaitMilliseconds(kFlashMs);
    pgSetSelection(pg, end, end, 0, 1);
    if (locked)
        pgSetHiliteStates(pg, kPgDeactivate, 0, 1);
    else
        pgSetSelection(pg, keptStart, keptEnd, 0, 1);
}

int RunHotLink(uint16_t linkId, int waitAtEnd) {
    if (GetCurrentTool() != kBrowseTool) return 0;
    Handle link = GetResource(kHlnk, linkId);
    if (!link) return 0;
    char answer[kAnswerMax + 1] = {};
    uint32_t buttonAt = 0;
    {
        HandleLock l(link);
        const uint32_t size = GetHandlSize(link);
        if (!l || size < kLinkHead) return 0;
        int16_t n = int16_t(GetNative16(l.get() + kLinkWordLength));
        int16_t second = int16_t(GetNative16(l.get() + kLinkSecondLength));
        if (n < 0 || second < 0) return 0;
        buttonAt = kLinkHead + uint32_t(n) + uint32_t(second);
        // Testing buttonAt first keeps size - buttonAt from wrapping. With lengths 5 and 3 the
        // button record starts at 32.
        if (buttonAt > size || size - buttonAt < button_record::kHeadSize) return 0;
        const size_t copy = std::min<size_t>(size_t(n), kAnswerMax);
        std::memcpy(answer, l.get() + kLinkHead, copy);
        const size_t counted = std::min<size_t>(copy, sizeof CurrentLinkWord - 1);
        CurrentLinkWord[0] = uint8_t(counted);
        std::memcpy(CurrentLinkWord + 1, answer, counted);
    }
    // The lock has ended here: the actions get the handle and an offset, not a pointer into the
    // resource.
    DoButtonActions(gPlayerWindow, link, buttonAt, linkId, 1, waitAtEnd, answer);
    return 1;
}
