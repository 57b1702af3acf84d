// Preparing a loaded stack for playing: header fix-ups and the card
// pictures brought to the screen's depth.
#pragma once

// Called by the load once every card was read.
void FinishStackOpen();
// presentValue, version and every card's size brought up to date.
void FixStackHeader();
