// Opens any bytes as a stack, saves it over its file and opens the saved
// file: the save either refuses the stack with its file untouched, or
// writes one that reads back into the records of the first load (on an
// 8-bit display, where no picture is converted).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/resource_records.h"
#include "document/resource_store.h"
#include "document/stack_conversion.h"
#include "document/stack_header.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/win_types.h"
#include "alert_answers.h"
#include "stack_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string gFolder, gPath;

struct Records {
    Bytes header;
    std::vector<Bytes> cards;
    std::map<std::pair<uint32_t, uint16_t>, Bytes> resources;
};

// Where a held card's object list ends, as the loader and the writer walk
// it (a picture block only with bkgndKind 1); size when it does not end.
size_t ListEnd(const Bytes& c) {
    size_t size = c.size(), p = card_record::kHeadSize;
    if (size < card_record::kMinSize) return size;
    if (GetNative16(c.data() + card_record::kBkgndKind) == card_record::kBkgndOwn)
        p += GetNative32(c.data() + card_record::kPicLength);
    while (p + card_record::kTailSize <= size && GetNative16(c.data() + p) != 0) {
        uint32_t length = p + 16 <= size ? GetNative32(c.data() + p + 12) : 0;
        if (length == 0 || length > size - p) return size;
        p += length;
    }
    return p;
}

Bytes HandleBytes(Handle h) {
    HandleLock l(h);
    return l ? Bytes(l.get(), l.get() + GetHandlSize(h)) : Bytes();
}

// The records as a save keeps them: the header without the fields of the
// new file's layout and with the number of cards held, each card with the length the save writes and its end
// mark, and the resources a save does not drop as unused.
Records Snapshot() {
    Records r;
    r.header = HandleBytes(gStackHeader);
    if (r.header.size() >= stack_header::kSize) {
        std::memset(r.header.data() + stack_header::kResAreaOffset, 0, 12);
        uint8_t* flags = r.header.data() + stack_header::kFlags;
        PutNative16(flags, uint16_t(GetNative16(flags) & ~stack_header::kFlagMacOrder));
        // The save counts the cards the load kept (deleted ones are gone).
        PutNative16(r.header.data() + stack_header::kCardCount, uint16_t(CountCards()));
    }
    for (int i = 1; i <= CountCards(); ++i) {
        Bytes b = HandleBytes(GetCardByIndex(i));
        size_t end = ListEnd(b);
        if (b.size() >= card_record::kMinSize) {
            PutNative32(b.data() + card_record::kLength, uint32_t(b.size()));
            std::memset(b.data() + card_record::kAnswer, 0, 4);
            if (end + card_record::kTailSize <= b.size()) {
                b[end + 2] = 0xFA;
                b[end + 3] = 0xCE;
            }
        }
        r.cards.push_back(b);
    }
    if (ResFileRec* rec = GetResFileRec(gStackResFile)) {
        std::vector<BlobInfo> entries = rec->map;
        for (const BlobInfo& e : entries) {
            if ((e.attributes & kResDeleted) || e.type == kIconType || e.type == kSoundType || e.type == kStrkType ||
                e.type == kZEBsType)
                continue;
            r.resources[{e.type, e.id}] = HandleBytes(GetResource(e.type, e.id));
        }
    }
    return r;
}

// Names what differs on standard error.
bool Same(const Records& a, const Records& b) {
    if (a.header != b.header) std::fprintf(stderr, "the header differs\n");
    if (a.cards.size() != b.cards.size()) std::fprintf(stderr, "%zu cards, then %zu\n", a.cards.size(), b.cards.size());
    for (size_t i = 0; i < a.cards.size() && i < b.cards.size(); ++i)
        if (a.cards[i] != b.cards[i])
            for (size_t k = 0; k < a.cards[i].size() || k < b.cards[i].size(); ++k)
                if (k >= a.cards[i].size() || k >= b.cards[i].size() || a.cards[i][k] != b.cards[i][k]) {
                    std::fprintf(stderr, "card %zu differs from byte %zu (%zu and %zu bytes)\n", i + 1, k,
                                 a.cards[i].size(), b.cards[i].size());
                    break;
                }
    for (const auto& [key, data] : a.resources) {
        auto it = b.resources.find(key);
        if (it == b.resources.end() || it->second != data)
            std::fprintf(stderr, "resource %08x %u differs\n", unsigned(key.first), unsigned(key.second));
    }
    return a.header == b.header && a.cards == b.cards && a.resources == b.resources;
}

std::string ReadAll(const std::string& path) {
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    std::fclose(f);
    return s;
}

int Load() {
    MapFromHostPath(gPath.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    fuzz::AnswerAlerts(8);
    return LoadStack();
}

void Prepare() {
    InitHandles();
    InitFileSlots();
    win::SetDisplayDepth(8);
    SetScreenDepth(0);
    char pattern[] = "/tmp/fuzz_save_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    gFolder = pattern;
    gPath = gFolder + "/stack.skx";
    std::atexit([] {
        unlink(gPath.c_str());
        rmdir(gFolder.c_str());
        DisposeAllHandles();
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::CardFitsTimeLimit(data, size)) return 0;
    if (!fuzz::WriteStackFile(gPath, data, size)) abort();
    gConvertDepth = 8;
    if (Load() == 0) {
        bool eightBit;
        {
            HandleLock h(gStackHeader);
            eightBit = h && GetNative16(h.get() + stack_header::kDepth) == 8;
        }
        Records first = Snapshot();
        std::string before = ReadAll(gPath);
        int rc = SaveStack(1, 1);
        if (rc != 0 && ReadAll(gPath) != before) abort();  // a failed save replaced the file
        if (rc == 0) {
            if (Load() != 0) abort();  // the saved file does not read back
            if (eightBit && !Same(first, Snapshot())) abort();
        }
    }
    DiscardStack();
    CloseStackResources(0);
    DisposeHandle(gCardList);  // made again by the next load
    gCardList = 0;
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
