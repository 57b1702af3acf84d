// The answers a quiz stack records on its cards.
#pragma once

// Every card's answer slot (the u32 at card offset 24) := 0, without
// disposing: a freshly read stack holds file bytes there.
void ClearTestAnswers();
