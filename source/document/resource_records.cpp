/*
 * Finds, names, copies and purges the resources of the open stack. The lookups walk the map of
 * gStackResFile and read no data, while counting, loading and removing go through the store's
 * current file, so the stack's file has to be the current one whenever both kinds are mixed. To
 * decide whether a resource is in use, a button test is passed to a walk over the cards and then
 * over the button-carrying resources, and the first hit ends the walk. The purge repeats that walk
 * for each candidate.
 */
#include "document/resource_records.h"

#include <cstring>
#include <functional>

#include "document/card_list.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_header.h"
#include "host/alerts.h"
#include "objects/action_record.h"
#include "objects/hot_link_record.h"
#include "platform/byte_order.h"

namespace {

constexpr uint32_t kHlnkType = hot_link_record::kType;
constexpr uint16_t kStrkSound = 0x8000;
constexpr uint8_t kModuleNameMark = '@';

// The live entries of the stack's resource file, in file order.
template <typename F>
const BlobInfo* FindEntry(F match) {
    // The returned pointer leads into the map's vector, so it must not be kept across a call that
    // adds a resource or compacts the file.
    ResFileRec* rec = gStackResFile ? GetResFileRec(gStackResFile) : nullptr;
    if (!rec) return nullptr;
    for (const BlobInfo& e : rec->map)
        if (!(e.attributes & kResDeleted) && match(e)) return &e;
    return nullptr;
}

uint8_t UpperAZ(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Whether the counted name begins with the counted prefix, A-Z as a-z.
bool StartsWith(const uint8_t* name, const uint8_t* prefix) {
    // An empty prefix matches every name, so callers that need more than a prefix add their own
    // length test.
    if (prefix[0] > name[0]) return false;
    for (int i = 1; i <= prefix[0]; ++i)
        if (UpperAZ(name[i]) != UpperAZ(prefix[i])) return false;
    return true;
}

// The action of a kind in a button's list, or null.
template <typename F>
bool AnyAction(const uint8_t* button, uint32_t length, uint16_t kind, F match) {
    // Testing p < length first keeps length - p from wrapping. A record shorter than its head
    // would stall the walk and one longer than the rest would leave the button, so either ends the
    // search with false.
    for (uint32_t p = object_record::kButtonHead; p < length && length - p >= action_record::kHeadSize;) {
        const uint8_t* a = button + p;
        uint32_t n = GetNative32(a + action_record::kLength);
        if (n < action_record::kHeadSize || n > length - p) return false;
        if (GetNative16(a) == kind && match(a)) return true;
        p += n;
    }
    return false;
}

}  // namespace

// Cards are numbered from 1 and one that cannot be locked is passed over. The records are read in
// native byte order, so use sees a button in memory form.
bool AnyStackButton(const std::function<bool(const uint8_t*, uint32_t)>& use, int liveOnly, int release) {
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle card = GetCardByIndex(i);
        HandleLock l(card);
        if (!l) continue;
        const uint8_t* c = l.get();
        uint32_t size = GetHandlSize(card);
        for (uint32_t p = GetFirstObjOffset(card); p && IsObjectAt(c, size, p); p = NextObjectOffset(c, size, p)) {
            const uint8_t* o = c + p;
            uint32_t length = GetNative32(o + object_record::kLength);
            // A button claiming more bytes than the card has left is skipped, not cut short, so
            // use may rely on length.
            if (GetNative16(o) != object_record::kButton || length > size - p) continue;
            if (liveOnly && (GetNative16(o + object_record::kFlags) & object_record::kFlagDeleted)) continue;
            if (use(o, length)) return true;
        }
    }
    return AnyResourceButton(use, release);
}

bool AnyResourceButton(const std::function<bool(const uint8_t*, uint32_t)>& use, int release) {
    for (uint32_t type : {kActnType, kHlnkType}) {
        // The count can be taken once: releasing a resource clears its handle but leaves its entry
        // in the map, so later indexes do not shift.
        for (int i = 1, n = CountResources(type); i <= n; ++i) {
            Handle h = GetIndResource(type, i);
            if (!h) continue;
            bool used = false;
            {
                HandleLock l(h);
                const uint8_t* p = l.get();
                uint32_t size = GetHandlSize(h), at = 0;
                bool whole = p != nullptr;
                if (whole && type == kHlnkType) {
                    // A link's button follows its head and its word.
                    namespace hl = hot_link_record;
                    // A zero kRuns means the link carries no button, the same test
                    // FixLoadedResource makes. An 'Actn' resource is a button from its first byte,
                    // so at stays 0 there.
                    whole = size >= hl::kHeadSize && GetNative16(p + hl::kRuns);
                    if (whole) at = hl::kWord + GetNative16(p + hl::kWordLength) + GetNative16(p + hl::kSecondLength);
                    whole = whole && at < size;
                }
                used = whole && use(p + at, size - at);
            }
            // The lock's block has ended by now, and the answer is already in used, so the
            // resource is released even when it ends the search.
            if (release) ReleaseResource(h);
            if (used) return true;
        }
    }
    return false;
}

// The record is left untouched until the copy exists. A resource that is listed but fails to load
// gives kNoSuchThing, just like one that is absent.
int GetResourceRecord(ResourceRecord* record, uint32_t type, uint16_t id) {
    if (!record) return kNoSuchThing;
    const BlobInfo* e = FindEntry([&](const BlobInfo& b) { return b.type == type && b.id == id; });
    Handle data = e ? GetResource(type, id) : 0;
    if (!data) return kNoSuchThing;
    Handle copy = data;
    // The record gets a duplicate because the store disposes its own handle on release, removal or
    // closing.
    if (HandToHand(&copy) != 0 || !copy) return kNoMemory;
    e = FindEntry([&](const BlobInfo& b) { return b.type == type && b.id == id; });
    std::memset(record, 0, sizeof *record);
    record->type = type;
    record->id = id;
    record->attributes = e ? e->attributes : 0;
    record->handle = copy;
    record->flags = 0x01;
    // At most 31 characters and the length byte are copied, which fills the 32-byte field exactly.
    if (e) std::memcpy(record->name, e->name, size_t(e->name[0] > 31 ? 31 : e->name[0]) + 1);
    if (record->name[0] > 31) record->name[0] = 31;
    return 0;
}

int GetStackResIndex(uint32_t type, uint16_t id) { return GetResIndex(gStackResFile, type, id); }

uint16_t GetIndResID(uint32_t type, int index) {
    int seen = 0;
    // The type test comes first, so seen counts matching entries only: with types A, B, A, index 2
    // of A is the third entry. An index below 1 is never reached and gives 0.
    const BlobInfo* e = FindEntry([&](const BlobInfo& b) { return b.type == type && ++seen == index; });
    return e ? e->id : 0;
}

uint16_t GetIndResIDChecked(uint32_t type, int index) { return index < 1 ? 0 : GetIndResID(type, index); }

uint16_t GetNamedResID(uint32_t type, const uint8_t* name) {
    if (!name) return 0;
    // Equal lengths turn the prefix test into a comparison of whole names. The first match in file
    // order wins.
    const BlobInfo* e = FindEntry(
        [&](const BlobInfo& b) { return b.type == type && b.name[0] == name[0] && StartsWith(b.name, name); });
    return e ? e->id : 0;
}

void GetStackResName(uint32_t type, uint16_t id, uint8_t* name) {
    const BlobInfo* e = FindEntry([&](const BlobInfo& b) { return b.type == type && b.id == id; });
    std::memset(name, 0, 32);
    if (e) std::memcpy(name, e->name, size_t(e->name[0] > 31 ? 31 : e->name[0]) + 1);
}

int ButtonUsesResource(const uint8_t* button, uint32_t length, uint32_t type, uint16_t id) {
    if (!button || length < object_record::kButtonHead) return 0;
    uint16_t flags = GetNative16(button + button_record::kActionFlags);
    if (type == kSoundType || type == kStrkType) {
        // The button's flag word is asked first; without the flag the action list is not searched,
        // whatever it holds.
        if (!(flags & button_record::kActSoundResource)) return 0;
        bool strk = type == kStrkType;
        return AnyAction(button, length, action_record::kSoundResource, [&](const uint8_t* a) {
            // Sounds of both types share one action kind, told apart by the 0x8000 bit: with it
            // set, id 5 means 'Strk' 5 and not 'Snd ' 5.
            return bool(GetNative16(a + action_record::kSoundFlags) & kStrkSound) == strk &&
                   GetNative16(a + action_record::kSoundID) == id;
        });
    }
    if (type == kZEBsType) {
        if (!(flags & button_record::kActModule)) return 0;
        return AnyAction(button, length, action_record::kModule,
                         [&](const uint8_t* a) { return GetNative16(a + action_record::kModuleID) == id; });
    }
    if (type == kIconType)
        return (GetNative16(button + button_record::kLook) & button_record::kLookHasIcon) &&
               GetNative16(button + button_record::kIconID) == id;
    // A type without a case above counts as unreferenced, so a type added to the purge list needs
    // its own test here first.
    return 0;
}

int IsResourceUnused(uint32_t type, uint16_t id) {
    if (type == kWorkspaceType) return 0;
    // Buttons marked deleted on a card do not keep a resource. Nothing is released, so the next
    // candidate's walk finds the button resources already loaded.
    if (AnyStackButton([&](const uint8_t* b, uint32_t n) { return ButtonUsesResource(b, n, type, id) != 0; }, 1, 0))
        return 0;
    if (type == kZEBsType) return 1;
    // Resources named after a module record (or its name and "@...") are
    // the module's own.
    uint8_t name[32];
    GetStackResName(type, id, name);
    const BlobInfo* module = FindEntry([&](const BlobInfo& b) {
        if (b.type != kZEBsType || !StartsWith(name, b.name)) return false;
        // With a module "Fade", the names "FADE" and "Fade@2" belong to it, but "Fader" does not,
        // as its fifth character is not the mark. Comparing lengths first means the index is used
        // only when a further character exists.
        return name[0] == b.name[0] || name[b.name[0] + 1] == kModuleNameMark;
    });
    return module ? 0 : 1;
}

void PurgeUnusedResources() {
    if (!gStackResFile || !gStackHeader) return;
    {
        HandleLock h(gStackHeader);
        if (!h || (GetNative16(h.get() + stack_header::kFlags) & stack_header::kFlagKeepResources)) return;
    }
    // Module records come last because the name test for the other types needs them still in the
    // map. A module dropped in this pass therefore still protects its namesakes until the next
    // call.
    for (uint32_t type : {kIconType, kSoundType, kStrkType, kZEBsType}) {
        // Removal takes an entry out of the count, so the next one slides into the same index and
        // i must stay. Stepping on would skip it.
        for (int i = 1; i <= CountResources(type);) {
            uint16_t id = GetIndResID(type, i);
            if (IsResourceUnused(type, id))
                RemoveResource(type, id);
            else
                ++i;
        }
    }
}
