// Preparing a loaded stack for playing: header fix-ups, the module records
// its buttons need, its settings taken into the player and the card
// pictures brought to the screen's depth.
#pragma once

#include <cstdint>

// Called by the load once every card was read.
void FinishStackOpen();
// presentValue, version and every card's size brought up to date.
void FixStackHeader();
// Every button of every card and of the 'Actn' and 'Hlnk' resources that
// names an action module gets the module's 'ZEBs' record when the stack
// lacks it and the module's file is found.
void ResolveModuleRefs();
void ResolveModuleRef(const uint8_t* button, uint32_t length);
// The module id of a button record (in memory form) that announces an
// action module and has one: 1, else 0.
int ButtonModuleID(const uint8_t* button, uint32_t length, uint16_t* id);
