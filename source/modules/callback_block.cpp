/*
 * Holds the parameter block through which modules reach the host, and runs the numbered services
 * on it. HostCallBack takes the selector from the block, finds its function in a table and calls
 * it without arguments: the service reads its parameters from the block and writes its results
 * there. Memory is named in the block by tokens, which are turned into pointers through
 * ResolveRange at the moment of use. LookupObject turns the parameters into a card and an object
 * record for FindObjectForModule. Since there is one block, code that may start another module has
 * to save what it still needs.
 */
#include "modules/callback_block.h"

#include <cstring>
#include <unordered_set>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "modules/services.h"
#include "platform/byte_order.h"

uint8_t gCallBackBlock[callback_block::kSize] = {};

namespace {

using namespace callback_block;

using CallBackService = int32_t (*)();

// Fills the slots of selectors that exist but do nothing, so that they differ from the null slots
// of unknown ones.
int32_t NoService() { return 0; }

// Slots that none of the service lists name stay null, and HasCallBackService takes null as no
// service.
struct CallBackTable {
    CallBackService entries[kTableSize] = {};
    constexpr CallBackTable() {
#define SW_ENTRY(selector, name) entries[selector] = name;
        SW_STACK_SERVICES(SW_ENTRY)
        SW_OBJECT_SERVICES(SW_ENTRY)
        SW_MEDIA_SERVICES(SW_ENTRY)
#undef SW_ENTRY
#define SW_EMPTY(selector) entries[selector] = NoService;
        SW_EMPTY_SERVICES(SW_EMPTY)
#undef SW_EMPTY
    }
};
const CallBackTable kCallBackTable;

// What stands in the block's host entry: a token for this marker.
uint8_t gHostEntryMarker = 0;
AddressToken gHostEntryToken = 0;

std::unordered_set<Handle>& CallerHandles() {
    static std::unordered_set<Handle> s;
    return s;
}

// Remembers what a token was registered for, so that HostBufferToken can tell whether it still
// fits.
struct BufferToken {
    void* base = nullptr;
    uint32_t size = 0, access = 0;
    AddressToken token = 0;
};
BufferToken gBuffers[kBufCount];

// The kinds the lookup's p2 indexes.
constexpr uint16_t kLookupKinds[] = {object_record::kButton, object_record::kText, object_record::kGraphic};
constexpr uint32_t kCardKind = 3;

// The fields a nested send must not take from the caller: all but the
// parameters and the result handle.
constexpr uint32_t kHeaderEnd = kParam1, kTailStart = kModuleID, kTailEnd = kResultHandle;

}  // namespace

uint32_t BlockGet32(uint32_t offset) { return GetNative32(gCallBackBlock + offset); }
void BlockPut32(uint32_t offset, uint32_t value) { PutNative32(gCallBackBlock + offset, value); }
uint16_t BlockGet16(uint32_t offset) { return GetNative16(gCallBackBlock + offset); }
void BlockPut16(uint32_t offset, uint16_t value) { PutNative16(gCallBackBlock + offset, value); }
// Parameters count from 1 and n is not checked: Param(3) reads offset 50 + 4 * 2 = 58, while an n
// of 6 would reach offset 70, the module ID.
uint32_t Param(int n) { return BlockGet32(kParam1 + 4 * uint32_t(n - 1)); }
void SetParam(int n, uint32_t value) { BlockPut32(kParam1 + 4 * uint32_t(n - 1), value); }

uint32_t GetHostCallBack() {
    // Registers the marker at first use, and again when the old token no longer resolves. The
    // range has size 0 and no access, so the token can name the entry but gives nothing to read.
    if (!ResolveRange(gHostEntryToken, 0, 0, 0)) gHostEntryToken = RegisterRange(&gHostEntryMarker, 0, 0);
    return gHostEntryToken;
}

uint8_t* GetCallBackBlock() { return gCallBackBlock; }

void ClearCallBackBlock() {
    std::memset(gCallBackBlock, 0, sizeof gCallBackBlock);
    BlockPut32(kHostEntry, GetHostCallBack());
}

bool HasCallBackService(int cmd) { return cmd >= 0 && cmd < kTableSize && kCallBackTable.entries[cmd]; }

int32_t HostCallBack() {
    // The selector is read as signed: 0xFFFF becomes -1 and fails the range test.
    int cmd = int16_t(BlockGet16(kCmd));
    if (!HasCallBackService(cmd)) return 0;
    // A service may run another module (67, a pressed button, an event);
    // the caller keeps its own header whatever that one leaves.
    uint8_t header[kHeaderEnd], tail[kTailEnd - kTailStart];
    // The header covers bytes 0 to 49 and the tail bytes 70 to 73. The parameters at 50 to 69 and
    // the result handle at 74 are left as the service wrote them, since they carry its results.
    std::memcpy(header, gCallBackBlock, sizeof header);
    std::memcpy(tail, gCallBackBlock + kTailStart, sizeof tail);
    int32_t answer = kCallBackTable.entries[cmd]();
    std::memcpy(gCallBackBlock, header, sizeof header);
    std::memcpy(gCallBackBlock + kTailStart, tail, sizeof tail);
    return answer;
}

void SaveCallBackBlock(SavedBlock* saved) { std::memcpy(saved->bytes, gCallBackBlock, kSize); }
void RestoreCallBackBlock(const SavedBlock& saved) { std::memcpy(gCallBackBlock, saved.bytes, kSize); }

// The lookup.

bool ReadCounted(uint32_t token, uint8_t out[256]) {
    // The length byte is resolved alone because the size of the whole range depends on it. A
    // length of 5 then asks for 6 bytes, and the largest, 255, for the 256 that out holds.
    const auto* length = static_cast<const uint8_t*>(ResolveRange(token, 0, 1, kTokenRead));
    if (!length) return false;
    const void* all = ResolveRange(token, 0, uint32_t(*length) + 1, kTokenRead);
    if (!all) return false;
    std::memcpy(out, all, size_t(*length) + 1);
    return true;
}

bool ReadRect(uint32_t token, int32_t rect[4]) {
    const void* p = ResolveRange(token, 0, 16, kTokenRead);
    if (!p) return false;
    std::memcpy(rect, p, 16);
    return true;
}

AddressToken HostBufferToken(HostBuffer which, void* base, uint32_t size, uint32_t access) {
    BufferToken& b = gBuffers[which];
    // The same buffer keeps its token while that still resolves, so repeated calls add no
    // registrations. A new base, size or access gives up the old token before another is
    // registered.
    if (b.token && b.base == base && b.size == size && b.access == access && ResolveRange(b.token, 0, 0, 0))
        return b.token;
    if (b.token) ReleaseAddress(b.token);
    b = BufferToken{base, size, access, RegisterRange(base, size, access)};
    return b.token;
}

// The index of a card that is not in the list is one past the last.
bool IsOpenCard(Handle card) { return card && GetCardIndex(card) <= CountCards(); }

bool IsRecordOf(Handle card, uint32_t offset) {
    // The records are walked from the first one, so an offset into the middle of a record is
    // refused even if the bytes there look like an object.
    if (!IsOpenCard(card) || offset == 0) return false;
    uint32_t size = GetHandlSize(card);
    HandleLock l(card);
    if (!l) return false;
    for (uint32_t p = GetFirstObjOffset(card); p && p <= offset; p = NextObjectOffset(l.get(), size, p)) {
        // Either a whole object or a zero 16-bit word is accepted here, the word only when two
        // bytes are left to read.
        if (p == offset) return IsObjectAt(l.get(), size, p) || (size - p >= 2 && GetNative16(l.get() + p) == 0);
        // The step to the next record would rest on this one's contents, so the walk ends at a
        // broken one.
        if (!IsObjectAt(l.get(), size, p)) break;
    }
    return false;
}

namespace {

// Blanks off both ends of a counted name, in a copy.
void TrimName(const uint8_t* name, uint8_t out[256]) {
    int start = 1, end = name[0];
    while (start <= end && name[start] == ' ') ++start;
    while (end >= start && name[end] == ' ') --end;
    // For four characters with a blank at each end, start is 2 and end is 3, which gives length 2.
    // A name of three blanks ends with start 4 and end 3, which gives length 0.
    out[0] = uint8_t(end - start + 1);
    std::memcpy(out + 1, name + start, out[0]);
}

bool NameAt(uint32_t token, uint8_t out[256]) {
    uint8_t raw[256];
    if (!ReadCounted(token, raw)) return false;
    TrimName(raw, out);
    return true;
}

}  // namespace

// Parameter 1 holds the card selector in its high word and the object's number in its low word;
// parameter 2 is the kind. Selector 0 means the current card, -1 every card, -2 the card named by
// parameter 4, and other values are card IDs. A number of 0 means a search by the name in
// parameter 3. So 0x00050002 with kind 0 asks for button 2 on the card with ID 5.
bool LookupObject(FoundObject* found) {
    *found = FoundObject{};
    uint32_t p1 = Param(1), kindIndex = Param(2);
    int16_t cardSelector = int16_t(p1 >> 16);
    uint16_t which = uint16_t(p1);
    Handle card = 0;
    bool everyCard = cardSelector == -1;
    if (cardSelector == 0) {
        card = gCurCard;
    } else if (cardSelector == -2) {
        uint8_t name[256];
        if (NameAt(Param(4), name)) card = GetCardByName(name);
    } else if (!everyCard) {
        card = GetCardByID(uint16_t(cardSelector));
    }
    // This also guards the index into kLookupKinds: 0 to 2 are object kinds, and 3 asks for the
    // card itself.
    if (kindIndex > kCardKind) return false;
    if (kindIndex == kCardKind) {
        // No card has been settled for selector -1, so here the low word is a card ID, or 0 for
        // the current card.
        if (everyCard) card = which ? GetCardByID(which) : gCurCard;
        if (!card) return false;
        found->card = found->searched = card;
        return true;
    }
    if (!everyCard && !card) return false;
    uint16_t kind = kLookupKinds[kindIndex];
    Handle holder = card;
    uint32_t offset = 0;
    int ok = 0;
    if (which == 0) {
        uint8_t name[256];
        if (!NameAt(Param(3), name)) return false;
        ok = everyCard ? FindObjectByName(kind, name, &holder, &offset, 1)
                       : FindObjectByNameOnCard(kind, name, &holder, &offset, 1);
        if (ok && everyCard) card = holder;
    } else if (everyCard) {
        ok = FindObject(kind, which, &holder, &offset);
        card = holder;
    } else {
        ok = GetIndObject(kind, which, &holder, &offset);
    }
    if (!ok) return false;
    // A search on one card may report a different holder, so both cards are kept. After a search
    // of every card the two are the same.
    found->card = holder;
    found->searched = card;
    found->offset = offset;
    found->kind = kind;
    const uint8_t* c = DerefHandle(holder);
    if (c) found->id = GetNative16(c + offset + object_record::kID);
    return true;
}

int FindObjectForModule() {
    FoundObject found;
    bool ok = LookupObject(&found);
    // The results replace the inputs that LookupObject has just read, so a module must set the
    // parameters again before another lookup. A failure leaves three zeros.
    SetParam(1, ok ? found.offset : 0);
    SetParam(2, ok ? found.card : 0);
    SetParam(3, ok ? found.searched : 0);
    return ok ? 1 : 0;
}

void NoteCallerHandle(Handle h) {
    if (h) CallerHandles().insert(h);
}
// Being in the set is not enough: the handle may have been disposed of elsewhere while its number
// stayed there.
int IsCallerHandle(Handle h) { return h && IsHandleValid(h) && CallerHandles().count(h) ? 1 : 0; }
// A handle leaving the callers' hands takes its locks' ranges with it: its
// number may name another handle later.
void ForgetCallerHandle(Handle h) {
    if (CallerHandles().erase(h)) ReleaseHandleLocks(h);
}

void DisposeCallerHandles() {
    for (Handle h : CallerHandles()) {
        // The ranges of the locks end first, so that none of them outlives the memory it names.
        ReleaseHandleLocks(h);
        DisposeHandle(h);
    }
    CallerHandles().clear();
}

// This only forgets: handles are not disposed of and tokens are not released. The host entry in
// the block stays 0 until ClearCallBackBlock writes it.
void ResetCallBackBlock() {
    std::memset(gCallBackBlock, 0, sizeof gCallBackBlock);
    CallerHandles().clear();
    for (BufferToken& b : gBuffers) b = BufferToken{};
    gHostEntryToken = 0;
    gRedrawMode = 1;
    ResetStackServices();
    ResetObjectServices();
    ResetMediaServices();
}
