// Opens any bytes as a stack: the loader, the card conversion, the resource
// map and the lazily converted 'Actn' and 'Hlnk' resources.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "document/resource_store.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"

namespace {

std::string gPath;

void Prepare() {
    InitHandles();
    InitFileSlots();
    char pattern[] = "/tmp/fuzz_stack_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    gPath = pattern;
    MapFromHostPath(gPath.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    std::atexit([] { unlink(gPath.c_str()); });
}

}  // namespace

// Process-wide state (the handle table, the temporary file) is made once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(gPath.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // A refused stack shows up to two alerts; each is answered at once.
    for (int i = 0; i < 4; ++i)
        win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dlg) {
            win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(kAlertButton1), 0);
        });
    if (LoadStack() == 0) {
        for (int i = 1; i <= CountCards(); ++i) {
            Handle card = GetCardByIndex(i);
            ObjectScan scan;
            BeginObjectScan(&scan, card, i & 1);
            uint8_t* record;
            while (NextObject(&scan, &record, 1)) {
            }
            EndObjectScan(&scan, card);
            GetBkgndOwnerID(card);
            IsGroupCard(card);
        }
        for (uint32_t type : {0x4163746Eu, 0x486C6E6Bu})  // 'Actn', 'Hlnk'
            for (int i = 1; i <= CountResources(type); ++i) GetIndResource(type, i);
    }
    DiscardStack();
    CloseStackResources(0);
    DisposeHandle(gCardList);  // made again by the next load
    gCardList = 0;
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
