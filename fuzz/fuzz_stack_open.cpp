// Opens any bytes as a stack: the loader, the card conversion, the resource
// map and the lazily converted 'Actn' and 'Hlnk' resources; then the same
// bytes through the one-card reader and as another stack's resource file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "objects/hot_link_record.h"
#include "platform/win/headless/headless.h"
#include "platform/win/win_types.h"
#include "alert_answers.h"
#include "stack_bytes.h"

namespace {

std::string gPath;   // slot 1: the stack to load
std::string gOther;  // slot 2: the same bytes as some other stack

std::string TempStackFile(int slot) {
    char pattern[] = "/tmp/fuzz_stack_XXXXXX.skx";
    int fd = mkstemps(pattern, 4);
    if (fd < 0) abort();
    close(fd);
    MapFromHostPath(pattern, gFileSlots[slot].path, sizeof gFileSlots[slot].path);
    GetPathFileName(gFileSlots[slot].path, gFileSlots[slot].name);
    return pattern;
}

void Prepare() {
    InitHandles();
    InitFileSlots();
    gPath = TempStackFile(1);
    gOther = TempStackFile(2);
    std::atexit([] {
        unlink(gPath.c_str());
        unlink(gOther.c_str());
        DisposeAllHandles();
    });
}

}  // namespace

// Process-wide state (the handle table, the temporary file) is made once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::CardFitsTimeLimit(data, size)) return 0;
    fuzz::WriteStackFile(gPath, data, size);
    fuzz::WriteStackFile(gOther, data, size);
    // A refused stack shows up to two alerts; each is answered at once.
    fuzz::AnswerAlerts(4);
    if (LoadStack() == 0) {
        for (int i = 1; i <= CountCards(); ++i) {
            Handle card = GetCardByIndex(i);
            ObjectScan scan;
            BeginObjectScan(&scan, card, i & 1);
            uint8_t* record;
            while (NextObject(&scan, &record, 1)) {}
            EndObjectScan(&scan, card);
            GetBkgndOwnerID(card);
            IsGroupCard(card);
        }
        for (uint32_t type : {kActnType, hot_link_record::kType})
            for (int i = 1; i <= CountResources(type); ++i) GetIndResource(type, i);
    }
    DiscardStack();
    CloseStackResources(0);
    win::headless::ClearScript();
    fuzz::AnswerAlerts(4);
    int16_t depth, version;
    uint32_t resArea;
    Handle card = 0;
    uint16_t id = size >= 2 ? uint16_t(data[size - 1] | data[size - 2] << 8) : 1;
    if (ReadCardFromFile(2, id, int(size % 5), &depth, &version, &resArea, &card) == 0) DisposeCard(card);
    if (int ref = OpenSlotResFile(2)) {
        for (uint32_t type : {kActnType, hot_link_record::kType})
            for (int i = 1; i <= CountResources(type); ++i) GetIndResource(type, i);
        CloseResFile(ref);
    }
    DisposeHandle(gCardList);  // made again by the next load
    gCardList = 0;
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
