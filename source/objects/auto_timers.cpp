#include "objects/auto_timers.h"

// With no timers read from a card the table stays empty.
void CollectTimers() {}
void TimerTick(win::HWND) {}
