// Text fields on the styled-text engine: the engine's start and stop.
// The field records, their text and styles come with the field code.
#pragma once

#include "platform/textengine/text_engine.h"

extern pg_mem_globals gPgMemGlobals;
extern pg_globals gPgGlobals;

void InitTextEngine();
void ShutdownTextEngine();
