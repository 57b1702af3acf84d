// The undo record. Filled by the undo code; until then nothing is recorded.
#pragma once

void InitUndo();
void ClearUndo();
