/*
 * Turns a resource or a file into WAV, converts that into a locked block in the kit's form and
 * plays it with the silence tail queued behind. A slot ties the kit's sound number to its block
 * and owns the block until the sound is discarded or found finished. The slots also decide the
 * kit's life: PurgeFinishedSounds closes it when none is in use, and the next sound starts it
 * again at its own rate class. Sounds that come while the kit runs keep that class and get a pitch
 * instead.
 */
#include "media/sound_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/resource_store.h"
#include "document/resource_types.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "media/movies.h"
#include "media/sound_formats.h"
#include "media/sound_kit.h"
#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"

SoundSlot gSoundSlots[kSoundSlotCount];

namespace {

namespace sk = soundkit;

constexpr uint32_t kPlayAlways = sk::kFlagSound | sk::kFlagCount | sk::kFlagNotify;
constexpr uint32_t kSetVolumes = sk::kFlagNumber | sk::kFlagVolumes;
constexpr uint16_t kUnchangedPitch = 256;
// A name this long or longer that starts one of these is the stop-all
// command; a shorter one (the empty name too) is an ordinary sound.
constexpr size_t kStopAllShortest = 8;
const char* const kStopAllNames[] = {"Stop All Sounds", "STOPSNDS.WAV"};

void FreeKitMemory(win::HGLOBAL memory) {
    if (!memory) return;
    win::GlobalUnlock(memory);
    win::GlobalFree(memory);
}

// The name may be a shortened command, compared without regard to case: "stop all" (8 characters)
// matches "Stop All Sounds", while "Stop" is too short and a name of 16 characters is longer than
// the command's 15.
bool StartsCommand(const uint8_t* name, size_t length, const char* command) {
    if (length < kStopAllShortest || length > std::strlen(command)) return false;
    for (size_t i = 0; i < length; ++i)
        if (win::cp1252::ToUpper(name[i]) != win::cp1252::ToUpper(uint8_t(command[i]))) return false;
    return true;
}

// Steps 4 to 9 of playing a sound: the WAV is the caller's to clean up.
void PlayWav(win::HWND window, Handle wav, const SoundInfo& info, int16_t volume, uint16_t flags) {
    if (!wav || info.dataBytes == 0) {
        SoundAlert(kStrSoundUnreadable);
        return;
    }
    uint16_t rateClass = 0;
    if (!gSoundKitStarted) {
        // The size factor replaces the value InitSoundKit put at offset 8. It must be there before
        // StartSoundKit, which passes the settings to dws_Init.
        PutLE32(gSoundKitSettings + 8, ChooseOutputRate(info, &rateClass));
        gSoundStartRate = rateClass;
        if (!StartSoundKit(gSoundStartRate)) {
            SoundAlert(kStrSoundNoOutput);
            return;
        }
    } else {
        ChooseOutputRate(info, &rateClass);
    }

    SoundKitPlay play;
    win::HGLOBAL memory = 0;
    int converted;
    {
        // The kit's form is a copy in its own block, so the WAV needs its lock only during the
        // conversion and the caller can dispose it as soon as this function returns.
        HandleLock data(wav);
        converted = data && WavToKitSound(window, data.get(), play, GetHandlSize(wav), &memory);
    }
    if (!converted) {
        SoundAlert(kStrSoundNoMemory);
        dws_ErrNo();
        // If no other sound is in use, this closes the kit that was perhaps started just for this
        // one.
        PurgeFinishedSounds(0);
        return;
    }
    uint16_t pitch = kUnchangedPitch;
    if (gSoundStartRate != rateClass || info.rate < rateClass) {
        // The pitch is in 256ths: with the kit at 22050, a sound of 11025 gets 22050 / 11025 * 256
        // = 512. A rate of 8000 at class 11025 gives 352.8, cut to 352. The clamp keeps very low
        // rates within the 16-bit field, and a rate of 0 gives 0 instead of a division by zero.
        const double p = info.rate ? std::trunc(double(gSoundStartRate) / double(info.rate) * 256.0) : 0.0;
        pitch = uint16_t(std::clamp(p, 0.0, 65535.0));
        PutLE32(play, GetLE32(play) | sk::kFlagPitch);
    }
    PutLE16(play + sk::kPlayPitch, pitch);
    const uint16_t kitVolume = uint16_t(volume * 2);
    PutLE16(play + sk::kPlayLeft, kitVolume);
    PutLE16(play + sk::kPlayRight, kitVolume);
    PutLE32(play, GetLE32(play) | sk::kFlagVolumes);
    if (!dws_DPlay(play)) {
        SoundAlert(kStrSoundPlayRefused);
        FreeKitMemory(memory);
        dws_ErrNo();
        PurgeFinishedSounds(0);
        return;
    }

    // The tail follows the sound; whichever of them gets no slot is
    // discarded and freed (the sound with its tail), so that nothing plays
    // from memory that no slot owns.
    const uint16_t first = GetLE16(play + sk::kPlayNumber);
    SoundKitPlay tailPlay;
    win::HGLOBAL tailMemory = 0;
    uint16_t tail = 0;
    if (gSilenceTail) {
        int made;
        {
            HandleLock data(gSilenceTail);
            made = data && WavToKitSound(window, data.get(), tailPlay, GetHandlSize(gSilenceTail), &tailMemory);
        }
        if (made) {
            PutLE32(tailPlay, GetLE32(tailPlay) | sk::kFlagAfter);
            // The tail waits for the number the kit wrote into the first record, so the sound has
            // to be played before its tail can be queued.
            PutLE16(tailPlay + sk::kPlayAfter, first);
            if (dws_DPlay(tailPlay)) {
                tail = GetLE16(tailPlay + sk::kPlayNumber);
            } else {
                FreeKitMemory(tailMemory);
                tailMemory = 0;
            }
        }
    }
    // Sound and tail get the same flags, so a partial stop discards both or spares both.
    if (!AddSoundSlot(first, memory, flags)) {
        dws_DDiscard(first);
        FreeKitMemory(memory);
        if (tail) {
            dws_DDiscard(tail);
            FreeKitMemory(tailMemory);
        }
    } else if (tail && !AddSoundSlot(tail, tailMemory, flags)) {
        dws_DDiscard(tail);
        FreeKitMemory(tailMemory);
    }
}

}  // namespace

void StartSound(win::HWND window, const char* path, int keepResource, Handle resource, int16_t volume, uint16_t flags) {
    if (!gSoundHardware) return;
    // Ended sounds go first: this frees their slots, and if none is left it closes the kit, so
    // that PlayWav can start it at this sound's class.
    PurgeFinishedSounds(0);
    DisposeSoundOnlyMovies();
    SoundInfo info;
    Handle wav = 0;
    if (!path) {
        if (IsStopAllSounds(resource)) return;
        wav = SndToWav(resource, &info);
        // A file that could not be opened still passes the next test with wav 0; PlayWav then
        // shows the unreadable alert.
        if (!wav) return;
    } else if (!ReadSoundFile(path, &wav, &info)) {
        return;
    }
    PlayWav(window, wav, info, volume, flags);
    // The stack's resource is left as it was: a WAV made in its own handle
    // turns back into the same 'Snd ' bytes.
    if (!path && wav == resource) {
        // The resource's own handle is never disposed here. Without keepResource it stays a WAV.
        if (keepResource) WavToSnd(wav);
    } else if (wav) {
        DisposeHandle(wav);
    }
}

int PlaySoundResource(uint16_t id, uint16_t flags, uint16_t volume) {
    // Sounds marked to play on survive this. It comes before the flag test because an action that
    // only stops needs nothing more.
    StopSounds(0);
    if (flags & kSoundOnlyStops) return 0;
    const Handle h = GetResource(kSoundType, id);
    if (h) StartSound(gPlayerWindow, nullptr, 1, h, int16_t(volume), flags);
    return 0;
}

int PlaySoundFile(uint16_t flags, uint16_t volume) {
    StopSounds(0);
    // The search and the path below both use slot 0.
    CopyFileSlot(2, 0);
    FileDialogRequest request;
    request.promptId = kStrFindTheSound;
    request.filter = MakeSoundFilter();
    request.reserved1 = 1;
    request.reserved2 = 0;
    request.slot = 0;
    if (!FindMissingFile(&request, 0, 1)) return 0;
    char path[kSlotPathSize];
    GetSlotPath(0, sizeof path, path);
    StartSound(gPlayerWindow, path, 0, 0, int16_t(volume), flags);
    return 0;
}

void StopSounds(int all) { DiscardSounds(all); }

void DiscardSounds(int all) {
    for (int i = 0; i < kSoundSlotCount; ++i) {
        SoundSlot& s = gSoundSlots[i];
        if (!s.number || (!all && (s.flags & kSoundPlaysOn))) continue;
        // The kit must let go of the sound before its block is freed, since it plays from that
        // memory.
        dws_DDiscard(s.number);
        FreeSoundSlot(i);
    }
    PurgeFinishedSounds(0);
}

void PurgeFinishedSounds(uint16_t sound) {
    // A sound reported finished is freed without asking the kit; the loop below then asks about
    // every other slot. A failed query or a returned number of 0 counts as ended.
    if (sound)
        for (int i = 0; i < kSoundSlotCount; ++i)
            if (gSoundSlots[i].number == sound) {
                FreeSoundSlot(i);
                break;
            }
    int inUse = 0;
    for (int i = 0; i < kSoundSlotCount; ++i) {
        if (!gSoundSlots[i].number) continue;
        SoundKitPlay query = {};
        PutLE32(query, sk::kFlagNumber);
        PutLE16(query + sk::kPlayNumber, gSoundSlots[i].number);
        if (!dws_DGetInfo(query, nullptr) || GetLE16(query + sk::kPlayNumber) == 0)
            FreeSoundSlot(i);
        else
            ++inUse;
    }
    if (!inUse) CloseSoundKit();
}

int IsSoundPlaying() {
    // Looks at the slots alone, so a sound that has ended still counts until the next purge.
    for (const SoundSlot& s : gSoundSlots)
        if (s.number) return 1;
    return 0;
}

int16_t IsSoundPlayingShort() { return int16_t(IsSoundPlaying()); }

void SoundIdle() {
    // The kit is closed only when no slot is in use, so the test also keeps dws_Update from a
    // closed kit.
    if (IsSoundPlaying()) dws_Update();
}

int AddSoundSlot(uint16_t number, win::HGLOBAL memory, uint16_t flags) {
    // On 1 the slot owns the memory; on 0 it remains the caller's to free. The number must not be
    // 0, or the slot would still look free.
    for (SoundSlot& s : gSoundSlots)
        if (!s.number) {
            s.number = number;
            s.memory = memory;
            s.flags = flags;
            return 1;
        }
    return 0;
}

void FreeSoundSlot(int index) {
    if (index < 0 || index >= kSoundSlotCount) return;
    SoundSlot& s = gSoundSlots[index];
    FreeKitMemory(s.memory);
    s = SoundSlot();
}

int WavToKitSound(win::HWND window, const uint8_t* wav, uint8_t* play, uint32_t wavLength, win::HGLOBAL* memory) {
    *memory = 0;
    uint32_t size = wavLength;
    // The first pass has no output and turns the WAV's length into the length needed for the
    // block. The second pass starts from the WAV's length again, because size has been
    // overwritten.
    if (!dws_WAV2DWD(wav, &size, nullptr)) return 0;
    const win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
    if (!block) return 0;
    auto* out = static_cast<uint8_t*>(win::GlobalLock(block));
    uint32_t length = wavLength;
    if (!out || !dws_WAV2DWD(wav, &length, out)) {
        // A block that could not be locked is freed without an unlock; FreeKitMemory does nothing
        // for 0.
        FreeKitMemory(out ? block : 0);
        if (!out) win::GlobalFree(block);
        return 0;
    }
    std::memset(play, 0, sk::kPlaySize);
    PutLE32(play + sk::kPlayFlags, kPlayAlways);
    PutLE32(play + sk::kPlaySound, block);
    PutLE16(play + sk::kPlayCount, 1);
    PutLE32(play + sk::kPlayWindow, window);
    PutLE32(play + sk::kPlayMessage, kSoundFinishedMessage);
    *memory = block;
    return 1;
}

int IsStopAllSounds(Handle resource) {
    uint8_t name[256] = {};
    if (!resource || GetResInfo(resource, nullptr, nullptr, name, nullptr) != 0) return 0;
    // The name is a Pascal string, with its length in byte 0 and its text from byte 1.
    const size_t length = std::min<size_t>(name[0], 31);
    bool stop = false;
    for (const char* command : kStopAllNames) stop |= StartsCommand(name + 1, length, command);
    if (!stop) return 0;
    // Stops the sounds marked to play on as well, unlike the partial stop of a sound action.
    DiscardSounds(1);
    DisposeSoundOnlyMovies();
    return 1;
}

const char* MakeSoundFilter() {
    static char filter[79];
    std::memset(filter, 0, sizeof filter);
    GetIndString(kStrSoundsFilterName, filter, 40);
    size_t at = std::strlen(filter);
    std::memcpy(filter + at, " (*.WAV)", 8);
    // The copies bring no terminators. The cleared buffer supplies the zero stepped over here and
    // the two zeros that end the filter list after the pattern.
    at += 8 + 1;
    std::memcpy(filter + at, "*.wav", 5);
    return filter;
}

void SetSoundVolume(int16_t volume) {
    for (const SoundSlot& s : gSoundSlots) {
        if (!s.number) continue;
        SoundKitPlay set = {};
        PutLE32(set, kSetVolumes);
        PutLE16(set + sk::kPlayNumber, s.number);
        // Doubled as in PlayWav, so that 127, the maximum, becomes 254. The tails have slots too
        // and get the same volume.
        PutLE16(set + sk::kPlayLeft, uint16_t(volume * 2));
        PutLE16(set + sk::kPlayRight, uint16_t(volume * 2));
        dws_DSetInfo(set, nullptr);
    }
}

int16_t MaxSoundVolume() { return 127; }

void ResetSoundPlayer() {
    for (int i = 0; i < kSoundSlotCount; ++i) FreeSoundSlot(i);
    ResetSoundKitState();
}
