// A recorder in the place of card navigation's ShowCard: each card it is
// asked to show is told to a note as "<card id> <effect> <speed>".
#pragma once

#include <string>

using ShownCardNote = void (*)(const std::string& line);
void RecordShownCards(ShownCardNote note);
