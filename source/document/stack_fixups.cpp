/*
 * Brings a stack whose cards have just been read into playable state. While LoadStack reads the
 * cards, NoteLoadedCard gathers module ids, graphics and deleted marks in gCardLoadNotes.
 * FinishStackOpen then updates the header, resolves the modules that buttons name, copies the
 * settings into the player's globals and adapts the picture depth. It drops the notes after that,
 * because they describe the cards as loaded. The display, stack name and workspace come last and
 * rely on the settings already taken.
 */
#include "document/stack_fixups.h"

#include <cstdio>
#include <vector>

#include "display/graphic_pictures.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/picture_conversion.h"
#include "document/resource_records.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_resources.h"
#include "document/workspace_resource.h"
#include "host/background_window.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/preferences_file.h"
#include "host/stack_changes.h"
#include "host/string_table.h"
#include "modules/module_cache.h"
#include "modules/module_paths.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "objects/test_answers.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

namespace {

// The stack's own preferences become the player's.
void TakeHeaderSettings() {
    HandleLock h(gStackHeader);
    // A header shorter than 128 bytes leaves all these globals as they were, rather than taking
    // some of them.
    if (!h || GetHandlSize(gStackHeader) < stack_header::kSize) return;
    const uint8_t* p = h.get();
    gTimersOn = GetNative16(p + stack_header::kTimersOn) != 0;
    gAutoSave = GetNative16(p + stack_header::kAutoSave) != 0;
    gIgnoreExtraClicks = (GetNative16(p + stack_header::kFlags) & stack_header::kFlagIgnoreClicks) != 0;
    gShowCardNumber = GetNative16(p + stack_header::kShowCardNumber) != 0;
    gStackLocked = GetNative16(p + stack_header::kLocked) != 0;
    gPresentMode = GetNative16(p + stack_header::kPresentMode);
    gPresentFlags = GetNative16(p + stack_header::kPresentFlags);
    gPresentValue = GetNative16(p + stack_header::kPresentValue);
}

constexpr unsigned kModuleNames = 50000;  // string 50000 + module id
constexpr int kModuleSlot = 12;

// Every module id named by the buttons of the cards and of the 'Actn' and
// 'Hlnk' resources; the cards' from the load's notes while they hold.
std::vector<uint16_t> ModuleRefs() {
    // Duplicates are kept: ResolveModule looks for an existing record first, so a repeated id
    // needs no filtering here.
    std::vector<uint16_t> ids;
    auto collect = [&ids](const uint8_t* button, uint32_t length) {
        uint16_t id = 0;
        if (ButtonModuleID(button, length, &id)) ids.push_back(id);
        return false;
    };
    if (gCardLoadNotes.valid) {
        ids = gCardLoadNotes.moduleIDs;
        AnyResourceButton(collect, 1);
    } else {
        AnyStackButton(collect, 0, 1);
    }
    return ids;
}

// A module the stack names but holds no record of gets one from the module's
// file in the modules folder beside the program, when that file is there.
void ResolveModule(uint16_t id) {
    if (GetResIndex(gStackResFile, kZEBsType, id)) return;
    char name[kPrefValueSize] = "";
    // String ids are 16 bits: higher module ids have no row.
    if (kModuleNames + id <= 0xFFFF) GetIndString(kModuleNames + id, name, sizeof name);
    if (!name[0]) {
        char key[8];
        std::snprintf(key, sizeof key, "%u", unsigned(id));
        GetPrefString("ZEBIDs", key, name);
    }
    char folder[kSlotPathSize], path[kSlotPathSize];
    GetSlotFolder(kProgramSlot, folder);
    // snprintf returns the length it needed, so a path that would be cut short is given up instead
    // of naming another file.
    if (std::snprintf(path, sizeof path, "%s\\ZEBS\\%s", folder, name) >= int(sizeof path)) return;
    // The library may be there under another case, or as "X.so" for "X.DLL".
    std::string found;
    // A match replaces the path alone; the slot's name below remains the one from the table or the
    // preferences.
    if (FindModuleIn(std::string(folder) + "\\ZEBS\\", name, &found) && found.size() < sizeof path)
        std::snprintf(path, sizeof path, "%s", found.c_str());
    // The copy supplies the slot's other fields; path and name are then replaced, before
    // MakeZEBResource is called without arguments.
    CopyFileSlot(kProgramSlot, kModuleSlot);
    SetSlotPath(kModuleSlot, path);
    SetSlotName(kModuleSlot, name);
    if (MakeZEBResource() != 0) return;
    // Reports are off just for this save and its result is not examined. A return added between
    // the two switches would leave them off.
    SetResErrorReport(0);
    SaveResourceRecord(&gNewZEBRes);
    SetResErrorReport(1);
}

}  // namespace

CardLoadNotes gCardLoadNotes;

// Must be called once per card in file order, since the position in notes.graphics stands for the
// card's index less one.
void NoteLoadedCard(const uint8_t* c, uint32_t size, bool decodes) {
    CardLoadNotes& notes = gCardLoadNotes;
    if (size >= card_record::kHeadSize && (GetNative16(c + card_record::kFlags) & card_record::kFlagDeleted))
        notes.deleted = 1;
    uint8_t graphic = 0;
    // The walk of the purge and of the module references over the held card.
    for (uint32_t p = FirstObjOffsetIn(c, size), next = 0; p && IsObjectAt(c, size, p); p = next) {
        next = NextObjectOffset(c, size, p);
        const uint8_t* o = c + p;
        const uint16_t kind = GetNative16(o);
        if (next && (GetNative16(o + object_record::kFlags) & object_record::kFlagDeleted)) notes.deleted = 1;
        // Tried now, while the record is at hand, so that the conversion
        // need not walk a card whose pictures cannot change.
        if (kind == object_record::kGraphic && !graphic && (!decodes || GraphicPictureMayDecode(o, size - p)))
            graphic = 1;
        // The length field itself must lie inside the card before it is read, and the length it
        // gives is then checked against the bytes left.
        if (kind != object_record::kButton || size - p < object_record::kLength + 4) continue;
        const uint32_t length = GetNative32(o + object_record::kLength);
        uint16_t id = 0;
        if (length <= size - p && ButtonModuleID(o, length, &id)) notes.moduleIDs.push_back(id);
    }
    // Pushed even when 0, because a skipped card would shift the entries of all cards after it.
    notes.graphics.push_back(graphic);
}

// Walks the action records that follow the button head and gives the id of the first module
// action; id is left untouched when the result is 0.
int ButtonModuleID(const uint8_t* button, uint32_t length, uint16_t* id) {
    if (length < object_record::kButtonHead ||
        !(GetNative16(button + button_record::kActionFlags) & button_record::kActModule))
        return 0;
    for (uint32_t p = object_record::kButtonHead; length - p >= action_record::kHeadSize;) {
        uint32_t n = GetNative32(button + p + action_record::kLength);
        // A length of 0 would leave p in place and loop forever, and one past the end would make
        // length - p wrap around. With 20 bytes left, a record claiming 24 ends the search.
        if (n < action_record::kHeadSize || n > length - p) return 0;
        if (GetNative16(button + p + action_record::kKind) == action_record::kModule) {
            *id = GetNative16(button + p + action_record::kModuleID);
            return 1;
        }
        p += n;
    }
    return 0;
}

void ResolveModuleRef(const uint8_t* button, uint32_t length) {
    uint16_t id = 0;
    if (ButtonModuleID(button, length, &id)) ResolveModule(id);
}

void ResolveModuleRefs() {
    // The list is complete before the first module is resolved, so no walk over the resource
    // buttons is under way while records are being added.
    for (uint16_t id : ModuleRefs()) ResolveModule(id);
}

void FixStackHeader() {
    if (!gStackHeader) return;
    uint16_t width = 0, height = 0;
    {
        HandleLock h(gStackHeader);
        if (!h) return;
        uint8_t* p = h.get();
        uint16_t present = GetNative16(p + stack_header::kPresentValue);
        // Only these two values are changed: 255 becomes 256 and 0 becomes 1. TakeHeaderSettings
        // runs later and so picks up the changed value.
        if (present == 255)
            PutNative16(p + stack_header::kPresentValue, 256);
        else if (present == 0)
            PutNative16(p + stack_header::kPresentValue, 1);
        // LoadStack refuses versions below 4, so on that path this raises 4 to 5. Bit 0x01 of
        // gStackConverted records it.
        if (int16_t(GetNative16(p + stack_header::kVersion)) < 5) {
            PutNative16(p + stack_header::kVersion, 5);
            gStackConverted |= 0x01;
        }
        width = GetNative16(p + stack_header::kCardWidth);
        height = GetNative16(p + stack_header::kCardHeight);
    }
    int count = CountCards();
    for (int i = 1; i <= count; ++i) {
        Handle card = GetCardByIndex(i);
        if (!card || GetHandlSize(card) < card_record::kHeadSize) continue;
        HandleLock l(card);
        if (!l) continue;
        // The header's size overrides whatever size the card's own record carried.
        PutNative16(l.get() + card_record::kWidth, width);
        PutNative16(l.get() + card_record::kHeight, height);
    }
}

void FinishStackOpen() {
    gCurCard = 0;
    // Cleared before FixStackHeader, which may set bit 0x01; clearing it later would lose that.
    gStackConverted = 0;
    FixStackHeader();
    ResolveModuleRefs();
    TakeHeaderSettings();
    int converted = 0;
    AdaptStackDepth(&converted);
    gCardLoadNotes = CardLoadNotes{};
    // A damaged header's size (above 32767) makes no screen bitmap.
    if (gStackHeader && gCardWidth > 0 && gCardHeight > 0) SetCardSize(gCardWidth, gCardHeight, gStackDepth);
    ApplyBackgroundSettings(&gBackgroundMode, gPresentMode, &gBackgroundFlags, gPresentFlags, &gBackgroundValue,
                            gPresentValue);
    ClearTestAnswers();
    gStackHasFile = 1;
    ClearStackChanged();
    // Added beside the version bit: a version 4 stack whose depth was also converted has both,
    // 0x03.
    if (converted) gStackConverted |= 0x02;
    SetStackNameFromSlot();
    if (!gShowCardNumber) SetStackTitle(1);
    NoteHomeStack();
    // Needs the name that SetStackNameFromSlot has just set.
    if (IsHomeStackName(GetStackName())) gHomeStackKnown = 1;
    LoadWorkspace();
}
