// A text field record of any bytes, as a card holds it in memory: its node
// and engine document made, its text and runs loaded, the field drawn,
// clicked, typed into, cut and pasted, stored back into the card and loaded
// again. The first input byte chooses the Macintosh character set and the
// display depth; the rest is the record, its kind and length made to fit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/font_map.h"
#include "document/object_record.h"
#include "document/stack_header.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/field_draw.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "objects/hot_links.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

constexpr int kSide = 160;
// Bigger records only slow the run.
constexpr size_t kMaxRecord = 64 * 1024;

Handle MakeCard(const uint8_t* record, size_t size) {
    size_t length = std::max<size_t>(size, field_record::kEmptySize) & ~size_t(1);
    std::vector<uint8_t> c(card_record::kHeadSize + length + card_record::kTailSize, 0);
    PutNative16(c.data() + card_record::kID, 1);
    PutNative32(c.data() + card_record::kLength, uint32_t(c.size()));
    uint8_t* r = c.data() + card_record::kHeadSize;
    std::memcpy(r, record, std::min(size, length));
    PutNative16(r + object_record::kKind, object_record::kText);
    PutNative32(r + object_record::kLength, uint32_t(length));
    // Rectangles stay on the small window.
    for (int i = 0; i < 4; ++i) PutNative16(r + object_record::kRect + 2 * i, uint16_t(r[4 + 2 * i] % kSide));
    PutNative16(c.data() + c.size() - 2, card_record::kEndMark);
    Handle h = NewHandle(uint32_t(c.size()));
    if (!h) return 0;
    HandleLock l(h);
    if (l) std::memcpy(l.get(), c.data(), c.size());
    return h;
}

void Play(win::HWND window) {
    DataBaseHandle node = GetDataBaseList();
    DataBaseNode* n = LockNode(node);
    if (!n) return;
    const win::RECT r = n->rect;
    const uint16_t id = n->id;
    UnlockNode(node);
    win::HDC dc = win::GetDC(window);
    DrawDataBaseRect(dc, &r, 0, 1);
    win::ReleaseDC(window, dc);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    FieldMouseDown(node, x, y, win::WM_LBUTTONDOWN, 0);
    FieldMouseMove(x + 5, y + 3);
    FieldMouseMove(r.right + 20, r.bottom + 20);
    FieldScrollTick();
    int tracking = 1;
    FieldMouseUp(x + 5, y + 3, 0, &tracking);
    for (int c : {int('a'), 13, 0xE9}) FieldKeyChar(c);
    FieldEditCommand(kEditCopy);
    FieldEditCommand(kEditCut);
    FieldPaste(window);
    FieldMouseDown(node, r.right - 2, r.top + 1, win::WM_LBUTTONDOWN, 0);
    FieldScrollTick();
    FieldMouseMove(r.right - 2, r.bottom - 2);
    EndFieldTracking(r.right - 2, r.bottom - 2, 0);
    if (DataBaseNode* m = LockNode(FindDataBaseObject(kFieldKind, id))) {
        m->field.textChanged = 1;
        UnlockNode(FindDataBaseObject(kFieldKind, id));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitHandles();
    InitFileSlots();
    InitFontMap();
    // The handle table goes before the memory registry's own statics do, so
    // the leak check at exit sees only what the inputs left behind.
    std::atexit([] { DisposeAllHandles(); });
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzFieldText";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzFieldText", "", win::WS_POPUP, 0, 0, kSide, kSide, 0, 0, 0, nullptr);
    InitTextEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > kMaxRecord) return 0;
    fuzz::AnswerAlerts(8);
    win::SetDisplayDepth(data[0] & 2 ? 8 : 32);
    InitDataBase(gPlayerWindow, kSide, kSide, 32, 0);
    gStackHeader = NewHandle(stack_header::kSize);
    if (gStackHeader && (data[0] & 1)) {
        HandleLock l(gStackHeader);
        if (l) PutNative16(l.get() + stack_header::kFlags, stack_header::kFlagMacOrder);
    }
    gCurCard = MakeCard(data + 1, size - 1);
    gCurCardID = 1;
    if (gCurCard) {
        AddCardObjects(gCurCard);
        Play(gPlayerWindow);
        SaveCardFieldText(gCurCard);
        ClearDataBase();
        AddCardObjects(gCurCard);
        Play(gPlayerWindow);
        SaveCardFieldText(gCurCard);
    }
    DeactivateField();
    DisposeStyledScrap();
    ClearDataBase();
    DisposeHandle(gCurCard);
    gCurCard = 0;
    DisposeHandle(gStackHeader);
    gStackHeader = 0;
    ResetFontMap();
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
