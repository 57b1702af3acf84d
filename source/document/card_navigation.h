// Leaving and arriving at cards, the moves, the Back history and the named
// actions of the stack and its cards.
#pragma once

#include <cstdint>

// The home stack's card to return to, and whether a home stack was found or
// opened (file slot 13 then holds it).
extern uint16_t gHomeCardID;
extern int gHomeStackKnown;

void CloseCard(int remember);
void ArriveAtCard(int transition, int speed, int stackArrive);
void FlushCard(int arriving);
void GoToCardID(uint16_t id, int transition, int speed);
int PushCardHistory();
int DoNamedAction(uint16_t actionID, int a, int waitAtEnd, int labelStringID);
int RunActionResource(uint16_t actionID, int a, int waitAtEnd, const char* label);
// The player window's title: the stack's name, with the card's number when
// the stack shows it. Without force an unnumbered title already there is
// left alone.
void SetStackTitle(int force);
