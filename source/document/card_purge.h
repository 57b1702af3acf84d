// Removing cards and objects marked deleted.
#pragma once

#include "host/handles.h"

// Removes every card marked deleted and cuts every object marked deleted out
// of the cards kept; the new card count.
int PurgeDeletedCards();
void RemoveCard(Handle card);
