// The clipboard's start-up hook and the player's own clipboard record.
// Filled by the clipboard code.
#pragma once

void InitClipboard();
// Empties the clipboard and forgets the player's own record.
void ClearPlayerClipboard();
