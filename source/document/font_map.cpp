/*
 * Keeps the table that ties font ids to faces and turns an id into a LOGFONT for drawing. The map
 * lives in gFontMap as big-endian entries; lookups walk it through ForEachEntry, which decodes one
 * entry at a time, and whole maps are rebuilt by MapOf and swapped in by ReplaceMap. FindOrAddFont
 * inserts new entries and sets gFontMapGained, which SaveFontMap checks before it writes anything.
 * MakeLogFont looks up the id, replaces Macintosh faces where the entry asks for it, and names the
 * face that GDI really picks.
 */
#include "document/font_map.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/resource_store.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/assert_box.h"
#include "platform/win/win_types.h"

Handle gFontMap = 0;

namespace {

// Where NewFontID starts its search; it moves past each id handed out.
uint16_t gFontIDCounter = kFirstFontID;
// Entries were added since the map was loaded or saved.
bool gFontMapGained = false;
// Face asked for -> face the system really chose, one font made per face.
std::map<std::string, std::string> gChosenFaces;

constexpr char kDefaultFace[] = "Arial";
constexpr uint16_t kNormalWeight = 400;

void LoadEntry(const uint8_t* p, FontEntry* e) {
    std::memcpy(e->face, p, 64);
    // Holds a stored length to 63, so that code copying or comparing the name stays inside the
    // 64-byte field.
    e->face[0] = uint8_t(std::min<int>(e->face[0], 63));
    e->ID = GetBE16(p + 64);
    e->substitute = GetBE16(p + 66);
    e->pitchAndFamily = GetBE16(p + 68);
    e->outPrecision = GetBE32(p + 70);
    e->clipPrecision = GetBE32(p + 74);
    e->quality = GetBE32(p + 78);
    e->charSet = GetBE32(p + 82);
    e->size = GetBE16(p + 86);
    e->width = GetBE16(p + 88);
    e->weight = GetBE16(p + 90);
}

void StoreEntry(const FontEntry& e, uint8_t* p) {
    std::memcpy(p, e.face, 64);
    PutBE16(p + 64, e.ID);
    PutBE16(p + 66, e.substitute);
    PutBE16(p + 68, e.pitchAndFamily);
    PutBE32(p + 70, e.outPrecision);
    PutBE32(p + 74, e.clipPrecision);
    PutBE32(p + 78, e.quality);
    PutBE32(p + 82, e.charSet);
    PutBE16(p + 86, e.size);
    PutBE16(p + 88, e.width);
    PutBE16(p + 90, e.weight);
}

// Visits the map's entries up to its end entry (or the end of the handle)
// until visit answers false.
template <typename Visit>
void ForEachEntry(Visit visit) {
    uint32_t size = GetHandlSize(gFontMap);
    HandleLock l(gFontMap);
    if (!l) return;
    // The subtraction cannot wrap, because the offset grows only when a whole entry was left. A
    // handle of 200 bytes gives entries at 0 and 92; the last 16 bytes are ignored.
    for (uint32_t at = 0; size - at >= kFontEntrySize; at += kFontEntrySize) {
        FontEntry e;
        LoadEntry(l.get() + at, &e);
        // The map stays locked during the visit, so a visitor must not resize or replace it.
        if (e.ID == 0 || !visit(e)) return;
    }
}

std::vector<FontEntry> Entries() {
    std::vector<FontEntry> out;
    ForEachEntry([&](const FontEntry& e) {
        out.push_back(e);
        return true;
    });
    return out;
}

// The first entry that matches; 1 when there is one.
template <typename Match>
int FindEntry(Match match, FontEntry* entry) {
    int found = 0;
    ForEachEntry([&](const FontEntry& e) {
        if (!match(e)) return true;
        if (entry) *entry = e;
        found = 1;
        return false;
    });
    return found;
}

// A new map handle of these entries and the end entry; 0 without memory.
Handle MapOf(const std::vector<FontEntry>& entries) {
    // One slot more than the entries, for the end entry that stops ForEachEntry.
    Handle h = NewHandle(uint32_t((entries.size() + 1) * kFontEntrySize));
    HandleLock l(h);
    if (!l) {
        DisposeHandle(h);
        return 0;
    }
    for (size_t i = 0; i < entries.size(); ++i) StoreEntry(entries[i], l.get() + i * kFontEntrySize);
    return h;
}

void ReplaceMap(Handle h) {
    // A failed MapOf passes 0 here, and the old map then stays in use. Otherwise the new handle
    // now belongs to gFontMap.
    if (!h) return;
    DisposeHandle(gFontMap);
    gFontMap = h;
}

bool SameFace(const uint8_t* a, const uint8_t* b) {
    // The masks keep the lengths, and so the indexes below, within the 64-byte fields. Only ASCII
    // letters are folded: "Arial" equals "ARIAL", but accented letters must match exactly.
    if ((a[0] & 63) != (b[0] & 63)) return false;
    for (int i = 1; i <= (a[0] & 63); ++i) {
        uint8_t x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = uint8_t(x + 32);
        if (y >= 'A' && y <= 'Z') y = uint8_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

void SetFace(uint8_t* counted, const char* name) {
    // Longer names are cut to 63 characters. The result is a counted string, with no NUL added.
    size_t n = std::min<size_t>(std::strlen(name), 63);
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, name, n);
}

// Points to pixels at the vertical resolution of the player window.
int PointSizeInPixels(int16_t points) {
    win::HDC dc = win::GetDC(gPlayerWindow);
    int dpi = dc ? win::GetDeviceCaps(dc, win::LOGPIXELSY) : 0;
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    if (dpi <= 0) dpi = 96;
    // Rounds to the nearest pixel: at 96 dpi, 12 points give 16 pixels and 10 points give 13
    // (13.33).
    return int(float(points) * float(dpi) / 72.0f + 0.5f);
}

// The face the system really draws for a face name, asked once per name.
std::string ChosenFace(const win::LOGFONT& lf) {
    // The name alone is the key, so the size, weight and character set of the first request settle
    // the answer for later ones.
    std::string key = lf.lfFaceName;
    auto it = gChosenFaces.find(key);
    if (it != gChosenFaces.end()) return it->second;
    win::MemoryDC dc(0);
    dc.Take(win::CreateFontIndirect(&lf));
    char face[win::LF_FACESIZE] = {};
    // GetTextFace reports the face GDI mapped the font to. When it fails, the name asked for is
    // used, and that answer is remembered too.
    std::string chosen = win::GetTextFace(dc.get(), sizeof face, face) > 0 ? face : lf.lfFaceName;
    gChosenFaces.emplace(key, chosen);
    return chosen;
}

}  // namespace

void InitFontMap() {
    // ResetFontMap replaces this handle at once with a built map; it remains only if that one
    // cannot be made.
    gFontMap = NewHandle(kFontEntrySize);
    ResetFontMap();
}

void ResetFontMap() {
    ReplaceMap(MapOf({}));
    gFontMapGained = false;
}

void LoadFontMap() {
    Handle h = GetResource(kFontMapType, kFontMapID);
    if (!h) return;
    // Detached so that the handle belongs to this function and may be disposed below.
    DetachResource(h);
    // Whole entries up to the end entry, with an end entry added when it is
    // missing and face lengths held to 63.
    Handle previous = gFontMap;
    gFontMap = h;
    // Entries reads through gFontMap, which is why the loaded handle stands in for it during this
    // one call.
    std::vector<FontEntry> entries = Entries();
    gFontMap = previous;
    DisposeHandle(h);
    ReplaceMap(MapOf(entries));
    gFontMapGained = false;
}

void SaveFontMap() {
    if (!gFontMapGained || !CurResFile()) return;
    // The resource file is given a copy, so gFontMap remains a separate handle that can go on
    // changing.
    Handle copy = MapOf(Entries());
    if (!copy) return;
    RemoveResource(kFontMapType, kFontMapID);
    uint16_t id = kFontMapID;
    if (AddResource(copy, 0, kFontMapType, &id, nullptr) != 0) {
        // AddResource did not take the copy, so it is freed here. The gained flag stays set, and
        // the next save tries again.
        DisposeHandle(copy);
        return;
    }
    gFontMapGained = false;
}

uint16_t NewFontID() {
    // Indexed directly by id, from 0 to kLastFontID. Ids above the range are skipped, since they
    // can never be handed out.
    std::vector<bool> used(size_t(kLastFontID) + 1, false);
    ForEachEntry([&](const FontEntry& e) {
        if (e.ID <= kLastFontID) used[e.ID] = true;
        return true;
    });
    // Each id of the range once, from the counter on, then round from the
    // start of the range.
    uint16_t id = gFontIDCounter < kFirstFontID || gFontIDCounter > kLastFontID ? kFirstFontID : gFontIDCounter;
    for (uint32_t tries = 0; tries <= uint32_t(kLastFontID - kFirstFontID); ++tries) {
        if (!used[id]) {
            // With the counter at 1000 and ids 1000 and 1001 in the map, 1002 is returned and the
            // counter becomes 1003. After 65000 it goes back to 1000.
            gFontIDCounter = id == kLastFontID ? kFirstFontID : uint16_t(id + 1);
            return id;
        }
        id = id == kLastFontID ? kFirstFontID : uint16_t(id + 1);
    }
    return 0;
}

int FindFontEntryByID(uint16_t id, FontEntry* entry) {
    // Id 0 marks the end entry, so it cannot name a font.
    if (id == 0) return 0;
    return FindEntry([&](const FontEntry& e) { return e.ID == id; }, entry);
}

int FindFontEntryByFace(const font_info* face, FontEntry* entry) {
    if (!face) return 0;
    return FindEntry([&](const FontEntry& e) { return SameFace(e.face, face->name); }, entry);
}

uint16_t FindOrAddFont(const font_info* face, int32_t size, int32_t style) {
    if (!face) return 0;
    FontEntry foundFont;
    // The face alone decides: an existing entry is returned whatever size and style are asked for,
    // and those only fill in a new entry.
    if (FindFontEntryByFace(face, &foundFont)) return foundFont.ID;
    std::memset(&foundFont, 0, sizeof foundFont);
    foundFont.ID = NewFontID();
    if (foundFont.ID == 0) {
        // Reported under the source name and line the player has always given.
        win::AssertBox("foundFont.ID != 0", "Fontmap", 156);
        return 0;
    }
    // A name of 64 characters or more is not copied. The entry then has an empty face, for which
    // MakeLogFont uses the default.
    if (face->name[0] < 64) std::memcpy(foundFont.face, face->name, size_t(face->name[0]) + 1);
    foundFont.pitchAndFamily = uint16_t(face->family_id);
    foundFont.outPrecision = uint32_t(face->out_precision);
    foundFont.clipPrecision = uint32_t(face->clip_precision);
    foundFont.quality = uint32_t(face->quality);
    foundFont.charSet = uint32_t(face->char_set);
    // Only the high word is kept: 0x000C0000 is stored as 12.
    foundFont.size = uint16_t(uint32_t(size) >> 16);
    foundFont.width = uint16_t(uint32_t(style) >> 16);
    foundFont.weight = kNormalWeight;
    if (!gFontMap) ReplaceMap(MapOf({}));
    uint8_t stored[kFontEntrySize];
    StoreEntry(foundFont, stored);
    // Inserted at the front, which keeps the end entry last and lets the newest entry be found
    // first.
    if (InsertHandleBytes(gFontMap, stored, 0, kFontEntrySize) != 0) return 0;
    gFontMapGained = true;
    return foundFont.ID;
}

int SubstituteFace(FontEntry* entry) {
    static const char* const kFaces[][2] = {
        {"geneva", "arial"}, {"monaco", "courier new"}, {"helvetica", "ms sans serif"}};
    if (!entry) return 0;
    for (const auto& f : kFaces) {
        uint8_t mac[64];
        SetFace(mac, f[0]);
        // The whole name must match apart from case: "Geneva" becomes "arial", while "Geneva CY"
        // is left alone.
        if (SameFace(entry->face, mac)) {
            SetFace(entry->face, f[1]);
            return 1;
        }
    }
    return 0;
}

void MakeLogFont(uint16_t fontID, win::LOGFONT* logFont, int16_t pointSize) {
    if (!logFont) return;
    *logFont = win::LOGFONT{};
    FontEntry e;
    if (!FindFontEntryByID(fontID, &e)) {
        // An unknown id still gives a usable font: the zeros leave weight, pitch and quality to
        // GDI's defaults.
        std::memset(&e, 0, sizeof e);
        SetFace(e.face, kDefaultFace);
    }
    // Changes only the local copy; the map keeps the Macintosh name.
    if (e.substitute) SubstituteFace(&e);
    // A negative height asks GDI for character height rather than cell height: 12 points at 96 dpi
    // give -16.
    logFont->lfHeight = -PointSizeInPixels(pointSize);
    logFont->lfWidth = int16_t(e.width);
    logFont->lfWeight = e.weight;
    logFont->lfCharSet = win::BYTE(e.charSet);
    logFont->lfOutPrecision = win::BYTE(e.outPrecision);
    logFont->lfClipPrecision = win::BYTE(e.clipPrecision);
    logFont->lfQuality = win::BYTE(e.quality);
    logFont->lfPitchAndFamily = win::BYTE(e.pitchAndFamily);
    if (e.face[0] == 0) SetFace(e.face, kDefaultFace);
    // The LOGFONT name field is shorter than an entry's: 32 characters with the NUL, so a name of
    // 40 is cut to 31.
    size_t n = std::min<size_t>(e.face[0], win::LF_FACESIZE - 1);
    std::memcpy(logFont->lfFaceName, e.face + 1, n);
    logFont->lfFaceName[n] = 0;
    // No face counts as installed here: the face really drawn is named.
    std::string chosen = ChosenFace(*logFont);
    n = std::min<size_t>(chosen.size(), win::LF_FACESIZE - 1);
    std::memcpy(logFont->lfFaceName, chosen.data(), n);
    logFont->lfFaceName[n] = 0;
}

void ResetFontMapState() {
    // Unlike ResetFontMap, this forgets the handle without disposing it and leaves no map.
    // FindOrAddFont makes one when it next needs it.
    gFontMap = 0;
    gFontIDCounter = kFirstFontID;
    gFontMapGained = false;
    gChosenFaces.clear();
}
