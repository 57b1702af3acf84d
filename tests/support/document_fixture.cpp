#include "support/document_fixture.h"

#include <unistd.h>

#include <cstring>

#include "document/card_list.h"
#include "document/pending_host.h"
#include "document/resource_store.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/byte_order.h"

namespace {

void CloseAllResFiles() {
    while (int ref = CurResFile()) CloseResFile(ref);
    gStackResFile = 0;
}

}  // namespace

void DocumentTest::SetUp() {
    DisposeAllHandles();
    ASSERT_EQ(InitHandles(), 1);
    InitFileSlots();
    gStackHeader = 0;
    gCardList = NewHandle(0);
    gCardCount = 0;
    gCurCard = 0;
    gCurCardID = 0;
    SetResLoad(1);
    ClearAlerts();
    pending_host::SetMinWindowSize(112, 27);
}

void DocumentTest::TearDown() {
    DiscardStack();
    CloseAllResFiles();
    DisposeHandle(gCardList);
    gCardList = 0;
    DisposeAllHandles();
    for (const std::string& t : temps_) unlink(t.c_str());
}

void DocumentTest::SetSlotHostPath(int slot, const std::string& hostPath) {
    FileSlot& s = gFileSlots[slot];
    ASSERT_TRUE(MapFromHostPath(hostPath.c_str(), s.path, sizeof s.path));
    GetPathFileName(s.path, s.name);
}

std::string DocumentTest::WriteTemp(const stack_builder::Bytes& bytes) {
    std::string path = stack_builder::WriteTempFile(bytes);
    temps_.push_back(path);
    return path;
}

int DocumentTest::Load(const stack_builder::Bytes& bytes) {
    SetSlotHostPath(1, WriteTemp(bytes));
    return LoadStack();
}

std::vector<int> DocumentTest::Alerts() {
    std::vector<int> ids;
    for (size_t i = 0; i < pending_host::AlertCount(); ++i) ids.push_back(pending_host::AlertAt(i).id);
    return ids;
}

void DocumentTest::ClearAlerts() { pending_host::ClearAlerts(); }

std::vector<uint8_t> HandleBytes(Handle h) {
    HandleLock l(h);
    if (!l) return {};
    return std::vector<uint8_t>(l.get(), l.get() + GetHandlSize(h));
}

uint16_t Native16(Handle h, uint32_t offset) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= offset + 2 ? GetNative16(l.get() + offset) : 0xDEAD;
}

uint32_t Native32(Handle h, uint32_t offset) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= offset + 4 ? GetNative32(l.get() + offset) : 0xDEADBEEF;
}

std::vector<uint8_t> PStr(const char* s) {
    std::vector<uint8_t> out(1, uint8_t(std::strlen(s)));
    out.insert(out.end(), s, s + std::strlen(s));
    return out;
}
