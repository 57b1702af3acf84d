// The stack's font map: 16-bit font ids of styled text to Windows logical
// fonts, kept as the resource 'FntL' 128, an array of 92-byte big-endian
// entries, newest first, ended by an entry whose id is 0.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/drawing/gdi.h"

constexpr uint32_t kFontMapType = 0x466E744Cu;  // 'FntL'
constexpr uint16_t kFontMapID = 128;
constexpr uint32_t kFontEntrySize = 92;
constexpr uint16_t kFirstFontID = 1000;
constexpr uint16_t kLastFontID = 65000;

// One entry in host order.
struct FontEntry {
    uint8_t face[64];  // counted, at most 63 characters
    uint16_t ID;
    uint16_t substitute;  // not 0: Macintosh face names are replaced
    uint16_t pitchAndFamily;
    uint32_t outPrecision;
    uint32_t clipPrecision;
    uint32_t quality;
    uint32_t charSet;
    uint16_t size;
    uint16_t width;
    uint16_t weight;
};

extern Handle gFontMap;

void InitFontMap();
void ResetFontMap();
void LoadFontMap();
// At a save: the map into the current resource file as 'FntL' 128, in place
// of the one there, when it gained entries since it was loaded or saved.
void SaveFontMap();

// The id of the face (the engine's font description); a new entry when no
// entry has the face. 0 when no id is free.
uint16_t FindOrAddFont(const font_info* face, int32_t size, int32_t style);
void MakeLogFont(uint16_t fontID, win::LOGFONT* logFont, int16_t pointSize);
int FindFontEntryByID(uint16_t id, FontEntry* entry);
int FindFontEntryByFace(const font_info* face, FontEntry* entry);
int SubstituteFace(FontEntry* entry);
uint16_t NewFontID();

void ResetFontMapState();
