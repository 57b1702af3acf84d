// The automatic timers of the shown card: buttons, and the 'Actn'
// resources that the card, the stack, graphic objects and text fields name,
// can run their actions by themselves after some seconds on the card, once
// or again and again. The table is rebuilt whenever a card is shown.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

constexpr int kTimerCount = 20;

struct TimerEntry {
    uint32_t id;        // the button's or the 'Actn' record's id; 0 = free
    uint32_t isAction;  // 1 for an 'Actn' resource, 0 for a button
    int32_t secondsLeft;
    int32_t reload;   // the record's seconds
    uint32_t repeat;  // mode 2
};

extern TimerEntry TimerTable[kTimerCount];
extern int16_t gTimerIndex;      // where a firing pass begins
extern uint32_t gLastTimerPass;  // tick of the last countdown

// Rebuilds the table for the current card.
void CollectTimers();
// A record with the button head's timer fields (size bytes of it).
void AddTimer(const uint8_t* record, uint32_t size, int* count, int isAction);
void AddActnTimer(uint16_t actnId, int* count);
// On every timer message of the player window.
void TimerTick(win::HWND window);
void FireTimers(win::HWND window);
void ClearTimers();
