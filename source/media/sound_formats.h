// Sound data in memory handles, between the formats the player meets: WAV
// (PCM), AIFF and uncompressed AIFC, Sun AU (8-bit mu-law) and the
// Macintosh 'Snd ' resources of the stacks (formats 1 and 2). Every sound
// reaches the kit as WAV; 'Snd ' is what the stack stores.
//
// A converter returns the handle that holds its result: the source itself,
// rewritten in place, or a new one, which the caller compares with the
// source and disposes the source when they differ. 0 is failure, already
// shown to the user (except where noted); a failure leaves the source as
// it was.
#pragma once

#include <cstdint>

#include "host/handles.h"

struct SoundInfo {
    uint16_t bits = 0;      // 8 or 16
    uint16_t channels = 0;  // 1 or 2
    uint32_t rate = 0;      // whole hertz
    uint32_t frames = 0;
    uint32_t dataBytes = 0;  // the sample data's length
    uint32_t bigEndian = 0;  // 1 for every Macintosh-born format
};

// The playback rate the sound kit reported at start-up (at least 2000); a
// WAV shorter than one second of it gains a second of silence.
extern uint32_t gSoundKitRate;
// The alerts of the sound code go here; null: AlertById.
extern int (*gSoundAlertHook)(int id);
int SoundAlert(int id);

constexpr uint32_t kWavHeaderSize = 44;
constexpr uint32_t kSndStandardPrefix = 50;  // 28-byte format 1 head + 22-byte header
constexpr uint32_t kSndExtendedPrefix = 92;  // 28-byte format 1 head + 64-byte header

// Readers: the offset of the samples in the handle, or 0.
uint32_t ParseWav(Handle h, SoundInfo* info);
// 0 with no alert for a compressed header and encodings 1 to 253.
uint32_t ParseSndResource(Handle h, SoundInfo* info);
uint32_t ParseAiff(Handle h, SoundInfo* info);
uint32_t ParseAu(Handle h, SoundInfo* info);

Handle MakeWav(Handle h, uint32_t sampleOffset, const SoundInfo* info, int inPlaceAllowed);
Handle MakeSndResource(Handle h, uint32_t sampleOffset, const SoundInfo* info);
// The 28-byte format 1 head and the 22 bytes of a sound header that every
// written 'Snd ' begins with (its 50 bytes); lengthOrChannels is the u32
// at 32.
void PutSndHead(uint8_t* p, int stereo, uint32_t lengthOrChannels, uint32_t rate, uint8_t encoding);

// info may be null.
Handle SndToWav(Handle h, SoundInfo* info);
// A WAV that SndToWav made in the same handle turns back into exactly the
// resource it was.
Handle WavToSnd(Handle h);
Handle AiffToWav(Handle h, SoundInfo* info);
Handle AuToWav(Handle h, SoundInfo* info);
Handle AiffToSnd(Handle h);
Handle AuToSnd(Handle h);
// The same handle, rewritten as a plain 44-byte-header WAV (0 on failure).
Handle NormalizeWav(Handle h);
Handle MakeSilenceTail(uint32_t outputRate);

// 1 when the caller may go on (with *out 0 when the file could not be
// opened), 0 when it must stop.
int ReadSoundFile(const char* path, Handle* out, SoundInfo* info);
Handle ImportSoundFile(int slot, int reportErrors);

// count mu-law bytes to as many unsigned 8-bit samples.
void ExpandMuLaw(const uint8_t* source, uint8_t* destination, uint32_t count);

// The 80-bit IEEE extended numbers of AIFF and 'Snd ', big-endian.
double Ext80ToDouble(const uint8_t* p);
void DoubleToExt80(double value, uint8_t* p);
