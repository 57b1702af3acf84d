#include "document/stack_open.h"

#include <cstring>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_purge.h"
#include "document/font_map.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "platform/win/window.h"
#include "document/resource_store.h"
#include "document/stack_conversion.h"
#include "document/stack_file.h"
#include "document/stack_fixups.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/byte_order.h"
#include "media/laser_player.h"
#include "media/sound_player.h"

namespace {

int MinCardSide(int metric) {
    int m = win::GetSystemMetrics(metric);
    return m >= 41 ? m : 40;
}

int16_t HeaderField(const uint8_t* header, uint32_t offset) {
    return int16_t(GetNative16(header + offset));
}

struct FileGuard {
    win::HFILE f;
    ~FileGuard() { CloseFile(f); }
};

// Reads the next card record at pos into a new card handle; 0 or a code.
int ReadCard(win::HFILE f, uint32_t fileLength, uint32_t* pos, Handle* out) {
    *out = 0;
    uint8_t start[6];
    int32_t n = 6;
    if (ReadFileBytes(f, &n, start) != 0) return -1;
    uint32_t length = GetBE32(start + 2);
    // A record shorter than its head and end, or longer than what is left
    // of the file, is damage: refused before anything is made for it.
    if (length < card_record::kMinSize || length > fileLength - *pos) return -1;
    Handle card = NewCardHandle(length - 2);
    if (!card) return -1;
    int rc;
    {
        HandleLock l(card);
        std::memcpy(l.get(), start, 6);
        n = int32_t(length - 6);
        rc = ReadFileBytes(f, &n, l.get() + 6);
    }
    if (rc == 0 && FlipCardData(card) != 0) rc = -1;
    if (rc != 0) {
        DisposeCard(card);
        return rc;
    }
    *pos += length;
    *out = card;
    return 0;
}

}  // namespace

int ValidStackHeader(const uint8_t* header) {
    if (!header) return 0;
    if (HeaderField(header, stack_header::kDepth) > 32) return 0;
    int16_t version = HeaderField(header, stack_header::kVersion);
    if (version == 0 || version > 255) return 0;
    if (HeaderField(header, stack_header::kReserved6) > 255) return 0;
    if (HeaderField(header, stack_header::kCardWidth) == 0 ||
        HeaderField(header, stack_header::kCardHeight) == 0)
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
    int rc = ConvertStack(0, gStackHeader, copy);
    DisposeHandle(copy);
    return rc;
}

int LoadStack() {
    FileGuard file{win::HFILE_ERROR};
    if (OpenSlot(1, 0, &file.f) != 0) return -1;

    DisposeStack();
    CloseStackResources(0);
    StopLaserPlayer();

    int32_t fileLength = GetFileLength(file.f);
    int err = 0;
    gStackHeader = NewStackHeader();
    if (!gStackHeader) err = -1;
    if (err == 0) {
        HandleLock l(gStackHeader);
        int32_t n = stack_header::kSize;
        if (fileLength < 0 || ReadFileBytes(file.f, &n, l.get()) != 0) err = -1;
    }
    uint16_t cardCount = 0;
    uint32_t resAreaOffset = 0;
    if (err == 0) {
        int refusal = 0;
        {
            HandleLock l(gStackHeader);
            uint8_t* h = l.get();
            FlipStackHeader(h);
            int16_t version = HeaderField(h, stack_header::kVersion);
            int minWidth = MinCardSide(win::SM_CXMIN), minHeight = MinCardSide(win::SM_CYMIN);
            if (!ValidStackHeader(h)) refusal = 2268;
            else if (HeaderField(h, stack_header::kDepth) == 1) refusal = 2256;
            else if ((HeaderField(h, stack_header::kCardWidth) < minWidth ||
                      HeaderField(h, stack_header::kCardHeight) < minHeight) &&
                     AlertById(2334) != 1)
                refusal = -12;
            else if (version > 5) refusal = 2221;
            else if (version < 4) refusal = 2222;
            cardCount = GetNative16(h + stack_header::kCardCount);
            resAreaOffset = GetNative32(h + stack_header::kResAreaOffset);
        }
        if (refusal) {
            if (refusal > 0) AlertById(refusal);
            DiscardStack();
            return -12;
        }
    }
    uint32_t pos = stack_header::kSize;
    for (uint32_t i = 0; err == 0 && i < cardCount; ++i) {
        SoundIdle();
        Handle card = 0;
        err = ReadCard(file.f, uint32_t(fileLength), &pos, &card);
        if (err == 0 && InsertCard(card, CountCards()) != 0) {
            DisposeCard(card);
            err = -1;
        }
    }
    if (err == 0 && CountCards() > 0) {
        gStackResFile = OpenStackResFile(&gFileSlots[1], resAreaOffset);
        // Cards marked deleted go now, before any of them can be shown.
        if (gStackResFile) PurgeDeletedCards();
    }
    if (err != 0 || !gStackResFile || CountCards() == 0) {
        // Reported here, once; the caller then makes a new empty stack.
        ReportFileError(err);
        AlertById(2305);
        DiscardStack();
        CloseStackResources(0);
        return -12;
    }
    {
        HandleLock l(gStackHeader);
        EnforceMinCardSize(l.get());
    }
    FinishStackOpen();
    LoadFontMap();
    return 0;
}

int OpenStack(int ask) {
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
