// Showing a card.
#pragma once

#include "host/handles.h"

// The card whose record holds the picture that this card shows.
Handle GetBackgroundCard(Handle card);
