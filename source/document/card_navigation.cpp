#include "document/card_navigation.h"

uint16_t gHomeCardID = 0;
int gHomeStackKnown = 0;

void CloseCard(int) {}
void ArriveAtCard(int, int, int) {}
void FlushCard(int) {}
void GoToCardID(uint16_t, int, int) {}
int PushCardHistory() { return 0; }
int DoNamedAction(uint16_t, int, int, int) { return 0; }
