/*
 * Keeps a table of up to twenty countdowns for the current card and runs the button or 'Actn'
 * record behind each one that reaches zero. CollectTimers clears the table and fills it from the
 * card, the stack header and then the card's objects. TimerTick lowers the running countdowns
 * about once a second and hands over to FireTimers. An id of 0 marks a free entry, and a count
 * below 0 is neither lowered nor fired. Nothing counts or fires while timers are off, a tool other
 * than browse is chosen or a graphic is dragged.
 */
#include "objects/auto_timers.h"

#include "display/graphic_record.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_header.h"
#include "host/ticks.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "objects/field_record.h"
#include "objects/object_editing.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"

TimerEntry TimerTable[kTimerCount];
int16_t gTimerIndex = 0;
uint32_t gLastTimerPass = 0;

namespace {

constexpr uint32_t kBrowseTool = 18;
// More ticks than this between countdowns: about a second.
constexpr int32_t kTicksPerPass = 60;
constexpr uint16_t kModeNone = 0, kModeRepeat = 2;

uint16_t Word(const uint8_t* p, uint32_t offset) { return GetNative16(p + offset); }

uint16_t HeaderWord(Handle h, uint32_t offset) {
    if (!h || GetHandlSize(h) < offset + 2) return 0;
    HandleLock l(h);
    return l ? Word(l.get(), offset) : 0;
}

// The 'Actn' id an object names at offset, when its record reaches that far.
uint16_t NamedActn(const uint8_t* record, uint32_t offset) {
    // The 0 given for a record too short to hold the field is ignored by AddActnTimer, so callers
    // need no test of their own.
    return GetNative32(record + object_record::kLength) >= offset + 2 ? Word(record, offset) : 0;
}

// A dragged graphic's node must outlive the drag: no timer may change the
// card meanwhile.
bool TimersRun() { return gTimersOn && GetCurrentTool() == kBrowseTool && !IsGraphicDragging(); }

}  // namespace

void ClearTimers() {
    for (TimerEntry& e : TimerTable) e.id = 0;
    gTimerIndex = 0;
}

// Fills the entry at *count and moves the count on, so the table has no gaps. Once it is full,
// later records are dropped, which favours the card and the stack over objects.
void AddTimer(const uint8_t* record, uint32_t size, int* count, int isAction) {
    if (!record || !count || size < button_record::kTimerMode + 2) return;
    if (Word(record, button_record::kTimerMode) == kModeNone || *count >= kTimerCount) return;
    TimerEntry& e = TimerTable[*count];
    // Read as signed: a stored 0xFFFF becomes -1, which TimerTick skips and FireTimers never takes
    // for 0.
    int16_t seconds = int16_t(Word(record, button_record::kTimerSeconds));
    e.id = Word(record, object_record::kID);
    e.isAction = isAction ? 1 : 0;
    e.secondsLeft = seconds;
    e.reload = seconds;
    e.repeat = Word(record, button_record::kTimerMode) == kModeRepeat ? 1 : 0;
    ++*count;
}

void AddActnTimer(uint16_t actnId, int* count) {
    if (!actnId) return;
    Handle h = GetResource(kActnType, actnId);
    if (!h) return;
    {
        HandleLock l(h);
        if (l) AddTimer(l.get(), GetHandlSize(h), count, 1);
    }
    ReleaseResource(h);
}

void CollectTimers() {
    ClearTimers();
    int count = 0;
    // The card's and the stack's click actions are also their timed ones.
    AddActnTimer(HeaderWord(gCurCard, card_record::kClickAction), &count);
    AddActnTimer(HeaderWord(gStackHeader, stack_header::kClickAction), &count);
    if (!gCurCard) return;
    ObjectScan scan;
    BeginObjectScan(&scan, gCurCard, 0);
    uint8_t* record = nullptr;
    while (NextObject(&scan, &record, 1)) {
        uint16_t kind = Word(record, object_record::kKind);
        uint32_t length = GetNative32(record + object_record::kLength);
        if (kind == object_record::kGraphic) {
            AddActnTimer(NamedActn(record, graphic_record::kActionID), &count);
        } else if (kind == object_record::kButton) {
            AddTimer(record, length, &count, 0);
        } else if (kind == object_record::kText) {
            AddActnTimer(NamedActn(record, field_record::kActionID), &count);
        }
    }
    EndObjectScan(&scan, gCurCard);
}

void TimerTick(win::HWND window) {
    uint32_t now = TickCount();
    // The signed difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000030
    // is 64 ticks, more than 60, so the pass runs.
    if (int32_t(now - gLastTimerPass) <= kTicksPerPass) return;
    // Set before the TimersRun test, so time spent dragging or in another tool is not made up
    // afterwards.
    gLastTimerPass = now;
    if (!TimersRun()) return;
    bool running = false;
    for (TimerEntry& e : TimerTable) {
        if (!e.id || e.secondsLeft < 0) continue;
        running = true;
        // An entry already at 0 is not lowered but still counts as running, so FireTimers gets to
        // see it.
        if (e.secondsLeft > 0) --e.secondsLeft;
    }
    if (running) FireTimers(window);
}

void FireTimers(win::HWND window) {
    if (!TimersRun()) return;
    for (int step = 0; step < kTimerCount; ++step) {
        if (gTimerIndex < 0 || gTimerIndex >= kTimerCount) gTimerIndex = 0;
        TimerEntry& e = TimerTable[gTimerIndex];
        if (e.id && e.secondsLeft == 0) {
            // The id and kind are copied, and the entry reloaded or freed, before the action runs,
            // because e may belong to another timer when it returns.
            uint16_t id = uint16_t(e.id);
            uint32_t isAction = e.isAction;
            if (e.repeat)
                e.secondsLeft = e.reload;
            else
                e.id = 0;
            // A card change in here rebuilds the table and starts the index
            // again; the pass goes on over the new table.
            if (isAction)
                DoNamedAction(id, 0, 0, 0);
            else
                DoButtonById(window, id, 0);
        }
        gTimerIndex = int16_t((gTimerIndex + 1) % kTimerCount);
    }
}
