#include "document/stack_open.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_purge.h"
#include "document/font_map.h"
#include "document/picture_conversion.h"
#include "document/resource_store.h"
#include "document/stack_conversion.h"
#include "document/stack_file.h"
#include "document/stack_fixups.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "media/laser_player.h"
#include "media/sound_player.h"
#include "platform/byte_order.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

int gPlainStackLoad = 0;

namespace {

constexpr unsigned kHomeStackNames = kStrFirstHomeStackName;  // string table, up to a '*' string
constexpr int kMaxHomeStackNames = 64;

int MinCardSide(int metric) {
    int m = win::GetSystemMetrics(metric);
    return m >= 41 ? m : 40;
}

int16_t HeaderField(const uint8_t* header, uint32_t offset) { return int16_t(GetNative16(header + offset)); }

// Standard error says which file could not be opened as a stack and why;
// the alert says it to the person in the stack's own words.
void TellOpenFailure(const char* why) {
    const char* path = gFileSlots ? gFileSlots[1].path : "";
    char host[1024];
    if (win::MapToHostPath(path, host, sizeof host)) path = host;
    std::fprintf(stderr, "cannot open the stack %s: %s\n", path, why);
}

const char* RefusalReason(int refusal) {
    switch (refusal) {
    case kStrNotAStack: return "it is not a stack";
    case kStrBlackAndWhiteStack: return "it is a black-and-white stack";
    case kStrStackTooNew: return "it was saved by a newer version";
    case kStrStackTooOld: return "it was saved by an older version";
    default: return "its cards are smaller than the smallest window";
    }
}

struct FileGuard {
    win::HFILE f;
    ~FileGuard() { CloseFile(f); }
};

// The held card for a converted record; 0 or -1.
int HoldCard(const std::vector<uint8_t>& held, Handle* out) {
    Handle card = NewCardHandle(uint32_t(held.size()) - 2);
    if (!card) return -1;
    {
        HandleLock l(card);
        std::memcpy(l.get(), held.data(), held.size());
    }
    *out = card;
    return 0;
}

// Reads the 6-byte start of the card record at *pos and gives its length,
// which must leave room for its head and end and lie inside the file.
int ReadCardStart(win::HFILE f, uint32_t fileLength, uint32_t pos, uint8_t* start, uint32_t* length) {
    int32_t n = 6;
    if (ReadFileBytes(f, &n, start) != 0) return -1;
    *length = GetBE32(start + card_record::kLength);
    // A record shorter than its head and end, or longer than what is left
    // of the file, is damage: refused before anything is made for it.
    if (*length < card_record::kMinSize || pos > fileLength || *length > fileLength - pos) return -1;
    return 0;
}

// Reads the rest of a card record whose start was read into a new card
// handle, converted; 0 or a code.
int ReadCardRest(win::HFILE f, const uint8_t* start, uint32_t length, Handle* out) {
    *out = 0;
    // Read and converted in one buffer kept between cards, so the card's
    // handle is made once at its held size.
    static std::vector<uint8_t> bytes;
    bytes.resize(length);
    std::memcpy(bytes.data(), start, 6);
    int32_t n = int32_t(length - 6);
    if (int rc = ReadFileBytes(f, &n, bytes.data() + 6); rc != 0) return rc;
    if (FlipCardBytes(bytes) != 0) return -1;
    return HoldCard(bytes, out);
}

// The card area of the file, read in as few reads as it takes: first up to
// the resource area when the header's offset is plausible, then in chunks.
class CardArea {
public:
    CardArea(win::HFILE f, uint32_t fileLength, uint32_t resAreaOffset)
        : file_(f),
          fileLength_(fileLength),
          hint_(resAreaOffset > stack_header::kSize && resAreaOffset <= fileLength ? resAreaOffset : 0) {}

    // The file's bytes [pos, pos + n), read in when needed; null when they
    // are not in the file or the read fails.
    uint8_t* At(uint32_t pos, uint32_t n) {
        if (pos < stack_header::kSize || pos > fileLength_ || n > fileLength_ - pos) return nullptr;
        const uint32_t end = pos + n;
        if (end > have_ && Extend(end) != 0) return nullptr;
        return bytes_.get() + (pos - stack_header::kSize);
    }

private:
    int Extend(uint32_t end) {
        constexpr uint32_t kChunk = 1u << 18;
        uint32_t target = end;
        if (hint_ > target)
            target = hint_;
        else if (fileLength_ - end > kChunk)
            target = end + kChunk;
        else
            target = fileLength_;
        hint_ = 0;
        const size_t held = have_ - stack_header::kSize, size = target - stack_header::kSize;
        if (size > capacity_) {
            // Grown by doubling, so that a long area read in chunks is
            // copied a few times, not once a chunk.
            size_t room = std::max(size, std::min(2 * capacity_, size_t(fileLength_ - stack_header::kSize)));
            std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[room]);
            if (!grown) return -1;
            if (held) std::memcpy(grown.get(), bytes_.get(), held);
            bytes_ = std::move(grown);
            capacity_ = room;
        }
        int32_t n = int32_t(target - have_);
        if (ReadFileBytes(file_, &n, bytes_.get() + held) != 0) return -1;
        have_ = target;
        return 0;
    }

    win::HFILE file_;
    uint32_t fileLength_, hint_;
    uint32_t have_ = stack_header::kSize;
    size_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
};

// Reads the cards from the card area, each converted where it was read and
// noted for the open's fix-ups; 0 or -1 with the cards read so far in cards.
int ReadCardArea(win::HFILE f, uint32_t fileLength, uint32_t resAreaOffset, uint32_t count, bool decodes,
                 std::vector<Handle>* cards) {
    CardArea area(f, fileLength, resAreaOffset);
    static std::vector<uint8_t> held;
    uint32_t pos = stack_header::kSize;
    for (uint32_t i = 0; i < count; ++i) {
        SoundIdle();
        const uint8_t* start = area.At(pos, 6);
        if (!start) return -1;
        const uint32_t length = GetBE32(start + card_record::kLength);
        if (length < card_record::kMinSize || length > fileLength - pos) return -1;
        uint8_t* stored = area.At(pos, length);
        if (!stored || FlipCardRecord(stored, length, held) != 0) return -1;
        Handle card = 0;
        if (HoldCard(held, &card) != 0) return -1;
        NoteLoadedCard(held.data(), uint32_t(held.size()), decodes);
        cards->push_back(card);
        pos += length;
    }
    return 0;
}

// Reads the next card record at pos into a new card handle; 0 or a code.
int ReadCard(win::HFILE f, uint32_t fileLength, uint32_t* pos, Handle* out) {
    *out = 0;
    uint8_t start[6];
    uint32_t length = 0;
    if (ReadCardStart(f, fileLength, *pos, start, &length) != 0) return -1;
    int rc = ReadCardRest(f, start, length, out);
    if (rc == 0) *pos += length;
    return rc;
}

// The refusal of a header in host order: 0, an alert id, or kAlreadyReported
// when the user declined to enlarge a too-small card.
int HeaderRefusal(const uint8_t* h) {
    int16_t version = HeaderField(h, stack_header::kVersion);
    int minWidth = MinCardSide(win::SM_CXMIN), minHeight = MinCardSide(win::SM_CYMIN);
    if (!ValidStackHeader(h)) return kStrNotAStack;
    if (HeaderField(h, stack_header::kDepth) == 1) return kStrBlackAndWhiteStack;
    if ((HeaderField(h, stack_header::kCardWidth) < minWidth ||
         HeaderField(h, stack_header::kCardHeight) < minHeight) &&
        AlertById(kStrConvertToMinimumSize) != 1)
        return kAlreadyReported;
    if (version > 5) return kStrStackTooNew;
    if (version < 4) return kStrStackTooOld;
    return 0;
}

}  // namespace

int ValidStackHeader(const uint8_t* header) {
    if (!header) return 0;
    if (HeaderField(header, stack_header::kDepth) > 32) return 0;
    int16_t version = HeaderField(header, stack_header::kVersion);
    if (version == 0 || version > 255) return 0;
    if (HeaderField(header, stack_header::kReserved6) > 255) return 0;
    if (HeaderField(header, stack_header::kCardWidth) == 0 || HeaderField(header, stack_header::kCardHeight) == 0)
        return 0;
    if (GetNative32(header + stack_header::kResCount) > 65536) return 0;
    if (HeaderField(header, stack_header::kCardCount) == 0) return 0;
    return 1;
}

int EnforceMinCardSize(const uint8_t* header) {
    int minWidth = MinCardSide(win::SM_CXMIN), minHeight = MinCardSide(win::SM_CYMIN);
    int16_t width = HeaderField(header, stack_header::kCardWidth);
    int16_t height = HeaderField(header, stack_header::kCardHeight);
    if (width >= minWidth && height >= minHeight) return 0;
    Handle copy = NewHandle(stack_header::kSize);
    if (!copy) return 0;
    {
        HandleLock l(copy);
        std::memcpy(l.get(), header, stack_header::kSize);
        if (width < minWidth) PutNative16(l.get() + stack_header::kCardWidth, uint16_t(minWidth));
        if (height < minHeight) PutNative16(l.get() + stack_header::kCardHeight, uint16_t(minHeight));
    }
    int rc = ConvertStack(gPlayerWindow, gStackHeader, copy);
    DisposeHandle(copy);
    return rc;
}

int LoadStack() {
    FileGuard file{win::HFILE_ERROR};
    errno = 0;
    if (int rc = OpenSlot(1, 0, &file.f); rc != 0) {
        const int why = errno;
        TellOpenFailure(why ? std::strerror(why) : "it cannot be opened");
        return why == EACCES || why == EPERM ? int(kStrNoAccessToFile) : rc;
    }

    if (gStackHeader && IsHomeStackName(GetStackName())) gHomeCardID = gCurCardID;
    DisposeStack();
    NoteStackReplaced();
    CloseStackResources(0);
    StopLaserPlayer();
    gObjectPasted = 0;
    WaitCursor wait;

    int32_t fileLength = GetFileLength(file.f);
    int err = 0;
    gStackHeader = NewStackHeader();
    if (!gStackHeader) err = -1;
    if (err == 0) {
        HandleLock l(gStackHeader);
        int32_t n = stack_header::kSize;
        if (fileLength < 0 || ReadFileBytes(file.f, &n, l.get()) != 0) err = -1;
    }
    // Shorter than a stack's header it is plainly no stack.
    if (fileLength >= 0 && fileLength < int32_t(stack_header::kSize)) {
        TellOpenFailure(RefusalReason(kStrNotAStack));
        AlertById(kStrNotAStack);
        DiscardStack();
        return kAlreadyReported;
    }
    uint16_t cardCount = 0;
    uint32_t resAreaOffset = 0;
    int depth = 0;
    if (err == 0) {
        int refusal = 0;
        {
            HandleLock l(gStackHeader);
            uint8_t* h = l.get();
            FlipStackHeader(h);
            refusal = HeaderRefusal(h);
            cardCount = GetNative16(h + stack_header::kCardCount);
            resAreaOffset = GetNative32(h + stack_header::kResAreaOffset);
            depth = GetNative16(h + stack_header::kDepth);
        }
        if (refusal) {
            TellOpenFailure(RefusalReason(refusal));
            if (refusal > 0) AlertById(refusal);
            DiscardStack();
            return kAlreadyReported;
        }
    }
    uint32_t pos = stack_header::kSize;
    // The cards read go into the list together, so that it grows once.
    std::vector<Handle> cards;
    cards.reserve(cardCount);
    gCardLoadNotes = CardLoadNotes{};
    if (err == 0 && !gPlainStackLoad) {
        err = ReadCardArea(file.f, uint32_t(fileLength), resAreaOffset, cardCount, OpenConvertsObjectPictures(depth),
                           &cards);
        gCardLoadNotes.valid = err == 0;
    }
    for (uint32_t i = 0; err == 0 && gPlainStackLoad && i < cardCount; ++i) {
        SoundIdle();
        Handle card = 0;
        err = ReadCard(file.f, uint32_t(fileLength), &pos, &card);
        if (err == 0) cards.push_back(card);
    }
    if (AppendCards(cards.data(), int(cards.size())) != 0) {
        for (Handle card : cards) DisposeCard(card);
        err = -1;
    }
    if (err == 0 && CountCards() > 0) {
        gStackResFile = OpenStackResFile(&gFileSlots[1], resAreaOffset);
        // Cards marked deleted go now, before any of them can be shown. A
        // purge changes the cards the load noted.
        if (gStackResFile && (!gCardLoadNotes.valid || gCardLoadNotes.deleted)) {
            PurgeDeletedCards();
            gCardLoadNotes = CardLoadNotes{};
        }
    }
    if (err != 0 || !gStackResFile || CountCards() == 0) {
        // Reported here, once; the caller then makes a new empty stack.
        TellOpenFailure("no card of it could be read");
        ReportFileError(err);
        AlertById(kStrNoCardsRead);
        DiscardStack();
        CloseStackResources(0);
        gCardLoadNotes = CardLoadNotes{};
        return kAlreadyReported;
    }
    // Enlarged once the pictures are at the display's depth; no card is
    // shown yet, so none is saved or shown by it.
    FinishStackOpen();
    {
        HandleLock l(gStackHeader);
        EnforceMinCardSize(l.get());
    }
    LoadFontMap();
    return 0;
}

int OpenStack(int ask) {
    if (DeferStackOpen(ask)) return 0;
    MoveGuard move(true);
    if (!AskSaveChanges()) return 0;
    if (gStackHeader) CloseCard(ask);
    int chosen = 1;
    if (ask) {
        CopyFileSlot(1, 0);
        chosen = GetStackFileDialog(0);
        if (chosen) CopyFileSlot(0, 1);
    }
    if (!chosen) {
        FlushCard(1);
        return 0;
    }
    int rc = LoadStack();
    if (rc != 0) {
        ReportFileError(rc);
        NewStack(0);
        return rc;
    }
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
    ArriveAtCard(3, 8, 1);
    return 0;
}

int ReadCardFromFile(int slot, uint16_t id, int index, int16_t* depth, int16_t* version, uint32_t* resAreaOffset,
                     Handle* card) {
    *card = 0;
    FileGuard file{win::HFILE_ERROR};
    if (slot < 0 || slot >= kFileSlotCount || OpenSlot(slot, 0, &file.f) != 0) return -1;
    int32_t fileLength = GetFileLength(file.f);
    uint8_t h[stack_header::kSize];
    int32_t n = stack_header::kSize;
    if (fileLength < 0 || ReadFileBytes(file.f, &n, h) != 0) return -1;
    // The open stack's own Macintosh-origin note is left alone.
    SwapStackHeader(h);
    if (!ValidStackHeader(h)) {
        AlertById(kStrNotAStack);
        return kAlreadyReported;
    }
    *depth = HeaderField(h, stack_header::kDepth);
    *version = HeaderField(h, stack_header::kVersion);
    *resAreaOffset = GetNative32(h + stack_header::kResAreaOffset);
    if (*version != 4 && *version != 5) return 16;
    uint32_t pos = stack_header::kSize;
    for (int i = 1, count = GetNative16(h + stack_header::kCardCount); i <= count; ++i) {
        uint8_t start[6];
        uint32_t length = 0;
        if (ReadCardStart(file.f, uint32_t(fileLength), pos, start, &length) != 0) return -1;
        if (GetBE16(start) == id || i == index) return ReadCardRest(file.f, start, length, card);
        pos += length;
        if (SeekFile(file.f, 0, int32_t(pos)) != 0) return -1;
    }
    return 16;
}

int GetHomeStackName(int index, char* dst) {
    dst[0] = 0;
    if (index < 1 || index > kMaxHomeStackNames) return 0;
    GetIndString(kHomeStackNames + unsigned(index - 1), dst, kHomeStackNameSize);
    if (!dst[0] || dst[0] == '*') {
        dst[0] = 0;
        return 0;
    }
    return index + 1;
}

int FindHomeStack() {
    char folder[kSlotPathSize];
    GetSlotFolder(1, folder);
    char name[kHomeStackNameSize];
    for (int i = 1; (i = GetHomeStackName(i, name)) != 0;) {
        char path[kSlotPathSize];
        // The folder of slot 1's path: the name goes beside it.
        if (std::snprintf(path, sizeof path, "%s\\%s", folder, name) >= int(sizeof path)) continue;
        SetSlotName(1, name);
        SetSlotPath(1, path);
        if (FileExists(path)) {
            CopyFileSlot(1, 13);
            gHomeCardID = 0;
            gHomeStackKnown = 1;
            return 1;
        }
    }
    return 0;
}

void OpenStackAtPath(const char* path) {
    // The player's first stack; never one a move asks for.
    if (MoveInProgress()) return;
    if (path && path[0]) {
        CopyFileSlot(1, 0);
        char name[kSlotPathSize];
        GetPathFileName(path, name);
        SetSlotPath(1, path);
        SetSlotName(1, name);
        if (FileExists(path)) {
            MoveGuard move(true);
            if (LoadStack() == 0) {
                gCurCard = GetCardByIndex(1);
                gCurCardID = GetCardID(gCurCard);
                ArriveAtCard(3, 8, 1);
                return;
            }
        } else {
            CopyFileSlot(0, 1);
        }
    }
    if (FindHomeStack()) {
        CopyFileSlot(13, 1);
        CopyFileSlot(1, 0);
        if (CheckSlotFile(1) == 0) {
            OpenStack(0);
            return;
        }
    }
    if (GetStackFileDialog(0)) {
        CopyFileSlot(0, 1);
        OpenStack(0);
    } else {
        NewStack(0);
    }
}
