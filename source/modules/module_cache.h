// The action modules' cache. Filled by the module loader.
#pragma once

// Empties the cache; with freeLibraries, frees the cached libraries first.
void FlushZEBCache(int freeLibraries);
// Closes the open stack's modules when the stack is left.
void CloseZEBs(int arg);
