#include "document/card_navigation.h"

#include "display/display_list.h"
#include "display/show_card.h"
#include "document/card_list.h"

uint16_t gHomeCardID = 0;
int gHomeStackKnown = 0;

// The moves, the history and the named actions come with the navigation
// code; until then arriving shows the current card and leaving empties the
// display list.
void CloseCard(int) { ClearDataBase(); }
void ArriveAtCard(int transition, int speed, int) {
    if (gCurCard) ShowCard(gCurCard, int16_t(transition), int16_t(speed), 1);
}
void FlushCard(int arriving) {
    if (!gCurCard) return;
    ClearDataBase();
    ShowCard(gCurCard, 3, 8, uint32_t(arriving));
}
void GoToCardID(uint16_t, int, int) {}
int PushCardHistory() { return 0; }
int DoNamedAction(uint16_t, int, int, int) { return 0; }
