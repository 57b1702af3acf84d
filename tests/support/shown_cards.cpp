/*
 * Replaces card navigation's showCard hook with one that formats the call as text for the current
 * note.
 */
#include "support/shown_cards.h"

#include "document/card_list.h"
#include "document/card_navigation.h"

namespace {

ShownCardNote gNote = nullptr;

}  // namespace

void RecordShownCards(ShownCardNote note) {
    gNote = note;
    // Captures nothing: the note is read from gNote at each call.
    gCardNavigationCalls.showCard = [](Handle card, int16_t effect, int16_t speed, uint32_t) {
        gNote(std::to_string(GetCardID(card)) + " " + std::to_string(effect) + " " + std::to_string(speed));
    };
}
